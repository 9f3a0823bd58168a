// What a live run keeps, driven by a clock the test sets: the recording of
// a long silence stays a file the reader takes, with every event at its time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/live_record.h"
#include "reader/live_source.h"
#include "reader/source.h"
#include "tests/cli_runner.h"
#include "tests/temp_dir.h"

namespace seqlens {
namespace {

// Hands every item of the live source to the recorder, as the live command does.
class ToRecorder final : public LiveItemSink {
public:
    explicit ToRecorder(cli::MidiRecorder& recorder) : recorder_(recorder) {}
    void item(const LiveItem& item) override { recorder_.take(item); }

private:
    cli::MidiRecorder& recorder_;
};

constexpr int64_t Hour = int64_t{3600} * 1000 * 1000;  // microseconds

struct Heard {
    int64_t micros;
    std::vector<uint8_t> bytes;
};

TEST(LiveRecord, ASilenceLongerThanADeltaTimeHoldsIsBridged) {
    // A delta time holds 0x0FFFFFFF ticks (milliseconds here): 74 h 33 min.
    const std::vector<Heard> stream = {
        {0, {0x90, 0x3C, 0x40}},
        {Hour, {0x80, 0x3C, 0x40}},                                        // one hour: no bridge
        {Hour + 0x0FFFFFFFLL * 1000, {0x90, 0x3E, 0x40}},                  // the longest delta exactly
        {Hour + 0x0FFFFFFFLL * 1000 + 1000, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
        {300 * Hour, {0x80, 0x3E, 0x40}},                                  // 225 hours later: three bridges
    };
    const std::string path = test::testTempDir() + "long-quiet.mid";
    std::filesystem::remove(path);
    cli::MidiRecorder recorder;
    ASSERT_TRUE(recorder.open(path, true)) << recorder.failure();
    LiveSource live;
    ToRecorder sink(recorder);
    for (const Heard& heard : stream) {
        live.feed(heard.bytes, heard.micros, sink);
        ASSERT_TRUE(recorder.flush()) << recorder.failure();
    }
    live.finish(sink);
    ASSERT_TRUE(recorder.finish()) << recorder.failure();

    CMidiSource read(path);
    ASSERT_EQ(read.readError(), ReadError::Ok);
    EXPECT_FALSE(read.truncation().has_value());
    // Every message at its millisecond (4/4, 1000 ticks a beat), with the
    // markers between: none is more than the longest delta after the one before.
    std::vector<int64_t> heardAt, markersAt;
    for (size_t i = 0; i < read.eventCount(); ++i) {
        const CMidiEvent& event = read.event(i);
        const TimeStamp& t = event.time();
        int64_t millis = (int64_t{t.bar} - 1) * 4000 + (int64_t{t.beat} - 1) * 1000 + t.tick;
        if (event.channel() >= 0 || event.kind() == EventKind::SysEx) heardAt.push_back(millis);
        if (event.metaCode() >= 0 && event.byteAt(1) == 0x06) markersAt.push_back(millis);
    }
    std::vector<int64_t> expected;
    for (const Heard& heard : stream) expected.push_back(heard.micros / 1000);
    EXPECT_EQ(heardAt, expected);
    const int64_t longest = 0x0FFFFFFF, afterSysEx = expected[3];
    EXPECT_EQ(markersAt, (std::vector<int64_t>{afterSysEx + longest, afterSysEx + 2 * longest,
                                               afterSysEx + 3 * longest}));

    // What the file's protocol shows of them.
    test::CliResult shown = test::runCli("-e meta --no-summary '" + path + "'");
    ASSERT_EQ(shown.status, 0) << shown.err;
    size_t markers = 0;
    for (size_t at = shown.out.find("silence"); at != std::string::npos; at = shown.out.find("silence", at + 1))
        ++markers;
    EXPECT_EQ(markers, 3u) << shown.out;
}

}  // namespace
}  // namespace seqlens
