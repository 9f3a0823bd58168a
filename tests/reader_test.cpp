/*
 * These tests check how a CMidiSource turns bytes into its event list: Standard MIDI Files with
 * running status, style and XF chunks, RPN and NRPN groups gathered from controllers, SysEx banks,
 * and files whose kind comes from the name or the first bytes. Each test builds bytes with
 * SmfBuilder and Track, or writes them to disk, parses them, and then reads events by index, where
 * 0 is the MThd entry and 1 the first MTrk entry. Read errors are checked together with the events
 * read before them, which the reader keeps. Time stamps, error texts, progress reports with
 * cancelling and reading every prefix of some fixtures complete the set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/rpn_events.h"
#include "sysex/sysex_event.h"
#include "tests/temp_dir.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// At 480 PPQN in 4/4 a bar is 1920 ticks, so 2000 ticks is bar 2, beat 1, tick 80. In 6/8 a beat
// is an eighth of 240 ticks and a bar 1440, so 1500 gives 002:01:060. At 96 PPQN in 3/4, 287 ticks
// is two beats plus 95 ticks, giving 001:03:095. The 4/16 case counts 480-tick beats and the 4/1
// case 1920-tick beats.
TEST(TimeStamp, CountsBarsBeatsAndTicksOfTheMeter) {
    struct Case {
        int32_t ticks, numerator, denominator, ppqn;
        const char* text;
    } cases[] = {
        {2000, 4, 4, 480, "002:01:080"},
        {1500, 6, 8, 480, "002:01:060"},
        {288, 3, 4, 96, "002:01:000"},
        {287, 3, 4, 96, "001:03:095"},
        {480, 4, 16, 480, "001:02:000"},  // a sixteenth-note meter still beats in quarters
        {1920, 4, 1, 480, "001:02:000"},  // a whole-note beat
        {0, 4, 4, 0, "001:02:001"},       // no PPQN yet
        {5000, 0, 4, 480, "001:01:200"},  // numerator 0
    };
    for (const Case& c : cases) {
        TimeBase base{c.numerator, c.denominator, c.ppqn, 0};
        EXPECT_EQ(TimeStamp::fromTicks(c.ticks, base).text(), c.text) << c.ticks;
    }
}

// Track 2 opens with a data byte, so track 1's 0x90 status carries on; with velocity 0 the event
// becomes a Note Off. Its offset 0x27 = 14 (MThd) + 8 + 1 + 3 + 4 (track 1) + 8 (MTrk) + 1
// (delta), and the dump shows no status byte.
TEST(Reader, RunningStatusCarriesAcrossTracksAndHidesTheStatusByteInTheHexDump) {
    SmfBuilder smf(1, 2, 96);
    smf.track(Track().ev(0, {0x90, 0x3C, 0x64}).end());
    smf.track(Track().ev(0, {0x3E, 0x00}).end());  // 9n under running status, velocity 0
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 7u);  // MThd MTrk on EOT MTrk off EOT
    auto* off = dynamic_cast<CNoteOffEvent*>(&source->event(5));
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->statusInFile());
    EXPECT_EQ(off->hexDump(source->context()), "<0027> 3e 00 \n");
    EXPECT_EQ(source->event(2).hexDump(source->context()), "<0017> 90 3c 64 \n");
}

// The reader takes the events a stretch of 65,536 at a time: the status of
// the last event and the running status go on from one stretch to the next.
TEST(Reader, RunningStatusCarriesOnPastEveryStretchOfEvents) {
    // The events cross three stretch boundaries, with five notes past the last one.
    constexpr size_t Notes = 3 * 65536 + 5;
    Track track;
    track.ev(0, {0x93, 0x3C, 0x64});
    // Every later event is two data bytes, a note in 0x20–0x5F and a velocity of 0 or 1, so each
    // runs under the first event's 0x93 status.
    for (size_t i = 1; i < Notes; ++i) track.ev(1, {static_cast<uint8_t>(0x20 + i % 64), static_cast<uint8_t>(i % 2)});
    SmfBuilder smf(0, 1, 96);
    smf.track(track.end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), Notes + 3);  // MThd MTrk the notes EOT
    for (size_t i = 2; i < Notes + 2; ++i) {
        const CMidiEvent& note = source->event(i);
        ASSERT_EQ(note.channel(), 3) << "event " << i;
        // byteAt(0) gives the running status even where the file holds no status byte.
        ASSERT_EQ(note.byteAt(0), 0x93) << "event " << i;
        ASSERT_EQ(note.statusInFile(), i == 2) << "event " << i;
    }
}

// Channel 1 sends 101, 100, 6 and 38, so the RPN event follows the 38 at index 6, with parameter 0
// and data 2·128 + 0 = 256. Channel 2 sends no 38 and gets no event, yet is still counted in
// summary.rpn.
TEST(Reader, GathersAnRpnAfterTheControllerThatCompletesIt) {
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .ev(0, {0xB0, 101, 0})
                  .ev(0, {100, 0})
                  .ev(0, {6, 2})
                  .ev(0, {38, 0})
                  .ev(0, {0xB1, 101, 0})
                  .ev(0, {100, 1})
                  .ev(0, {6, 5})
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    // MThd MTrk 4 controllers RPN 3 controllers EOT
    ASSERT_EQ(source->eventCount(), 11u);
    auto* rpn = dynamic_cast<CRpnEvent*>(&source->event(6));
    ASSERT_NE(rpn, nullptr);
    EXPECT_EQ(rpn->parameterNumber(), 0);
    EXPECT_EQ(rpn->dataValue(), 2 * 128);
    EXPECT_EQ(source->context().summary.rpn, 2);  // the pending one stays counted
}

// A 3-byte file has no MThd and yields nothing. An F7 escape after a note keeps MThd, MTrk and the
// note, and meta type 09 keeps MThd and MTrk. An MTrx chunk instead of MTrk leaves only MThd. A
// 301-byte SysEx message is refused in a .syx bank, and an empty .SYX file reads without error.
TEST(Reader, ErrorCodesKeepTheEventsReadBefore) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* path;
        int16_t code;
        size_t events;
    } cases[] = {
        {"no MThd", {'M', 'T', 'h'}, "a.mid", ReadError::NoMThd, 0},
        {"F7 escape", SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1}).ev(0, {0xF7, 0})).bytes(), "a.mid",
         ReadError::CorruptSource, 3},
        {"meta 09", SmfBuilder(0, 1, 96).track(Track().meta(0, 0x09, {})).bytes(), "a.mid", ReadError::CorruptSource,
         2},
        {"no MTrk", SmfBuilder(0, 1, 96).chunk("MTrx", {}).bytes(), "a.mid", ReadError::NoMTrk, 1},
        {"syx too long", [] {
             Bytes b{0xF0};
             b.resize(300, 0x01);
             b.push_back(0xF7);
             return b;
         }(), "a.syx", ReadError::CorruptSyxFile, 0},
        {"empty syx", {}, "a.SYX", ReadError::Ok, 0},
    };
    for (const Case& c : cases) {
        auto source = parse(c.bytes, c.path);
        EXPECT_EQ(source->readError(), c.code) << c.name;
        EXPECT_EQ(source->eventCount(), c.events) << c.name;
    }
    // The text table covers codes 0 to 10, so code 11 gets the fallback.
    EXPECT_STREQ(readErrorText(7), "CORRUPT SOURCE");
    EXPECT_STREQ(readErrorText(11), "NO ERRORTEXT");
}

TEST(Reader, DeclaredLengthsBeyondTheFileAreCutToWhatItHolds) {
    Bytes bytes = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1})).bytes();
    // The track has no End of Track, and the text event's declared length of 127 runs past the end
    // of the file.
    bytes.insert(bytes.end(), {0x00, 0xFF, 0x01, 0x7F, 'a', 'b'});  // text of 127 bytes, 2 present
    auto source = parse(bytes);
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 4u);
    // Index 3 follows MThd, MTrk and the note; its length counts only FF 01 7F and the two bytes
    // present.
    EXPECT_EQ(source->event(3).length(), 5);  // FF 01 7F a b
}


// The extension is compared in small letters; .kar, a bare "mid" without a dot and an empty name
// all give Other.
TEST(Reader, FileKindComesFromTheExtensionInSmallLetters) {
    struct Case {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"song.mid", FileKind::Midi}, {"SONG.MID", FileKind::Midi},     {"a.Sty", FileKind::Style},
        {"b.SYX", FileKind::SysExBank}, {"song.kar", FileKind::Other}, {"mid", FileKind::Other},
        {"", FileKind::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(fileKindOf(c.path), c.kind) << c.path;

    // A .kar file is read as a Standard MIDI File, and its header makes it one.
    auto kar = parse(SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1}).end()).bytes(), "song.kar");
    // The .kar name gives Other, yet the bytes are read as a Standard MIDI File and the MThd
    // header turns the kind into Midi.
    EXPECT_EQ(kar->readError(), ReadError::Ok);
    EXPECT_EQ(kar->context().fileKind, FileKind::Midi);
    EXPECT_EQ(kar->eventCount(), 4u);
}

TEST(Reader, KindOfANameWithoutOneComesFromTheFirstBytes) {
    Bytes smf = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1}).end()).bytes();
    // A chunk to step over before the data (odd length: one pad byte).
    Bytes info = {'I', 'N', 'F', 'O', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // RMID data starts at 20, after RIFF, its size, RMID, the data id and its size at 4 bytes
    // each; the 12-byte INFO chunk (8 header, 3 data, 1 pad) moves it to 32. In the last case the
    // head alone promises Midi, but the full search meets XXXX claiming 0x7FFFFFFF bytes and gives
    // Other with the whole 20 bytes as its length.
    struct Case {
        const char* name;
        Bytes bytes;
        FileKind kind;
        FileKind promised;  // by the first bytes alone, as the catalog asks before it reads a file
        size_t offset, length;
    } cases[] = {
        {"plain MIDI", smf, FileKind::Midi, FileKind::Midi, 0, smf.size()},
        {"SysEx", {0xF0, 0x7E, 0xF7}, FileKind::SysExBank, FileKind::SysExBank, 0, 3},
        {"text", {'M', 'T', 'h'}, FileKind::Other, FileKind::Other, 0, 3},
        {"empty", {}, FileKind::Other, FileKind::Other, 0, 0},
        {"RMID", rmid(smf), FileKind::Midi, FileKind::Midi, 20, smf.size()},
        {"RMID after INFO", rmid(smf, info), FileKind::Midi, FileKind::Midi, 32, smf.size()},
        // A data chunk longer than the file holds: what is there.
        {"RMID cut short", rmid(smf, {}, 0xFFFFFFF0u), FileKind::Midi, FileKind::Midi, 20, smf.size()},
        {"RIFF WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, FileKind::Other, FileKind::Other, 0, 12},
        // A chunk that claims more than the file holds ends the search.
        {"RMID without data", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'X', 'X', 'X', 'X', 0xFF, 0xFF, 0xFF, 0x7F},
         FileKind::Other, FileKind::Midi, 0, 20},
    };
    for (const Case& c : cases) {
        // Both outputs start at 99, so each case shows they are set, even for Other.
        size_t offset = 99, length = 99;
        EXPECT_EQ(fileKindFromContent(c.bytes, offset, length), c.kind) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        // fileKindFromHead sees at most FileKindHeadBytes, or fewer when the file is shorter.
        std::span<const uint8_t> head(c.bytes.data(), std::min(c.bytes.size(), FileKindHeadBytes));
        EXPECT_EQ(fileKindFromHead(head), c.promised) << c.name;
    }
    // The MIDI file inside a wrapper reads as if it stood alone; a .mid name keeps its kind.
    auto wrapped = parse(rmid(smf, info), "song.rmi");
    EXPECT_EQ(wrapped->readError(), ReadError::Ok);
    EXPECT_EQ(wrapped->eventCount(), 4u);
    // layout().dataOffset records where the wrapped MIDI data begins, 32 bytes in, after the INFO
    // chunk.
    EXPECT_EQ(wrapped->layout().dataOffset, 32u);
    // The .mid name keeps Midi although the bytes are a SysEx message, so reading fails with
    // NoMThd.
    auto named = parse(Bytes{0xF0, 0x7E, 0xF7}, "bank.mid");
    EXPECT_EQ(named->context().fileKind, FileKind::Midi);
    EXPECT_EQ(named->readError(), ReadError::NoMThd);
}

// A file whose name tells no kind is read whole once its first bytes tell
// one: a SysEx bank longer than a MIDI header is not cut after 14 bytes.
TEST(Reader, AFileOfNoKindByNameIsReadWholeWhenItsBytesTellItsKind) {
    const std::string dir = testTempDir();
    struct Case {
        const char* name;
        Bytes bytes;
        FileKind kind;
        size_t events;
    } cases[] = {
        {"bank.seed", {0xF0, 0x43, 0x73, 0x01, 0x51, 0x05, 0x00, 0x01, 0x00, 0x00, 0xF7,  // keyboard message
                       0xF0, 0x43, 0x10, 0x5D, 0x04, 0x00, 0x00, 0x12, 0xF7},                // second message
         FileKind::SysExBank, 2},
        {"short.seed", {0xF0, 0x7E, 0xF7}, FileKind::SysExBank, 1},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        // Reading from the path: the .seed extension names no kind, so the leading F0 makes the
        // file a SysEx bank, and each message becomes one event.
        CMidiSource source(path);
        EXPECT_EQ(source.context().fileKind, c.kind) << c.name;
        EXPECT_EQ(source.readError(), ReadError::Ok) << c.name;
        EXPECT_FALSE(source.truncation().has_value()) << c.name;
        EXPECT_EQ(source.eventCount(), c.events) << c.name;
        std::remove(path.c_str());
    }
}

// 0x0102 is read as 258 tracks and 0x01E0 as 480 PPQN. Format 0 gives code 4, format 1 gives 5 and
// format 2 gives -1.
TEST(Reader, HeaderGivesFormatCodeTracksAndResolution) {
    struct Case {
        uint16_t format;
        int16_t code;
    } cases[] = {{0, 4}, {1, 5}, {2, -1}, {0x0100, 4}};  // byte 8 is not looked at
    for (const Case& c : cases) {
        auto source = parse(SmfBuilder(c.format, 0x0102, 0x01E0).track(Track().end()).bytes());
        EXPECT_EQ(source->readError(), ReadError::Ok);
        EXPECT_EQ(source->context().numberOfTracks, 0x0102);
        EXPECT_EQ(source->context().timeBase.ppqn, 480);
        EXPECT_EQ(source->layout().smfFormatCode, c.code) << c.format;
    }
    // PPQN takes 15 bits; with the top bit set the division is an SMPTE clock.
    auto widest = parse(SmfBuilder(1, 1, 0x7FFF).track(Track().end()).bytes());
    EXPECT_EQ(widest->context().timeBase.ppqn, 0x7FFF);
    EXPECT_FALSE(widest->context().timeBase.smpte());
    // In 0xE728 the high byte 0xE7, taken as signed, is -25, giving 25 frames per second, and the
    // low byte 0x28 is 40 ticks per frame, so there are 25·40 = 1000 clocks per second while ppqn
    // stays 0.
    auto smpte = parse(SmfBuilder(1, 1, 0xE728).track(Track().end()).bytes());
    EXPECT_EQ(smpte->context().timeBase.ppqn, 0);
    EXPECT_EQ(smpte->context().timeBase.framesPerSecond, 25);
    EXPECT_EQ(smpte->context().timeBase.ticksPerFrame, 40);
    EXPECT_EQ(smpte->context().clocksPerSecond, 1000);
}

TEST(Reader, StyleChunksStandInFileOrderAndTracksInsideOTScAreRead) {
    Track inner1, inner2;
    inner1.ev(0, {0x90, 60, 100}).end();
    inner2.ev(0, {0x91, 62, 100}).end();
    Bytes ots;
    // The OTSc content is two MTrk chunks, each an id, a 4-byte big-endian length and the track
    // bytes.
    for (const Track* t : {&inner1, &inner2}) {
        ots.insert(ots.end(), {'M', 'T', 'r', 'k'});
        appendBE(ots, static_cast<uint32_t>(t->bytes().size()), 4);
        ots.insert(ots.end(), t->bytes().begin(), t->bytes().end());
    }
    SmfBuilder smf(0, 1, 96);
    smf.track(Track().ev(0, {0xC0, 1}).end())
        .chunk("CASM", {1, 2, 3, 4})
        .chunk("OTSc", ots)
        .chunk("FNRc", {9, 9})
        .track(Track().ev(0, {0x92, 64, 100}).end());  // after FNRc: never read
    // The .mid name is overridden: the CASM chunk makes the kind Style, as the end of the test
    // checks.
    auto source = parse(smf.bytes(), "style.mid");
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<int16_t> types;
    for (size_t i = 0; i < source->eventCount(); ++i) types.push_back(source->event(i).kindCode());
    // MThd MTrk program EOT CASM OTSc MTrk note EOT MTrk note EOT FNRc
    EXPECT_EQ(types, (std::vector<int16_t>{1, 2, 7, 21, 2, 2, 2, 4, 21, 2, 4, 21, 2}));
    EXPECT_NE(dynamic_cast<CCASMEvent*>(&source->event(4)), nullptr);
    EXPECT_NE(dynamic_cast<COTScEvent*>(&source->event(5)), nullptr);
    EXPECT_NE(dynamic_cast<CFNRcEvent*>(&source->event(12)), nullptr);
    EXPECT_EQ(source->event(4).length(), 12);  // the whole chunk: header and content
    EXPECT_EQ(source->event(4).byteAt(11), 4);
    EXPECT_EQ(source->event(5).length(), 8);   // OTSc: the header only
    // Chunk headers after an End of Track carry that End of Track's position.
    EXPECT_EQ(source->event(4).filePosition(), source->event(3).filePosition());
    EXPECT_EQ(dynamic_cast<CNumberedChunkEvent&>(source->event(12)).chunkNumber(), 6);
    const SourceContext& ctx = source->context();
    EXPECT_EQ(ctx.fileKind, FileKind::Style);  // a CASM chunk makes it a style file, whatever the name
    EXPECT_TRUE(ctx.summary.ots);
    EXPECT_TRUE(ctx.summary.musicFinder);
}

// The contents of XFIH and XFKM are parsed as track events. The 9 events are MThd, MTrk and End of
// Track, then XFIH, a text event and End of Track, then XFKM, a lyric (meta 05) and End of Track.
TEST(Reader, XfChunksAreReadAsTracks) {
    SmfBuilder smf(1, 1, 96);
    smf.track(Track().end())
        .chunk("XFIH", Track().text(0, 0x01, "info").end().bytes())
        .chunk("XFKM", Track().text(0, 0x05, "la").end().bytes());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 9u);
    EXPECT_NE(dynamic_cast<CXFIHEvent*>(&source->event(3)), nullptr);
    EXPECT_NE(dynamic_cast<CTextEvent*>(&source->event(4)), nullptr);
    EXPECT_NE(dynamic_cast<CXFKMEvent*>(&source->event(6)), nullptr);
    EXPECT_NE(dynamic_cast<CLyricEvent*>(&source->event(7)), nullptr);
}

TEST(Reader, UnknownChunkIsReportedAndEndsReadingNormally) {
    struct Case {
        Bytes id;
        std::string message;
    } cases[] = {
        {{'J', 'U', 'N', 'K'}, "Unknown Chunk \"JUNK\""},
        {{'A', 'B', 0, 'C'}, std::string("Unknown Chunk \"AB\0C\"", 20)},  // all four bytes, also a 0
    };
    // The chunk is the id and a zero length. The string of length 20 keeps the NUL: 15 characters
    // for Unknown Chunk and its opening quote, four for the id, and the closing quote.
    for (const Case& c : cases) {
        Bytes chunk = c.id;
        chunk.insert(chunk.end(), {0, 0, 0, 0});
        SmfBuilder smf(1, 2, 96);
        smf.track(Track().end()).raw(chunk).track(Track().ev(0, {0x90, 1, 1}).end());
        ListMessageSink sink;
        AnalysisEnvironment env;
        env.sink = &sink;
        auto source = parse(smf.bytes(), "a.mid", env);
        EXPECT_EQ(source->readError(), ReadError::Ok);
        // Reading stops at the unknown chunk with no error code.
        EXPECT_EQ(source->eventCount(), 3u);  // MThd MTrk EOT; the track after it is not read
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
    }
}

TEST(Reader, PaddedSequencerEventSkipsItsZeroBytes) {
    // The 260-byte payload makes the length field 82 04, since 260 = 2·128 + 4, so the event is FF
    // 7F, two length bytes and the payload.
    Bytes payload{0x43, 0x73};
    payload.resize(260, 0x01);
    Track t;
    t.meta(0, 0x7F, payload).raw({0x00, 0x00, 0x00}).ev(0, {0x90, 60, 100}).end();  // padding, then delta 0
    auto source = parse(SmfBuilder(0, 1, 96).track(t).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 5u);
    EXPECT_EQ(source->event(2).length(), 2 + 2 + 260);  // FF 7F 82 04 and the payload
    EXPECT_EQ(source->event(3).kindCode(), 4);
    // filePosition() points at the FF, so the note lies 264 meta bytes, 3 padding bytes and 1
    // delta byte further on.
    EXPECT_EQ(source->event(3).filePosition(), source->event(2).filePosition() + 264 + 3 + 1);

    // Padding up to the end of the file ends reading normally.
    Track cut;
    cut.meta(0, 0x7F, payload).raw({0x00, 0x00});
    // Two zero bytes and then the end of the file: MThd, MTrk and the meta event remain, with no
    // error.
    auto ended = parse(SmfBuilder(0, 1, 96).track(cut).bytes());
    EXPECT_EQ(ended->readError(), ReadError::Ok);
    EXPECT_EQ(ended->eventCount(), 3u);
}

// Track 1 holds entries 2–5 with End of Track at 6; track 2's MTrk is 7 and its events are 8–14. A
// program change records the bank selects sent before it on its channel, and notes and aftertouch
// take the record of their channel's last program change, even when it came from another track.
TEST(Reader, NotesAndProgramsTakeTheBankOfTheLastProgramChangeAcrossTracks) {
    SmfBuilder smf(1, 2, 96);
    smf.track(Track()
                  .ev(0, {0xB0, 0, 1})       // bank MSB 1
                  .ev(0, {0xB0, 32, 2})      // bank LSB 2
                  .ev(0, {0xC0, 5})          // program 5: the record is 1/2/5
                  .ev(0, {0xB0, 0, 7})       // a later bank select alone changes no record
                  .end());
    smf.track(Track()
                  .ev(0, {0x90, 60, 100})    // channel 1: 1/2/5
                  .ev(0, {0xA0, 60, 10})     // aftertouch: 1/2/5
                  .ev(0, {0x99, 36, 100})    // channel 10, no program change: GM percussion defaults
                  .ev(0, {0xA9, 36, 10})     // aftertouch without program change: -1/-1/-1
                  .ev(0, {0xC0, 6})          // program 6 under bank 7/2
                  .ev(0, {0x90, 62, 100})
                  .ev(0, {0xC9, 0})          // channel 10: MSB -2 by default
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    auto bankOf = [&](size_t i) -> BankProgram {
        CMidiEvent& e = source->event(i);
        if (auto* n = dynamic_cast<CNoteOnEvent*>(&e)) return n->bank;
        if (auto* a = dynamic_cast<CAftertouchEvent*>(&e)) return a->bank;
        if (auto* p = dynamic_cast<CProgramChangeEvent*>(&e)) return p->bank;
        ADD_FAILURE() << "event " << i << " has no bank";
        return {};
    };
    struct Case {
        size_t index;
        int32_t msb, lsb, program;
    } cases[] = {
        {4, 1, 2, 5}, {8, 1, 2, 5}, {9, 1, 2, 5}, {10, -2, 0, -1}, {11, -1, -1, -1},
        {12, 7, 2, 6}, {13, 7, 2, 6}, {14, -2, 0, 0},
    };
    for (const Case& c : cases) {
        BankProgram b = bankOf(c.index);
        EXPECT_EQ(b.bankMsb, c.msb) << c.index;
        EXPECT_EQ(b.bankLsb, c.lsb) << c.index;
        EXPECT_EQ(b.program, c.program) << c.index;
    }
    // bankNumber() of MSB -2 and LSB 0 is -2·128 + 0 = -256.
    EXPECT_EQ(bankOf(10).bankNumber(), -256);
}

// Type codes of the events after MThd and MTrk, and the RPN/NRPN totals.
struct GroupResult {
    std::vector<std::string> kinds;
    int32_t rpn, nrpn;
};

// Builds one track of controllers on status B3, which channel() reports as 3. The first controller
// carries the status and the rest use running status. Every event between MTrk and End of Track is
// listed as ccN or as a gathered group.
GroupResult gather(std::initializer_list<std::pair<uint8_t, uint8_t>> controllers) {
    Track t;
    bool first = true;
    for (auto [number, value] : controllers) {
        if (first) t.ev(0, {0xB3, number, value});
        else t.ev(0, {number, value});
        first = false;
    }
    auto source = parse(SmfBuilder(0, 1, 96).track(t.end()).bytes());
    GroupResult r{{}, source->context().summary.rpn, source->context().summary.nrpn};
    // Starts at index 2, past MThd and MTrk, and stops before the End of Track.
    for (size_t i = 2; i + 1 < source->eventCount(); ++i) {
        CMidiEvent& e = source->event(i);
        if (auto* g = dynamic_cast<CParameterNumberEvent*>(&e)) {
            r.kinds.push_back(strFormat("%s %d=%d", dynamic_cast<CRpnEvent*>(g) ? "RPN" : "NRPN", g->parameterNumber(),
                                        g->dataValue()));
            EXPECT_EQ(g->channel(), 3);
        } else {
            r.kinds.push_back(strFormat("cc%d", dynamic_cast<CControlChangeEvent&>(e).controller()));
        }
    }
    return r;
}

// NRPN 99=1, 98=2 is 1·128 + 2 = 130, and data 6=3, 38=4 is 3·128 + 4 = 388. In the third case the
// earlier 6=2 stays, and 38=5 completes RPN 1 as 2·128 + 5 = 261. In the fourth, NRPN 129 takes
// 6=2, 38=1 as 257, and the second pair 6=9, 38=3 goes to RPN 0 as 9·128 + 3 = 1155.
TEST(Reader, ParameterNumberGroupsFollowTheGatheringRules) {
    struct Case {
        const char* name;
        GroupResult got;
        std::vector<std::string> kinds;
        int32_t rpn, nrpn;
    } cases[] = {
        {"data entries complete the NRPN, the RPN stays pending",
         gather({{99, 1}, {98, 2}, {101, 0}, {100, 0}, {6, 3}, {38, 4}}),
         {"cc99", "cc98", "cc101", "cc100", "cc6", "cc38", "NRPN 130=388"}, 1, 1},
        {"101, 100, 6 alone: no line, but counted", gather({{101, 0}, {100, 0}, {6, 2}}),
         {"cc101", "cc100", "cc6"}, 1, 0},
        {"a second parameter number replaces the first",
         gather({{101, 0}, {100, 0}, {6, 2}, {101, 0}, {100, 1}, {38, 5}}),
         {"cc101", "cc100", "cc6", "cc101", "cc100", "cc38", "RPN 1=261"}, 1, 0},
        {"a second data entry goes to the other group",
         gather({{99, 1}, {98, 1}, {101, 0}, {100, 0}, {6, 2}, {6, 9}, {38, 1}, {38, 3}}),
         {"cc99", "cc98", "cc101", "cc100", "cc6", "cc6", "cc38", "NRPN 129=257", "cc38", "RPN 0=1155"}, 1, 1},
        {"data entry never starts a group", gather({{6, 1}, {38, 1}}), {"cc6", "cc38"}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.kinds, c.kinds) << c.name;
        EXPECT_EQ(c.got.rpn, c.rpn) << c.name;
        EXPECT_EQ(c.got.nrpn, c.nrpn) << c.name;
    }
}

// In these lists 4 is Note On, 3 Note Off, 10 SysEx, 21 a meta event (text or End of Track alike),
// 11–14 F1, F2, F3 and F6, and 15–20 the real-time bytes F8–FC and FE. A refused status keeps the
// events read before it, such as the note ahead of F4.
TEST(Reader, StatusBytesAcceptedAndRefused) {
    struct Case {
        const char* name;
        Track track;
        int16_t code;
        std::vector<int16_t> types;  // type codes after MThd and MTrk
    } cases[] = {
        {"system messages with their data", Track().ev(0, {0xF1, 1}).ev(0, {0xF2, 1, 2}).ev(0, {0xF3, 1}).ev(0, {0xF6}).end(),
         ReadError::Ok, {11, 12, 13, 14, 21}},
        {"real-time messages", Track().ev(0, {0xF8}).ev(0, {0xF9}).ev(0, {0xFA}).ev(0, {0xFB}).ev(0, {0xFC}).ev(0, {0xFE}).end(),
         ReadError::Ok, {15, 16, 17, 18, 19, 20, 21}},
        {"F4", Track().ev(0, {0x90, 1, 1}).ev(0, {0xF4}).end(), ReadError::CorruptSource, {4}},
        {"F5", Track().ev(0, {0xF5}).end(), ReadError::CorruptSource, {}},
        {"FD", Track().ev(0, {0xFD}).end(), ReadError::CorruptSource, {}},
        {"meta type with the top bit", Track().meta(0, 0x80, {1}).end(), ReadError::CorruptSource, {}},
        {"meta type 0F", Track().meta(0, 0x0F, {}).end(), ReadError::CorruptSource, {}},
        {"running status before any status", Track().ev(0, {60, 100}).end(), ReadError::CorruptSource, {}},
        {"running status survives meta and SysEx",
         Track().ev(0, {0x92, 60, 100}).text(0, 0x01, "t").sysex(0, {0x01, 0xF7}).ev(0, {60, 0}).end(),
         ReadError::Ok, {4, 21, 10, 3, 21}},
        {"a data byte with the top bit is taken as data", Track().ev(0, {0x90, 0x80, 0x90}).end(), ReadError::Ok,
         {4, 21}},
        {"no End of Track", Track().ev(0, {0x90, 60, 1}), ReadError::Ok, {4}},
        // A delta time takes at most four bytes: a fifth ends reading as an illegal status does.
        {"a delta time of five bytes", Track().ev(0, {0x90, 60, 1}).raw({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}).end(),
         ReadError::CorruptSource, {4}},
        {"a delta time of four bytes", Track().raw({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1}).end(), ReadError::Ok,
         {4, 21}},
    };
    for (Case& c : cases) {
        auto source = parse(SmfBuilder(0, 1, 96).track(c.track).bytes());
        EXPECT_EQ(source->readError(), c.code) << c.name;
        std::vector<int16_t> types;
        for (size_t i = 2; i < source->eventCount(); ++i) types.push_back(source->event(i).kindCode());
        EXPECT_EQ(types, c.types) << c.name;
    }
}

// The MTrk header claims 0x7FFFFFFF bytes and the file ends after the tail, so the last event is
// cut to what is present. A SysEx of F0, four length bytes and 43 10 is 7 bytes; a meta of FF 01,
// four length bytes and 'a' is 7; FF 01 81 is 3.
TEST(Reader, ItemsCutShortByTheEndOfTheFileKeepWhatItHolds) {
    struct Case {
        const char* name;
        Bytes tail;  // the track's bytes, the file ends after them
        int32_t length;  // of the last event
    } cases[] = {
        {"note without velocity", {0x00, 0x90, 60}, 2},
        {"SysEx claiming 2^28-1 bytes", {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x43, 0x10}, 7},
        {"meta claiming 2^28-1 bytes", {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 7},
        {"meta length field cut", {0x00, 0xFF, 0x01, 0x81}, 3},
    };
    for (const Case& c : cases) {
        Bytes bytes = SmfBuilder(0, 1, 96).raw({'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF}).raw(c.tail).bytes();
        auto source = parse(bytes);
        EXPECT_EQ(source->readError(), ReadError::Ok) << c.name;
        ASSERT_EQ(source->eventCount(), 3u) << c.name;
        EXPECT_EQ(source->event(2).length(), c.length) << c.name;
        EXPECT_FALSE(source->event(2).hexDump(source->context()).empty());
    }
    // A meta type byte and nothing after it: no event.
    auto bare = parse(SmfBuilder(0, 1, 96).raw({'M', 'T', 'r', 'k', 0, 0, 0, 2, 0x00, 0xFF}).bytes());
    EXPECT_EQ(bare->readError(), ReadError::Ok);
    EXPECT_EQ(bare->eventCount(), 2u);
    // A CASM chunk that claims 4 GB in a tiny file.
    auto casm = parse(SmfBuilder(0, 1, 96).track(Track().end()).raw({'C', 'A', 'S', 'M', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}).bytes());
    EXPECT_EQ(casm->readError(), ReadError::Ok);
    ASSERT_EQ(casm->eventCount(), 4u);
    EXPECT_EQ(casm->event(3).length(), 10);
}

TEST(Reader, SysExBankReadsMessagesOneAfterAnother) {
    // message(n) makes an n-byte message: F0, n − 2 bytes of 0x01, then F7.
    auto message = [](size_t total) {
        Bytes m{0xF0};
        m.resize(total - 1, 0x01);
        m.push_back(0xF7);
        return m;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        int16_t code;
        std::vector<uint32_t> positions;
    } cases[] = {
        {"two messages", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF0, 0x43, 0xF7}, ReadError::Ok, {0, 6}},
        {"a 256-byte message", message(256), ReadError::Ok, {0}},
        {"a 257-byte message", message(257), ReadError::CorruptSyxFile, {}},
        {"no F7 before the end", {0xF0, 0x7E, 0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, 0xF0, 0x01},
         ReadError::CorruptSyxFile, {0}},
        {"a byte other than F0", {0xF0, 0x01, 0xF7, 0x00}, ReadError::CorruptSyxFile, {0}},
    };
    for (const Case& c : cases) {
        auto source = parse(c.bytes, "bank.syx");
        EXPECT_EQ(source->readError(), c.code) << c.name;
        std::vector<uint32_t> positions;
        for (size_t i = 0; i < source->eventCount(); ++i) {
            EXPECT_NE(dynamic_cast<SysExEvent*>(&source->event(i)), nullptr) << c.name;
            positions.push_back(source->event(i).filePosition());
        }
        // A message read before a bad byte stays in the list with its position.
        EXPECT_EQ(positions, c.positions) << c.name;
        // A bank has no MIDI header, so its format code is -1.
        EXPECT_EQ(source->layout().smfFormatCode, -1) << c.name;
    }
    auto two = parse(cases[0].bytes, "bank.syx");
    EXPECT_EQ(two->event(1).length(), 3);
    // With no header, PPQN stays 0 and gives the same stamp as the TimeStamp case without PPQN.
    EXPECT_EQ(two->event(1).timeText(), "001:02:001");  // no header: PPQN stays 0
}

TEST(Reader, ReadsFromAPathAndReportsWhatCannotBeOpened) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("seqlens_reader_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    Bytes bytes = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1}).end()).bytes();
    std::string path = (dir / "x.MID").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The upper-case .MID extension still gives Midi, and sourcePath keeps the path as it was
    // given.
    CMidiSource fromFile(path);
    EXPECT_EQ(fromFile.readError(), ReadError::Ok);
    EXPECT_EQ(fromFile.context().fileKind, FileKind::Midi);
    EXPECT_EQ(fromFile.context().sourcePath, path);
    ASSERT_EQ(fromFile.eventCount(), 4u);
    EXPECT_EQ(fromFile.event(2).hexDump(fromFile.context()), "<0017> 90 3c 01 \n");

    // An empty path, a missing file and a folder all fail with OpenSource and no events.
    for (const std::string& missing : {std::string(), (dir / "none.mid").string(), dir.string()}) {
        CMidiSource source(missing);
        EXPECT_EQ(source.readError(), ReadError::OpenSource) << missing;
        EXPECT_EQ(source.eventCount(), 0u) << missing;
    }
    EXPECT_STREQ(readErrorText(ReadError::OpenSource), "OPEN SOURCE");
    std::filesystem::remove_all(dir);
}

// A file of 40000 notes (about 160 KiB) tells its progress in steps of the
// bytes read; answering false stops reading there and marks the source.
TEST(Reader, ReportsProgressByBytesAndStopsWhereTheCallbackCancels) {
    Track track;
    // Each event is a 1-byte delta and three bytes, so 40000 events make 160000 bytes of track
    // data.
    for (int i = 0; i < 20000; ++i) track.ev(1, {0x90, 60, 100}).ev(1, {0x80, 60, 0});
    const Bytes bytes = SmfBuilder(0, 1, 96).track(track.end()).bytes();
    const Bytes bank = [] {
        Bytes out;
        // Twenty thousand 9-byte messages make 180000 bytes.
        for (int i = 0; i < 20000; ++i) out.insert(out.end(), {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
        return out;
    }();
    struct Case {
        const char* name;
        std::string path;
        const Bytes* bytes;
        int stopAtCall;  // the call that answers false; 0 for none
    };
    const Case cases[] = {
        {"whole file", "song.mid", &bytes, 0},
        {"first call", "song.mid", &bytes, 1},
        {"third call", "song.mid", &bytes, 3},
        {"SysEx bank, whole", "bank.syx", &bank, 0},
        {"SysEx bank, second call", "bank.syx", &bank, 2},
    };
    // Event counts of full reads without a progress callback, against which the cancelled reads
    // are compared.
    const size_t fullCount = CMidiSource("song.mid", bytes).eventCount();
    const size_t fullBank = CMidiSource("bank.syx", bank).eventCount();
    for (const Case& c : cases) {
        std::vector<std::pair<uint64_t, uint64_t>> calls;
        ProgressCallback progress = [&](uint64_t done, uint64_t total) {
            calls.emplace_back(done, total);
            // Answers false on the call numbered stopAtCall and true on every other call.
            return static_cast<int>(calls.size()) != c.stopAtCall;
        };
        AnalysisEnvironment env;
        env.progress = &progress;
        CMidiSource source(c.path, *c.bytes, env);
        const size_t full = c.bytes == &bytes ? fullCount : fullBank;
        ASSERT_FALSE(calls.empty()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, c.bytes->size()) << c.name;
            EXPECT_LE(calls[i].first, c.bytes->size()) << c.name;
            // Steps of at most 64 KiB and some bytes each.
            if (i > 0) {
                EXPECT_GT(calls[i].first, calls[i - 1].first) << c.name;
                EXPECT_LE(calls[i].first - calls[i - 1].first, 65536u + 16) << c.name;
            }
        }
        if (c.stopAtCall == 0) {
            EXPECT_FALSE(source.cancelled()) << c.name;
            EXPECT_EQ(source.eventCount(), full) << c.name;
            // With steps of at most 64 KiB, 160000 bytes need at least 160000 / 65536 = 2 calls.
            EXPECT_GE(calls.size(), c.bytes->size() / 65536) << c.name;
        } else {
            EXPECT_TRUE(source.cancelled()) << c.name;
            // Cancelling stops the calls at once: exactly stopAtCall of them, fewer events than a
            // full read, and still no error code.
            EXPECT_EQ(calls.size(), static_cast<size_t>(c.stopAtCall)) << c.name;
            EXPECT_LT(source.eventCount(), full) << c.name;
            EXPECT_EQ(source.readError(), ReadError::Ok) << c.name;
        }
    }
}

TEST(Reader, ErrorTextsForEveryCode) {
    // readErrorText indexes this table by code; codes 2 and 3 share OPEN SOURCE, and -1 and 32767
    // fall outside the table.
    const char* expected[] = {"MF OK",       "CHANNEL NO",      "OPEN SOURCE",    "OPEN SOURCE",
                              "NO INSFILE FOUND", "OPEN INSFILE", "CORRUPT SYXFILE", "CORRUPT SOURCE",
                              "NO MTHD",     "NO MTRK",         "NO MUSIC FILE"};
    for (int code = 0; code < static_cast<int>(std::size(expected)); ++code)
        EXPECT_STREQ(readErrorText(code), expected[code]) << code;
    EXPECT_STREQ(readErrorText(-1), "NO ERRORTEXT");
    EXPECT_STREQ(readErrorText(32767), "NO ERRORTEXT");
}

// Each fixture is cut to every length from 0 to its full size, parsed and written with all options
// plus dumps. Each cut must still give the header, with the quoted name as the third line, and one
// line per event.
TEST(Reader, EveryPrefixOfTheProjectsFixturesReadsWithoutHarm) {
    Bytes example;
    {
        std::ifstream in(std::string(SEQLENS_SOURCE_DIR) + "/examples/example.mid", std::ios::binary);
        example.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Bytes padded{0x43, 0x73};
    padded.resize(260, 0x00);
    // The style fixture holds an RPN left pending by a padded sequencer event with zero padding
    // after it, a 38 after that, then CASM, OTSc with an inner MTrk, and an empty FNRc.
    Bytes style = SmfBuilder(0, 1, 96)
                      .track(Track().ev(0, {0xB0, 101, 0}).ev(0, {100, 0}).ev(0, {6, 2}).meta(0, 0x7F, padded).raw({0, 0}).ev(0, {38, 0}).end())
                      .chunk("CASM", {1, 2, 3, 4})
                      .chunk("OTSc", Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00})
                      .chunk("FNRc", {})
                      .bytes();
    Bytes bank{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    struct Case {
        const char* name;
        const Bytes& bytes;
    } cases[] = {{"example.mid", example}, {"style.sty", style}, {"bank.syx", bank}};
    AnalysisOptions everything = fullProtocolOptions();
    everything.eventMask |= 0x70000000;
    for (const Case& c : cases) {
        EXPECT_GT(c.bytes.size(), 10u) << c.name;
        for (size_t n = 0; n <= c.bytes.size(); ++n) {
            // The cast gives the iterator offset a signed type.
            auto source = parse(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(n)), c.name);
            std::vector<std::string> lines = protocolLines(*source, everything);
            ASSERT_GE(lines.size(), 4u + source->eventCount()) << c.name << " cut at " << n;
            EXPECT_EQ(lines[2], strFormat("File \"%s\"", c.name));
        }
    }
}

}  // namespace
}  // namespace seqlens::test
