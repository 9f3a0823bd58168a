#include <gtest/gtest.h>

#include <limits>

#include "events/meta_events.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

constexpr uint32_t AllMeta = Category::MetaGroup;

// The lines of one format 0 track holding the given meta events, End of Track
// and chunk banners left out.
std::vector<std::string> metaLines(CMidiSource& source) {
    // Clearing the EndOfTrack bit leaves each one-event track with a single line.
    return eventLines(source, AllMeta & ~Category::EndOfTrack);
}

// The sequence number is big-endian: 1 × 256 + 2 = 258. Channel Prefix and MIDI Port print value +
// 1 in two hex digits (9 → 0a, 15 → 10). The time signature denominator is 2 to the power of the
// second byte. The first key byte is signed: 0xFD = −3 gives Eb or Cm. Majors are named out to ±11
// and minors from −11 to 8; anything beyond prints ?.
TEST(MetaLines, EachStandardMetaEventGivesItsLine) {
    const struct {
        uint8_t type;
        Bytes payload;
        const char* line;
    } cases[] = {
        {0x00, {0x01, 0x02}, "001:01:000\t\"SequenceNumber\tval 258"},  // the quote stays open
        {0x01, {'a', 'b', 0x00, 'c', 'd'}, "001:01:000\t\"Text\"\tab"},  // text ends at a zero byte
        {0x02, {'(', 'c', ')'}, "001:01:000\t\"Copyright\"\t(c)"},
        {0x03, {'P', 'i', 'a', 'n', 'o'}, "001:01:000\t\"Song-, Sequence- or Track-Name\"\tPiano"},
        {0x04, {'V', 'x'}, "001:01:000\t\"Instrumentname\"\tVx"},
        {0x05, {'l', 'a', ' '}, "001:01:000\t\"Lyric\"\tla "},
        {0x06, {'A'}, "001:01:000\t\"Marker\"\tA"},
        {0x07, {}, "001:01:000\t\"CuePoint\"\t"},
        {0x20, {0x09}, "001:01:000\t\"Channel Prefix\"\t0a"},
        {0x20, {0x0F}, "001:01:000\t\"Channel Prefix\"\t10"},
        {0x21, {0x00}, "001:01:000\t\"MIDI Port\"\t01"},
        {0x51, {0x07, 0xA1, 0x20}, "001:01:000\t\"Tempo\"\t500000 Microsec per Quarter or 120.00 Beats per Minute"},
        {0x51, {0x0A, 0x2C, 0x2B}, "001:01:000\t\"Tempo\"\t666667 Microsec per Quarter or 90.00 Beats per Minute"},
        // A tempo of 0 has no beats per minute to show.
        {0x51, {0x00, 0x00, 0x00}, "001:01:000\t\"Tempo\"\t0 Microsec per Quarter or 0.00 Beats per Minute"},
        {0x54, {0x61, 0x02, 0x03, 0x04, 0x05}, "001:01:000\t\"SympteOffset\"\t97:02:03 04:05"},
        {0x58, {0x06, 0x03, 0x18, 0x08}, "001:01:000\t\"TimeSignature\"\ttakt 6/8"},
        {0x58, {0x04, 0x02, 0x18, 0x08}, "001:01:000\t\"TimeSignature\"\ttakt 4/4"},
        {0x58, {0x02, 0x00}, "001:01:000\t\"TimeSignature\"\ttakt 2/1"},
        {0x59, {0xFD, 0x00}, "001:01:000\t\"KeySignature\"\tkey Eb"},
        {0x59, {0xFD, 0x01}, "001:01:000\t\"KeySignature\"\tkey Cm"},
        {0x59, {0x00, 0x01}, "001:01:000\t\"KeySignature\"\tkey Am"},
        {0x59, {0x02, 0x00}, "001:01:000\t\"KeySignature\"\tkey D"},
        {0x59, {0x07, 0x01}, "001:01:000\t\"KeySignature\"\tkey A#m"},
        {0x59, {0xF5, 0x00}, "001:01:000\t\"KeySignature\"\tkey Abb"},
        {0x59, {0x0B, 0x00}, "001:01:000\t\"KeySignature\"\tkey E#"},
        {0x59, {0xF5, 0x01}, "001:01:000\t\"KeySignature\"\tkey Fbm"},
        {0x59, {0x08, 0x01}, "001:01:000\t\"KeySignature\"\tkey E#m"},
        // Beyond eleven sharps or flats, or beyond the circle (a malformed file).
        {0x59, {0xF2, 0x01}, "001:01:000\t\"KeySignature\"\tkey ?m"},
        {0x59, {0x09, 0x01}, "001:01:000\t\"KeySignature\"\tkey ?m"},
        {0x59, {0x0C, 0x00}, "001:01:000\t\"KeySignature\"\tkey ?"},
        {0x59, {0x80, 0x00}, "001:01:000\t\"KeySignature\"\tkey ?"},
    };
    for (const auto& c : cases) {
        auto source = parse(SmfBuilder(0, 1, 96).track(Track().meta(0, c.type, c.payload).end()).bytes());
        ASSERT_EQ(source->readError(), ReadError::Ok) << c.line;
        EXPECT_EQ(metaLines(*source), std::vector<std::string>{c.line});
    }
}

