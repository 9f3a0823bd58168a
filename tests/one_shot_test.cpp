// The one-shot path (read while the protocol is written, nothing kept) against
// the kept path (read at once, texts kept for runs that come again): the same
// protocol and the same JSON lines byte for byte and the same messages in the
// same order, on every corpus file, on fixtures whose lines depend on the
// order of reading and formatting, and through the field writers that build
// the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "bench/smf_generator.h"
#include "cli/jsonl_writer.h"
#include "core/line_ends.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/parallel_pass.h"
#include "tests/corpus.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

// The protocol as one text, as a file would hold it with LF line ends; lines
// handed on in pieces are taken as they come.
class ProtocolText final : public LineWriter {
public:
    void writeLine(const std::string& line) override {
        text += line;
        text += '\n';
    }
    void writeLines(std::string_view lines) override { text.append(lines); }
    std::string text;
};

class MessageLog final : public MessageSink {
public:
    void message(const std::string& text) override { messages += text + "\n"; }
    std::string messages;
};

// What a run leaves: the protocol, the messages (of reading and formatting,
// in order) and the read error.
struct RunResult {
    std::string protocol;
    std::string messages;
    int16_t readError = 0;
    bool operator==(const RunResult&) const = default;
};

void PrintTo(const RunResult& r, std::ostream* os) {
    *os << "read error " << r.readError << ", messages [" << r.messages << "], " << r.protocol.size()
        << " bytes of protocol";
}

// The names a run may use: none, or the corpus instrument definition and the
// fuzzing effect definition, read afresh for every run (a definition that
// failed a lookup is not used again).
class Names {
public:
    explicit Names(bool used) {
        if (!used) return;
        MessageLog setup;
        instruments_.read((corpusDir() / "keyboard-files" / "JJazzLabSoundFontSynth_XG.ins").string(), setup);
        EXPECT_TRUE(instruments_.opened() && instruments_.selectDefinition(0));
        EXPECT_TRUE(effects_.readModelList((fs::path(SEQLENS_SOURCE_DIR) / "fuzz" / "effects.4xg").string(), setup));
        EXPECT_TRUE(effects_.loadModel(0, setup));
        env_.instruments = &instruments_;
        env_.definitionInUse = true;
        env_.effects = &effects_;
    }
    AnalysisEnvironment environment(MessageSink& sink) const {
        AnalysisEnvironment env = env_;
        env.sink = &sink;
        return env;
    }

private:
    InstrumentDefinitionFile instruments_;
    EffectDefinitionFile effects_;
    AnalysisEnvironment env_;
};

// What a run writes: the text protocol or JSON lines.
enum class Format { Text, Json };

// A run of `format` over `source`; a kept source keeps the places JSON lines ask for.
bool runFormat(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, Format format) {
    const JsonLinesFormat json(source);
    return runAnalysis(source, out, options, format == Format::Json ? &json : nullptr);
}

AnalysisEnvironment withPlaces(AnalysisEnvironment env, Format format) {
    env.keepPlaces = format == Format::Json;
    return env;
}

// `runs` runs on one source; the result of the last.
RunResult runKept(const std::string& path, const AnalysisOptions& options, bool named, int runs = 1,
                  Format format = Format::Text) {
    MessageLog log;
    Names names(named);
    CMidiSource source(path, withPlaces(names.environment(log), format));
    RunResult result;
    for (int i = 0; i < runs; ++i) {
        ProtocolText out;
        runFormat(source, out, options, format);
        result.protocol = out.text;
    }
    result.messages = log.messages;
    result.readError = source.readError();
    return result;
}

// With `crlf` through a writer that stores CR LF, the protocol taken back to
// plain line feeds.
RunResult runOneShot(const std::string& path, const AnalysisOptions& options, bool named, bool crlf = false,
                     Format format = Format::Text) {
    MessageLog log;
    Names names(named);
    CMidiSource source(path, names.environment(log), SourceUse::OneShot);
    RunResult result;
    if (crlf) {
        // As a protocol file stores it: CR LF from the writing side.
        ProtocolText text;
        CrLfWriter out(text);
        EXPECT_TRUE(runFormat(source, out, options, format));
        for (size_t at = 0; at < text.text.size(); ++at) {
            if (text.text[at] == '\r' && at + 1 < text.text.size() && text.text[at + 1] == '\n') continue;
            result.protocol += text.text[at];
        }
    } else {
        ProtocolText out;
        EXPECT_TRUE(runFormat(source, out, options, format));
        result.protocol = out.text;
    }
    result.messages = log.messages;
    result.readError = source.readError();
    return result;
}

RunResult runBytes(const Bytes& bytes, const char* name, const AnalysisOptions& options, SourceUse use,
                   Format format = Format::Text) {
    MessageLog log;
    AnalysisEnvironment env;
    env.sink = &log;
    CMidiSource source(name, bytes, withPlaces(env, format), use);
    ProtocolText out;
    EXPECT_TRUE(runFormat(source, out, options, format));
    return {out.text, log.messages, source.readError()};
}

