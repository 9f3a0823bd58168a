// The output pass and the protocol file: filters, hex prefixes, header, the
// run sequence with its question, and CR LF line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// Channel 1 Note On/Off, channel 10 Note On/Off, a controller, a tempo, a SysEx, a clock tick.
// File offsets of the events (after their delta times) are given beside them.
Bytes filterFixture() {
    // Offsets 0x00–0x0d hold the MThd chunk and 0x0e–0x15 the MTrk header, so each event begins
    // one delta byte after the previous one ends. The Note Off at 0x23 uses running status and has
    // no status byte of its own.
    Track t;
    t.ev(0, {0x90, 60, 100})         // 0x17
        .ev(0, {0x80, 60, 0})        // 0x1b
        .ev(0, {0x99, 36, 100})      // 0x1f
        .ev(0, {36, 0})              // 0x23 running status: Note Off
        .ev(0, {0xB0, 7, 100})       // 0x26
        .meta(0, 0x51, {0x07, 0xA1, 0x20})  // 0x2a
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})  // 0x31
        .ev(0, {0xF8})               // 0x39
        .end();                      // 0x3b
    // The header holds format 0, one track and 96 ticks per quarter, which the MThd dump in the
    // filter cases shows as 00 00, 00 01 and 00 60.
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

// What each written event line shows: its hex dump line (without the line
// feed) when one stands in front, otherwise "-". Line texts themselves are
// not compared here.
std::vector<std::string> written(CMidiSource& source, uint32_t eventMask, uint32_t channelMask, uint32_t metaMask) {
    std::vector<std::string> out;
    for (const std::string& line : eventLines(source, eventMask, channelMask, metaMask)) {
        // The output pass joins a hex dump and its line text at the first line feed, so everything
        // before that feed is the dump; a line with no feed has no dump.
        size_t feed = line.find('\n');
        out.push_back(feed == std::string::npos ? "-" : line.substr(0, feed));
    }
    return out;
}

// All three hex dump switches together; the cases show 0x40000000 dumps channel messages,
// 0x20000000 meta events and 0x10000000 SysEx.
constexpr uint32_t HexAll = 0x70000000;

// A channel message is written only when its category bit is in the event mask and both its
// channel bit (0x1 channel 1, 0x200 channel 10) and its kind bit (0x10000 notes, 0x40000
// controllers) are in the channel mask; the first two cases show that the channel bit alone is not
// enough. Event bit 0x1 takes Note Offs and 0x2 takes Note Ons. Under the same event mask, meta
// bit 0x400 passes the chunk headers and End of Track, while 0x800 passes the tempo alone.
TEST(Protocol, FiltersPassEventsByCategoryChannelAndMetaKind) {
    struct Case {
        const char* name;
        uint32_t eventMask, channelMask, metaMask;
        std::vector<std::string> lines;
    } cases[] = {
        {"channel 10 notes with the notes kind", 0x3 | HexAll, 0x10000 | 0x200, 0,
         {"<001f> 99 24 64 ", "<0023> 24 00 "}},
        {"channel 10 chosen, notes kind not", 0x3 | HexAll, 0x200, 0, {}},
        {"Note On only: the Note Off of the same channel stays out", 0x2 | HexAll, 0x10001, 0, {"<0017> 90 3c 64 "}},
        {"chunk headers and End of Track", 0x3FFFE00 | HexAll, 0, 0x400,
         {"<0000> 4d 54 68 64 00 00 00 06 00 00 00 01 00 60 ", "<000e> 4d 54 72 6b 00 00 00 28 ", "<003b> ff 2f 00 "}},
        {"tempo only", 0x3FFFE00 | HexAll, 0xFFFFFF, 0x800, {"<002a> ff 51 03 07 a1 20 "}},
        {"SysEx passes whatever the channel and meta masks hold", 0x80 | HexAll, 0, 0, {"<0031> f0 05 7e 7f 09 01 f7 "}},
        {"system messages never get a dump", 0x100 | HexAll, 0, 0, {"-"}},
        {"meta dumps only: channel lines stand without", 0x3FFFE00 | 0x8 | 0x20000000, 0x40001, 0x800,
         {"-", "<002a> ff 51 03 07 a1 20 "}},
        {"channel dumps only", 0x8 | 0x80 | 0x40000000, 0x40001, 0, {"<0026> b0 07 64 ", "-"}},
        {"SysEx dump only", 0x8 | 0x80 | 0x10000000, 0x40001, 0, {"-", "<0031> f0 05 7e 7f 09 01 f7 "}},
        {"a meta kind bit without the meta category", 0x1 | HexAll, 0xFFFFFF, 0xFFFF, {"<001b> 80 3c 00 ", "<0023> 24 00 "}},
    };
    // Each case parses the fixture anew, because an output pass keeps the texts it builds on the
    // events, and those would carry over into the next case.
    for (const Case& c : cases) {
        auto source = parse(filterFixture());
        ASSERT_EQ(source->readError(), ReadError::Ok);
        EXPECT_EQ(written(*source, c.eventMask, c.channelMask, c.metaMask), c.lines) << c.name;
    }
}

