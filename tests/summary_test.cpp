#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "render/summary.h"
#include "tests/corpus.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// The summary lines alone, as the output pass would write them now.
std::vector<std::string> summaryLines(CMidiSource& source) {
    // Only writeSummary runs here, not the output pass, so the lines reflect what the parse and
    // any earlier protocolLines runs on the same source have left in its state.
    LineCollector out;
    writeSummary(source, out);
    return out.lines;
}

// The lines of `lines` that begin with `prefix`.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    // rfind with position 0 only looks for a match starting at the first character, so this is a
    // prefix test; an empty prefix would match every line.
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// A .syx name makes the source a SysEx bank, whose summary is three lines: header, kind, and one
// count. Twelve copies of the six-byte message count as 12.
TEST(Summary, SysExBankEndsAfterItsOneCountLine) {
    Bytes bank;
    for (int i = 0; i < 12; ++i) bank.insert(bank.end(), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM on
    auto source = parse(bank, "bank.syx");
    ASSERT_EQ(source->readError(), ReadError::Ok);
    // The header carries its own leading newline, and the bank's kind line ends in a blank.
    std::vector<std::string> expected = {"\nSummary", "Cakewalk SysEx-Bank ", "12\tSystem exclusive"};
    EXPECT_EQ(summaryLines(*source), expected);
}

// Only the kind line, lines[1], is checked. Format 2 drops the "Format SMF" part, "Track" stays
// singular for header counts 0 and 1, and an upper-case .STY name still gives a style file.
TEST(Summary, KindLineNamesKindFormatTracksAndChunks) {
    struct Case {
        const char* path;
        uint16_t format, tracks;
        int trackChunks;
        const char* line;
    } cases[] = {
        {"a.mid", 1, 1, 1, "MIDI-File, Format SMF1, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"a.mid", 0, 1, 1, "MIDI-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"a.mid", 1, 3, 2, "MIDI-File, Format SMF1, 3 MIDI-Tracks, altogether 2 Tracks/Chunks,"},
        {"a.mid", 1, 0, 1, "MIDI-File, Format SMF1, 0 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"a.mid", 2, 2, 2, "MIDI-File, 2 MIDI-Tracks, altogether 2 Tracks/Chunks,"},
        {"a.STY", 0, 1, 1, "Style-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        // A name without a kind of its own: the header makes it a MIDI file.
        {"a.kar", 1, 1, 1, "MIDI-File, Format SMF1, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
    };
    for (const Case& c : cases) {
        SmfBuilder smf(c.format, c.tracks, 96);
        // The chunks written follow trackChunks, not the header's track count, so the third case
        // declares 3 tracks but holds 2 chunks; the line reports each number as it stands.
        for (int i = 0; i < c.trackChunks; ++i) smf.track(Track().end());
        auto source = parse(smf.bytes(), c.path);
        ASSERT_EQ(source->readError(), ReadError::Ok) << c.line;
        std::vector<std::string> lines = summaryLines(*source);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line);
    }
}

// A format 0 track that reaches every count line. At 96 PPQN the last tick, 48+48+96 = 192, is two
// quarters in, so the time reads 001:03:000.
TEST(Summary, FormatZeroFileInFull) {
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .ev(0, {0x90, 0x3C, 0x64})                    // note on, channel 1
                  .ev(0, {0xB0, 0x07, 0x64})                    // volume
                  .ev(0, {0xC9, 0x00})                          // program, channel 10
                  .ev(0, {0x99, 0x24, 0x64})                    // note on, channel 10
                  .ev(48, {0xE0, 0x00, 0x40})                   // pitch wheel
                  .ev(0, {0xA0, 0x3C, 0x10})                    // aftertouch
                  .ev(0, {0xD0, 0x20})                          // channel pressure
                  .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})     // GM System On
                  .ev(48, {0x80, 0x3C, 0x00})                   // note off, channel 1
                  .ev(0, {0x99, 0x24, 0x00})                    // velocity 0: note off, channel 10
                  .end(96));                                    // tick 192: beat 3
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    // With no tempo, clocks per second stay -1, and -1*60/96 gives 0 beats per minute. The
    // velocity-0 note on counts as a note off. Channel bytes 0x90 and 0x99 appear as chan 01 and
    // chan 10. Both notes sound from tick 0, so the polyphony peak of 2 is at 001:01:000.
    std::vector<std::string> expected = {
        "\nSummary",
        "MIDI-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,",
        "GM",
        "Last time\t001:03:000",
        "0\tBeats per minute (tempo)",
        "96\tClocks per quarter (PPQN)",
        "-1\tClocks per second",
        "192\tClocks in song",
        "2\tNote on",
        "2\tNote off",
        "chan 01\t\t1 Note on\t1 Note off",
        "chan 10\t\t1 Note on\t1 Note off",
        "1\tControl change",
        "0\tRPN",
        "0\tNRPN",
        "1\tAftertouch",
        "1\tChannel pressure",
        "1\tPitch wheel",
        "1\tProgram change",
        "1\tMeta events",
        "1\tSystem exclusive",
        "2\tMax. polyphony at 001:01:000",
    };
    EXPECT_EQ(summaryLines(*source), expected);

    // The output pass ends with the same lines when the summary is chosen.
    std::vector<std::string> protocol = protocolLines(*source, fullProtocolOptions());
    ASSERT_GE(protocol.size(), expected.size());
    // The protocol's last expected.size() lines must equal the summary, so nothing may be written
    // after it.
    EXPECT_EQ(std::vector<std::string>(protocol.end() - static_cast<long>(expected.size()), protocol.end()), expected);
    AnalysisOptions noSummary = fullProtocolOptions();
    // Clearing only the Summary bit must remove the header from the output altogether.
    noSummary.eventMask &= ~EventSwitch::Summary;
    EXPECT_TRUE(linesStartingWith(protocolLines(*source, noSummary), "\nSummary").empty());
}