AnalysisOptions withHex(AnalysisOptions options) {
    options.eventMask |= EventSwitch::HexChannel | EventSwitch::HexMeta | EventSwitch::HexSysEx;
    return options;
}

// The bundled example, then every corpus file.
std::vector<fs::path> sourceFiles() {
    std::vector<fs::path> files{fs::path(SEQLENS_SOURCE_DIR) / "examples" / "example.mid"};
    for (const fs::path& file : corpusFiles()) files.push_back(file);
    return files;
}

// Every corpus file, with and without hex dumps, the MIDI files once more
// with an instrument definition and an effect definition in use: the one-shot
// protocol is the kept one, and so is a second kept run (from kept texts).
TEST(OneShot, EveryCorpusFileGivesTheKeptProtocol) {
    std::vector<fs::path> files = sourceFiles();
    if (files.size() < 2) GTEST_SKIP() << "no corpus folder (shared/corpus) beside the project";

    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        struct Case {
            AnalysisOptions options;
            bool named;
        } cases[] = {
            {fullProtocolOptions(), false},
            {withHex(fullProtocolOptions()), false},
            {withHex(fullProtocolOptions()), true},
        };
        bool midi = asciiLower(file.extension().string()) == ".mid";
        for (const Case& c : cases) {
            if (c.named && !midi) continue;
            SCOPED_TRACE(c.named ? "with names" : "");
            RunResult kept = runKept(file.string(), c.options, c.named);
            EXPECT_EQ(runOneShot(file.string(), c.options, c.named), kept);
            EXPECT_EQ(runOneShot(file.string(), c.options, c.named, true), kept);
            EXPECT_EQ(runKept(file.string(), c.options, c.named, 2), kept);
        }
    }
}

// The same for JSON lines: every object (its place, fields, line and hex
// dump) and the summary object, to standard output and to a writer that
// stores CR LF.
TEST(OneShot, EveryCorpusFileGivesTheKeptJsonLines) {
    std::vector<fs::path> files = sourceFiles();
    if (files.size() < 2) GTEST_SKIP() << "no corpus folder (shared/corpus) beside the project";

    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        bool midi = asciiLower(file.extension().string()) == ".mid";
        for (bool named : {false, true}) {
            if (named && !midi) continue;
            SCOPED_TRACE(named ? "with names" : "");
            AnalysisOptions options = named ? withHex(fullProtocolOptions()) : fullProtocolOptions();
            RunResult kept = runKept(file.string(), options, named, 1, Format::Json);
            ASSERT_EQ(kept.protocol.rfind("{\"", 0), 0u) << kept.protocol.substr(0, 200);  // JSON, not the text
            EXPECT_EQ(runOneShot(file.string(), options, named, false, Format::Json), kept);
            EXPECT_EQ(runOneShot(file.string(), withHex(options), named, true, Format::Json),
                      runKept(file.string(), withHex(options), named, 1, Format::Json));
        }
    }
}