// With only the SysEx bit set, formatted() afterwards is true for the SysEx event and false for
// every other one, so events that are filtered out are left unformatted.
TEST(Protocol, OnlyEventsThatPassAreFormatted) {
    auto source = parse(filterFixture());
    written(*source, 0x80, 0, 0);
    for (size_t i = 0; i < source->eventCount(); ++i)
        EXPECT_EQ(source->event(i).formatted(), source->event(i).categoryMask() == 0x80) << i;
}

// Mask 0x100 selects system messages, here the single clock tick. The protocol is therefore the
// four header lines (a blank, the title, the quoted source path, a blank) plus one event line.
TEST(Protocol, HeaderStandsBeforeTheEventsAndAZeroMaskWritesNothing) {
    auto source = parse(filterFixture(), "songs/My Song.mid");
    std::vector<std::string> lines = protocolLines(*source, {0x100, 0, 0});
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"", "S E Q L E N S   P R O T O C O L", "File \"songs/My Song.mid\"", ""}));
    EXPECT_EQ(lines.size(), 5u);  // the one system message

    // A zero event mask writes not even the header, whatever the channel and meta masks hold.
    EXPECT_TRUE(protocolLines(*source, {0, 0xFFFFFFFF, 0xFFFFFFFF}).empty());
    // Only the summary switch: the header, then whatever the summary writes, no event line.
    auto fresh = parse(filterFixture());
    // 0x4000000 is the summary switch; with no category bit set, no event gets formatted.
    std::vector<std::string> summaryOnly = protocolLines(*fresh, {0x4000000, 0xFFFFFFFF, 0xFFFF});
    ASSERT_GE(summaryOnly.size(), 4u);
    EXPECT_EQ(summaryOnly[1], "S E Q L E N S   P R O T O C O L");
    for (size_t i = 0; i < fresh->eventCount(); ++i) EXPECT_FALSE(fresh->event(i).formatted()) << i;
}

TEST(Protocol, FullProtocolOptionsChooseEverythingButHexDumps) {
    AnalysisOptions full = fullProtocolOptions();
    // 0x7FFFFFF sets the 27 low bits, which covers every category and the summary but none of the
    // dump bits 0x70000000.
    EXPECT_EQ(full.eventMask, 0x7FFFFFFu);
    EXPECT_EQ(full.channelMask, 0x3FFFFFu);
    EXPECT_EQ(full.metaMask, 0xFFFFu);
    auto source = parse(filterFixture());
    std::vector<std::string> lines = protocolLines(*source, full);
    // Every event passes, so there are at least four header lines plus one line per event.
    ASSERT_GE(lines.size(), 4u + source->eventCount());
    for (size_t i = 0; i < source->eventCount(); ++i) EXPECT_TRUE(source->event(i).formatted()) << i;
}

