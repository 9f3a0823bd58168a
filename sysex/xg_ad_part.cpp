// XG A/D part block (high address 10, mid address = A/D part number).
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

constexpr ParameterRow AdPartParameters[] = {
    row(0x04, "Rcv Channel %s", ValueRule::ReceiveChannel),
    row(0x0B, "Volume %i", ValueRule::Raw),
    row(0x0E, "Pan %i", ValueRule::Centred),
    row(0x11, "Dry Level %i", ValueRule::Raw),
    row(0x12, "Chorus Send %i", ValueRule::Raw),
    row(0x13, "Reverb Send %i", ValueRule::Raw),
    row(0x14, "Variation Send %i", ValueRule::Raw),
};
constexpr XgBlock AdPartBlock{AdPartParameters, row(0, "Not used ", ValueRule::None)};

}  // namespace

void decodeXgAdPart(SysExDecoder& d) {
    // The A/D part number is shown as it is sent, counted from 0.
    d.appendFormat("A/D Part, Number %i, ", static_cast<int>(d.midAddress()));
    appendXgParameter(d, AdPartBlock);
}

}  // namespace seqlens
