#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "refdata/parameter_row.h"
#include "tests/sysex_bytes.h"

namespace seqlens::test {
namespace {

// A parameter change F0 43 10 4C | hh mm ll | v | F7, written as its address
// and its data byte.
struct ChangeCase {
    const char* address;  // "hh mm ll"
    uint8_t v;
    const char* text;
};

void expectChanges(const std::vector<ChangeCase>& cases) {
    for (const ChangeCase& c : cases) {
        char data[4];
        std::snprintf(data, sizeof data, "%2.2X", c.v);
        std::string message = std::string("F0 43 10 4C ") + c.address + " " + data + " F7";
        EXPECT_EQ(decodeHex(message), c.text) << message;
    }
}

TEST(XgParameterChange, SystemBlock) {
    expectChanges({
        {"00 00 7E", 0x00, "(XG) XG System On  "},  // ends in a blank
        {"00 00 7E", 0x01, "(XG) XG System On ?? "},
        {"00 00 7F", 0x00, "(XG) All Parameters Reset  "},
        {"00 00 7F", 0x05, "(XG) All Parameters Reset unknown Data "},
        {"00 00 00", 0x05, "(XG) Master Tune, Data 5 "},
        {"00 00 03", 0x0F, "(XG) Master Tune, Data 15 "},  // each nibble alone
        {"00 00 04", 0x7F, "(XG) Master Volume 127"},
        {"00 00 06", 0x34, "(XG) Transpose -12 "},
        {"00 00 7D", 0x01, "(XG) Drum Setup Reset, no. 1 "},
        {"00 00 05", 0x00, "(XG) Unknown Low Address 05 "},
        {"00 01 00", 0x00, "(XG) Unknown Mid Address 01 "},
    });
}

TEST(XgParameterChange, MultiPartTextsAndValueRules) {
    expectChanges({
        // hh 08 | part | low address
        {"08 00 07", 0x01, "(XG) Multi Part, Part  1 Part Mode drum"},
        {"08 00 07", 0x04, "(XG) Multi Part, Part  1 Part Mode unknown"},
        {"08 09 0E", 0x40, "(XG) Multi Part, Part 10 Pan 0"},
        {"08 0F 0E", 0x00, "(XG) Multi Part, Part 16 Pan -64"},
        {"08 10 0B", 0x64, "(XG) Multi Part, Part 17 Volume 100"},  // parts past 16 are shown too
        {"08 00 00", 0x00, "(XG) Multi Part, Part  1 Not Used "},
        {"08 00 01", 0x7F, "(XG) Multi Part, Part  1 Bank Select MSB 127"},
        {"08 00 04", 0x00, "(XG) Multi Part, Part  1 Rcv Channel 1"},
        {"08 00 04", 0x0F, "(XG) Multi Part, Part  1 Rcv Channel 16"},
        {"08 00 04", 0x7F, "(XG) Multi Part, Part  1 Rcv Channel OFF"},
        {"08 00 04", 0x10, "(XG) Multi Part, Part  1 Rcv Channel "},
        {"08 00 04", 0x8F, "(XG) Multi Part, Part  1 Rcv Channel 16"},  // the top bit is dropped
        {"08 00 05", 0x00, "(XG) Multi Part, Part  1 Mono Mode"},
        {"08 00 05", 0x7F, "(XG) Multi Part, Part  1 Poly Mode"},
        {"08 00 06", 0x02, "(XG) Multi Part, Part  1 Key On Assign Inst (for DRUM)"},
        {"08 00 06", 0x03, "(XG) Multi Part, Part  1 "},
        {"08 00 08", 0x4C, "(XG) Multi Part, Part  1 Note Shift 12 Semitones"},
        {"08 00 09", 0x4F, "(XG) Multi Part, Part  1 Detune coarse 0f"},
        {"08 00 0F", 0x3C, "(XG) Multi Part, Part  1 Note Limit Low, Note C3 "},
        {"08 00 10", 0x00, "(XG) Multi Part, Part  1 Note Limit High, Note C-2"},
        {"08 00 10", 0x7F, "(XG) Multi Part, Part  1 Note Limit High, Note G8 "},
        {"08 00 0F", 0x0D, "(XG) Multi Part, Part  1 Note Limit Low, Note C#-1"},  // four wide, no blank
        {"08 00 0A", 0x7A, "(XG) Multi Part, Part  1 Detune fine 0a"},
        {"08 00 1E", 0x7F, "(XG) Multi Part, Part  1 MW Filter Control 9450 [cent]"},
        {"08 00 1E", 0x00, "(XG) Multi Part, Part  1 MW Filter Control -9600 [cent]"},
        {"08 00 24", 0x40, "(XG) Multi Part, Part  1 Bend Filter Control 0 [cent]"},
        {"08 00 1F", 0x01, "(XG) Multi Part, Part  1 MW Amp. Control -99%"},  // 200 / 127 first
        {"08 00 1F", 0x40, "(XG) Multi Part, Part  1 MW Amp. Control 0%"},
        {"08 00 4F", 0x7F, "(XG) Multi Part, Part  1 CAT Amp. Control 100%"},
        {"08 00 35", 0x01, "(XG) Multi Part, Part  1 Rcv Note Message : ON"},
        {"08 00 35", 0x02, "(XG) Multi Part, Part  1 Rcv Note Message "},
        {"08 00 3E", 0x01, "(XG) Multi Part, Part  1 Rcv Soustain 1 "},
        {"08 00 41", 0x40, "(XG) Multi Part, Part  1 Scale Tuning C: 0 [cent]"},
        {"08 00 4C", 0x00, "(XG) Multi Part, Part  1 Scale Tuning B: -64 [cent]"},
        {"08 00 67", 0x00, "(XG) Multi Part, Part  1 Portamento Switch : OFF"},
        {"08 00 6A", 0x05, "(XG) Multi Part, Part  1 Pitch eg initial level 5"},
        {"08 00 28", 0x7F, "(XG) Multi Part, Part  1 Bend LFO AMod Depth 127"},
        {"08 00 29", 0x00, "(XG) Multi Part, Part  1 Not used "},
        {"08 00 2F", 0x00, "(XG) Multi Part, Part  1 Not used "},
        {"08 00 6E", 0x7F, "(XG) Multi Part, Part  1 Velocity limit high 127"},
        {"08 00 6F", 0x00, "(XG) Multi Part, Part  1 Not used "},
        {"08 00 70", 0x00, "(XG) Multi Part, Part  1 Not used"},  // no blank at 70 and 71
        {"08 00 74", 0x40, "(XG) Multi Part, Part  1 Not used "},  // between the EQ gains and frequencies
        {"08 00 75", 0x40, "(XG) Multi Part, Part  1 Not used "},
        {"08 00 78", 0x00, "(XG) Multi Part, Part  1 Not used "},
    });
}

TEST(XgParameterChange, MultiPartEqTruncatesTowardZero) {
    expectChanges({
        {"08 00 72", 0x00, "(XG) Multi Part, Part  1 EQ BASS GAIN -11 [dB]"},
        {"08 00 72", 0x40, "(XG) Multi Part, Part  1 EQ BASS GAIN 1 [dB]"},
        {"08 00 73", 0x7F, "(XG) Multi Part, Part  1 EQ TREBLE GAIN 12 [dB]"},
        {"08 00 76", 0x01, "(XG) Multi Part, Part  1 EQ BASS frequ. -18 [Hz]"},  // -18.4, not -19
        {"08 00 76", 0x04, "(XG) Multi Part, Part  1 EQ BASS frequ. 8 [Hz]"},
        {"08 00 76", 0x28, "(XG) Multi Part, Part  1 EQ BASS frequ. 336 [Hz]"},
        {"08 00 77", 0x1B, "(XG) Multi Part, Part  1 EQ TREBLE frequ. -16 [Hz]"},  // -16.7, not -17
        {"08 00 77", 0x1D, "(XG) Multi Part, Part  1 EQ TREBLE frequ. 1016 [Hz]"},
        {"08 00 77", 0x3A, "(XG) Multi Part, Part  1 EQ TREBLE frequ. 15999 [Hz]"},  // 15999.99...
    });
}

TEST(XgParameterChange, OffsetLevelAdPartAndPluginBoard) {
    expectChanges({
        {"0A 00 40", 0x10, "(XG) Part   1 Offset Level Control MW, data 16"},
        {"0A 0F 45", 0x7F, "(XG) Part  16 Offset Level Control AC2, data 127"},
        {"0A 00 46", 0x00, "(XG) Part   1 Offset Level Control Not used "},
        {"0A 00 3F", 0x01, "(XG) Part   1 Offset Level Control Not used "},
        {"10 00 04", 0x7F, "(XG) A/D Part, Number 0, Rcv Channel OFF"},  // counted from 0
        {"10 01 0E", 0x50, "(XG) A/D Part, Number 1, Pan 16"},
        {"10 00 14", 0x28, "(XG) A/D Part, Number 0, Variation Send 40"},
        {"10 00 03", 0x00, "(XG) A/D Part, Number 0, Not used "},
        {"10 00 0F", 0x3C, "(XG) A/D Part, Number 0, Not used "},  // no note limits here
        {"70 01 00", 0x02, "(XG) Assign Plugin Board, Type  = hex 01, Part = 3"},
    });
}

TEST(XgParameterChange, DrumSetup) {
    expectChanges({
        // hh 3n: setup n+1 | note | low address
        {"31 24 0B", 0x40, "(XG) Drum Setup: chan 2, Note C1 , Filter Cutoff Freq 0"},
        {"3F 3C 03", 0x00, "(XG) Drum Setup: chan 16, Note C3 , Alternative Group Off"},
        {"30 3C 03", 0x05, "(XG) Drum Setup: chan 1, Note C3 , Alternative Group 5"},
        {"30 3C 05", 0x07, "(XG) Drum Setup: chan 1, Note C3 , Reverb Send Level  7 "},
        {"30 3C 08", 0x01, "(XG) Drum Setup: chan 1, Note C3 , Key Assign Multi"},
        {"30 3C 09", 0x00, "(XG) Drum Setup: chan 1, Note C3 , Rcv Note Off: Off"},
        {"30 3C 0A", 0x02, "(XG) Drum Setup: chan 1, Note C3 , Rcv Note On: "},
        {"30 3C 00", 0x3E, "(XG) Drum Setup: chan 1, Note C3 , Pitch (coarse) -2 "},
        {"30 3C 24", 0x4F, "(XG) Drum Setup: chan 1, Note C3 , EQ Bass Frequency, Data = hex 4f"},
        {"30 3C 10", 0x00, "(XG) Drum Setup: chan 1, Note C3 , Not used "},
        {"30 3C 22", 0x40, "(XG) Drum Setup: chan 1, Note C3 , Not used "},
        {"30 3C 25", 0x0C, "(XG) Drum Setup: chan 1, Note C3 , EQ Treble Frequency, Data = hex 0c"},
        {"30 00 05", 0x7F, "(XG) Drum Setup: chan 1, Note C-2, Reverb Send Level 127 "},
    });
}

TEST(XgParameterChange, ModelsAndUnknownHighAddresses) {
    EXPECT_EQ(decodeHex("F0 43 10 49 00 00 7E 00 F7"), "(unknown Mod. 49) XG System On  ");
    expectChanges({
        {"05 00 00", 0x00, "(XG) High Adress 05 unknown "},
        {"01 00 00", 0x00, "(XG) High Adress 01 unknown "},
        {"40 00 00", 0x00, "(XG) High Adress 40 unknown "},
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
    struct Case {
        const char* message;
        const char* text;
    } cases[] = {
        // F0 43 00 | model 4C | count MSB LSB | address hh mm ll | data...
        {"F0 43 00 4C 00 7A 08 00 07 00 F7", "Bulk Dump: Bytecount 122, Adress 08 00 07, Data ..."},
        {"F0 43 00 4C 01 02 02 01 00 00 F7", "Bulk Dump: Bytecount 130, Adress 02 01 00, Data ..."},
        {"F0 43 00 7F 1C 00 00 F7", "Adress 00 7f 1c not yet documented"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeHex(c.message), c.text) << c.message;
}

TEST(XgDumpRequest, NamesTheRequestedBlock) {
    struct Case {
        const char* message;
        const char* text;
    } cases[] = {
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
    };
    for (const Case& c : cases) EXPECT_EQ(decodeHex(c.message), c.text) << c.message;
}

// The tables are checked while compiling: each format holds the placeholders
// its value rule fills, in order, and a label holds no '%'.
constexpr bool fits(const char* format, ValueRule rule, const TextChoice* choice = nullptr) {
    return rowcheck::fitsRule(row(0x00, format, rule, choice));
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
static_assert(!fits("Pan %i", ValueRule::Raw, &SomeChoice));        // a choice no one reads
static_assert(fits("Note %s", ValueRule::Note));
static_assert(fits("Par. %i, MSB %i, LSB %i", ValueRule::NumberedMsbLsb));
static_assert(!fits("Par. %i, MSB %i", ValueRule::NumberedMsbLsb));
static_assert(fits("Voice Set Volume %s: %i", ValueRule::PartVolume));
static_assert(!fits("Voice Set Volume %i: %s", ValueRule::PartVolume));  // order counts
static_assert(fits("Reverb Type ", ValueRule::EffectType));               // the block number is optional
static_assert(fits("Insertion Type, Eff. Block %i, ", ValueRule::EffectType));
static_assert(!fits("Insertion Type, Eff. Block %s, ", ValueRule::EffectType));
static_assert(!rowcheck::fitsRule({0x10, 0x0F, 1, "Pan %i", ValueRule::Raw}));  // an empty run
static_assert(!rowcheck::fitsRule({0x10, 0x20, 0, "Pan %i", ValueRule::Raw}));  // no step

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
