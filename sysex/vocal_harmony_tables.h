// The XG special effect block (high address 04, mid address 00): vocal
// harmony settings, vocal effect parameters and the vocal harmony types.
#pragma once

#include <cstdint>

#include "refdata/parameter_row.h"

namespace seqlens::vocal {

// Value texts of the vocal harmony rows. A value without a text is not yet
// documented.
inline constexpr const char* NotYetDocumented = "(not yet documented!)";
inline constexpr CodeText HarmonyGenderTypeTexts[] = {{0, "Off "}, {1, "Auto "}};
inline constexpr TextChoice HarmonyGenderTypes{HarmonyGenderTypeTexts, NotYetDocumented};
inline constexpr CodeText LeadGenderTypeTexts[] = {{0, "Off "}, {1, "Unisono "}, {2, "Male "}, {3, "Female "}};
inline constexpr TextChoice LeadGenderTypes{LeadGenderTypeTexts, NotYetDocumented};
inline constexpr CodeText PitchCorrectionTexts[] = {{0, "Free "}, {1, "Correct "}};
inline constexpr TextChoice PitchCorrections{PitchCorrectionTexts, NotYetDocumented};
// The A/D input switch: 64 is on, every other value off.
inline constexpr CodeText AdSwitchTexts[] = {{64, "AD (On) "}};
inline constexpr TextChoice AdSwitch{AdSwitchTexts, "Off "};
// Song channels: 0 to 15 are channels 1 to 16, then these.
inline constexpr CodeText SongChannelTexts[] = {{127, "Off "}};
inline constexpr TextChoice SongChannels{SongChannelTexts, NotYetDocumented};

// The rows by low address; numbered rows count their parameters from the
// number given.
inline constexpr ParameterRow VhRows[] = {
    row(0x00, "VH ", ValueRule::HarmonyType),
    row(0x02, "VH Harmony Mode %i ", ValueRule::Raw),
    row(0x03, "VH Harmony Gender Type %s", ValueRule::Choice, &HarmonyGenderTypes),
    row(0x04, "VH Lead Gender Type %s", ValueRule::Choice, &LeadGenderTypes),
    row(0x05, "VH Lead Gender Depth %i", ValueRule::Centred),
    row(0x06, "VH Lead Pitch Correction %s", ValueRule::Choice, &PitchCorrections),
    row(0x07, "VH Auto Upper Gender Threshold ", ValueRule::GenderThreshold),
    row(0x08, "VH Auto Lower Gender Threshold ", ValueRule::GenderThreshold),
    row(0x09, "VH Upper Gender Depth %i", ValueRule::Centred),
    row(0x0A, "VH Lower Gender Depth %i", ValueRule::Centred),
    row(0x0B, "Mic Volume/Balance ", ValueRule::MicBalance),
    row(0x0C, "VH %s", ValueRule::Choice, &AdSwitch),
    row(0x0D, "VH MW Insertion Control Depth %i", ValueRule::Centred),
    row(0x0E, "VH Bend Insertion Control Depth %i", ValueRule::Centred),
    row(0x0F, "VH Cat Insertion Control Depth %i", ValueRule::Centred),
    row(0x10, "VH AC1 Insertion Control Depth %i", ValueRule::Centred),
    row(0x11, "VH AC2 Insertion Control Depth %i", ValueRule::Centred),
    row(0x14, "VH Song Harmony Channel ", ValueRule::Channel, &SongChannels),
    row(0x15, "VH Song Melody Channel ", ValueRule::Channel, &SongChannels),
    row(0x16, "Lead Output Level, Value %i", ValueRule::Raw),
    row(0x17, "Harmony Output Level, Value %i", ValueRule::Raw),
    row(0x18, "Lead Vocal Effect Dry Level, Value %i", ValueRule::Raw),
    row(0x19, "Harmony Vocal Effect Dry Level, Value %i", ValueRule::Raw),
    row(0x1A, "Lead Vocal Effect Send Level, Value %i", ValueRule::Raw),
    row(0x1B, "Harmony Vocal Effect Send Level, Value %i", ValueRule::Raw),
    row(0x20, "VH Vibrato Depth ", ValueRule::VibratoDepth),
    row(0x21, "VH Vibrato Rate ", ValueRule::VibratoRate),
    row(0x22, "VH Vibrato Delay ", ValueRule::VibratoDelay),
    row(0x23, "VH Harmony 1 Volume %i", ValueRule::Raw),
    row(0x24, "VH Harmony 2 Volume %i", ValueRule::Raw),
    row(0x25, "VH Harmony 3 Volume %i", ValueRule::Raw),
    {0x26, 0x45, 1, "VH Harmony Effect Par. %i, Value %i", ValueRule::NumberedRaw, nullptr, 17},
    row(0x60, "Vocal Effect Type, MSB %i, LSB %i", ValueRule::MsbLsb),
    {0x62, 0x74, 2, "Vocal Effect Par. %i, MSB %i, LSB %i", ValueRule::NumberedMsbLsb, nullptr, 1},
    row(0x76, "Vocal Effect Switch %s", ValueRule::OffOn),
    row(0x77, "Vocal Effect Output Level, Value %i", ValueRule::Raw),
    {0x7A, 0x7F, 1, "Vocal Effect Par. %i, MSB %i, LSB %i", ValueRule::NumberedMsbLsb, nullptr, 11},
};

// The vocal harmony types by MSB and LSB. Names keep their trailing blank;
// "Vocoder" (0C 06) alone has none.
struct VhType {
    uint32_t msb;
    uint32_t lsb;
    const char* name;
};
inline constexpr VhType VhTypes[] = {
    {0x0C, 0x00, "StandardDuet "},
    {0x0C, 0x01, "StandardTrio "},
    {0x0C, 0x02, "StandardQuartet "},
    {0x0C, 0x03, "JazzyQuartet "},
    {0x0C, 0x04, "SchlagerTrio "},
    {0x0C, 0x05, "Destiny's Pop "},
    {0x0C, 0x06, "Vocoder"},
    {0x0C, 0x07, "VocoderMono "},
    {0x0C, 0x08, "DetuneVoice "},
    {0x0C, 0x09, "PerfectFourth "},
    {0x0C, 0x0A, "SingCMajorScale "},
    {0x0C, 0x0B, "BalladChoir "},
    {0x0C, 0x0C, "ChurchChoir "},
    {0x0C, 0x0D, "GregorianChoir "},
    {0x0C, 0x0E, "GospelChoir "},
    {0x0C, 0x0F, "AlpenGirls "},
    {0x0C, 0x10, "CountryRock "},
    {0x0C, 0x11, "R&BDiva "},
    {0x0C, 0x12, "ClosedPopChicks "},
    {0x0C, 0x13, "Bob->Mary "},
    {0x0C, 0x14, "Mary->Bob "},
    {0x0C, 0x15, "JazzySisters "},
    {0x0C, 0x16, "QuartetOnStage "},
    {0x0C, 0x17, "KidsChoir "},
    {0x0C, 0x21, "StudioVocals "},
    {0x0C, 0x22, "VocalDoubler "},
    {0x0C, 0x23, "Rock&Roll "},
    {0x0C, 0x24, "TempoCross "},
    {0x0C, 0x25, "HeavyVoice "},
    {0x0C, 0x26, "TelephoneChoir "},
    {0x0C, 0x27, "LikeThe80s "},
    {0x0C, 0x28, "Gramophone "},
    {0x0C, 0x29, "PokerPhaser "},
    {0x0C, 0x2A, "CosmicChoir "},
    {0x0C, 0x2B, "QueenOfPop "},
    {0x0C, 0x2C, "FlangingVocals "},
    {0x0C, 0x2D, "DelayedHarmony "},
    {0x0C, 0x2E, "ChorusChoir "},
    {0x0C, 0x2F, "BohemianVocod "},
    {0x0C, 0x30, "RobotVoice "},

    {0x0D, 0x00, "SynthVocoder SimpleSaw "},
    {0x0D, 0x01, "SynthVocoder FatSaw "},
    {0x0D, 0x02, "SynthVocoder SyncSaw "},
    {0x0D, 0x03, "SynthVocoder StrongDetune "},
    {0x0D, 0x04, "SynthVocoder VPPad "},
    {0x0D, 0x05, "SynthVocoder ChoirWithYou "},
    {0x0D, 0x06, "SynthVocoder Organ "},
    {0x0D, 0x07, "SynthVocoder Sweeping "},
    {0x0D, 0x08, "SynthVocoder Atmosphere "},
    {0x0D, 0x09, "SynthVocoder AmbientFX "},

    {0x59, 0x00, "Vocoder XG "},
    {0x59, 0x10, "Vocoder AutoU "},
    {0x59, 0x11, "Vocoder AutoL "},
    {0x59, 0x12, "Vocoder ModeU "},
    {0x59, 0x13, "Vocoder ModeL "},
    {0x59, 0x14, "Vocoder GirlU "},
    {0x59, 0x15, "Vocoder GirlL "},
    {0x59, 0x16, "Vocoder PichU "},
    {0x59, 0x17, "Vocoder PichL "},
    {0x59, 0x18, "Vocoder KaraokeAuto "},
    {0x59, 0x19, "Vocoder KaraokeMode "},
    {0x59, 0x1A, "Vocoder KaraokeGirl "},
    {0x59, 0x1B, "Vocoder KaraokePich "},
    {0x59, 0x40, "Vocoder ChordalXG "},
    {0x59, 0x50, "Vocoder StandardDuet "},
    {0x59, 0x51, "Vocoder Closed GirlDuet "},
    {0x59, 0x52, "Vocoder Lisa&Tina "},
    {0x59, 0x53, "Vocoder CountryMen "},
    {0x59, 0x54, "Vocoder FalsetDuet "},
    {0x59, 0x55, "Vocoder ACapellaBoy "},
    {0x59, 0x56, "Vocoder ACapellaMix "},
    {0x59, 0x57, "Vocoder MenChoir "},
    {0x59, 0x58, "Vocoder WomenChoir "},
    {0x59, 0x59, "Vocoder CountryGirls "},
    {0x59, 0x5A, "Vocoder ClosedChoir "},
    {0x59, 0x5B, "Vocoder MixedChoir "},
    {0x59, 0x5C, "Vocoder FalsettTrio "},
    {0x59, 0x5D, "Vocoder SingB+G "},
    {0x59, 0x5E, "Vocoder DreamGirls "},
    {0x59, 0x5F, "Vocoder FalACapella "},
    {0x59, 0x60, "Vocoder BarberShop "},
    {0x59, 0x61, "Vocoder DiatonicJazz "},
    {0x59, 0x62, "Vocoder DiatonicGirl "},
    {0x59, 0x63, "Vocoder ACapellaDia "},
    {0x59, 0x64, "Vocoder FalsettoDia "},
    {0x59, 0x65, "Vocoder JazzMenChoir "},
    {0x59, 0x66, "Vocoder JazzWomenChoir "},
    {0x59, 0x67, "Vocoder JazzClosedChoir "},
    {0x59, 0x68, "Vocoder JazzMixedChoir "},
    {0x59, 0x69, "Vocoder FalsetJazz "},
    {0x59, 0x6A, "Vocoder 2UnisonLow "},
    {0x59, 0x6B, "Vocoder 2UnisonHigh "},
    {0x59, 0x6C, "Vocoder 3UnisonLow "},
    {0x59, 0x6D, "Vocoder 3UnisonHigh "},
    {0x59, 0x6E, "Vocoder Voice&Inst "},
    {0x59, 0x6F, "Vocoder CountryQuartet "},
    {0x59, 0x70, "Vocoder GospelDiva "},
    {0x59, 0x71, "Vocoder SistersTrio "},
    {0x59, 0x72, "Vocoder JazzQuartet "},
    {0x59, 0x73, "Vocoder HighMaleQuartet "},
    {0x59, 0x74, "Vocoder LadiesQuartet "},
    {0x59, 0x75, "Vocoder ClosedMenQuartet "},
    {0x59, 0x76, "Vocoder ACapellaMenQuartet "},
    {0x59, 0x77, "Vocoder MixACapellaQuartet "},
    {0x59, 0x78, "Vocoder JazzSisters "},
    {0x59, 0x79, "Vocoder Pop Vocal "},

    {0x5A, 0x00, "ChordalXG "},
    {0x5A, 0x10, "Chordal StdDuet "},
    {0x5A, 0x11, "Chordal GirlDuet "},
    {0x5A, 0x12, "Chordal Lisa&Tina "},
    {0x5A, 0x13, "Chordal CountryMen "},
    {0x5A, 0x14, "Chordal FalsetDuet "},
    {0x5A, 0x15, "Chordal ACapellaBoy "},
    {0x5A, 0x16, "Chordal ACapellaMix "},
    {0x5A, 0x17, "Chordal MenChoir "},
    {0x5A, 0x18, "Chordal WomenChoir "},
    {0x5A, 0x19, "Chordal CountryGirls "},
    {0x5A, 0x1A, "Chordal ClosedChoir "},
    {0x5A, 0x1B, "Chordal MixedChoir "},
    {0x5A, 0x1C, "Chordal FalsetTrio "},
    {0x5A, 0x1D, "Chordal SingB+G "},
    {0x5A, 0x1E, "Chordal DreamGirls "},
    {0x5A, 0x1F, "Chordal FalsetACapella "},
    {0x5A, 0x20, "Chordal Barbershop "},
    {0x5A, 0x21, "Chordal DiatonicJazz "},
    {0x5A, 0x22, "Chordal DiatonicGirl "},
    {0x5A, 0x23, "Chordal ACapellaDiatonic "},
    {0x5A, 0x24, "Chordal FalsettoDiatonic "},
    {0x5A, 0x25, "Chordal JazzMenChoir "},
    {0x5A, 0x26, "Chordal JazzWomenChoir "},
    {0x5A, 0x27, "Chordal JazzClosedChoir "},
    {0x5A, 0x28, "Chordal JazzMixedChoir "},
    {0x5A, 0x29, "Chordal FalsetJazz "},
    {0x5A, 0x2A, "Chordal 2UnisonoLow "},
    {0x5A, 0x2B, "Chordal 2UnisonoHigh "},
    {0x5A, 0x2C, "Chordal 3UnisonoLow "},
    {0x5A, 0x2D, "Chordal 3UnisonoHigh "},
    {0x5A, 0x2E, "Chordal Voice&Instrument "},
    {0x5A, 0x2F, "Chordal CountryQuartet "},
    {0x5A, 0x30, "Chordal GospelDiva "},
    {0x5A, 0x31, "Chordal SistersTrio "},
    {0x5A, 0x32, "Chordal JazzQuartet "},
    {0x5A, 0x33, "Chordal HighMaleQuartet "},
    {0x5A, 0x34, "Chordal LadiesQuartet "},
    {0x5A, 0x35, "Chordal ClosedMenQuartet "},
    {0x5A, 0x36, "Chordal ACapellaMenQuartet "},
    {0x5A, 0x37, "Chordal MixedACapellaQuartet "},
    {0x5A, 0x38, "Chordal JazzSisters "},
    {0x5A, 0x39, "Chordal PopVocal "},
    {0x5A, 0x40, "Chordal VocoderXG "},
    {0x5A, 0x50, "Chordal VocodAutoU "},
    {0x5A, 0x51, "Chordal VocodAutoL "},
    {0x5A, 0x52, "Chordal VocoderModeU "},
    {0x5A, 0x53, "Chordal VocoderModeL "},
    {0x5A, 0x54, "Chordal VocoderGirlU "},
    {0x5A, 0x55, "Chordal VocoderGirlL "},
    {0x5A, 0x56, "Chordal VocoderPichU "},
    {0x5A, 0x57, "Chordal VocoderPichL "},
    {0x5A, 0x58, "Chordal KaraokeAuto "},
    {0x5A, 0x59, "Chordal KaraokeMode "},
    {0x5A, 0x5A, "Chordal KaraokeGirl "},
    {0x5A, 0x5B, "Chordal KaraokePich "},

    {0x40, 0x00, "Thru "},

    {0x5B, 0x00, "Detune XG "},

    {0x5C, 0x00, "ChromaticXG "},
    {0x5C, 0x09, "Chromat XG "},
    {0x5C, 0x10, "Sing Bass "},
    {0x5C, 0x11, "Speedy Mouse "},
};

// The name of a vocal harmony type, or nullptr when MSB and LSB name none.
constexpr const char* findVhType(uint32_t msb, uint32_t lsb) {
    for (const VhType& type : VhTypes) {
        if (type.msb == msb && type.lsb == lsb) return type.name;
    }
    return nullptr;
}

}  // namespace seqlens::vocal