// Lines that depend on what was read before or after them: RPN and NRPN
// groups (listed after the controller that completes them, never when
// incomplete at the end), system-on messages the filters hide, the song name
// of the first track, running status across tracks, a file cut short, an
// unknown chunk. Each with every filter choice below.
TEST(OneShot, OrderEffectsMatchTheKeptPath) {
    Track first;
    first.meta(0, 0x03, {'S', 'o', 'n', 'g'})
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})  // XG System On
        .ev(0, {0xB0, 6, 64})                                       // data entry before any RPN
        .ev(0, {0xB0, 101, 0})                                      // RPN 0/0 ...
        .ev(0, {100, 0})
        .ev(10, {0x90, 60, 100})                                    // ... a note between
        .ev(0, {0xB0, 6, 2})
        .ev(0, {38, 0})                                             // ... complete here
        .ev(0, {0xB1, 99, 1})                                       // NRPN 1/8 on channel 2 ...
        .ev(0, {98, 8})
        .ev(0, {6, 10})
        .ev(0, {0x91, 62, 90})
        .end();
    Track second;
    second.meta(0, 0x03, {'T', 'w', 'o'})
        .ev(0, {64, 0})                                             // running status from the first track
        .ev(5, {0xB1, 38, 3})                                       // ... the NRPN completes in the second track
        .ev(0, {0xB2, 101, 0})                                      // an RPN left incomplete at the end
        .ev(0, {0xE2, 0, 64})
        .end();
    Bytes whole = SmfBuilder(1, 2, 96).track(first).track(second).bytes();
    Bytes cut(whole.begin(), whole.end() - 7);
    Track broken;
    broken.ev(0, {0x92, 1, 1}).raw({0x00, 0xF4}).end();  // no such status: the reading stops there
    Bytes corrupt = SmfBuilder(1, 3, 96).track(first).track(broken).track(second).bytes();
    Bytes unknownChunk = whole;
    unknownChunk.insert(unknownChunk.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 1, 0});

    AnalysisOptions noSysEx = fullProtocolOptions();
    noSysEx.eventMask &= ~Category::SysEx;
    AnalysisOptions noMeta = fullProtocolOptions();
    noMeta.eventMask &= ~Category::MetaGroup;
    AnalysisOptions channelTwo = withHex(fullProtocolOptions());
    channelTwo.channelMask = ChannelBit(1) | 0x3F0000;
    AnalysisOptions nothing{};

    struct Case {
        const char* label;
        const Bytes* bytes;
    } files[] = {{"whole", &whole}, {"cut short", &cut}, {"corrupt", &corrupt}, {"unknown chunk", &unknownChunk}};
    for (const Case& f : files) {
        for (const AnalysisOptions& options :
             {fullProtocolOptions(), withHex(fullProtocolOptions()), noSysEx, noMeta, channelTwo, nothing}) {
            SCOPED_TRACE(testing::Message() << f.label << " " << std::hex << options.eventMask << " "
                                            << options.channelMask);
            for (Format format : {Format::Text, Format::Json}) {
                RunResult kept = runBytes(*f.bytes, "test.mid", options, SourceUse::Kept, format);
                EXPECT_EQ(runBytes(*f.bytes, "test.mid", options, SourceUse::OneShot, format), kept);
            }
        }
    }
    // The fixture shows what it is meant to: both groups, XG hidden or not, a read error.
    RunResult kept = runBytes(whole, "test.mid", noSysEx, SourceUse::Kept);
    EXPECT_NE(kept.protocol.find("\tRPN\tdata 256\n"), std::string::npos);
    EXPECT_NE(kept.protocol.find("\tNRPN\tdata 1283\n"), std::string::npos);
    EXPECT_NE(kept.protocol.find("\nXG\n"), std::string::npos);
    EXPECT_NE(kept.protocol.find("Songname \"Song\""), std::string::npos);
    EXPECT_EQ(runBytes(corrupt, "test.mid", nothing, SourceUse::Kept).readError, ReadError::CorruptSource);
    EXPECT_NE(runBytes(unknownChunk, "test.mid", nothing, SourceUse::Kept).messages, "");
}

// A file large enough that its lines are written in several blocks while the
// next are formatted; run twice on one one-shot source, which reads afresh.
// Texts from the file with line feeds and carriage returns of their own, and
// hex dumps: a writer that stores CR LF gets every line feed as CR LF, as it
// would turn them itself, also across blocks of a large file.
TEST(OneShot, LinesEndedInCrLfForAWriterThatStoresThem) {
    Track track;
    track.meta(0, 0x01, {'a', '\n', 'b', '\r', '\n', 'c', '\r'})
        .meta(0, 0x05, {'\n'})
        .ev(0, {0x90, 60, 100})
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})
        .end();
    Bytes small = SmfBuilder(0, 1, 96).track(track).bytes();
    Bytes large = bench::generateSmf(4000, 8).bytes;  // lines of several blocks
    for (const Bytes* bytes : {&small, &large}) {
        for (const AnalysisOptions& options : {fullProtocolOptions(), withHex(fullProtocolOptions())}) {
            ProtocolText kept;
            CMidiSource keptSource("t.mid", *bytes);
            runAnalysis(keptSource, kept, options);
            std::string want;
            appendCrLf(want, kept.text);

            ProtocolText oneShot;
            CrLfWriter crlf(oneShot);
            CMidiSource source("t.mid", *bytes, {}, SourceUse::OneShot);
            EXPECT_TRUE(runAnalysis(source, crlf, options));
            EXPECT_EQ(oneShot.text, want);
        }
    }
}

TEST(OneShot, LargeFileInBlocksAndASecondRun) {
    bench::GeneratedFile file = bench::generateSmf(4000, 8);
    for (Format format : {Format::Text, Format::Json}) {
        for (const AnalysisOptions& options : {fullProtocolOptions(), withHex(fullProtocolOptions())}) {
            RunResult kept = runBytes(file.bytes, "large.mid", options, SourceUse::Kept, format);
            ASSERT_GT(kept.protocol.size(), size_t{2} << 20);
            MessageLog log;
            AnalysisEnvironment env;
            env.sink = &log;
            CMidiSource source("large.mid", file.bytes, env, SourceUse::OneShot);
            for (int run = 0; run < 2; ++run) {
                ProtocolText out;
                EXPECT_TRUE(runFormat(source, out, options, format));
                EXPECT_EQ(out.text, kept.protocol) << "run " << run;  // counts in the summary not doubled
            }
        }
    }
}

