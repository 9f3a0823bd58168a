#include <gtest/gtest.h>

#include "core/chunk_events.h"
#include "events/channel_events.h"
#include "events/rpn_events.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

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
    EXPECT_STREQ(readErrorText(7), "CORRUPT SOURCE");
    EXPECT_STREQ(readErrorText(11), "NO ERRORTEXT");
}

TEST(Reader, DeclaredLengthsBeyondTheFileAreCutToWhatItHolds) {
    Bytes bytes = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1})).bytes();
    bytes.insert(bytes.end(), {0x00, 0xFF, 0x01, 0x7F, 'a', 'b'});  // text of 127 bytes, 2 present
    auto source = parse(bytes);
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 4u);
    EXPECT_EQ(source->event(3).length(), 5);  // FF 01 7F a b
}

}  // namespace
}  // namespace seqlens::test
