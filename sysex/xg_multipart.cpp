// XG multi part block (high address 08, mid address = part) and its offset
// level control (high address 0A).
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

constexpr CodeText MonoPolyTexts[] = {{0, "Mono"}};
constexpr TextChoice MonoPoly{MonoPolyTexts, "Poly"};

constexpr CodeText KeyOnAssignTexts[] = {
    {0, "Same Note Number Single"},
    {1, "Key On Assign Multi"},
    {2, "Key On Assign Inst (for DRUM)"},
};
constexpr TextChoice KeyOnAssign{KeyOnAssignTexts, ""};

constexpr CodeText PartModeTexts[] = {{0, "normal"}, {1, "drum"}, {2, "drumS1"}, {3, "drumS2"}};
constexpr TextChoice PartMode{PartModeTexts, "unknown"};

constexpr CodeText SwitchTexts[] = {{0, ": OFF"}, {1, ": ON"}};
constexpr TextChoice Switch{SwitchTexts, ""};

// Low address, text, value rule.
constexpr ParameterRow MultiPartParameters[] = {
    row(0x00, "Not Used ", ValueRule::None),
    row(0x01, "Bank Select MSB %i", ValueRule::Raw),
    row(0x02, "Bank Select LSB %i", ValueRule::Raw),
    row(0x03, "Program Number %i", ValueRule::Raw),
    row(0x04, "Rcv Channel %s", ValueRule::ReceiveChannel),
    row(0x05, "%s Mode", ValueRule::Choice, &MonoPoly),
    row(0x06, "%s", ValueRule::Choice, &KeyOnAssign),
    row(0x07, "Part Mode %s", ValueRule::Choice, &PartMode),
    row(0x08, "Note Shift %i Semitones", ValueRule::Centred),
    row(0x09, "Detune coarse %2.2x", ValueRule::LowNibble),
    row(0x0A, "Detune fine %2.2x", ValueRule::LowNibble),
    row(0x0B, "Volume %i", ValueRule::Raw),
    row(0x0C, "Velocity Sense Depth %i", ValueRule::Raw),
    row(0x0D, "Velocity Sense Offset %i", ValueRule::Raw),
    row(0x0E, "Pan %i", ValueRule::Centred),
    row(0x0F, "Note Limit Low, Note %s", ValueRule::Note),
    row(0x10, "Note Limit High, Note %s", ValueRule::Note),
    row(0x11, "Dry Level %i", ValueRule::Raw),
    row(0x12, "Chorus Send %i", ValueRule::Raw),
    row(0x13, "Reverb Send %i", ValueRule::Raw),
    row(0x14, "Variation Send %i", ValueRule::Raw),
    row(0x15, "Vibrato Rate %i", ValueRule::Centred),
    row(0x16, "Vibrato Depth %i", ValueRule::Centred),
    row(0x17, "Vibrato Delay %i", ValueRule::Centred),
    row(0x18, "Filter Cutoff Freq. %i", ValueRule::Centred),
    row(0x19, "Filter Resonance %i", ValueRule::Centred),
    row(0x1A, "EG Attack Time %i", ValueRule::Centred),
    row(0x1B, "EG Decay Time %i", ValueRule::Centred),
    row(0x1C, "EG Release Time %i", ValueRule::Centred),
    row(0x1D, "MW Pitch Control %i [semitones]", ValueRule::Centred),
    row(0x1E, "MW Filter Control %i [cent]", ValueRule::FilterCents),
    row(0x1F, "MW Amp. Control %i%%", ValueRule::AmplitudePercent),
    row(0x20, "MW LFO PMod Depth %i", ValueRule::Raw),
    row(0x21, "MW LFO FMod Depth %i", ValueRule::Raw),
    row(0x22, "MW LFO AMod Depth %i", ValueRule::Raw),
    row(0x23, "Bend Pitch Control %i [semitones]", ValueRule::Centred),
    row(0x24, "Bend Filter Control %i [cent]", ValueRule::FilterCents),
    row(0x25, "Bend Amp. Control %i%%", ValueRule::AmplitudePercent),
    row(0x26, "Bend LFO PMod Depth %i", ValueRule::Raw),
    row(0x27, "Bend LFO FMod Depth %i", ValueRule::Raw),
    row(0x28, "Bend LFO AMod Depth %i", ValueRule::Raw),
    row(0x30, "Rcv Pitch Bend %i ", ValueRule::Raw),
    row(0x31, "Rcv CAT %i ", ValueRule::Raw),
    row(0x32, "Rcv Program Change %i ", ValueRule::Raw),
    row(0x33, "Rcv Cntrl Change %i ", ValueRule::Raw),
    row(0x34, "Rcv Patch %i ", ValueRule::Raw),
    row(0x35, "Rcv Note Message %s", ValueRule::Choice, &Switch),
    row(0x36, "Rcv RPN %i ", ValueRule::Raw),
    row(0x37, "Rcv NRPN %i ", ValueRule::Raw),
    row(0x38, "Rcv Modulation %i ", ValueRule::Raw),
    row(0x39, "Rcv Volume %i ", ValueRule::Raw),
    row(0x3A, "Rcv Pan %i ", ValueRule::Raw),
    row(0x3B, "Rcv Expression %i ", ValueRule::Raw),
    row(0x3C, "Rcv Hold1 %i ", ValueRule::Raw),
    row(0x3D, "Rcv Portamento %i ", ValueRule::Raw),
    row(0x3E, "Rcv Soustain %i ", ValueRule::Raw),
    row(0x3F, "Rcv Soft Pedal %i ", ValueRule::Raw),
    row(0x40, "Rcv Bank Select %i ", ValueRule::Raw),
    row(0x41, "Scale Tuning C: %i [cent]", ValueRule::Centred),
    row(0x42, "Scale Tuning C#: %i [cent]", ValueRule::Centred),
    row(0x43, "Scale Tuning D: %i [cent]", ValueRule::Centred),
    row(0x44, "Scale Tuning D#: %i [cent]", ValueRule::Centred),
    row(0x45, "Scale Tuning E: %i [cent]", ValueRule::Centred),
    row(0x46, "Scale Tuning F: %i [cent]", ValueRule::Centred),
    row(0x47, "Scale Tuning F#: %i [cent]", ValueRule::Centred),
    row(0x48, "Scale Tuning G: %i [cent]", ValueRule::Centred),
    row(0x49, "Scale Tuning G#: %i [cent]", ValueRule::Centred),
    row(0x4A, "Scale Tuning A: %i [cent]", ValueRule::Centred),
    row(0x4B, "Scale Tuning A#: %i [cent]", ValueRule::Centred),
    row(0x4C, "Scale Tuning B: %i [cent]", ValueRule::Centred),
    row(0x4D, "CAT Pitch Control %i [semitones]", ValueRule::Centred),
    row(0x4E, "CAT Filter Control %i [cent]", ValueRule::FilterCents),
    row(0x4F, "CAT Amp. Control %i%%", ValueRule::AmplitudePercent),
    row(0x50, "CAT LFO PMod Depth %i", ValueRule::Raw),
    row(0x51, "CAT LFO FMod Depth %i", ValueRule::Raw),
    row(0x52, "CAT LFO AMod Depth %i", ValueRule::Raw),
    row(0x53, "Pat Pitch Control %i", ValueRule::Raw),
    row(0x54, "Pat Filter Control %i", ValueRule::Raw),
    row(0x55, "Pat Amplitude Control %i", ValueRule::Raw),
    row(0x56, "Pat lfo pmod depth %i", ValueRule::Raw),
    row(0x57, "Pat lfo fmod depth %i", ValueRule::Raw),
    row(0x58, "Pat lfo amod depth %i", ValueRule::Raw),
    row(0x59, "AC1 controller number %i", ValueRule::Raw),
    row(0x5A, "AC1 Pitch Control %i", ValueRule::Raw),
    row(0x5B, "AC1 Filter Control %i", ValueRule::Raw),
    row(0x5C, "AC1 Amplitude Control %i", ValueRule::Raw),
    row(0x5D, "AC1 lfo pmod depth %i", ValueRule::Raw),
    row(0x5E, "AC1 lfo fmod depth %i", ValueRule::Raw),
    row(0x5F, "AC1 lfo amod depth %i", ValueRule::Raw),
    row(0x60, "AC2 controller number %i", ValueRule::Raw),
    row(0x61, "AC2 Pitch Control %i", ValueRule::Raw),
    row(0x62, "AC2 Filter Control %i", ValueRule::Raw),
    row(0x63, "AC2 Amplitude Control %i", ValueRule::Raw),
    row(0x64, "AC2 lfo pmod depth %i", ValueRule::Raw),
    row(0x65, "AC2 lfo fmod depth %i", ValueRule::Raw),
    row(0x66, "AC2 lfo amod depth %i", ValueRule::Raw),
    row(0x67, "Portamento Switch %s", ValueRule::Choice, &Switch),
    row(0x68, "Portamento Time %i", ValueRule::Raw),
    row(0x69, "Pitch eg initial level %i", ValueRule::Raw),
    row(0x6A, "Pitch eg initial level %i", ValueRule::Raw),  // the same text as 69
    row(0x6B, "Pitch eg release level %i", ValueRule::Raw),
    row(0x6C, "Pitch eg release time %i", ValueRule::Raw),
    row(0x6D, "Velocity limit low %i", ValueRule::Raw),
    row(0x6E, "Velocity limit high %i", ValueRule::Raw),
    row(0x70, "Not used", ValueRule::None),
    row(0x71, "Not used", ValueRule::None),
    row(0x72, "EQ BASS GAIN %i [dB]", ValueRule::EqGain),
    row(0x73, "EQ TREBLE GAIN %i [dB]", ValueRule::EqGain),
    row(0x76, "EQ BASS frequ. %i [Hz]", ValueRule::EqBassFrequency),
    row(0x77, "EQ TREBLE frequ. %i [Hz]", ValueRule::EqTrebleFrequency),
};
// Everything else (29 to 2F, 6F, 74, 75, 78 up) is unused.
constexpr XgBlock MultiPartBlock{MultiPartParameters, row(0, "Not used ", ValueRule::None)};

constexpr ParameterRow OffsetLevelParameters[] = {
    row(0x40, "MW, data %i", ValueRule::Raw),
    row(0x41, "BEND, data %i", ValueRule::Raw),
    row(0x42, "CAT, data %i", ValueRule::Raw),
    row(0x43, "PAT, data %i", ValueRule::Raw),
    row(0x44, "AC1, data %i", ValueRule::Raw),
    row(0x45, "AC2, data %i", ValueRule::Raw),
};
constexpr XgBlock OffsetLevelBlock{OffsetLevelParameters, row(0, "Not used ", ValueRule::None)};

}  // namespace

void decodeXgMultiPart(SysExDecoder& d) {
    d.appendFormat("Multi Part, Part %2.1i ", static_cast<int>(d.midAddress()) + 1);
    appendXgParameter(d, MultiPartBlock);
}

void decodeXgOffsetLevelControl(SysExDecoder& d) {
    d.appendFormat("Part  %2.1i Offset Level Control ", static_cast<int>(d.midAddress()) + 1);
    appendXgParameter(d, OffsetLevelBlock);
}

}  // namespace seqlens