// Where the data begin after a RIFF wrapper counts in each object's file
// offset on both paths; the chunk and tick count of an RPN group are those
// of its first controller.
TEST(OneShot, JsonLinesPlacesOfAWrappedFileAndAParameterGroup) {
    Track track;
    track.ev(0, {0x90, 60, 100})
        .ev(30, {0xB0, 101, 0})  // the group begins here: tick 30 ...
        .ev(20, {0xB0, 100, 0})
        .ev(20, {0xB0, 6, 2})
        .ev(5, {0xB0, 38, 0})    // ... and is complete at tick 75
        .end();
    Bytes wrapped = rmid(SmfBuilder(0, 1, 96).track(track).bytes());

    RunResult kept = runBytes(wrapped, "song.rmi", fullProtocolOptions(), SourceUse::Kept, Format::Json);
    EXPECT_EQ(runBytes(wrapped, "song.rmi", fullProtocolOptions(), SourceUse::OneShot, Format::Json), kept);
    EXPECT_EQ(kept.protocol.rfind("{\"pos\":20,\"track\":0,\"ticks\":0,", 0), 0u) << kept.protocol;
    EXPECT_NE(kept.protocol.find(",\"track\":1,\"ticks\":30,\"time\":\"001:01:030\",\"bar\":1,\"beat\":1,"
                                 "\"tick\":30,\"kind\":\"control_change\",\"channel\":1,\"parameter_type\":\"rpn\""),
              std::string::npos)
        << kept.protocol;
}

// The progress callback is asked every 4096 events with the bytes read of
// the file; answering false stops the reading and the run.
TEST(OneShot, ProgressIsToldInBytesAndCancels) {
    bench::GeneratedFile file = bench::generateSmf(2000, 4);
    struct Case {
        uint64_t stopAt;  // answers false from this call on
        bool completed;
    } cases[] = {{std::numeric_limits<uint64_t>::max(), true}, {0, false}, {2, false}};
    for (const Case& c : cases) {
        std::vector<uint64_t> done;
        uint64_t total = 0;
        ProgressCallback progress = [&](uint64_t at, uint64_t of) {
            total = of;
            done.push_back(at);
            return done.size() <= c.stopAt;
        };
        AnalysisEnvironment env;
        env.progress = &progress;
        CMidiSource source("progress.mid", file.bytes, env, SourceUse::OneShot);
        ProtocolText out;
        EXPECT_EQ(runAnalysis(source, out, fullProtocolOptions()), c.completed);
        EXPECT_EQ(total, file.bytes.size());
        ASSERT_FALSE(done.empty());
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
        EXPECT_LE(done.back(), file.bytes.size());
        if (c.completed)
            EXPECT_EQ(done.size(), (file.events + 4095) / 4096);
        else
            EXPECT_EQ(done.size(), c.stopAt + 1);
        EXPECT_EQ(out.text.find("Summary") != std::string::npos, c.completed);
    }
}

// A one-shot source that cannot be opened says so at once and writes nothing.
TEST(OneShot, AMissingFileIsAnOpenErrorBeforeAnyRun) {
    MessageLog log;
    AnalysisEnvironment env;
    env.sink = &log;
    for (std::string path : {std::string(), std::string("/no/such/file.mid"), std::string(SEQLENS_SOURCE_DIR)}) {
        CMidiSource source(path, env, SourceUse::OneShot);
        EXPECT_EQ(source.readError(), ReadError::OpenSource) << path;
        ProtocolText out;
        runAnalysis(source, out, fullProtocolOptions());
        EXPECT_EQ(out.text, runKept(path, fullProtocolOptions(), false).protocol) << path;
    }
}

// Each field writes what the printf conversion beside it writes.
TEST(LineBuilder, FieldsWriteWhatPrintfWrites) {
    struct Case {
        const char* format;  // the conversion, with "ll" for the 64-bit value
        int width, digits;   // of padded(); hex when width is -1
        int64_t value;
    } cases[] = {
        {"%3.3lld", 0, 3, 0},           {"%3.3lld", 0, 3, 7},          {"%3.3lld", 0, 3, 127},
        {"%3.3lld", 0, 3, 1000},        {"%3.3lld", 0, 3, -5},         {"%2.2lld", 0, 2, 16},
        {"%2.2lld", 0, 2, -1},          {"%2.2lld", 0, 2, 123456},     {"%4.3lld", 4, 3, 0},
        {"%4.3lld", 4, 3, 64},          {"%4.3lld", 4, 3, -64},        {"%4.3lld", 4, 3, 127},
        {"%4.3lld", 4, 3, -8},          {"%4.3lld", 4, 3, 9999},       {"%4.3lld", 4, 3, -9999},
        {"%lld", 0, 1, 0},              {"%lld", 0, 1, -8192},         {"%lld", 0, 1, 8191},
        {"%lld", 0, 1, -2},             {"%lld", 0, 1, std::numeric_limits<int64_t>::min()},
        {"%lld", 0, 1, std::numeric_limits<int64_t>::max()},
        {"%2.2llx", -1, 2, 0},          {"%2.2llx", -1, 2, 0x7f},      {"%2.2llx", -1, 2, 0x100},
        {"%4.4llx", -1, 4, 0x1a2b3},
    };
    for (const Case& c : cases) {
        char expected[64];
        std::snprintf(expected, sizeof expected, c.format, static_cast<long long>(c.value));
        std::string out = "x";
        {
            LineBuilder b(out);
            if (c.width < 0)
                b.hex(static_cast<uint64_t>(c.value), c.digits);
            else
                b.padded(c.value, c.width, c.digits);
        }
        EXPECT_EQ(out, std::string("x") + expected) << c.format << " " << c.value;
    }
}