// Two format 1 tracks. lines[5] and lines[6] sit where they do because the clocks-in-song line and
// the polyphony line are left out, and no contents line comes first. System exclusive then closes
// the block.
TEST(Summary, FormatOneLeavesOutClocksInSongAndPolyphony) {
    SmfBuilder smf(1, 2, 96);
    smf.track(Track().ev(0, {0x90, 60, 64}).end(10)).track(Track().ev(0, {0x90, 62, 64}).end(20));
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> lines = summaryLines(*source);
    EXPECT_TRUE(linesStartingWith(lines, "20\tClocks in song").empty());
    EXPECT_TRUE(linesStartingWith(lines, "2\tMax. polyphony").empty());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5], "-1\tClocks per second");
    EXPECT_EQ(lines[6], "2\tNote on");
    EXPECT_EQ(lines.back(), "0\tSystem exclusive");
}

// The first note sounds alone from tick 0 to 5. Then one note starts every 10 ticks from tick 10,
// so four sound at tick 40, giving 001:01:040. At tick 136 all four end, one by velocity 0, and
// one starts again. The count falls back to 1, but the peak and its time stay.
TEST(Summary, PolyphonyPeaksAtTheFourthNoteSoundingTogether) {
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .ev(0, {0x90, 0x30, 0x64})   // a note that ends before the chord
                  .ev(5, {0x80, 0x30, 0x00})
                  .ev(5, {0x90, 0x3C, 0x64})   // tick 10
                  .ev(10, {0x91, 0x40, 0x64})  // tick 20
                  .ev(10, {0x90, 0x43, 0x64})  // tick 30
                  .ev(10, {0x91, 0x48, 0x64})  // tick 40: four sound together
                  .ev(96, {0x80, 0x3C, 0x00})
                  .ev(0, {0x81, 0x40, 0x00})
                  .ev(0, {0x90, 0x43, 0x00})   // velocity 0
                  .ev(0, {0x91, 0x48, 0x00})
                  .ev(0, {0x90, 0x3C, 0x64})   // one again: the peak stays
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> lines = summaryLines(*source);
    EXPECT_EQ(lines.back(), "4\tMax. polyphony at 001:01:040");
    // Channel 1 has four note ons (0x30, 0x3C, 0x43, 0x3C again) and three note offs, since the
    // final note never ends. Channel 2 has two of each, one note off being a velocity-0 note on.
    std::vector<std::string> channels = {"chan 01\t\t4 Note on\t3 Note off", "chan 02\t\t2 Note on\t2 Note off"};
    EXPECT_EQ(linesStartingWith(lines, "chan "), channels);
}

