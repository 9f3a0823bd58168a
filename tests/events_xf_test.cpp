/*
 * Checks the text of FF 7F sequencer-specific meta events: chord names built from the root and
 * type bytes, the detail of each XF item, other payloads shown as unknown, 130-byte payloads shown
 * as a SysEx dump, and the summary flags set while lines are formatted. Each case builds a file
 * holding just the one meta event through xfLine and compares the single line that eventLines
 * returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "events/names.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// Category mask for eventLines that keeps only the sequencer-specific meta lines.
constexpr uint32_t SequencerSpecific = 0x1000000;

// The line of one FF 7F event with `payload`.
std::string xfLine(const Bytes& payload, SummaryState* facts = nullptr) {
    // One track with the meta event at tick 0, so its line starts with the first bar's time,
    // 001:01:000.
    auto source = parse(SmfBuilder(0, 1, 96).track(Track().meta(0, 0x7F, payload).end()).bytes());
    std::vector<std::string> lines = eventLines(*source, SequencerSpecific);
    // The whole summary is copied, so each call replaces whatever an earlier call left in facts.
    if (facts) *facts = source->context().summary;
    // Any count other than one comes back as "(n lines)", so a failing comparison shows how many
    // lines there were.
    return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
}

TEST(ChordName, RootAccidentalsFollowTheLetterAndTypesComeLast) {
    // The root byte's high nibble picks the accidental and its low nibble the letter: 0x27 is
    // accidental 2 (b) on letter 7 (B), giving Bb. A letter index with no letter, such as 0 or 8,
    // prints ?, and 0x7F means no chord at all. With chromatic set, the root counts semitones up
    // from 0x31: 0x32 is C#, 0x3C is B, and 0x3D is past the table.
    const struct {
        uint8_t root, type;
        bool chromatic;
        const char* text;
    } cases[] = {
        {0x31, 0x00, false, "chord C "},
        {0x27, 0x0A, false, "chord Bbm7 "},
        {0x44, 0x13, false, "chord F#7 "},
        {0x11, 0x00, false, "chord Cbb "},
        {0x01, 0x08, false, "chord Cbbbm "},
        {0x20, 0x00, false, "chord ?b "},     // high nibble 2, root index 0
        {0x00, 0x00, false, "chord ?bbb "},
        {0x40, 0x00, false, "chord ?# "},
        {0x63, 0x11, false, "chord E###dim "},
        {0x7F, 0x00, false, ""},  // no chord
        {0x31, 0x26, false, "chord C?? "},
        {0x31, 0x25, false, "chord CmM7b5 "},
        {0x31, 0xFF, false, "chord C?? "},
        {0x38, 0x00, false, "chord ? "},
        {0x30, 0x0E, false, "chord ?m7_11 "},
        {0x33, 0x22, false, "chord E--- "},
        // Style channel tables: twelve semitones from 0x31.
        {0x31, 0x00, true, "chord C "},
        {0x32, 0x13, true, "chord C#7 "},
        {0x35, 0x08, true, "chord Em "},
        {0x3C, 0x02, true, "chord BM7 "},
        {0x3D, 0x00, true, "chord ? "},
    };
    // Failures print the root and type bytes in hex.
    for (const auto& c : cases)
        EXPECT_EQ(ChordName(c.root, c.type, c.chromatic), c.text) << std::hex << int{c.root} << " " << int{c.type};
}

TEST(XfLines, EachItemGivesItsDetail) {
    // Payloads starting 43 7B are XF items chosen by their third byte. The version item must hold
    // X F followed by the version digits; other letters give Unknown XF Meta. Payloads starting 43
    // 73 select by their third and fourth bytes, and anything else after 43 reads "unknown ".
    const struct {
        Bytes payload;
        const char* detail;
    } cases[] = {
        {{0x43, 0x7B, 0x00, 'X', 'F', '0', '2', 0x00, 0x1B},
         "Format XF version 02 + Karaoke Message + Lyric Meta-Event + Style Message + Information Header "},
        {{0x43, 0x7B, 0x00, 'X', 'F', '0', '1', 0x00, 0x00},
         "Format XF version 01 + Karaoke Chunk + Information Header Chunk "},
        {{0x43, 0x7B, 0x00, 'X', 'G', '0', '2', 0x00, 0x1B}, "Unknown XF Meta "},
        {{0x43, 0x7B, 0x01, 0x27, 0x0A, 0x7F, 0x7F}, "chord Bbm7 "},
        {{0x43, 0x7B, 0x01, 0x7F, 0x00}, ""},
        {{0x43, 0x7B, 0x02, 0x23}, "Rehearsal Mark A B"},
        {{0x43, 0x7B, 0x02, 0x00}, "Rehearsal Mark Intro "},
        {{0x43, 0x7B, 0x02, 0x7F}, "Rehearsal Mark M G"},
        {{0x43, 0x7B, 0x03, 0x21, 0x40}, "Phrase: Right Off Channel 2 Level 64"},
        {{0x43, 0x7B, 0x03, 0x6F, 0x01}, "Phrase: Left Off Channel 16 Level 1"},
        {{0x43, 0x7B, 0x03, 0x85, 0x00}, "Phrase: ? Channel 6 Level 0"},  // no phrase name above 127
        {{0x43, 0x7B, 0x04, 0x07}, "Max. Phrase Mark 7 "},
        {{0x43, 0x7B, 0x05, 0x01}, "fingering number "},
        {{0x43, 0x7B, 0x0C, 0x04, 0x00}, "Guide Track Flag: RightCh 4, LeftCh Off "},
        {{0x43, 0x7B, 0x0C, 0x00, 0x03}, "Guide Track Flag: RightCh Off, LeftCh 3 "},
        {{0x43, 0x7B, 0x10}, "Guitar Information Flags "},
        {{0x43, 0x7B, 0x12}, "Short Voicing for Guitar "},
        {{0x43, 0x7B, 0x21}, "Lyrics Bitmap "},
        {{0x43, 0x7B, 0x7F, 0x0A, 0xFF, 0x01}, "Data: aff1"},
        {{0x43, 0x7B, 0x7F}, "Data: "},
        {{0x43, 0x7B, 0x33, 0x01}, ""},
        {{0x43, 0x73, 0x0A, 0x00, 0x04}, "Quickstart "},
        {{0x43, 0x73, 0x0A, 0x00, 0x05}, "Score Layout "},
        {{0x43, 0x73, 0x0A, 0x00, 0x07, 0x0C}, "Score start bar, measure 12"},
        {{0x43, 0x73, 0x0A, 0x00, 0x06}, "unknown "},
        {{0x43, 0x73, 0x0D, 0x00}, "Keyboard voice "},
        {{0x43, 0x73, 0x0C, 0x01}, "unknown "},
        {{0x43, 0x10, 0x4C}, "unknown "},
        {{0x43}, "unknown "},
    };
    for (const auto& c : cases) EXPECT_EQ(xfLine(c.payload), std::string("001:01:000\t\"XF Meta\"\t") + c.detail);
}

TEST(XfLines, OtherMakersAreUnknownMeta) {
    // A different first byte, or no payload at all, is not taken as XF and leaves the detail
    // column empty.
    EXPECT_EQ(xfLine({0x41, 0x7B, 0x01, 0x31, 0x00}), "001:01:000\t\"unknown Meta\"\t");
    EXPECT_EQ(xfLine({}), "001:01:000\t\"unknown Meta\"\t");
}

TEST(XfLines, A130BytePayloadIsAlwaysASysExDump) {
    // b[0] counts the bytes after it: 04 43 10 4c 00, whatever follows.
    Bytes gmOn(130, 0x55);
    // b[0] = 4 counts the bytes after it, so the dump is f0, then 04 43 10 4c 00, then f7,
    // whatever the other 125 bytes hold.
    const uint8_t head[] = {0x04, 0x43, 0x10, 0x4C, 0x00};
    std::copy(std::begin(head), std::end(head), gmOn.begin());
    EXPECT_EQ(xfLine(gmOn), "001:01:000\t\"XF Meta\"\t SysEx-Meta f0 04 43 10 4c 00 f7");

    // Even an XF chord of this length.
    Bytes chord(130, 0x00);
    chord[0] = 0x43;
    chord[1] = 0x7B;
    chord[2] = 0x01;
    std::string dump = " SysEx-Meta f0 43 7b 01";
    // chord[0] = 0x43 = 67 counts bytes 1 to 67: 7b, 01 and the 65 zeros this loop adds.
    for (int i = 3; i <= 0x43; ++i) dump += " 00";
    EXPECT_EQ(xfLine(chord), "001:01:000\t\"XF Meta\"\t" + dump + " f7");

    // A count beyond the payload stops at its last byte.
    Bytes beyond(130, 0x11);
    beyond[0] = 0xFF;
    std::string all = " SysEx-Meta f0 ff ";
    // 0xFF is more than the 129 bytes after it, so all 129 bytes of 0x11 are dumped.
    for (int i = 1; i < 130; ++i) all += "11 ";
    EXPECT_EQ(xfLine(beyond), "001:01:000\t\"XF Meta\"\t" + all + "f7");
}

TEST(XfLines, VersionAndChordsAreRecordedWhenFormatted) {
    SummaryState facts;
    xfLine({0x43, 0x7B, 0x00, 'X', 'F', '0', '2', 0x00, 0x1B}, &facts);
    EXPECT_TRUE(facts.xf);
    EXPECT_FALSE(facts.chords);
    // Each xfLine call parses a fresh file. The chord sets chords, and xf reads false again
    // because facts was overwritten.
    xfLine({0x43, 0x7B, 0x01, 0x31, 0x00}, &facts);
    EXPECT_TRUE(facts.chords);
    EXPECT_FALSE(facts.xf);
    xfLine({0x43, 0x7B, 0x00, 'X', 'G', '0', '2', 0x00, 0x1B}, &facts);
    EXPECT_FALSE(facts.xf);

    // Not shown, not recorded.
    auto source = parse(
        SmfBuilder(0, 1, 96).track(Track().meta(0, 0x7F, {0x43, 0x7B, 0x01, 0x31, 0x00}).end()).bytes());
    // These filter masks keep the event from being shown, so its line is never formatted and the
    // chord flag stays false.
    eventLines(*source, SequencerSpecific, 0x3FFFFF, 0x7FFF);
    EXPECT_FALSE(source->context().summary.chords);
}

}  // namespace
}  // namespace seqlens::test