// Fields longer than the builder's buffer, and more fields than it holds,
// arrive whole and in order.
TEST(LineBuilder, LongTextsAndManyFieldsArriveInOrder) {
    std::string longText(LineBuilder::Capacity * 3, 'a');
    longText.back() = 'z';
    std::string out;
    std::string expected;
    {
        LineBuilder b(out);
        for (int i = 0; i < 100; ++i) {
            b.text("<").zeroPadded(i, 3).ch('>').cstr("name");
            char field[32];
            std::snprintf(field, sizeof field, "<%3.3d>name", i);
            expected += field;
            if (i % 25 == 0) {
                b.text(longText);
                expected += longText;
            }
        }
    }
    EXPECT_EQ(out, expected);
}

// Time stamps of every width against the printf format they stand for.
TEST(LineBuilder, TimeStampsWriteThePrintfText) {
    TimeStamp stamps[] = {{1, 1, 0},      {12, 3, 45},      {999, 99, 999}, {1000, 1, 0},
                          {123456, 4, 1919}, {2147483647, 7, 0}, {-3, 1, 5},     {1, -1, -200}};
    for (const TimeStamp& t : stamps) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%3.3d:%2.2d:%3.3d", t.bar, t.beat, t.tick);
        std::string out;
        {
            LineBuilder b(out);
            putTime(b, t);
        }
        EXPECT_EQ(out, expected);
        EXPECT_EQ(t.text(), expected);
    }
}

// The one-shot pass on several threads (--jobs) against the pass on one: the
// same protocol byte for byte and the same messages, also when a block of the
// threaded pass ends between an XG effect type and the parameters it names,
// inside the gathering of an RPN or NRPN, or between track names; runs that
// stop (cancelled, failed writes) end every thread and every kept event.

struct JobsRun {
    std::string protocol;
    std::string messages;
    bool complete = false;
};

// A one-shot run with `jobs` threads and blocks of `blockEvents` events, of
// `bytes`, or of the file `name` when there are none; with `effects` that
// effect definition in use. JSON lines are cut in the pass's own blocks
// (ParallelPass::BlockEvents): only the text protocol takes a block size.
JobsRun runJobs(const std::string& name, const Bytes& bytes, AnalysisOptions options, unsigned jobs,
                size_t blockEvents, const EffectDefinitionFile* effects = nullptr, Format format = Format::Text) {
    MessageLog log;
    AnalysisEnvironment env;
    env.sink = &log;
    env.effects = effects;
    CMidiSource source = bytes.empty() ? CMidiSource(name, env, SourceUse::OneShot)
                                       : CMidiSource(name, bytes, env, SourceUse::OneShot);
    ProtocolText out;
    options.jobs = jobs;
    JobsRun run;
    run.complete = format == Format::Text ? detail::runAnalysisInBlocks(source, out, options, blockEvents)
                                          : runFormat(source, out, options, format);
    run.protocol = out.text;
    run.messages = log.messages;
    return run;
}

// Notes between the messages, so that small blocks end anywhere among them.
Track& notes(Track& track, int count) {
    for (int i = 0; i < count; ++i) track.ev(1, {0x90, static_cast<uint8_t>(60 + i), 100}).ev(1, {0x80, 60, 0});
    return track;
}

