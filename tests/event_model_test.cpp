// The event model: classification of every event kind, time stamps under
// meter changes, the latest time, hex dumps, meta payloads and lazy formatting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/rpn_events.h"
#include "sysex/sysex_event.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

TEST(EventModel, EveryKindReportsTheClassificationOfItsClass) {
    Track t;
    t.ev(0, {0x83, 60, 0})          // Note Off, channel 4
        .ev(0, {0x99, 36, 100})     // Note On, channel 10
        .ev(0, {0x99, 36, 0})       // Note On with velocity 0: a Note Off
        .ev(0, {0xA1, 60, 10})      // aftertouch
        .ev(0, {0xB2, 7, 100})      // control change
        .ev(0, {0xC4, 5})           // program change
        .ev(0, {0xD5, 9})           // channel pressure
        .ev(0, {0xEF, 0, 64})       // pitch wheel, channel 16
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .ev(0, {0xF1, 0x01})
        .ev(0, {0xF2, 0x01, 0x02})
        .ev(0, {0xF3, 0x01})
        .ev(0, {0xF6})
        .ev(0, {0xF8})
        .ev(0, {0xF9})
        .ev(0, {0xFA})
        .ev(0, {0xFB})
        .ev(0, {0xFC})
        .ev(0, {0xFE})
        .ev(0, {0xB0, 101, 0})      // RPN 0/0, data 1/0: four controllers and the group
        .ev(0, {100, 0})
        .ev(0, {6, 1})
        .ev(0, {38, 0});
    for (uint8_t type : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x20, 0x21, 0x51, 0x54, 0x58, 0x59, 0x7F})
        t.meta(0, type, {0x01, 0x02, 0x03, 0x04});
    t.end();
    auto source = parse(SmfBuilder(0, 1, 96).track(t).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);

    struct Row {
        uint32_t category, channelBits, metaKind;
        int16_t kindCode, metaCode, channel;
        bool meta;
    } rows[] = {
        {0x80000, 0, 0x400, 1, -1, -1, false},              // MThd
        {0x80000, 0, 0x400, 2, -1, -1, false},              // MTrk
        {0x1, 0x8 | 0x10000, 0, 3, -1, 3, false},           // Note Off
        {0x2, 0x200 | 0x10000, 0, 4, -1, 9, false},         // Note On
        {0x1, 0x200 | 0x10000, 0, 3, -1, 9, false},         // 9n velocity 0
        {0x4, 0x2 | 0x20000, 0, 5, -1, 1, false},           // aftertouch
        {0x8, 0x4 | 0x40000, 0, 6, -1, 2, false},           // control change
        {0x10, 0x10 | 0x80000, 0, 7, -1, 4, false},         // program change
        {0x20, 0x20 | 0x100000, 0, 8, -1, 5, false},        // channel pressure
        {0x40, 0x8000 | 0x200000, 0, 9, -1, 15, false},     // pitch wheel
        {0x80, 0, 0, 10, -1, -1, false},                    // SysEx
        {0x100, 0, 0, 11, -1, -1, false},                   // F1
        {0x100, 0, 0, 12, -1, -1, false},                   // F2
        {0x100, 0, 0, 13, -1, -1, false},                   // F3
        {0x100, 0, 0, 14, -1, -1, false},                   // F6
        {0x100, 0, 0, 15, -1, -1, false},                   // F8
        {0x100, 0, 0, 16, -1, -1, false},                   // F9
        {0x100, 0, 0, 17, -1, -1, false},                   // FA
        {0x100, 0, 0, 18, -1, -1, false},                   // FB
        {0x100, 0, 0, 19, -1, -1, false},                   // FC
        {0x100, 0, 0, 20, -1, -1, false},                   // FE
        {0x8, 0x1 | 0x40000, 0, 6, -1, 0, false},           // controller 101
        {0x8, 0x1 | 0x40000, 0, 6, -1, 0, false},           // controller 100
        {0x8, 0x1 | 0x40000, 0, 6, -1, 0, false},           // controller 6
        {0x8, 0x1 | 0x40000, 0, 6, -1, 0, false},           // controller 38
        {0x8, 0x1 | 0x40000, 0, 6, -1, 0, false},           // the RPN group
        {0x200, 0, 0x1, 21, 22, -1, true},                  // sequence number
        {0x400, 0, 0x2, 21, 23, -1, true},                  // text
        {0x800, 0, 0x4, 21, 24, -1, true},                  // copyright
        {0x1000, 0, 0x8, 21, 25, -1, true},                 // track name
        {0x2000, 0, 0x10, 21, 26, -1, true},                // instrument name
        {0x4000, 0, 0x20, 21, 27, -1, true},                // lyric
        {0x8000, 0, 0x40, 21, 28, -1, true},                // marker
        {0x10000, 0, 0x80, 21, 29, -1, true},               // cue point
        {0x20000, 0, 0x100, 21, 30, -1, true},              // channel prefix
        {0x40000, 0, 0x200, 21, 31, -1, true},              // MIDI port
        {0x100000, 0, 0x800, 21, 33, -1, true},             // tempo
        {0x200000, 0, 0x1000, 21, 34, -1, true},            // SMPTE offset
        {0x400000, 0, 0x2000, 21, 35, -1, true},            // time signature
        {0x800000, 0, 0x4000, 21, 36, -1, true},            // key signature
        {0x1000000, 0, 0x8000, 21, 37, -1, true},           // sequencer-specific
        {0x80000, 0, 0x400, 21, 32, -1, true},              // End of Track
    };
    ASSERT_EQ(source->eventCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const CMidiEvent& e = source->event(i);
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_EQ(e.categoryMask(), r.category);
        EXPECT_EQ(e.channelBits(), r.channelBits);
        EXPECT_EQ(e.metaKind(), r.metaKind);
        EXPECT_EQ(e.kindCode(), r.kindCode);
        EXPECT_EQ(e.metaCode(), r.metaCode);
        EXPECT_EQ(e.channel(), r.channel);
        EXPECT_EQ(dynamic_cast<const CMetaEvent*>(&e) != nullptr, r.meta);
    }
    EXPECT_NE(dynamic_cast<const CMThdEvent*>(&source->event(0)), nullptr);
    EXPECT_NE(dynamic_cast<const CRpnEvent*>(&source->event(25)), nullptr);
    EXPECT_NE(dynamic_cast<const CTimeSignatureEvent*>(&source->event(38)), nullptr);
    // Only the note classes answer with their key; everything else says 1.
    EXPECT_EQ(source->event(3).keyNumber(), 36);
    EXPECT_EQ(source->event(10).keyNumber(), 1);
}