// A channel with only a program change gets no "chan" line. Running-status notes count on the
// channel of the last status byte, 0x99, and the velocity-0 ones count as note offs.
TEST(Summary, ChannelLinesOnlyForChannelsWithNotes) {
    SmfBuilder smf(1, 1, 96);
    smf.track(Track()
                  .ev(0, {0xC0, 5})                // no notes on channel 1
                  .ev(0, {0x99, 36, 100})
                  .ev(0, {38, 100})                // running status
                  .ev(10, {36, 0})
                  .ev(0, {38, 0})
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> channels = {"chan 10\t\t2 Note on\t2 Note off"};
    EXPECT_EQ(linesStartingWith(summaryLines(*source), "chan "), channels);
}

// Beats per minute are clocksPerSecond * 60 / ppqn, truncated toward zero. For example, 960*60/480
// = 120, -60/60 = -1 and -60/30 = -2, and ppqn 0 always gives 0. For 1 and INT32_MAX the product
// is larger than 32 bits, and the expected line is INT32_MAX itself.
TEST(Summary, BeatsPerMinuteFromClocksPerSecondAndPpqn) {
    struct Case {
        int32_t ppqn, clocksPerSecond;
        const char* bpm;
    } cases[] = {
        {480, 960, "120"},
        {96, -1, "0"},    // no tempo: -60 / 96 rounds toward zero
        {60, -1, "-1"},
        {30, -1, "-2"},
        {0, -1, "0"},     // no resolution, nothing to tell
        {0, 960, "0"},
        {3000, 6000, "120"},
        {1, 2147483647, "2147483647"},  // the product is worked wide and held in range
    };
    for (const Case& c : cases) {
        auto source = parse(SmfBuilder(1, 1, 96).track(Track().end()).bytes());
        // The fields are overwritten after parsing, so the summary shows exactly these values
        // whatever the file held.
        source->context().timeBase.ppqn = c.ppqn;
        source->context().clocksPerSecond = c.clocksPerSecond;
        std::vector<std::string> lines = summaryLines(*source);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[3], std::string(c.bpm) + "\tBeats per minute (tempo)") << c.ppqn << " " << c.clocksPerSecond;
        EXPECT_EQ(lines[4], std::to_string(c.ppqn) + "\tClocks per quarter (PPQN)");
        EXPECT_EQ(lines[5], std::to_string(c.clocksPerSecond) + "\tClocks per second");
    }
}

// The contents entries always come in one fixed order, joined by ", ". Of the style-marker counts
// tried, only 2 gives "YAMAHA Style"; 1 and 4 leave it out. "unknown Patches" needs
// env.definitionInUse as well as the flag.
TEST(Summary, ContentsLineListsWhatTheSourceHoldsInItsOrder) {
    auto all = [](SourceContext& ctx) {
        SummaryState& s = ctx.summary;
        s.gm = s.xg = s.xf = s.gs = s.gm2 = s.lyrics = s.chords = s.ots = s.musicFinder = s.unknownPatches = true;
        s.styleMarkers = 2;
        ctx.env.definitionInUse = true;
    };
    struct Case {
        const char* name;
        std::function<void(SourceContext&)> setUp;
        const char* contents;  // nullptr: no contents line
    } cases[] = {
        {"nothing", [](SourceContext&) {}, nullptr},
        {"everything", all,
         "GM, XG, XF, GS, GM2, Lyrics, Chords, YAMAHA Style, OTS, MusicFinder Data, unknown Patches"},
        {"one style marker", [](SourceContext& ctx) { ctx.summary.styleMarkers = 1; }, nullptr},
        {"two style markers", [](SourceContext& ctx) { ctx.summary.styleMarkers = 2; }, "YAMAHA Style"},
        {"markers counted again", [](SourceContext& ctx) {
             ctx.summary.styleMarkers = 4;
             ctx.summary.xf = true;
         }, "XF"},
        {"unknown patches without a definition in use", [](SourceContext& ctx) {
             ctx.summary.unknownPatches = true;
             ctx.summary.ots = true;
         }, "OTS"},
    };
    for (const Case& c : cases) {
        // The track ends at tick 192, so without a contents line lines[2] is "Last
        // time\t001:03:000".
        auto source = parse(SmfBuilder(1, 1, 96).track(Track().end(192)).bytes());
        c.setUp(source->context());
        std::vector<std::string> lines = summaryLines(*source);
        ASSERT_GE(lines.size(), 3u);
        if (c.contents)
            EXPECT_EQ(lines[2], c.contents) << c.name;
        else
            EXPECT_EQ(lines[2], "Last time\t001:03:000") << c.name;
    }
}

