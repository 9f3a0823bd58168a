// XG system block (high address 00, mid address 00).
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

constexpr CodeText SystemOnTexts[] = {{0, ""}};
constexpr TextChoice SystemOnData{SystemOnTexts, "??"};
constexpr TextChoice ResetData{SystemOnTexts, "unknown Data"};

// Master tune comes as four nibbles, each address shown alone.
constexpr ParameterRow SystemParameters[] = {
    row(0x00, "Master Tune, Data %i ", ValueRule::Raw),
    row(0x01, "Master Tune, Data %i ", ValueRule::Raw),
    row(0x02, "Master Tune, Data %i ", ValueRule::Raw),
    row(0x03, "Master Tune, Data %i ", ValueRule::Raw),
    row(0x04, "Master Volume %i", ValueRule::Raw),
    row(0x06, "Transpose %i ", ValueRule::Centred),
    row(0x7D, "Drum Setup Reset, no. %i ", ValueRule::Raw),
    row(0x7E, "XG System On %s ", ValueRule::Choice, &SystemOnData),
    row(0x7F, "All Parameters Reset %s ", ValueRule::Choice, &ResetData),
};
constexpr XgBlock SystemBlock{SystemParameters, row(0, "Unknown Low Address %2.2x ", ValueRule::LowAddress)};

}  // namespace

void decodeXgSystem(SysExDecoder& d) {
    if (d.midAddress() != 0) {
        d.appendFormat("Unknown Mid Address %2.2x ", d.midAddress());
        return;
    }
    appendXgParameter(d, SystemBlock);
}

}  // namespace seqlens