TEST(EventModel, CountersFollowTheEventsCreated) {
    Track t;
    t.ev(0, {0x90, 60, 100}).ev(0, {0x91, 62, 100}).ev(0, {0x91, 62, 0}).ev(0, {0x80, 60, 0});
    t.ev(0, {0xB0, 7, 1}).ev(0, {0xC0, 1}).ev(0, {0xD0, 1}).ev(0, {0xE0, 0, 64}).ev(0, {0xA0, 60, 1});
    t.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).text(0, 0x03, "x").end();
    auto source = parse(SmfBuilder(0, 1, 96).track(t).bytes());
    const SummaryState& s = source->context().summary;
    EXPECT_EQ(s.noteOnTotal, 2);
    EXPECT_EQ(s.noteOn[0], 1);
    EXPECT_EQ(s.noteOn[1], 1);
    EXPECT_EQ(s.noteOffTotal, 2);
    EXPECT_EQ(s.noteOff[1], 1);
    EXPECT_EQ(s.polyphonyMax, 2);
    EXPECT_EQ(s.controlChange, 1);
    EXPECT_EQ(s.programChange, 1);
    EXPECT_EQ(s.channelPressure, 1);
    EXPECT_EQ(s.pitchWheel, 1);
    EXPECT_EQ(s.aftertouch, 1);
    EXPECT_EQ(s.sysEx, 1);
    EXPECT_EQ(s.metaEvents, 2);  // track name, End of Track
    EXPECT_EQ(s.chunkCount, 1);  // the MTrk header; MThd is not numbered
}

// The time stamps of the events of a parsed file, in list order.
std::vector<std::string> stamps(CMidiSource& source) {
    std::vector<std::string> out;
    for (size_t i = 0; i < source.eventCount(); ++i) out.push_back(source.event(i).timeText());
    return out;
}