TEST(Summary, SongNameAndCopyrightFollowTheContentsLine) {
    auto source = parse(SmfBuilder(1, 1, 96).track(Track().end(192)).bytes());
    source->context().summary.songName = "Samba City";
    source->context().summary.copyright = "(C) 2024 \"Band\"";
    source->context().summary.chords = true;
    std::vector<std::string> lines = summaryLines(*source);
    ASSERT_GE(lines.size(), 6u);
    std::vector<std::string> expected = {"Chords", "Songname \"Samba City\"", "Copyright \"(C) 2024 \"Band\"\"",
                                         "Last time\t001:03:000"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6), expected);
}

// The parse alone sets these entries from SysEx bodies. GM and GM2 System On count for any device
// byte. XG counts for model 4C with a type nibble of 1 on any device, and GS counts for device 10
// or 7F. Off messages, cut messages, bulk dumps and near misses set nothing. With several
// messages, the fixed order of the line holds, not the file order.
TEST(Summary, SoundSetEntriesComeFromTheSystemOnMessagesTheFileHolds) {
    struct Case {
        const char* name;
        std::vector<Bytes> messages;  // SysEx bodies after F0
        const char* contents;         // nullptr: no contents line
    } cases[] = {
        {"GM System On", {{0x7E, 0x7F, 0x09, 0x01, 0xF7}}, "GM"},
        {"GM System On, any device", {{0x7E, 0x10, 0x09, 0x01, 0xF7}}, "GM"},
        {"GM System Off", {{0x7E, 0x7F, 0x09, 0x02, 0xF7}}, nullptr},
        {"GM message cut short", {{0x7E, 0x7F, 0x09}}, nullptr},
        {"GM2 System On", {{0x7E, 0x7F, 0x09, 0x03, 0xF7}}, "GM2"},
        {"XG System On", {{0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}, "XG"},
        {"XG System On for device 2", {{0x43, 0x11, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}, "XG"},
        {"XG System On of another model", {{0x43, 0x10, 0x49, 0x00, 0x00, 0x7E, 0x00, 0xF7}}, nullptr},
        {"XG bulk dump", {{0x43, 0x00, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}}, nullptr},
        {"XG All Parameters Reset", {{0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7}}, nullptr},
        {"GS reset", {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}, "GS"},
        {"GS reset to every device", {{0x41, 0x7F, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}, "GS"},
        {"GS mode set, not the reset", {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x01, 0x40, 0xF7}}, nullptr},
        {"all four, in the order of the line",
         {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
          {0x7E, 0x7F, 0x09, 0x03, 0xF7},
          {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
          {0x7E, 0x7F, 0x09, 0x01, 0xF7}},
         "GM, XG, GS, GM2"},
    };
    for (const Case& c : cases) {
        Track track;
        // Every message goes at delta 0, and the track ends at tick 192 so the fallback line reads
        // 001:03:000.
        for (const Bytes& message : c.messages) track.sysex(0, message);
        auto source = parse(SmfBuilder(0, 1, 96).track(track.end(192)).bytes());
        ASSERT_EQ(source->readError(), ReadError::Ok) << c.name;
        // No run has shown the messages: the entries tell what the file holds.
        std::vector<std::string> lines = summaryLines(*source);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], c.contents ? c.contents : "Last time\t001:03:000") << c.name;
    }
}

// Facts drawn from text and meta events are only added while an output run shows those events. The
// source keeps them across runs.
TEST(Summary, FactsFromEventTextsStayAbsentUntilARunShowsTheirEvents) {
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .text(0, 0x03, "Samba City")
                  .text(0, 0x02, "(C) 2024 Somebody")
                  .text(0, 0x06, "SFF1")
                  .text(0, 0x06, "SInt")
                  .text(0, 0x07, "$Lyrc:1:270:L1")
                  .meta(0, 0x7F, {0x43, 0x7B, 0x00, 0x58, 0x46, 0x30, 0x32, 0x00, 0x1B})  // XF version
                  .meta(0, 0x7F, {0x43, 0x7B, 0x01, 0x31, 0x00})                          // chord C
                  .ev(0, {0x90, 60, 64})
                  .ev(192, {0x80, 60, 0})
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    // A run that shows the notes only: every meta event is filtered out.
    AnalysisOptions notesOnly{Category::NoteOn | Category::NoteOff | EventSwitch::Summary, 0x3FFFFF, 0xFFFF};
    std::vector<std::string> protocol = protocolLines(*source, notesOnly);
    std::vector<std::string> summary = linesStartingWith(protocol, "\nSummary");
    // The notes-only run still writes its summary exactly once, but it shows no meta event, so
    // nothing from them reaches the summary state.
    ASSERT_EQ(summary.size(), 1u);
    std::vector<std::string> lines = summaryLines(*source);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Last time\t001:03:000");
    EXPECT_TRUE(linesStartingWith(lines, "Songname").empty());
    EXPECT_TRUE(linesStartingWith(lines, "Copyright").empty());

    // A later run on the same source that shows the meta events brings them in.
    AnalysisOptions metaOnly{0x3FFFE00, 0, 0xFFFF};
    // Only this run's effect on the source matters; its output is dropped. The two style markers
    // SFF1 and SInt together give the style entry.
    protocolLines(*source, metaOnly);
    lines = summaryLines(*source);
    ASSERT_GE(lines.size(), 6u);
    std::vector<std::string> expected = {"XF, Lyrics, Chords, YAMAHA Style", "Songname \"Samba City\"",
                                         "Copyright \"(C) 2024 Somebody\"", "Last time\t001:03:000"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6), expected);
}