TEST(Protocol, TextsKeptByTheOutputPassSurviveUntilResetAndAreBuiltAgainAfter) {
    auto source = parse(filterFixture());
    // Only the SysEx category and its dump bit are set, so the one written line belongs to the
    // event at index 8, after MThd, MTrk, five channel events and the tempo.
    AnalysisOptions sysex{0x80 | 0x10000000, 0, 0};
    std::vector<std::string> first = protocolLines(*source, sysex);
    CMidiEvent& message = source->event(8);
    ASSERT_EQ(message.categoryMask(), 0x80u);
    ASSERT_TRUE(message.formatted());
    std::string kept = message.storedLine();
    // The written line is the dump, a line feed, then the kept text; storedLine() holds only the
    // text part.
    EXPECT_EQ(first.back(), "<0031> f0 05 7e 7f 09 01 f7 \n" + kept);
    EXPECT_EQ(protocolLines(*source, sysex), first);  // the second run writes the kept texts
    // lineText() builds the text anew from the context and must match the kept one.
    EXPECT_EQ(message.lineText(source->context()), kept);
    // resetTexts() drops the kept texts, so the third run formats again and must reproduce the
    // first run exactly.
    source->resetTexts();
    EXPECT_FALSE(message.formatted());
    EXPECT_EQ(message.storedLine(), "");
    EXPECT_EQ(protocolLines(*source, sysex), first);
    EXPECT_EQ(message.storedLine(), kept);
}

// Kept texts do not hold the time stamp a second time: what a run writes
// from them must be what the first run built, for stamps of every width and
// for lines without a stamp (a SysEx bank).
TEST(Protocol, KeptTextsWriteTheLinesOfTheFirstRunAgain) {
    Track t;
    // At 96 ticks per quarter a 4/4 bar is 384 ticks, so the delay of 96·4·1000 ticks puts the
    // Note Off 1000 bars later, at 1001:01:000.
    t.ev(0, {0x90, 60, 100})
        .ev(96 * 4 * 1000, {0x80, 60, 0})  // bar 1001: a four-digit stamp
        .ev(0, {0xE0, 0x00, 0x40})
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .end();
    Bytes bank = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    struct Case {
        Bytes bytes;
        const char* name;
        const char* firstEventLine;
        const char* secondEventLine;
    } cases[] = {
        {SmfBuilder(0, 1, 96).track(t).bytes(), "test.mid", "001:01:000\tchan 01\tNote On \tnote C3 \tvel 100",
         "1001:01:000\tchan 01\tNote Off\tnote C3 "},
        {bank, "test.syx", nullptr, nullptr},
    };
    AnalysisOptions everything = fullProtocolOptions();
    // All three dump bits are added to the full options, so kept texts are also checked where
    // dumps stand in front of them.
    everything.eventMask |= 0x70000000;
    for (const Case& c : cases) {
        auto source = parse(c.bytes, c.name);
        std::vector<std::string> first = protocolLines(*source, everything);
        EXPECT_EQ(protocolLines(*source, everything), first) << c.name;
        std::vector<std::string> kept;
        for (size_t i = 0; i < source->eventCount(); ++i) {
            CMidiEvent& event = source->event(i);
            // After a second run, each event's rebuilt lineText() must equal its kept
            // storedLine().
            EXPECT_EQ(event.lineText(source->context()), event.storedLine()) << c.name << " " << i;
            kept.push_back(event.storedLine());
        }
        if (c.firstEventLine) {
            // Entries 0 and 1 are MThd and MTrk, so 2 and 3 are the Note On and the Note Off; only
            // the MIDI case gives lines to compare.
            ASSERT_GE(kept.size(), 4u);  // after the two chunk headers
            EXPECT_EQ(kept[2], c.firstEventLine);
            EXPECT_EQ(kept[3], c.secondEventLine);
        }
        // After the reset, a run rebuilds every text, and each must equal what the first run kept.
        source->resetTexts();
        EXPECT_EQ(protocolLines(*source, everything), first) << c.name;
        for (size_t i = 0; i < source->eventCount(); ++i)
            EXPECT_EQ(source->event(i).storedLine(), kept[i]) << c.name << " " << i;
    }
}