TEST(EventModel, TimeSignaturesRestartTheBarCountWhereTheyStand) {
    // PPQN 480, 4/4: the 6/8 change stands at the third beat of bar 5 (tick 8640).
    Track t;
    t.ev(8640, {0x90, 60, 100})
        .meta(0, 0x58, {6, 3, 24, 8})  // 6/8
        .ev(0, {0x80, 60, 0})
        .ev(240, {0x90, 62, 100})      // one eighth later
        .ev(240 * 6, {0x80, 62, 0})    // one 6/8 bar later
        .end();
    auto source = parse(SmfBuilder(0, 1, 480).track(t).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    EXPECT_EQ(stamps(*source), (std::vector<std::string>{
                                   "001:02:001",  // the file header, read before PPQN is known
                                   "001:01:000",  // MTrk
                                   "005:03:000",  // Note On before the change
                                   "005:03:000",  // the time signature, in the meter before it
                                   "005:01:000",  // the same tick, now the first beat of a 6/8 bar
                                   "005:02:000",
                                   "006:02:000",
                                   "006:02:000",
                               }));
}

TEST(EventModel, TheMeterCarriesIntoTheNextTrack) {
    // The first track changes to 3/4 at bar 9; the second track counts in 3/4 from there.
    SmfBuilder smf(1, 2, 480);
    smf.track(Track().meta(0, 0x58, {4, 2, 24, 8}).meta(8 * 1920, 0x58, {3, 2, 24, 8}).end());
    smf.track(Track().ev(0, {0x90, 60, 100}).ev(1440, {0x80, 60, 0}).end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> s = stamps(*source);
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[3], "009:01:000");  // the 3/4 signature itself
    EXPECT_EQ(s[6], "009:01:000");  // second track, tick 0
    EXPECT_EQ(s[7], "010:01:000");  // three quarters later
}

TEST(EventModel, DenominatorExponentZeroMakesAWholeNoteBeat) {
    Track t;
    t.meta(0, 0x58, {2, 0, 96, 8}).ev(1920, {0x90, 60, 100}).ev(1920, {0x80, 60, 0}).end();
    auto source = parse(SmfBuilder(0, 1, 480).track(t).bytes());
    auto* signature = dynamic_cast<CTimeSignatureEvent*>(&source->event(2));
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->newNumerator(), 2);
    EXPECT_EQ(signature->newDenominator(), 1);
    EXPECT_EQ(source->event(3).timeText(), "001:02:000");
    EXPECT_EQ(source->event(4).timeText(), "002:01:000");
}

TEST(EventModel, LatestTimeIsTheLatestPositionOfAnyTrack) {
    struct Case {
        uint32_t first, second;  // tick of the last note of each track (PPQN 480, 4/4)
        const char* latest;
    } cases[] = {
        {2 * 1920 + 10, 1920 + 3 * 480 + 400, "003:01:010"},  // a later bar wins over a later beat
        {1920 + 300, 1920 + 480, "002:02:000"},               // same bar: a later beat wins over a later tick
        {1920 + 480 + 5, 1920 + 480 + 7, "002:02:007"},       // same beat: the later tick
    };
    for (const Case& c : cases) {
        SmfBuilder smf(1, 2, 480);
        smf.track(Track().ev(c.first, {0x90, 60, 1}).end());
        smf.track(Track().ev(c.second, {0x90, 60, 1}).end());
        auto source = parse(smf.bytes());
        EXPECT_EQ(source->context().latestTime.text(), c.latest) << c.first << " " << c.second;
    }
}

TEST(EventModel, HexDumpShowsAtMostFortyBytes) {
    // SysEx events of 41, 40 and 39 bytes (F0, the length byte, the body), read with their status byte at 0x17 (after the delta time).
    auto sysexOfLength = [](int total) {
        Bytes body;
        for (int i = 2; i < total - 1; ++i) body.push_back(static_cast<uint8_t>(i));
        body.push_back(0xF7);
        return SmfBuilder(0, 1, 96).track(Track().sysex(0, body).end()).bytes();
    };
    auto dump = [&](int total) {
        auto source = parse(sysexOfLength(total));
        EXPECT_EQ(source->event(2).length(), total);
        return source->event(2).hexDump(source->context());
    };
    EXPECT_EQ(dump(41),
              "<0017> f0 27 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d "
              "1e 1f 20 21 22 23 24 25 26 27  ...\n");
    EXPECT_EQ(dump(40),
              "<0017> f0 26 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d "
              "1e 1f 20 21 22 23 24 25 26 f7  ...\n");
    EXPECT_EQ(dump(39),
              "<0017> f0 25 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d "
              "1e 1f 20 21 22 23 24 25 f7 \n");
}