TEST(MetaLines, EndOfTrackAndALongTextCutAt512) {
    std::string text(600, 'x');
    // A 600-character text is cut to 512 characters. The end at delta 96 falls on beat 2, and with
    // these masks the two chunk banners pass too.
    auto source = parse(SmfBuilder(0, 1, 96).track(Track().text(0, 0x01, text).end(96)).bytes());
    std::vector<std::string> lines = eventLines(*source, Category::EndOfTrack | 0x400, 0x3FFFFF, 0x2 | 0x400);
    ASSERT_EQ(lines.size(), 4u);  // MThd and MTrk banners, text, End of Track
    EXPECT_EQ(lines[2], "001:01:000\t\"Text\"\t" + std::string(512, 'x'));
    EXPECT_EQ(lines[3], "001:02:000\t\"End of Track\"");
}

TEST(MetaLines, SongNameComesFromTheFirstTrackOnceFormatted) {
    Bytes bytes = SmfBuilder(1, 2, 96)
                      .track(Track().text(0, 0x03, "Song").text(0, 0x02, "(c) Me").end())
                      .track(Track().text(0, 0x03, "Piano").end())
                      .bytes();
    auto source = parse(bytes);
    const SummaryState& summary = source->context().summary;
    EXPECT_EQ(summary.songName, "");  // nothing formatted yet
    // Copyright filtered out: it stays unknown.
    eventLines(*source, AllMeta, 0x3FFFFF, 0x8);
    EXPECT_EQ(summary.songName, "Song");
    EXPECT_EQ(summary.copyright, "");
    eventLines(*source, AllMeta);
    EXPECT_EQ(summary.songName, "Song");
    EXPECT_EQ(summary.copyright, "(c) Me");

    // The second track's name alone does not name the song.
    auto second = parse(bytes);
    auto& name = dynamic_cast<CTrackNameEvent&>(second->event(6));
    EXPECT_EQ(name.chunkNumber(), 2);
    name.lineText(second->context());
    EXPECT_EQ(name.name(), "Piano");
    EXPECT_EQ(second->context().summary.songName, "");
}

// Each formatting counts the markers again, so after resetTexts the count reaches 4. A bare Lyrc
// cue point does not set lyrics.
TEST(MetaLines, StyleMarkersCountEachFormattingAndCuePointsFindLyrics) {
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .text(0, 0x06, "SFF1")
                                       .text(0, 0x06, "SInt")
                                       .text(0, 0x06, "SFF")  // too short
                                       .text(0, 0x06, "Main A")
                                       .text(0, 0x07, "Lyrc")
                                       .end())
                            .bytes());
    const SummaryState& summary = source->context().summary;
    eventLines(*source, AllMeta);
    EXPECT_EQ(summary.styleMarkers, 2);
    EXPECT_FALSE(summary.lyrics);
    eventLines(*source, AllMeta);  // texts are kept: no second count
    EXPECT_EQ(summary.styleMarkers, 2);
    source->resetTexts();
    eventLines(*source, AllMeta);
    EXPECT_EQ(summary.styleMarkers, 4);

    auto lyrics = parse(SmfBuilder(0, 1, 96).track(Track().text(0, 0x07, "$Lyrc:1:270:L1").end()).bytes());
    eventLines(*lyrics, AllMeta);
    EXPECT_TRUE(lyrics->context().summary.lyrics);
}

// The value is PPQN × 1,000,000 / µs per quarter, taken from the first nonzero tempo. For example,
// 480 × 1e6 / 500000 = 960. The product 3.84e9 passes 32 bits yet still gives 7680. A result
// beyond int32 is clamped to its maximum. No usable tempo, or a PPQN of 0, leaves −1.
TEST(MetaLines, TheFirstUsableTempoSetsClocksPerSecond) {
    const struct {
        const char* name;
        uint16_t ppqn;
        std::vector<Bytes> tempos;
        int32_t clocksPerSecond;
    } cases[] = {
        {"120 bpm at 480", 480, {{0x07, 0xA1, 0x20}, {0x0F, 0x42, 0x40}}, 960},  // the second does not count
        {"no tempo", 480, {}, -1},
        {"tempo 0 first", 480, {{0x00, 0x00, 0x00}, {0x07, 0xA1, 0x20}}, 960},
        {"PPQN 3840", 3840, {{0x07, 0xA1, 0x20}}, 7680},      // 3840 x 1000000 passes 32 bits
        {"fast at 30000", 30000, {{0x00, 0x03, 0xE8}}, 30000000},
        {"beyond 32 bits", 30000, {{0x00, 0x00, 0x01}}, std::numeric_limits<int32_t>::max()},
        {"PPQN 0", 0, {{0x07, 0xA1, 0x20}}, -1},
    };
    for (const auto& c : cases) {
        Track track;
        for (const Bytes& tempo : c.tempos) track.meta(0, 0x51, tempo);
        auto source = parse(SmfBuilder(0, 1, c.ppqn).track(track.end()).bytes());
        EXPECT_EQ(source->context().clocksPerSecond, c.clocksPerSecond) << c.name;
    }
}

}  // namespace
}  // namespace seqlens::test