// An effect type and the parameters it names, RPN and NRPN controllers
// gathered across notes, track names, copyright and a marker: everything
// whose line uses what came before it in the list.
Bytes listOrderFixture(bool withEffectTypes) {
    Track track;
    track.text(0, 0x03, "First name");
    notes(track, 3);
    if (withEffectTypes) {
        track.sysex(0, {0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x05, 0x00, 0xF7});  // variation type Delay LCR 2
        notes(track, 2);
        track.sysex(0, {0x43, 0x10, 0x4C, 0x03, 0x01, 0x00, 0x09, 0x00, 0xF7});  // insertion block 2: ER 1
    }
    notes(track, 3);
    track.sysex(0, {0x43, 0x10, 0x4C, 0x02, 0x01, 0x42, 0x00, 0x01, 0xF7});  // a variation parameter
    notes(track, 1);
    track.sysex(0, {0x43, 0x10, 0x4C, 0x03, 0x01, 0x20, 0x11, 0xF7});  // an insertion parameter
    track.ev(0, {0xB0, 101, 0});  // RPN 0 / 0: pitch bend range, its four controllers apart
    notes(track, 2);
    track.ev(0, {0xB0, 100, 0});
    notes(track, 3);
    track.ev(0, {0xB0, 6, 2});
    notes(track, 1);
    track.ev(0, {0xB0, 38, 0});
    track.ev(0, {0xB1, 99, 1}).ev(0, {0xB1, 98, 8});  // NRPN 1 / 8, its data after notes
    notes(track, 4);
    track.ev(0, {0xB1, 6, 64}).ev(0, {0xB1, 38, 0});
    track.ev(0, {0xB2, 101, 0});  // an RPN that never completes
    notes(track, 2);
    track.text(0, 0x02, "(c) someone").text(0, 0x06, "SFF1");
    notes(track, 2);
    track.text(0, 0x03, "Second name");  // the song name is the last name of the first track
    notes(track, 1);
    track.end();
    return SmfBuilder(0, 1, 96).track(track).bytes();
}

TEST(ParallelPass, BlocksEndingInsideEffectSettingsAndParameterGatheringChangeNothing) {
    const Bytes bytes = listOrderFixture(true);
    for (const AnalysisOptions& options : {fullProtocolOptions(), withHex(fullProtocolOptions())}) {
        const JobsRun one = runJobs("order.mid", bytes, options, 1, ParallelPass::BlockEvents);
        ASSERT_TRUE(one.complete);
        // The lines that need the memory of the list are there.
        EXPECT_NE(one.protocol.find("Variation Type Delay LCR 2"), std::string::npos) << one.protocol;
        EXPECT_NE(one.protocol.find("Insertion Eff. Block 2, Liveness 17"), std::string::npos) << one.protocol;
        EXPECT_NE(one.protocol.find("\tRPN\t"), std::string::npos) << one.protocol;
        EXPECT_NE(one.protocol.find("\tNRPN\t"), std::string::npos) << one.protocol;
        EXPECT_NE(one.protocol.find("Songname \"Second name\""), std::string::npos) << one.protocol;
        // Every block size from one event up puts a block boundary between
        // each of them and what it depends on.
        for (unsigned jobs : {2u, 8u}) {
            for (size_t blockEvents : {1, 2, 3, 5, 7, 16}) {
                JobsRun many = runJobs("order.mid", bytes, options, jobs, blockEvents);
                EXPECT_TRUE(many.complete);
                EXPECT_EQ(many.protocol, one.protocol) << jobs << " jobs, blocks of " << blockEvents;
                EXPECT_EQ(many.messages, one.messages) << jobs << " jobs, blocks of " << blockEvents;
            }
        }
    }
    // Without the type messages the parameter lines read differently: the
    // fixture does depend on the memory of the list.
    const JobsRun untyped = runJobs("order.mid", listOrderFixture(false), fullProtocolOptions(), 8, 2);
    EXPECT_EQ(untyped.protocol.find("Insertion Eff. Block 2, Liveness 17"), std::string::npos);
}

// A file of many blocks, with filters that hide some events and show others
// with their hex dumps, and the summary.
TEST(ParallelPass, LargeFileWithFiltersAsOnOneThread) {
    const Bytes bytes = bench::generateSmf(3000, 6).bytes;
    AnalysisOptions someChannels = withHex(fullProtocolOptions());
    someChannels.channelMask = ChannelBit(0) | ChannelBit(3) | KindBit::Notes | KindBit::ControlChange;
    AnalysisOptions noSummary = fullProtocolOptions();
    noSummary.eventMask &= ~EventSwitch::Summary;
    for (const AnalysisOptions& options : {fullProtocolOptions(), someChannels, noSummary}) {
        const JobsRun one = runJobs("large.mid", bytes, options, 1, ParallelPass::BlockEvents);
        for (unsigned jobs : {2u, 8u}) {
            for (size_t blockEvents : {size_t{100}, ParallelPass::BlockEvents}) {
                JobsRun many = runJobs("large.mid", bytes, options, jobs, blockEvents);
                EXPECT_TRUE(many.complete);
                EXPECT_EQ(many.protocol, one.protocol) << jobs << " jobs, blocks of " << blockEvents;
                EXPECT_EQ(many.messages, one.messages);
            }
        }
    }
}