TEST(EventModel, HexDumpOfChunkHeadersAndOffsetsBeyondFourDigits) {
    Track t;
    t.text(0, 0x01, std::string(0x10000, 'x')).ev(0, {0x90, 60, 100}).ev(0, {62, 100}).end();
    auto source = parse(SmfBuilder(0, 1, 96).track(t).bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    SourceContext& ctx = source->context();
    EXPECT_EQ(source->event(0).hexDump(ctx), "<0000> 4d 54 68 64 00 00 00 06 00 00 00 01 00 60 \n");
    EXPECT_EQ(source->event(1).hexDump(ctx), "<000e> 4d 54 72 6b 00 01 00 11 \n");
    // Delta at 0x16, FF 01 84 80 00 and 65536 x from 0x17, the next delta at 0x1001c.
    EXPECT_EQ(source->event(3).hexDump(ctx), "<1001d> 90 3c 64 \n");
    EXPECT_EQ(source->event(4).hexDump(ctx), "<10021> 3e 64 \n");  // running status: no status byte  // running status: no status byte
}

TEST(EventModel, MetaPayloadFollowsTheLengthFieldAndIsCutAt512) {
    std::string text;
    for (int i = 0; i < 600; ++i) text.push_back(static_cast<char>('a' + i % 26));
    Track t;
    t.text(0, 0x01, text).text(0, 0x03, "Piano").end();
    Bytes bytes = SmfBuilder(0, 1, 96).track(t).bytes();
    bytes.insert(bytes.end() - 4, {0x00, 0xFF, 0x05, 0x0A, 'l', 'a'});  // a lyric that claims 10 bytes
    auto source = parse(bytes);
    auto& long_ = dynamic_cast<CMetaEvent&>(source->event(2));
    EXPECT_EQ(long_.length(), 2 + 2 + 600);  // FF 01, two length bytes (84 58), the text
    EXPECT_EQ(long_.payloadLength(), 512);
    EXPECT_EQ(long_.payloadText(), text.substr(0, 512));
    EXPECT_EQ(long_.payloadAt(511), text[511]);
    EXPECT_EQ(long_.payloadAt(512), 0);
    auto& name = dynamic_cast<CMetaEvent&>(source->event(3));
    EXPECT_EQ(name.payloadText(), "Piano");
    EXPECT_EQ(name.metaTypeByte(), 0x03);
    // The lyric's claimed 10 bytes are cut to the 6 the file still holds (its own 2 and the End of Track).
    auto& lyric = dynamic_cast<CMetaEvent&>(source->event(4));
    EXPECT_EQ(lyric.payloadLength(), 6);
    EXPECT_EQ(lyric.payloadAt(0), 'l');
    EXPECT_EQ(lyric.payloadAt(3), 0xFF);
}

// The body begins where the reader found the end of the length field, how
// many bytes that field takes (a field of 70 bytes is kept apart from the
// few bits that hold the usual ones); the bytes stay as the file has them.
TEST(EventModel, BodyFollowsTheLengthFieldTheReaderRead) {
    struct Case {
        const char* what;
        Bytes event;  // after the delta time
        size_t bodyStart;
        EventKind kind;
    };
    Bytes longField = {0xFF, 0x01};
    longField.insert(longField.end(), 69, 0x80);  // 70 length bytes: 0 x 128^69 + 3
    longField.insert(longField.end(), {0x03, 'a', 'b', 'c'});
    Bytes longSysEx = {0xF0};
    longSysEx.insert(longSysEx.end(), 69, 0x80);
    longSysEx.insert(longSysEx.end(), {0x02, 0x7E, 0xF7});
    const Case cases[] = {
        {"text, one length byte", {0xFF, 0x01, 0x03, 'a', 'b', 'c'}, 3, EventKind::Text},
        {"text, two length bytes", {0xFF, 0x01, 0x80, 0x03, 'a', 'b', 'c'}, 4, EventKind::Text},
        {"text, seventy length bytes", longField, 72, EventKind::Text},
        {"SysEx", {0xF0, 0x03, 0x7E, 0x00, 0xF7}, 2, EventKind::SysEx},
        {"SysEx, seventy length bytes", longSysEx, 71, EventKind::SysEx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes track = {0x00};
        track.insert(track.end(), c.event.begin(), c.event.end());
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        auto source = parse(SmfBuilder(0, 1, 96).chunk("MTrk", track).bytes());
        const CMidiEvent& e = source->event(2);
        EXPECT_EQ(e.kind(), c.kind);
        ASSERT_EQ(static_cast<size_t>(e.length()), c.event.size());
        EXPECT_TRUE(std::equal(e.bytes().begin(), e.bytes().end(), c.event.begin()));
        EXPECT_TRUE(std::equal(e.body().begin(), e.body().end(), c.event.begin() + static_cast<long>(c.bodyStart),
                               c.event.end()));
        EXPECT_EQ(e.body().size(), c.event.size() - c.bodyStart);
    }
    // Events without a body hand out none.
    auto source = parse(SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 100}).end()).bytes());
    EXPECT_TRUE(source->event(2).body().empty());
    EXPECT_TRUE(source->event(0).body().empty());
}

