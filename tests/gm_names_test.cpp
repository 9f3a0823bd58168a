/*
 * Checks the built-in name tables, each looked up by index: General MIDI program and percussion
 * names, controller names, and the parts of style chord names. Indexes out of range give an empty
 * string. Loops also check that every program name starts with its 1-based number and every
 * controller name with its three-digit number.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "refdata/gm_names.h"

namespace seqlens::test {
namespace {

// One index and the text the table function must return for it.
struct NameCase {
    int index;
    const char* text;
};

TEST(GmNames, ProgramsCarryTheirNumberAndTheOddSpellings) {
    const NameCase cases[] = {
        {0, "1 Acoustic Grand"},   {127, "128 Gunshot"},   {14, "15 Tubular Cells"},
        {21, "22 Accordian"},      {23, "24 Tango Accordian"}, {52, "53 Chior Aahs"},
        {87, "88 Lead 8 (bass+lead)"}, {-1, ""},           {128, ""},
    };
    // Names keep the tables' own spellings, and -1 and 128 fall outside the 128 programs.
    for (const NameCase& c : cases) EXPECT_STREQ(gmProgramName(c.index), c.text) << c.index;
    // Every entry starts with its program number + 1 and a blank.
    for (int p = 0; p < 128; ++p)
        EXPECT_EQ(std::string(gmProgramName(p)).rfind(strFormat("%i ", p + 1), 0), 0u) << p;
}

TEST(GmNames, PercussionKeysAreNamedByNoteNumberWithQuestionMarksAround) {
    const NameCase cases[] = {
        {35, "Bass Drum"},  {36, "Bass Drum 1"}, {38, "Acoustic Snare"}, {42, "Closed Hi-Hat"},
        {81, "Open Triangle"}, {1, "1?"},        {34, "34?"},            {82, "82?"},
        {127, "127?"},      {0, ""},             {128, ""},              {-5, ""},
    };
    // Keys 35 to 81 have names. Other keys from 1 to 127 give their number followed by ?, and 0 or
    // values out of range give an empty string.
    for (const NameCase& c : cases) EXPECT_STREQ(gmPercussionName(c.index), c.text) << c.index;
}

TEST(GmNames, ControllersCarryThreeDigitsAndTheirAsterisks) {
    const NameCase cases[] = {
        {0, "000 Bank Select (coarse)"},
        {2, "002 *Breath controller (coarse)"},
        {3, "003 Unknown Controller (coarse)"},
        {7, "007 Main Volume"},
        {20, "020 Unknown Controller"},
        {35, "035 Unknown Controller (fine)"},
        {50, "050 Unknown Controller"},
        {92, "092 *Tremulo Level"},
        {96, "096 Data increment"},
        {119, "119 Unknown Controller"},
        {122, "122 *Local Keyboard (on/off)"},
        {127, "127 Poly"},
        {128, ""},
    };
    // Controllers without a name in the table still get "Unknown Controller", with (coarse) or
    // (fine) where the number calls for it.
    for (const NameCase& c : cases) EXPECT_STREQ(controllerName(c.index), c.text) << c.index;
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(std::string(controllerName(n)).rfind(strFormat("%3.3d ", n), 0), 0u) << n;
}

TEST(GmNames, StyleChordPartsKeepTheirBlanks) {
    EXPECT_STREQ(pitchClassName(0), "C");
    EXPECT_STREQ(pitchClassName(10), "A#");
    EXPECT_STREQ(pitchClassName(12), "");
    // Root indexes are 1-based, 1 being C and 7 being B. Accidental 3 is none, with flats below it
    // and sharps above. Type names keep their trailing blanks, padding short names to three
    // characters.
    const NameCase roots[] = {{0, ""}, {1, "C"}, {7, "B"}, {8, ""}};
    for (const NameCase& c : roots) EXPECT_STREQ(styleChordRootName(c.index), c.text) << c.index;
    const NameCase accidentals[] = {{0, "bbb"}, {2, "b"}, {3, ""}, {4, "#"}, {6, "###"}, {7, ""}};
    for (const NameCase& c : accidentals) EXPECT_STREQ(styleChordAccidental(c.index), c.text) << c.index;
    const NameCase types[] = {
        {0, "   "}, {8, "m  "}, {9, "m6 "}, {10, "m7 "}, {12, "m9 "}, {19, "7  "}, {20, "7sus4"},
        {21, "7b5"}, {15, "minMaj7"}, {28, "Maj7aug"}, {34, "cc"}, {35, ""},
    };
    for (const NameCase& c : types) EXPECT_STREQ(styleChordTypeName(c.index), c.text) << c.index;
}

}  // namespace
}  // namespace seqlens::test
