// The live source: a stream's messages build the same lines as a file's
// events, with the time since the first byte in front.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "reader/live_source.h"
#include "tests/test_helpers.h"

namespace seqlens {
namespace {

using test::Bytes;

Bytes bytesOf(const std::string& hex) {
    Bytes bytes;
    std::istringstream words(hex);
    std::string word;
    while (words >> word) bytes.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
    return bytes;
}

class Lines final : public LiveItemSink {
public:
    explicit Lines(LiveSource& source) : source_(source) {}
    void item(const LiveItem& item) override {
        std::string line;
        source_.appendLine(item, line);
        lines.push_back(line);
    }
    std::vector<std::string> lines;

private:
    LiveSource& source_;
};

std::string afterTime(const std::string& line) { return line.substr(line.find('\t')); }

// The lines of `stream` fed in one piece, without their time column.
std::vector<std::string> liveLines(const std::string& stream, const AnalysisEnvironment& env = {}) {
    LiveSource source(env);
    Lines out(source);
    source.feed(bytesOf(stream), 0, out);
    source.finish(out);
    std::vector<std::string> lines;
    for (const std::string& line : out.lines) lines.push_back(afterTime(line));
    return lines;
}

// The event lines of a MIDI file whose one track holds `events` (each
// with a delta time of 0), without their time column.
std::vector<std::string> fileLines(const std::vector<Bytes>& events) {
    test::Track track;
    for (const Bytes& event : events) {
        if (event[0] == 0xF0) {
            track.sysex(0, Bytes(event.begin() + 1, event.end()));
            continue;
        }
        track.message(0, event);
    }
    track.end();
    auto source = test::parse(test::SmfBuilder(0, 1, 480).track(track).bytes());
    std::vector<std::string> lines;
    for (const std::string& line : test::eventLines(*source, Category::ChannelGroup | Category::SysEx))
        if (line.find("MTrk") == std::string::npos && !line.empty()) lines.push_back(afterTime(line));
    return lines;
}

TEST(LiveSource, MessagesShowAsTheSameEventsOfAFile) {
    // Each stream (status bytes written out) against a file of its messages.
    const std::vector<std::vector<std::string>> cases = {
        {"90 3C 64", "80 3C 40", "90 3C 00"},                                  // notes, velocity 0 a Note Off
        {"B9 00 7F", "B9 20 00", "C9 00", "99 24 64"},                          // a drum kit names its keys
        {"B0 00 00", "B0 20 70", "C0 05", "A0 3C 20", "90 3C 40"},             // the bank in force
        {"B0 65 00", "B0 64 00", "B0 06 02", "B0 26 00"},                      // an RPN gathered
        {"B1 63 01", "B1 62 08", "B1 06 40", "B1 26 00"},                      // an NRPN gathered
        {"E0 00 40", "D0 30", "B0 07 64"},                                     // wheel, pressure, volume
        {"F0 43 10 4C 00 00 7E 00 F7", "F0 7E 7F 09 01 F7"},                 // XG and GM system on
        {"F0 43 10 4C 02 01 00 01 10 F7", "F0 43 10 4C 02 01 02 40 F7"},     // effect types
        {"F0 41 10 42 12 40 00 7F 00 41 F7"},                                 // GS reset
        // Notes sound with the last program change's bank, not a bank selected after it.
        {"C9 05", "B9 00 08", "99 24 64", "C9 06", "99 24 64"},
        // A later parameter LSB takes the slot of the earlier one.
        {"B0 65 00", "B0 64 00", "B0 64 01", "90 3C 01", "B0 06 02", "B0 26 03"},
        // Data entry fills the NRPN group first, then the RPN group selected after it.
        {"B2 63 01", "B2 62 08", "B2 65 00", "B2 64 00", "B2 06 05", "B2 26 00", "B2 06 07", "B2 26 01"},
        // Groups of two channels gathered side by side; data entry without a group joins none.
        {"B0 06 02", "B0 65 00", "B1 65 00", "B0 64 00", "B1 64 01", "B1 06 01", "B0 06 02", "B0 26 00",
         "B1 26 00"},
    };
    for (const auto& messages : cases) {
        std::string stream;
        std::vector<Bytes> events;
        for (const std::string& message : messages) {
            stream += message + " ";
            events.push_back(bytesOf(message));
        }
        EXPECT_EQ(liveLines(stream), fileLines(events)) << stream;
    }
}

// A session that runs for days raises the counters of its context past what
// any file can: near their top they stay there instead of wrapping.
TEST(LiveSource, CountersOfALongSessionStayAtTheirTop) {
    constexpr int32_t Top = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        int32_t SummaryState::*counter;
        const char* message;
    } cases[] = {
        {"note on", &SummaryState::noteOnTotal, "90 3C 40"},
        {"note off", &SummaryState::noteOffTotal, "80 3C 40"},
        {"aftertouch", &SummaryState::aftertouch, "A0 3C 40"},
        {"control change", &SummaryState::controlChange, "B0 07 64"},
        {"program change", &SummaryState::programChange, "C0 05"},
        {"channel pressure", &SummaryState::channelPressure, "D0 40"},
        {"pitch wheel", &SummaryState::pitchWheel, "E0 00 40"},
        {"RPN", &SummaryState::rpn, "B0 65 00 B0 64 00 B0 06 02 B0 26 00"},
        {"NRPN", &SummaryState::nrpn, "B0 63 01 B0 62 08 B0 06 40 B0 26 00"},
        {"SysEx", &SummaryState::sysEx, "F0 43 10 4C 00 00 7E 00 F7"},
    };
    for (const Case& c : cases) {
        LiveSource source;
        SummaryState& summary = source.context().summary;
        summary.*c.counter = Top - 1;
        summary.noteOn[0] = summary.noteOff[0] = Top - 1;
        Lines out(source);
        for (int i = 0; i < 3; ++i) source.feed(bytesOf(c.message), i, out);
        source.finish(out);
        EXPECT_EQ(summary.*c.counter, Top) << c.name;
        EXPECT_EQ(summary.noteOn[0], c.counter == &SummaryState::noteOnTotal ? Top : Top - 1) << c.name;
        EXPECT_EQ(summary.noteOff[0], c.counter == &SummaryState::noteOffTotal ? Top : Top - 1) << c.name;
    }
}

TEST(LiveSource, TheTimeColumnCountsFromTheFirstByte) {
    LiveSource source;
    Lines out(source);
    source.feed(bytesOf("90 3C 64"), 5'000'000, out);
    source.feed(bytesOf("80 3C 40"), 6'500'000, out);
    source.feed(bytesOf("90 3E 64"), 5'000'000 + 3'723'004'000, out);
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0].substr(0, 10), "00:00.000\t");
    EXPECT_EQ(out.lines[1].substr(0, 10), "00:01.500\t");
    EXPECT_EQ(out.lines[2].substr(0, 12), "1:02:03.004\t");
    EXPECT_EQ(liveTimeText(59'999'999), "00:59.999");
    EXPECT_EQ(liveTimeText(int64_t{100} * 3600 * 1'000'000), "100:00:00.000");
}