// An event that counts how often it builds its line.
class CountingEvent final : public CMidiEvent {
public:
    using CMidiEvent::CMidiEvent;
    int builds = 0;

protected:
    void buildLine(SourceContext&, std::string& line) override { appendFormat(line, "line %d", ++builds); }
};

TEST(EventModel, FormatsOnceUntilReset) {
    SourceContext ctx;
    const uint8_t bytes[] = {0x90, 0x3C, 0x64};
    CountingEvent e(ctx, EventOrigin{0x1A4, 0, bytes, 3, false, 0});
    EXPECT_FALSE(e.formatted());
    EXPECT_EQ(e.hexDump(ctx), "<01a4> 3c 64 \n");
    EXPECT_TRUE(e.formatted());
    EXPECT_EQ(e.lineText(ctx), "line 1");
    EXPECT_EQ(e.lineText(ctx), "line 1");
    EXPECT_EQ(e.builds, 1);
    e.resetText();
    EXPECT_FALSE(e.formatted());
    EXPECT_EQ(e.lineText(ctx), "line 2");
    EXPECT_EQ(e.hexDump(ctx), "<01a4> 3c 64 \n");
    EXPECT_EQ(e.builds, 2);
}

TEST(EventModel, ResetTextsOfTheSourceFormatsEveryEventAgain) {
    auto source = parse(SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1}).end()).bytes());
    for (size_t i = 0; i < source->eventCount(); ++i) source->event(i).lineText(source->context());
    source->resetTexts();
    for (size_t i = 0; i < source->eventCount(); ++i) EXPECT_FALSE(source->event(i).formatted()) << i;
}

TEST(EventStorage, ArenaGivesAlignedRoomThatNothingElseUses) {
    Arena arena;
    struct Piece {
        size_t size, alignment;
    } pieces[] = {{1, 1}, {56, 8}, {72, 8}, {3, 1}, {40, 16}, {70000, 8}, {17u << 20, 64}, {9, 8}};
    std::vector<std::pair<uint8_t*, size_t>> taken;
    uint8_t mark = 1;
    for (const Piece& p : pieces) {
        auto* at = static_cast<uint8_t*>(arena.allocate(p.size, p.alignment));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % p.alignment, 0u) << p.size;
        std::memset(at, mark++, p.size);
        taken.emplace_back(at, p.size);
    }
    mark = 1;
    for (const auto& [at, size] : taken) {  // no later piece wrote over an earlier one
        EXPECT_EQ(at[0], mark) << size;
        EXPECT_EQ(at[size - 1], mark) << size;
        ++mark;
    }
    EXPECT_GE(arena.reserved(), (17u << 20) + 70000u);
    const char* kept = arena.keep("chan 01\tNote Off");
    EXPECT_EQ(std::string(kept, 16), "chan 01\tNote Off");
    arena.clear();
    EXPECT_EQ(arena.reserved(), 0u);
    EXPECT_NE(arena.allocate(8, 8), nullptr);
}

}  // namespace
}  // namespace seqlens::test