// The corpus cases skip when the folder is missing. The kind line comes from the file's chunks,
// and the contents must start with "GM, " and end with the given tail.
TEST(Summary, KeyboardStyleFilesFromTheCorpus) {
    const std::filesystem::path dir = corpusDir() / "keyboard-files";
    if (corpusDir().empty() || !std::filesystem::exists(dir)) GTEST_SKIP() << "no keyboard files in the corpus";
    struct Case {
        const char* file;
        const char* kindLine;
        const char* contentsEnd;
    } cases[] = {
        // The .prs file is a style file by its CASM chunk, whatever its extension.
        {"16beat.S556.prs", "Style-File, Format SMF0, 1 MIDI-Track, altogether 8 Tracks/Chunks,", "OTS, MusicFinder Data"},
        {"SambaCity213.s460.sty", "Style-File, Format SMF0, 1 MIDI-Track, altogether 7 Tracks/Chunks,", "OTS"},
    };
    for (const Case& c : cases) {
        CMidiSource source((dir / c.file).string());
        ASSERT_EQ(source.readError(), ReadError::Ok) << c.file;
        std::vector<std::string> protocol = protocolLines(source, fullProtocolOptions());
        // The summary block is found by its header line, which must be followed by at least the
        // kind line and the contents line.
        auto summary = std::find(protocol.begin(), protocol.end(), "\nSummary");
        ASSERT_NE(summary, protocol.end()) << c.file;
        ASSERT_GE(protocol.end() - summary, 3) << c.file;
        EXPECT_EQ(summary[1], c.kindLine);
        // Both files switch GM on; the style entry comes from the SFF1 and SInt markers.
        const std::string& contents = summary[2];
        EXPECT_EQ(contents.rfind("GM, ", 0), 0u) << contents;
        ASSERT_GE(contents.size(), std::string(c.contentsEnd).size());
        EXPECT_EQ(contents.substr(contents.size() - std::string(c.contentsEnd).size()), c.contentsEnd) << contents;
        // MusicFinder data must appear exactly when the expected tail names it.
        EXPECT_EQ(contents.find("MusicFinder") != std::string::npos, std::string(c.contentsEnd).find("MusicFinder") !=
                                                                          std::string::npos);
    }
}

}  // namespace
}  // namespace seqlens::test