// The one-shot passes answer the filters from a table by kind and channel:
// with filters that keep some channels, kinds and meta kinds, and hex dumps
// of some groups, every event (corpus files with SysEx, meta events, RPNs)
// is shown or hidden as on the kept path, which asks each event.
TEST(ParallelPass, FiltersByKindAndChannelAsOnTheKeptPath) {
    std::vector<fs::path> files = sourceFiles();
    if (files.size() > 6) files.resize(6);
    AnalysisOptions someChannels = fullProtocolOptions();
    someChannels.channelMask = ChannelBit(1) | ChannelBit(9) | ChannelBit(15) | KindBit::Notes | KindBit::ControlChange;
    someChannels.eventMask |= EventSwitch::HexChannel;
    AnalysisOptions someMetas = fullProtocolOptions();
    someMetas.eventMask &= ~(Category::NoteOff | Category::PitchWheel | Category::System);
    someMetas.eventMask |= EventSwitch::HexSysEx | EventSwitch::HexMeta;
    someMetas.metaMask = eventKind(EventKind::TrackName).metaKind | eventKind(EventKind::Tempo).metaKind;
    AnalysisOptions noChannels = fullProtocolOptions();
    noChannels.eventMask &= ~Category::ChannelGroup;
    for (const fs::path& file : files) {
        for (const AnalysisOptions& options : {someChannels, someMetas, noChannels}) {
            const RunResult kept = runKept(file.string(), options, false);
            for (unsigned jobs : {1u, 2u}) {
                AnalysisOptions withJobs = options;
                withJobs.jobs = jobs;
                EXPECT_EQ(runOneShot(file.string(), withJobs, false), kept) << file << ", " << jobs << " jobs";
            }
        }
    }
}

// A writer that stores CR LF, as a protocol file does: lines built with
// CR LF come in through writeCrLfLines with the count of their line feeds,
// which is checked against the lines; the others it converts itself.
class CrLfFile final : public LineWriter {
public:
    void writeLine(const std::string& line) override {
        appendCrLf(text, line);
        text += "\r\n";
    }
    void writeLines(std::string_view lines) override { appendCrLf(text, lines); }
    bool storesCrLf() const override { return true; }
    void writeCrLfLines(std::string_view lines, size_t feeds) override {
        EXPECT_EQ(feeds, countLineFeeds(lines));
        ++builtPieces;
        text.append(lines);
    }
    std::string text;
    int builtPieces = 0;
};

// The lines built with CR LF for a writer that stores them (on the reading
// thread and the formatting threads, across block boundaries, hex dumps and
// texts of the file with line feeds and carriage returns of their own, with
// and without an instrument definition) are what the writer would make of
// the lines with plain line feeds.
TEST(ParallelPass, LinesBuiltWithCrLfAreWhatTheWriterWouldStore) {
    Track track;
    track.meta(0, 0x01, {'a', '\n', 'b', '\r', '\n', 'c', '\r'}).meta(0, 0x05, {'\n'});
    notes(track, 5);
    track.sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}).ev(0, {0xC0, 5}).ev(0, {0x99, 36, 90});
    notes(track, 3);
    track.meta(0, 0x06, {'\n', '\n'}).end();
    const Bytes small = SmfBuilder(0, 1, 96).track(track).bytes();
    const Bytes large = bench::generateSmf(3000, 4).bytes;
    const bool corpus = fs::exists(corpusDir() / "keyboard-files" / "JJazzLabSoundFontSynth_XG.ins");
    for (bool named : {false, true}) {
        if (named && !corpus) continue;
        Names names(named);
        for (const Bytes* bytes : {&small, &large}) {
            for (const AnalysisOptions& base : {fullProtocolOptions(), withHex(fullProtocolOptions())}) {
                for (unsigned jobs : {1u, 2u, 8u}) {
                    for (size_t blockEvents : {size_t{3}, ParallelPass::BlockEvents}) {
                        MessageLog log;
                        AnalysisOptions options = base;
                        options.jobs = jobs;
                        CMidiSource plainSource("t.mid", *bytes, names.environment(log), SourceUse::OneShot);
                        ProtocolText plain;
                        ASSERT_TRUE(detail::runAnalysisInBlocks(plainSource, plain, options, blockEvents));
                        CMidiSource source("t.mid", *bytes, names.environment(log), SourceUse::OneShot);
                        CrLfFile file;
                        ASSERT_TRUE(detail::runAnalysisInBlocks(source, file, options, blockEvents));
                        std::string want;
                        appendCrLf(want, plain.text);
                        EXPECT_EQ(file.text, want) << jobs << " jobs, blocks of " << blockEvents << ", named " << named;
                        EXPECT_GT(file.builtPieces, 0);
                    }
                }
            }
        }
    }
}

// Stops after `limit` writes of lines.
class FailingWriter final : public LineWriter {
public:
    explicit FailingWriter(int limit) : limit_(limit) {}
    void writeLine(const std::string&) override { count(); }
    void writeLines(std::string_view) override { count(); }
    bool failed() const override { return writes_ > limit_; }

private:
    void count() { ++writes_; }
    int limit_;
    int writes_ = 0;
};