// A fresh folder for protocol files, removed afterwards.
class ProtocolFileTest : public testing::Test {
protected:
    void SetUp() override {
        // A random number in the folder name keeps runs that share the temp directory apart.
        dir_ = std::filesystem::temp_directory_path() / ("seqlens_protocol_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string contents(const std::string& path) {
        // Binary mode returns CR LF pairs exactly as they were written, untranslated.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const std::string& path, const std::string& text) {
        // Written in binary mode so the CR LF of the old text stays two bytes.
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path dir_;
};

TEST_F(ProtocolFileTest, LinesEndInCrLfAlsoInsideTextsAndTheFileIsAppendedTo) {
    std::string p = path("p.txt");
    put(p, "old\r\n");
    ListMessageSink sink;
    {
        // The file is opened for appending, so length() reports the 5 bytes already there. The
        // object ends with the block, before the contents are read back.
        CProtocolFile file(p, sink);
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.length(), 5);
        file.writeLine("<0000> 90 3c 64 \nNote");
        file.writeLine("");
        file.writeLine("a\n\nb");
        // Each line feed inside a text and each line end becomes CR LF: 16 + 2 + 4 + 2 = 24 for
        // the first text, 2 for the empty one, and 1 + 2 + 2 + 1 + 2 = 8 for the third.
        EXPECT_EQ(file.length(), 5 + 24 + 2 + 8);
    }
    EXPECT_EQ(contents(p), "old\r\n<0000> 90 3c 64 \r\nNote\r\n\r\na\r\n\r\nb\r\n");
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ProtocolFileTest, StateTextsAndAFileThatCannotBeOpened) {
    // Codes 0 and 1 have texts of their own; any other code, here 2, gets the fallback.
    EXPECT_STREQ(CProtocolFile::stateText(0), "PF_OK");
    EXPECT_STREQ(CProtocolFile::stateText(1), "No ProtFile");
    EXPECT_STREQ(CProtocolFile::stateText(2), "NO ERRORTEXT");

    ListMessageSink sink;
    // An empty path opens nothing and sends no message; a file that is not open reports length -1.
    CProtocolFile empty("", sink);
    EXPECT_FALSE(empty.isOpen());
    EXPECT_EQ(empty.length(), -1);
    EXPECT_TRUE(sink.messages.empty());

    // A path in a folder that does not exist fails with one message naming the error number, and
    // path() is then empty.
    CProtocolFile missing(path("no/such/folder.txt"), sink);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.path(), "");
    EXPECT_EQ(missing.length(), -1);
    // A write to the file that failed to open changes nothing and sends no further message.
    missing.writeLine("lost");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"File could not be opened  2"});  // two blanks, then ENOENT
}

TEST_F(ProtocolFileTest, ASecondWriterIsRefusedWhenTheFirstHoldsTheFileLongerThanItWaits) {
    std::string p = path("held.txt");
    ListMessageSink sink;
    CProtocolFile first(p, sink);
    ASSERT_TRUE(first.isOpen());
    {
        // The second writer waits only 10 ms for the file the first one holds, then gives up with
        // one message; its write does not reach the file.
        CProtocolFile second(p, sink, std::chrono::milliseconds(10));
        EXPECT_FALSE(second.isOpen());
        second.writeLine("from the second");
    }
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("in use by another run"), std::string::npos) << sink.messages[0];
    first.writeLine("from the first");
    first.close();
    // Only the first writer's line reached the file, ended with CR LF.
    EXPECT_EQ(contents(p), "from the first\r\n");
    // A writer with the default wait succeeds once the first writer has closed the file.
    CProtocolFile third(p, sink);  // free again once closed
    EXPECT_TRUE(third.isOpen());
}

// Records what one call of runProtocol produced: its return value, the sink's messages, how often
// it asked whether to append, and each busy on/off call in order.
struct RunResult {
    bool written;
    std::vector<std::string> messages;
    int questions;
    std::vector<bool> busy;
};

RunResult run(CMidiSource* source, bool chosen, std::string& protocolPath, AppendChoice answer) {
    ListMessageSink sink;
    RunResult r{false, {}, 0, {}};
    RunHooks hooks;
    hooks.sink = &sink;
    // The lambdas capture r by reference; they are only called inside runProtocol, while r is
    // alive.
    hooks.askAppend = [&] {
        ++r.questions;
        return answer;
    };
    hooks.busy = [&](bool on) { r.busy.push_back(on); };
    // Sequence numbers only: the fixture has none, so a run writes just the header.
    r.written = runProtocol(source, chosen, protocolPath, {0x200, 0, 0x1}, hooks);
    r.messages = sink.messages;
    return r;
}

