// Time stamps under large tick counts and SMPTE divisions: they never run
// backwards or wrap, and a file with frames per second gets clock times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/text.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

constexpr uint32_t Huge = 0x0FFFFFFF;  // the largest delta time: FF FF FF 7F

// The stamp of `ticks` in 4/4 at `ppqn` from bar 1, worked out here in 64 bits.
std::string musicalStamp(int64_t ticks, int64_t ppqn) {
    int64_t beats = ticks / ppqn;
    return strFormat("%3.3lld:%2.2lld:%3.3lld", static_cast<long long>(beats / 4 + 1),
                     static_cast<long long>(beats % 4 + 1), static_cast<long long>(ticks % ppqn));
}

std::vector<std::string> stamps(CMidiSource& source, size_t from = 2) {
    std::vector<std::string> texts;
    for (size_t i = from; i < source.eventCount(); ++i) texts.push_back(source.event(i).timeText());
    return texts;
}

bool neverBackwards(const CMidiSource& source) {
    for (size_t i = 3; i < source.eventCount(); ++i)
        if (source.event(i - 1).time().laterThan(source.event(i).time())) return false;
    return true;
}

TEST(LargeTickCounts, DeltaTimesSummingPast2To31KeepCountingBars) {
    Track t;
    for (int i = 0; i < 12; ++i) t.ev(Huge, {0x90, 60, 1});  // 12 x (2^28 - 1) ticks
    t.end();
    auto source = parse(SmfBuilder(0, 1, 96).track(t).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 15u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(source->event(2 + i).timeText(), musicalStamp(int64_t{Huge} * (i + 1), 96)) << i;
    EXPECT_TRUE(neverBackwards(*source));
    EXPECT_EQ(source->context().trackTickCount, int64_t{Huge} * 12);

    std::vector<std::string> lines = protocolLines(*source, fullProtocolOptions());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "3221225460\tClocks in song"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Last time\t" + musicalStamp(int64_t{Huge} * 12, 96)), lines.end());
}

TEST(LargeTickCounts, AMeterChangeAndTheNextTrackCountFromTheRightBar) {
    // Ten huge delta times, then 3/4: the next event one bar of 3/4 later.
    Track first;
    for (int i = 0; i < 10; ++i) first.ev(Huge, {0xF8});
    first.meta(0, 0x58, {3, 2, 24, 8}).ev(288, {0x90, 60, 1}).end();
    Track second;
    second.ev(0, {0x91, 60, 1}).end();
    auto source = parse(SmfBuilder(1, 2, 96).track(first).track(second).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::string signatureAt = musicalStamp(int64_t{Huge} * 10, 96);
    EXPECT_EQ(source->event(12).timeText(), signatureAt);
    int64_t signatureBar = int64_t{Huge} * 10 / 96 / 4 + 1;
    EXPECT_EQ(source->event(13).timeText(), strFormat("%3.3lld:01:000", static_cast<long long>(signatureBar + 1)));
    // Bars carry into the next track, the huge tick count of the first does not.
    EXPECT_EQ(source->event(16).timeText(), strFormat("%3.3lld:01:000", static_cast<long long>(signatureBar)));
}

TEST(LargeTickCounts, BeyondTheLargestBarTimeStaysAtTheLastPosition) {
    struct Case {
        const char* name;
        uint16_t division;
        Bytes signature;  // a time signature at tick 0, none when empty
        const char* last;
    } cases[] = {
        {"one tick per bar", 1, {1, 2, 24, 8}, "2147483647:01:000"},
        {"a two-beat bar", 1, {2, 2, 24, 8}, "2147483647:02:000"},
        {"an SMPTE clock of one tick per frame", 0xE201, {}, "19884:06:28:07.000"},
    };
    for (const Case& c : cases) {
        Track t;
        if (!c.signature.empty()) t.meta(0, 0x58, c.signature);
        for (int i = 0; i < 40; ++i) t.ev(Huge, {0xF8});  // 40 x (2^28 - 1) ticks: past 2^31 bars of one tick
        t.end();
        auto source = parse(SmfBuilder(0, 1, c.division).track(t).bytes());
        ASSERT_EQ(source->readError(), ReadError::Ok) << c.name;
        EXPECT_TRUE(neverBackwards(*source)) << c.name;
        EXPECT_EQ(source->event(source->eventCount() - 1).timeText(), c.last) << c.name;
        for (const std::string& text : stamps(*source)) EXPECT_EQ(text.find('-'), std::string::npos) << c.name << text;
    }
}

TEST(LargeTickCounts, AFiveByteDeltaTimeEndsReadingWhereItStands) {
    // 8F FF FF FF 7F once gave the stamp 001:01:-001.
    Track t;
    t.ev(10, {0x90, 60, 1}).raw({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}).end();
    auto source = parse(SmfBuilder(0, 1, 96).track(t).bytes());
    EXPECT_EQ(source->readError(), ReadError::CorruptSource);
    EXPECT_EQ(stamps(*source), std::vector<std::string>{"001:01:010"});
    EXPECT_FALSE(source->truncation().has_value());
}

TEST(SmpteClock, TimeStampsAreHoursMinutesSecondsFramesAndTicks) {
    struct Case {
        uint8_t high, low;
        int32_t ticks, frames;  // tick count and frames already passed (the bar offset)
        const char* text;
    } cases[] = {
        {0xE7, 40, 0, 0, "00:00:00:00.000"},
        {0xE7, 40, 39, 0, "00:00:00:00.039"},
        {0xE7, 40, 40, 0, "00:00:00:01.000"},
        {0xE7, 40, 25 * 40, 0, "00:00:01:00.000"},
        {0xE7, 40, 0, 25 * 3661 + 24, "01:01:01:24.000"},
        {0xE8, 80, 24 * 80 * 60 - 1, 0, "00:00:59:23.079"},
        {0xE2, 1, 30 * 60, 0, "00:01:00:00.000"},
        // 29.97 drop frame: the labels 00 and 01 are left out each minute but each tenth.
        {0xE3, 1, 1799, 0, "00:00:59;29.000"},
        {0xE3, 1, 1800, 0, "00:01:00;02.000"},
        {0xE3, 1, 17982, 0, "00:10:00;00.000"},
        {0xE3, 1, 17982 + 1800, 0, "00:11:00;02.000"},
        {0xE7, 0, 5000, 0, "00:00:00:00.000"},  // no ticks per frame: the clock stands
        {0xE7, 40, 0, 25 * 3600 * 120, "120:00:00:00.000"},  // hours take a third digit when they must
    };
    // A negative tick has the clock's bit set too, but is no clock time.
    EXPECT_EQ((TimeStamp{0, 1, -73}).text(), "000:01:-073");
    EXPECT_EQ((TimeStamp{-1, -1, -1}).text(), "-001:-01:-001");
    for (const Case& c : cases) {
        TimeBase base = TimeBase::fromDivision(c.high, c.low);
        base.barOffset = c.frames;
        EXPECT_EQ(TimeStamp::fromTicks(c.ticks, base).text(), c.text) << c.text;
    }
}

TEST(SmpteClock, AFileWithFramesPerSecondHasClockTimesNoBarsAndNoPpqn) {
    // 25 fps, 40 ticks per frame: 1000 ticks a second.
    Track first;
    first.meta(0, 0x58, {3, 2, 24, 8})   // a meter does not restart the clock
        .ev(1000, {0x90, 60, 100})
        .ev(1020, {0x80, 60, 0})
        .end();
    Track second;
    second.ev(61000, {0x91, 62, 100}).end();
    auto source = parse(SmfBuilder(1, 2, 0xE728).track(first).track(second).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    EXPECT_EQ(stamps(*source), (std::vector<std::string>{"00:00:00:00.000", "00:00:01:00.000", "00:00:02:00.020",
                                                         "00:00:02:00.020", "00:00:00:00.000", "00:01:01:00.000",
                                                         "00:01:01:00.000"}));
    std::string header = source->event(0).lineText(source->context());
    EXPECT_EQ(header.substr(header.find("\nSMF")), "\nSMF1, 2 Tracks, SMPTE 25 fps, 40 ticks per frame\n");
    std::vector<std::string> lines = protocolLines(*source, fullProtocolOptions());
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Last time\t00:01:01:00.000"));
    EXPECT_TRUE(has("SMPTE 25 fps, 40 ticks per frame"));
    EXPECT_TRUE(has("1000\tClocks per second"));
    for (const std::string& line : lines) EXPECT_EQ(line.find("PPQN"), std::string::npos) << line;
}

// The reader's stamps move on from the one before; they must be what a fresh
// division gives for any order of counts and any change of the time base:
// within a beat, across beats and bars, backwards (the next track), under a
// meter without beats, without PPQN, on an SMPTE clock and at the last bar.
TEST(StampCache, GivesWhatAFreshDivisionGives) {
    TimeBase common;
    common.ppqn = 96;
    TimeBase threeEight = common;
    threeEight.numerator = 3;
    threeEight.denominator = 8;
    TimeBase lastBars = common;
    lastBars.barOffset = std::numeric_limits<int32_t>::max() - 1;
    TimeBase noBeats = common;
    noBeats.numerator = 0;
    TimeBase noPpqn;
    TimeBase clock = TimeBase::fromDivision(0xE7, 40);
    const TimeBase bases[] = {common, threeEight, lastBars, noBeats, noPpqn, clock};
    const int32_t steps[] = {0, 1, 5, 47, 48, 95, 96, 97, 383, 384, 1000};

    StampCache cache;
    uint32_t seed = 1;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const TimeBase& base : bases) {
        int32_t ticks = 0;
        for (int i = 0; i < 2000; ++i) {
            uint32_t r = next();
            if (r % 50 == 0) ticks = static_cast<int32_t>(r % 1000);  // the next track starts lower
            else ticks += steps[(r >> 8) % std::size(steps)];
            if (r % 97 == 0) ticks = -static_cast<int32_t>(r % 500);  // a count gone wrong
            TimeStamp want = TimeStamp::fromTicks(ticks, base);
            TimeStamp got = cache.at(ticks, base);
            ASSERT_EQ(got.text(), want.text()) << ticks << " " << i;
        }
    }
    // Changing the base between two counts of the same beat.
    EXPECT_EQ(cache.at(10, common).text(), TimeStamp::fromTicks(10, common).text());
    EXPECT_EQ(cache.at(11, threeEight).text(), TimeStamp::fromTicks(11, threeEight).text());
    EXPECT_EQ(cache.at(12, lastBars).text(), TimeStamp::fromTicks(12, lastBars).text());
}

}  // namespace
}  // namespace seqlens::test
