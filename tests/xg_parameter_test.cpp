#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refdata/parameter_row.h"
#include "tests/decoder_cases.h"

namespace seqlens::test {
namespace {

// Parameter changes are written F0 43 10 4C | hh mm ll | v | F7.

TEST(XgParameterChange, SystemBlock) {
    expectDecoded({
        {"F0 43 10 4C | 00 00 7E | 00 | F7", "(XG) XG System On  "},  // ends in a blank
        {"F0 43 10 4C | 00 00 7E | 01 | F7", "(XG) XG System On ?? "},
        {"F0 43 10 4C | 00 00 7F | 00 | F7", "(XG) All Parameters Reset  "},
        {"F0 43 10 4C | 00 00 7F | 05 | F7", "(XG) All Parameters Reset unknown Data "},
        {"F0 43 10 4C | 00 00 00 | 05 | F7", "(XG) Master Tune, Data 5 "},
        {"F0 43 10 4C | 00 00 03 | 0F | F7", "(XG) Master Tune, Data 15 "},  // each nibble alone
        {"F0 43 10 4C | 00 00 04 | 7F | F7", "(XG) Master Volume 127"},
        {"F0 43 10 4C | 00 00 06 | 34 | F7", "(XG) Transpose -12 "},
        {"F0 43 10 4C | 00 00 7D | 01 | F7", "(XG) Drum Setup Reset, no. 1 "},
        {"F0 43 10 4C | 00 00 05 | 00 | F7", "(XG) Unknown Low Address 05 "},
        {"F0 43 10 4C | 00 01 00 | 00 | F7", "(XG) Unknown Mid Address 01 "},
    });
}

TEST(XgParameterChange, MultiPartTextsAndValueRules) {
    expectDecoded({
        // hh 08 | part | low address
        {"F0 43 10 4C | 08 00 07 | 01 | F7", "(XG) Multi Part, Part  1 Part Mode drum"},
        {"F0 43 10 4C | 08 00 07 | 04 | F7", "(XG) Multi Part, Part  1 Part Mode unknown"},
        {"F0 43 10 4C | 08 09 0E | 40 | F7", "(XG) Multi Part, Part 10 Pan 0"},
        {"F0 43 10 4C | 08 0F 0E | 00 | F7", "(XG) Multi Part, Part 16 Pan -64"},
        {"F0 43 10 4C | 08 10 0B | 64 | F7", "(XG) Multi Part, Part 17 Volume 100"},  // parts past 16 are shown too
        {"F0 43 10 4C | 08 00 00 | 00 | F7", "(XG) Multi Part, Part  1 Not Used "},
        {"F0 43 10 4C | 08 00 01 | 7F | F7", "(XG) Multi Part, Part  1 Bank Select MSB 127"},
        {"F0 43 10 4C | 08 00 04 | 00 | F7", "(XG) Multi Part, Part  1 Rcv Channel 1"},
        {"F0 43 10 4C | 08 00 04 | 0F | F7", "(XG) Multi Part, Part  1 Rcv Channel 16"},
        {"F0 43 10 4C | 08 00 04 | 7F | F7", "(XG) Multi Part, Part  1 Rcv Channel OFF"},
        {"F0 43 10 4C | 08 00 04 | 10 | F7", "(XG) Multi Part, Part  1 Rcv Channel "},
        {"F0 43 10 4C | 08 00 04 | 8F | F7", "(XG) Multi Part, Part  1 Rcv Channel 16"},  // the top bit is dropped
        {"F0 43 10 4C | 08 00 05 | 00 | F7", "(XG) Multi Part, Part  1 Mono Mode"},
        {"F0 43 10 4C | 08 00 05 | 7F | F7", "(XG) Multi Part, Part  1 Poly Mode"},
        {"F0 43 10 4C | 08 00 06 | 02 | F7", "(XG) Multi Part, Part  1 Key On Assign Inst (for DRUM)"},
        {"F0 43 10 4C | 08 00 06 | 03 | F7", "(XG) Multi Part, Part  1 "},
        {"F0 43 10 4C | 08 00 08 | 4C | F7", "(XG) Multi Part, Part  1 Note Shift 12 Semitones"},
        {"F0 43 10 4C | 08 00 09 | 4F | F7", "(XG) Multi Part, Part  1 Detune coarse 0f"},
        {"F0 43 10 4C | 08 00 0F | 3C | F7", "(XG) Multi Part, Part  1 Note Limit Low, Note C3 "},
        {"F0 43 10 4C | 08 00 10 | 00 | F7", "(XG) Multi Part, Part  1 Note Limit High, Note C-2"},
        {"F0 43 10 4C | 08 00 10 | 7F | F7", "(XG) Multi Part, Part  1 Note Limit High, Note G8 "},
        {"F0 43 10 4C | 08 00 0F | 0D | F7", "(XG) Multi Part, Part  1 Note Limit Low, Note C#-1"},  // four wide, no blank
        {"F0 43 10 4C | 08 00 0A | 7A | F7", "(XG) Multi Part, Part  1 Detune fine 0a"},
        {"F0 43 10 4C | 08 00 1E | 7F | F7", "(XG) Multi Part, Part  1 MW Filter Control 9450 [cent]"},
        {"F0 43 10 4C | 08 00 1E | 00 | F7", "(XG) Multi Part, Part  1 MW Filter Control -9600 [cent]"},
        {"F0 43 10 4C | 08 00 24 | 40 | F7", "(XG) Multi Part, Part  1 Bend Filter Control 0 [cent]"},
        {"F0 43 10 4C | 08 00 1F | 01 | F7", "(XG) Multi Part, Part  1 MW Amp. Control -99%"},  // 200 / 127 first
        {"F0 43 10 4C | 08 00 1F | 40 | F7", "(XG) Multi Part, Part  1 MW Amp. Control 0%"},
        {"F0 43 10 4C | 08 00 4F | 7F | F7", "(XG) Multi Part, Part  1 CAT Amp. Control 100%"},
        {"F0 43 10 4C | 08 00 35 | 01 | F7", "(XG) Multi Part, Part  1 Rcv Note Message : ON"},
        {"F0 43 10 4C | 08 00 35 | 02 | F7", "(XG) Multi Part, Part  1 Rcv Note Message "},
        {"F0 43 10 4C | 08 00 3E | 01 | F7", "(XG) Multi Part, Part  1 Rcv Soustain 1 "},
        {"F0 43 10 4C | 08 00 41 | 40 | F7", "(XG) Multi Part, Part  1 Scale Tuning C: 0 [cent]"},
        {"F0 43 10 4C | 08 00 4C | 00 | F7", "(XG) Multi Part, Part  1 Scale Tuning B: -64 [cent]"},
        {"F0 43 10 4C | 08 00 67 | 00 | F7", "(XG) Multi Part, Part  1 Portamento Switch : OFF"},
        {"F0 43 10 4C | 08 00 6A | 05 | F7", "(XG) Multi Part, Part  1 Pitch eg initial level 5"},
        {"F0 43 10 4C | 08 00 28 | 7F | F7", "(XG) Multi Part, Part  1 Bend LFO AMod Depth 127"},
        {"F0 43 10 4C | 08 00 29 | 00 | F7", "(XG) Multi Part, Part  1 Not used "},
        {"F0 43 10 4C | 08 00 2F | 00 | F7", "(XG) Multi Part, Part  1 Not used "},
        {"F0 43 10 4C | 08 00 6E | 7F | F7", "(XG) Multi Part, Part  1 Velocity limit high 127"},
        {"F0 43 10 4C | 08 00 6F | 00 | F7", "(XG) Multi Part, Part  1 Not used "},
        {"F0 43 10 4C | 08 00 70 | 00 | F7", "(XG) Multi Part, Part  1 Not used"},  // no blank at 70 and 71
        {"F0 43 10 4C | 08 00 74 | 40 | F7", "(XG) Multi Part, Part  1 Not used "},  // between the EQ gains and frequencies
        {"F0 43 10 4C | 08 00 75 | 40 | F7", "(XG) Multi Part, Part  1 Not used "},
        {"F0 43 10 4C | 08 00 78 | 00 | F7", "(XG) Multi Part, Part  1 Not used "},
    });
}

TEST(XgParameterChange, MultiPartEqTruncatesTowardZero) {
    expectDecoded({
        {"F0 43 10 4C | 08 00 72 | 00 | F7", "(XG) Multi Part, Part  1 EQ BASS GAIN -11 [dB]"},
        {"F0 43 10 4C | 08 00 72 | 40 | F7", "(XG) Multi Part, Part  1 EQ BASS GAIN 1 [dB]"},
        {"F0 43 10 4C | 08 00 73 | 7F | F7", "(XG) Multi Part, Part  1 EQ TREBLE GAIN 12 [dB]"},
        {"F0 43 10 4C | 08 00 76 | 01 | F7", "(XG) Multi Part, Part  1 EQ BASS frequ. -18 [Hz]"},  // -18.4, not -19
        {"F0 43 10 4C | 08 00 76 | 04 | F7", "(XG) Multi Part, Part  1 EQ BASS frequ. 8 [Hz]"},
        {"F0 43 10 4C | 08 00 76 | 28 | F7", "(XG) Multi Part, Part  1 EQ BASS frequ. 336 [Hz]"},
        {"F0 43 10 4C | 08 00 77 | 1B | F7", "(XG) Multi Part, Part  1 EQ TREBLE frequ. -16 [Hz]"},  // -16.7, not -17
        {"F0 43 10 4C | 08 00 77 | 1D | F7", "(XG) Multi Part, Part  1 EQ TREBLE frequ. 1016 [Hz]"},
        {"F0 43 10 4C | 08 00 77 | 3A | F7", "(XG) Multi Part, Part  1 EQ TREBLE frequ. 15999 [Hz]"},  // 15999.99...
    });
}

TEST(XgParameterChange, OffsetLevelAdPartAndPluginBoard) {
    expectDecoded({
        {"F0 43 10 4C | 0A 00 40 | 10 | F7", "(XG) Part   1 Offset Level Control MW, data 16"},
        {"F0 43 10 4C | 0A 0F 45 | 7F | F7", "(XG) Part  16 Offset Level Control AC2, data 127"},
        {"F0 43 10 4C | 0A 00 46 | 00 | F7", "(XG) Part   1 Offset Level Control Not used "},
        {"F0 43 10 4C | 0A 00 3F | 01 | F7", "(XG) Part   1 Offset Level Control Not used "},
        {"F0 43 10 4C | 10 00 04 | 7F | F7", "(XG) A/D Part, Number 0, Rcv Channel OFF"},  // counted from 0
        {"F0 43 10 4C | 10 01 0E | 50 | F7", "(XG) A/D Part, Number 1, Pan 16"},
        {"F0 43 10 4C | 10 00 14 | 28 | F7", "(XG) A/D Part, Number 0, Variation Send 40"},
        {"F0 43 10 4C | 10 00 03 | 00 | F7", "(XG) A/D Part, Number 0, Not used "},
        {"F0 43 10 4C | 10 00 0F | 3C | F7", "(XG) A/D Part, Number 0, Not used "},  // no note limits here
        {"F0 43 10 4C | 70 01 00 | 02 | F7", "(XG) Assign Plugin Board, Type  = hex 01, Part = 3"},
    });
}

TEST(XgParameterChange, DrumSetup) {
    expectDecoded({
        // hh 3n: setup n+1 | note | low address
        {"F0 43 10 4C | 31 24 0B | 40 | F7", "(XG) Drum Setup: chan 2, Note C1 , Filter Cutoff Freq 0"},
        {"F0 43 10 4C | 3F 3C 03 | 00 | F7", "(XG) Drum Setup: chan 16, Note C3 , Alternative Group Off"},
        {"F0 43 10 4C | 30 3C 03 | 05 | F7", "(XG) Drum Setup: chan 1, Note C3 , Alternative Group 5"},
        {"F0 43 10 4C | 30 3C 05 | 07 | F7", "(XG) Drum Setup: chan 1, Note C3 , Reverb Send Level  7 "},
        {"F0 43 10 4C | 30 3C 08 | 01 | F7", "(XG) Drum Setup: chan 1, Note C3 , Key Assign Multi"},
        {"F0 43 10 4C | 30 3C 09 | 00 | F7", "(XG) Drum Setup: chan 1, Note C3 , Rcv Note Off: Off"},
        {"F0 43 10 4C | 30 3C 0A | 02 | F7", "(XG) Drum Setup: chan 1, Note C3 , Rcv Note On: "},
        {"F0 43 10 4C | 30 3C 00 | 3E | F7", "(XG) Drum Setup: chan 1, Note C3 , Pitch (coarse) -2 "},
        {"F0 43 10 4C | 30 3C 24 | 4F | F7", "(XG) Drum Setup: chan 1, Note C3 , EQ Bass Frequency, Data = hex 4f"},
        {"F0 43 10 4C | 30 3C 10 | 00 | F7", "(XG) Drum Setup: chan 1, Note C3 , Not used "},
        {"F0 43 10 4C | 30 3C 22 | 40 | F7", "(XG) Drum Setup: chan 1, Note C3 , Not used "},
        {"F0 43 10 4C | 30 3C 25 | 0C | F7", "(XG) Drum Setup: chan 1, Note C3 , EQ Treble Frequency, Data = hex 0c"},
        {"F0 43 10 4C | 30 00 05 | 7F | F7", "(XG) Drum Setup: chan 1, Note C-2, Reverb Send Level 127 "},
    });
}

TEST(XgParameterChange, ModelsAndUnknownHighAddresses) {
    EXPECT_EQ(decodeHex("F0 43 10 49 00 00 7E 00 F7"), "(unknown Mod. 49) XG System On  ");
    expectDecoded({
        {"F0 43 10 4C | 05 00 00 | 00 | F7", "(XG) High Adress 05 unknown "},
        {"F0 43 10 4C | 01 00 00 | 00 | F7", "(XG) High Adress 01 unknown "},
        {"F0 43 10 4C | 40 00 00 | 00 | F7", "(XG) High Adress 40 unknown "},
    });
}

TEST(XgParameterChange, EffectBlocksFollowTheModelPrefix) {
    // 02 and 03 go to the effect decoder, 04 to the vocal harmony decoder:
    // each text follows the prefix and is none of the fallbacks here.
    for (const char* message : {"F0 43 10 4C 02 01 00 01 00 F7", "F0 43 10 4C 03 00 00 01 00 F7",
                                "F0 43 10 4C 04 00 00 01 00 F7", "F0 43 10 49 02 01 00 01 00 F7"}) {
        std::string text = decodeHex(message);
        std::string prefix = std::string(message).find("4C") != std::string::npos ? "(XG) " : "(unknown Mod. 49) ";
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << message << ": " << text;
        EXPECT_GT(text.size(), prefix.size()) << message;
        EXPECT_EQ(text.find("High Adress"), std::string::npos) << message;
    }
}

TEST(XgBulkDump, HeaderShowsCountAndAddress) {
    expectDecoded({
        // F0 43 00 | model 4C | count MSB LSB | address hh mm ll | data...
        {"F0 43 00 4C 00 7A 08 00 07 00 F7", "Bulk Dump: Bytecount 122, Adress 08 00 07, Data ..."},
        {"F0 43 00 4C 01 02 02 01 00 00 F7", "Bulk Dump: Bytecount 130, Adress 02 01 00, Data ..."},
        {"F0 43 00 7F 1C 00 00 F7", "Adress 00 7f 1c not yet documented"},
    });
}

TEST(XgDumpRequest, NamesTheRequestedBlock) {
    expectDecoded({
        // F0 43 20 | model 4C | hh mm ll | F7
        {"F0 43 20 4C 02 01 40 F7", "Dump Request Variation; no 1"},
        {"F0 43 20 4C 02 40 00 F7", "Dump Request Multi EQ "},
        {"F0 43 20 4C 02 01 00 F7", "Dump Request Reverb; no 1"},
        {"F0 43 20 4C 02 01 70 F7", "Dump Request Variation; no 2"},
        {"F0 43 20 4C 02 01 50 F7", "Dump Request ? "},
        {"F0 43 20 4C 02 40 01 F7", "Dump Request ? "},
        {"F0 43 20 4C 02 00 00 F7", "Dump Request ? "},
        {"F0 43 20 4C 03 FE 20 F7", "Dump Request Insertion Efx 2 "},
        {"F0 43 20 4C 03 00 00 F7", "Dump Request Insertion, Part 1; no 1 "},
        {"F0 43 20 4C 03 0F 30 F7", "Dump Request Insertion, Part 16; no 3 "},
        {"F0 43 20 4C 03 00 10 F7", "Dump Request Insertion, Part 1; no ? "},
        {"F0 43 20 4C 03 10 00 F7", "Dump Request Not yet documented "},
        {"F0 43 20 4C 04 00 14 F7", "Dump Request Vocal Harmony; no 2 "},
        {"F0 43 20 4C 04 00 01 F7", "Dump Request Vocal Harmony; no ? "},
        {"F0 43 20 4C 08 03 30 F7", "Dump Request Multi Part, Part 4; no 2 "},
        {"F0 43 20 4C 08 00 01 F7", "Dump Request Multi Part, Part 1; no ? "},
        {"F0 43 20 4C 05 00 00 F7", "Dump Request Not yet documented "},
        {"F0 43 20 7F 02 01 40 F7", "SysEx not yet documented "},
    });
}

// Every row is checked while compiling: its format holds the placeholders its
// value rule fills, in order, and a label holds no '%'. A row that fails does
// not compile; here the check itself is asked.
constexpr bool fits(const char* format, ValueRule rule, bool hasChoice = false) {
    return rowcheck::fits(0x00, 0x00, 1, format, rule, hasChoice);
}
constexpr CodeText NoTexts[] = {{0, ""}};
constexpr TextChoice SomeChoice{NoTexts, "?"};
static_assert(fits("MW Amp. Control %i%%", ValueRule::AmplitudePercent));
static_assert(fits("Reverb Send Level %2.1i ", ValueRule::Raw));
static_assert(fits("Send Chorus to Reverb %2.2x ", ValueRule::Raw));
static_assert(fits("Not used ", ValueRule::None));
static_assert(!fits("Not used %%", ValueRule::None));               // a label is written as it is
static_assert(!fits("Pan %s", ValueRule::Centred));                 // a number rule with a text
static_assert(!fits("%s %i", ValueRule::Raw));                      // one placeholder too many
static_assert(!fits("trailing %", ValueRule::Raw));
static_assert(!fits("Level %li", ValueRule::Raw));                  // no length modifiers
static_assert(!fits("Part Mode %s", ValueRule::Choice));            // no choice given
static_assert(!fits("Pan %i", ValueRule::Raw, true));               // a choice no one reads
static_assert(fits("Note %s", ValueRule::Note));
static_assert(fits("Par. %i, MSB %i, LSB %i", ValueRule::NumberedMsbLsb));
static_assert(!fits("Par. %i, MSB %i", ValueRule::NumberedMsbLsb));
static_assert(fits("Voice Set Volume %s: %i", ValueRule::PartVolume));
static_assert(!fits("Voice Set Volume %i: %s", ValueRule::PartVolume));  // order counts
static_assert(fits("Reverb Type ", ValueRule::EffectType));               // the block number is optional
static_assert(fits("Insertion Type, Eff. Block %i, ", ValueRule::EffectType));
static_assert(!fits("Insertion Type, Eff. Block %s, ", ValueRule::EffectType));
static_assert(!rowcheck::fits(0x10, 0x0F, 1, "Pan %i", ValueRule::Raw, false));  // an empty run
static_assert(!rowcheck::fits(0x10, 0x20, 0, "Pan %i", ValueRule::Raw, false));  // no step

TEST(ParameterRows, TheLookupFindsRunsByTheirStep) {
    constexpr ParameterRow rows[] = {
        row(0x00, "Type %i", ValueRule::Raw),
        {0x42, 0x54, 2, "Par. %i, Value %i", ValueRule::NumberedRaw, nullptr, 1},
        {0x70, 0x75, 1, "Par. %i, Value %i", ValueRule::NumberedRaw, nullptr, 11},
    };
    EXPECT_EQ(findRow(rows, 0x00), &rows[0]);
    EXPECT_EQ(findRow(rows, 0x42), &rows[1]);
    EXPECT_EQ(findRow(rows, 0x54), &rows[1]);
    EXPECT_EQ(findRow(rows, 0x43), nullptr);  // between the steps
    EXPECT_EQ(findRow(rows, 0x56), nullptr);  // past the run
    EXPECT_EQ(findRow(rows, 0x01), nullptr);
    EXPECT_EQ(numberAt(rows[1], 0x42), 1);
    EXPECT_EQ(numberAt(rows[1], 0x54), 10);
    EXPECT_EQ(numberAt(rows[2], 0x75), 16);
    EXPECT_STREQ(textOf(SomeChoice, 0), "");
    EXPECT_STREQ(textOf(SomeChoice, 1), "?");
    EXPECT_EQ(findCodeText(NoTexts, 1), nullptr);
}

}  // namespace
}  // namespace seqlens::test