// One protocol of the fixture as the file holds it: the header alone.
const char* const OneProtocol = "\r\nS E Q L E N S   P R O T O C O L\r\nFile \"fixture.mid\"\r\n\r\n";

// An absent or empty file is written without a question. A file with content asks once, and the
// answer decides: Cancel writes nothing, Clear replaces the old text, and Append keeps the old
// text in front.
TEST_F(ProtocolFileTest, RunSequenceAsksBeforeTouchingANonEmptyFile) {
    auto source = parse(filterFixture(), "fixture.mid");
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        AppendChoice answer;
        bool written;
        int questions;
        std::string after;
    } cases[] = {
        {"no file yet", nullptr, AppendChoice::Cancel, true, 0, OneProtocol},
        {"empty file", "", AppendChoice::Cancel, true, 0, OneProtocol},
        {"Cancel leaves the file as it was", "keep\r\n", AppendChoice::Cancel, false, 1, "keep\r\n"},
        {"Clear leaves exactly one protocol", "old\r\n", AppendChoice::Clear, true, 1, OneProtocol},
        {"Append writes after the old text", "old\r\n", AppendChoice::Append, true, 1,
         std::string("old\r\n") + OneProtocol},
    };
    for (const Case& c : cases) {
        std::string p = path("run.txt");
        // Every case uses the same path, so the previous case's file is removed first.
        std::filesystem::remove(p);
        if (c.before) put(p, c.before);
        std::string chosenPath = p;
        RunResult r = run(source.get(), true, chosenPath, c.answer);
        EXPECT_EQ(r.written, c.written) << c.name;
        EXPECT_EQ(r.questions, c.questions) << c.name;
        EXPECT_TRUE(r.messages.empty()) << c.name;
        std::vector<bool> busy;
        // Busy is switched on and then off around the writing, and only when the run writes.
        if (c.written) busy = {true, false};
        EXPECT_EQ(r.busy, busy) << c.name;
        EXPECT_EQ(chosenPath, p) << c.name;
        EXPECT_EQ(contents(p), c.after) << c.name;
    }
}

TEST_F(ProtocolFileTest, RunSequenceStopsWithItsMessages) {
    auto source = parse(filterFixture(), "fixture.mid");
    std::string unopenable = path("missing/folder/p.txt");
    std::string empty;
    std::string fine = path("fine.txt");

    // A null source and a source that is not chosen both stop with the same message.
    RunResult noSource = run(nullptr, false, fine, AppendChoice::Append);
    EXPECT_EQ(noSource.messages, std::vector<std::string>{"Select source first"});
    RunResult notChosen = run(source.get(), false, fine, AppendChoice::Append);
    EXPECT_EQ(notChosen.messages, std::vector<std::string>{"Select source first"});
    RunResult noPath = run(source.get(), true, empty, AppendChoice::Append);
    EXPECT_EQ(noPath.messages, std::vector<std::string>{"Select protocol file first"});
    // An unopenable path gives the file's own message, then the run's, and the run empties the
    // caller's path variable, which it takes by reference.
    RunResult bad = run(source.get(), true, unopenable, AppendChoice::Append);
    EXPECT_EQ(bad.messages, (std::vector<std::string>{"File could not be opened  2", "Error open Protfile"}));
    EXPECT_EQ(unopenable, "") << "the chosen protocol path is forgotten";
    for (const RunResult* r : {&noSource, &notChosen, &noPath, &bad}) {
        EXPECT_FALSE(r->written);
        EXPECT_EQ(r->questions, 0);
        EXPECT_TRUE(r->busy.empty());
    }
    // The runs that were given the valid path never created it, so they stopped before opening a
    // file.
    EXPECT_FALSE(std::filesystem::exists(fine));
}

TEST_F(ProtocolFileTest, EveryRunAppendsACompleteProtocol) {
    auto source = parse(filterFixture(), "fixture.mid");
    std::string p = path("twice.txt");
    // The first run finds no file and writes without asking.
    run(source.get(), true, p, AppendChoice::Append);
    // The second run finds the file not empty, asks, and on Append adds a second identical
    // protocol.
    run(source.get(), true, p, AppendChoice::Append);
    EXPECT_EQ(contents(p), std::string(OneProtocol) + OneProtocol);
}

}  // namespace
}  // namespace seqlens::test
