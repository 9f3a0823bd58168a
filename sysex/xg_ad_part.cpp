// XG A/D part block (high address 10, mid address = A/D part number).
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

constexpr XgParameter AdPartParameters[] = {
    {0x04, "Rcv Channel %s", ValueRule::ReceiveChannel},
    {0x0B, "Volume %i", ValueRule::Raw},
    {0x0E, "Pan %i", ValueRule::Centred},
    {0x11, "Dry Level %i", ValueRule::Raw},
    {0x12, "Chorus Send %i", ValueRule::Raw},
    {0x13, "Reverb Send %i", ValueRule::Raw},
    {0x14, "Variation Send %i", ValueRule::Raw},
};
static_assert(xgcheck::fitsRules(AdPartParameters));

constexpr XgBlock AdPartBlock{AdPartParameters, {0, "Not used ", ValueRule::None}};

}  // namespace

void decodeXgAdPart(SysExDecoder& d) {
    // The A/D part number is shown as it is sent, counted from 0.
    d.appendFormat("A/D Part, Number %i, ", static_cast<int>(d.midAddress()));
    appendXgParameter(d, AdPartBlock);
}

}  // namespace seqlens
