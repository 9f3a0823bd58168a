// XG drum setup blocks (high address 30 to 3F: setup 1 to 16, mid address =
// drum note).
#include "events/names.h"
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

constexpr CodeText KeyAssignTexts[] = {{0, "Single"}, {1, "Multi"}};
constexpr TextChoice KeyAssign{KeyAssignTexts, ""};

constexpr CodeText SwitchTexts[] = {{0, "Off"}, {1, "On"}};
constexpr TextChoice Switch{SwitchTexts, ""};

// Low address, text, value rule.
constexpr ParameterRow DrumParameters[] = {
    row(0x00, "Pitch (coarse) %i ", ValueRule::Centred),
    row(0x01, "Pitch (fine) %i ", ValueRule::Centred),
    row(0x02, "Level %i", ValueRule::Raw),
    row(0x03, "Alternative Group ", ValueRule::OffOrNumber),
    row(0x04, "Pan %i", ValueRule::Centred),
    row(0x05, "Reverb Send Level %2.1i ", ValueRule::Raw),
    row(0x06, "Chorus Send Level %2.1i ", ValueRule::Raw),
    row(0x07, "Variation Send Level %2.1i ", ValueRule::Raw),
    row(0x08, "Key Assign %s", ValueRule::Choice, &KeyAssign),
    row(0x09, "Rcv Note Off: %s", ValueRule::Choice, &Switch),
    row(0x0A, "Rcv Note On: %s", ValueRule::Choice, &Switch),
    row(0x0B, "Filter Cutoff Freq %i", ValueRule::Centred),
    row(0x0C, "Filter Resonance %i", ValueRule::Centred),
    row(0x0D, "EG Attack Rate %i", ValueRule::Centred),
    row(0x0E, "EG Decay 1 Rate %i", ValueRule::Centred),
    row(0x0F, "EG Decay 2 Rate %i", ValueRule::Centred),
    row(0x20, "EQ Bass Gain %i", ValueRule::Centred),
    row(0x21, "EQ Treble Gain %i", ValueRule::Centred),
    row(0x24, "EQ Bass Frequency, Data = hex %2.2x", ValueRule::Raw),
    row(0x25, "EQ Treble Frequency, Data = hex %2.2x", ValueRule::Raw),
};
constexpr XgBlock DrumBlock{DrumParameters, row(0, "Not used ", ValueRule::None)};

}  // namespace

void decodeXgDrumSetup(SysExDecoder& d) {
    d.appendText("Drum Setup: chan ");
    d.appendFormat("%i, ", static_cast<int>(d.highAddress() & 0x0F) + 1);
    d.appendFormat("Note %s, ", NoteName(static_cast<int>(d.midAddress())).c_str());
    appendXgParameter(d, DrumBlock);
}

}  // namespace seqlens