TEST(LiveSource, LinesOfTheWireAlone) {
    // What a file cannot hold has lines of its own.
    EXPECT_EQ(liveLines("F0 43 10 4C 00 00 7E 00 90 3C 40")[0],
              "\tSysEx\t(XG) XG System On  \t(cut short)");
    EXPECT_EQ(liveLines("3C 40"), (std::vector<std::string>{"\tStray bytes\t3C 40"}));
    EXPECT_EQ(liveLines("FF"), (std::vector<std::string>{"\t\"SystemReset\"\t"}));
    LiveSource source({}, 8);
    Lines out(source);
    source.feed(bytesOf("F0 43 10 4C 00 00 7E 00 00 F7"), 0, out);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_NE(out.lines[0].find("\t(cut at 8 bytes)"), std::string::npos) << out.lines[0];
}

TEST(LiveSource, LinesAreTakenAsTheyAreBuilt) {
    LiveLines live;
    live.feed(bytesOf("90 3C 64 F0 43"), 0);
    EXPECT_EQ(live.take(), "00:00.000\tchan 01\tNote On \tnote C3 \tvel 100\n");
    live.feed(bytesOf("10 4C 00 00 7E 00 F7"), 2'000);
    EXPECT_EQ(live.take(), "00:00.000\tSysEx\t(XG) XG System On  \n");
    EXPECT_EQ(live.take(), "");
}

TEST(LiveSource, MidiClockAfterStartTellsItsTempo) {
    LiveSource source;
    Lines out(source);
    int64_t time = 0;
    auto clocks = [&](int count, int64_t interval) {
        for (int i = 0; i < count; ++i) {
            time += interval;
            source.feed(bytesOf("F8"), time, out);
        }
    };
    clocks(30, 20'000);  // before Start: no tempo
    source.feed(bytesOf("FA"), time, out);
    clocks(48, 20'833);  // 120 BPM: said once
    clocks(24, 20'800);  // 120.2 BPM: less than half a beat per minute away
    clocks(48, 25'000);  // 100 BPM
    std::vector<std::string> tempos;
    for (const std::string& line : out.lines)
        if (line.find("Clock tempo") != std::string::npos) tempos.push_back(afterTime(line));
    ASSERT_GE(tempos.size(), 2u);
    EXPECT_EQ(tempos.front(), "\tClock tempo\t120.0 BPM");
    EXPECT_EQ(tempos.back(), "\tClock tempo\t100.0 BPM");
    for (const std::string& tempo : tempos) EXPECT_EQ(tempo.find("120.2"), std::string::npos);
}

}  // namespace
}  // namespace seqlens
