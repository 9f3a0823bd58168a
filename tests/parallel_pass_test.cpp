// The one-shot output pass on several threads against the pass on one: the
// same protocol byte for byte and the same messages, also when a block of the
// threaded pass ends between an XG effect type and the parameters it names,
// inside the gathering of an RPN or NRPN, or between track names; runs that
// stop (cancelled, failed writes) end every thread and every kept event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/smf_generator.h"
#include "tests/corpus.h"
#include "tests/smf_builder.h"
#include "render/parallel_pass.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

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

struct Run {
    std::string protocol;
    std::string messages;
    bool complete = false;
};

// A one-shot run with `jobs` threads and blocks of `blockEvents` events, of
// `bytes`, or of the file `name` when there are none.
Run runJobs(const std::string& name, const Bytes& bytes, AnalysisOptions options, unsigned jobs,
            size_t blockEvents) {
    MessageLog log;
    AnalysisEnvironment env;
    env.sink = &log;
    CMidiSource source = bytes.empty() ? CMidiSource(name, env, SourceUse::OneShot)
                                       : CMidiSource(name, bytes, env, SourceUse::OneShot);
    ProtocolText out;
    options.jobs = jobs;
    Run run;
    run.complete = detail::runAnalysisInBlocks(source, out, options, blockEvents);
    run.protocol = out.text;
    run.messages = log.messages;
    return run;
}

AnalysisOptions withHex(AnalysisOptions options) {
    options.eventMask |= EventSwitch::HexChannel | EventSwitch::HexSysEx | EventSwitch::HexMeta;
    return options;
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
    track.ev(0, {0xB1, 6, 64});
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
        const Run one = runJobs("order.mid", bytes, options, 1, ParallelPass::BlockEvents);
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
                Run many = runJobs("order.mid", bytes, options, jobs, blockEvents);
                EXPECT_TRUE(many.complete);
                EXPECT_EQ(many.protocol, one.protocol) << jobs << " jobs, blocks of " << blockEvents;
                EXPECT_EQ(many.messages, one.messages) << jobs << " jobs, blocks of " << blockEvents;
            }
        }
    }
    // Without the type messages the parameter lines read differently: the
    // fixture does depend on the memory of the list.
    const Run untyped = runJobs("order.mid", listOrderFixture(false), fullProtocolOptions(), 8, 2);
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
        const Run one = runJobs("large.mid", bytes, options, 1, ParallelPass::BlockEvents);
        for (unsigned jobs : {2u, 8u}) {
            for (size_t blockEvents : {size_t{100}, ParallelPass::BlockEvents}) {
                Run many = runJobs("large.mid", bytes, options, jobs, blockEvents);
                EXPECT_TRUE(many.complete);
                EXPECT_EQ(many.protocol, one.protocol) << jobs << " jobs, blocks of " << blockEvents;
                EXPECT_EQ(many.messages, one.messages);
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
            const Run one = runJobs(path.string(), none, options, 1, ParallelPass::BlockEvents);
            const Run many = runJobs(path.string(), none, options, 8, 64);
            EXPECT_EQ(many.protocol, one.protocol) << path;
            EXPECT_EQ(many.messages, one.messages) << path;
        }
    }
}

}  // namespace
}  // namespace seqlens::test