// A cancelled run and a run whose writes fail stop the reading, return false
// and end their threads; every event kept for a block is ended (the
// sanitizer builds see a leak or a race).
TEST(ParallelPass, CancelledAndFailedRunsStop) {
    const Bytes bytes = bench::generateSmf(3000, 6).bytes;
    AnalysisOptions options = fullProtocolOptions();
    options.jobs = 4;
    {
        int asked = 0;
        ProgressCallback cancel = [&asked](uint64_t, uint64_t) { return ++asked < 5; };
        AnalysisEnvironment env;
        env.progress = &cancel;
        CMidiSource source("large.mid", bytes, env, SourceUse::OneShot);
        ProtocolText out;
        EXPECT_FALSE(detail::runAnalysisInBlocks(source, out, options, 200));
        EXPECT_EQ(asked, 5);
    }
    {
        CMidiSource source("large.mid", bytes, {}, SourceUse::OneShot);
        FailingWriter out(8);
        EXPECT_FALSE(detail::runAnalysisInBlocks(source, out, options, 200));
    }
}

// Every corpus file with 8 threads and small blocks as with one thread: the
// run the ThreadSanitizer build (scripts/test-tsan.sh) watches.
TEST(ParallelPass, CorpusWithEightJobs) {
    const auto files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        const Bytes none;
        for (const AnalysisOptions& options : {fullProtocolOptions(), withHex(fullProtocolOptions())}) {
            const JobsRun one = runJobs(path.string(), none, options, 1, ParallelPass::BlockEvents);
            const JobsRun many = runJobs(path.string(), none, options, 8, 64);
            EXPECT_EQ(many.protocol, one.protocol) << path;
            EXPECT_EQ(many.messages, one.messages) << path;
        }
    }
}

// The threaded pass under load: the run scripts/test-tsan.sh repeats under
// ThreadSanitizer. The fixture whose blocks end inside effect settings and
// parameter gathering, a generated file of many blocks and every corpus file
// (also with an effect definition in use, as the SysEx lines then read it),
// each formatted again and again with 8 jobs and blocks of a few events, every
// run the bytes and messages of one job; the generated file also as JSON lines.
TEST(ParallelPassStress, EveryFileAgainAndAgainWithEightJobs) {
    constexpr int Rounds = 3;
    MessageLog setup;
    EffectDefinitionFile effects;
    ASSERT_TRUE(effects.readModelList((fs::path(SEQLENS_SOURCE_DIR) / "fuzz" / "effects.4xg").string(), setup));
    ASSERT_TRUE(effects.loadModel(0, setup));
    // The most lines a run of one job gave: the corpus files' blocks did split.
    size_t mostLines = 0;
    auto stress = [&](const std::string& name, const Bytes& bytes, const AnalysisOptions& options,
                      std::initializer_list<size_t> blockSizes, const EffectDefinitionFile* definition,
                      Format format = Format::Text) {
        const JobsRun one = runJobs(name, bytes, options, 1, ParallelPass::BlockEvents, definition, format);
        ASSERT_TRUE(one.complete) << name;
        const auto lines = std::count(one.protocol.begin(), one.protocol.end(), '\n');
        mostLines = std::max(mostLines, static_cast<size_t>(lines));
        for (size_t blockEvents : blockSizes) {
            for (int round = 0; round < Rounds; ++round) {
                const JobsRun many = runJobs(name, bytes, options, 8, blockEvents, definition, format);
                EXPECT_TRUE(many.complete) << name;
                EXPECT_EQ(many.protocol, one.protocol) << name << ", blocks of " << blockEvents << ", round " << round;
                EXPECT_EQ(many.messages, one.messages) << name << ", blocks of " << blockEvents << ", round " << round;
            }
        }
    };
    const AnalysisOptions full = fullProtocolOptions();
    const AnalysisOptions hex = withHex(fullProtocolOptions());
    const Bytes fixture = listOrderFixture(true);
    const bench::GeneratedFile generated = bench::generateSmf(3000, 6);
    ASSERT_GT(generated.events, 4 * ParallelPass::BlockEvents);
    for (const AnalysisOptions& options : {full, hex}) {
        stress("order.mid", fixture, options, {1, 2, 3}, nullptr);
        stress("order.mid", fixture, options, {1, 3}, &effects);
        stress("large.mid", generated.bytes, options, {7, 64, 1000}, nullptr);
    }
    stress("large.mid", generated.bytes, full, {ParallelPass::BlockEvents}, nullptr, Format::Json);

    const auto files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus: only the fixture and the generated file were formatted";
    mostLines = 0;
    for (const fs::path& path : files) {
        for (const AnalysisOptions& options : {full, hex}) stress(path.string(), {}, options, {5, 64}, nullptr);
        stress(path.string(), {}, full, {16}, &effects);
    }
    // Some corpus file ran through many blocks.
    EXPECT_GT(mostLines, 20u * 64u);
}

}  // namespace
}  // namespace seqlens::test
