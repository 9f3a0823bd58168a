// The table of event kinds: every event the reader makes finds its row and
// its name for machine-readable output; names are unique and written for
// machines; what a filter name chooses is the documented bits.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "core/event.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

TEST(EventKinds, EveryEventTheReaderMakesIsNamedByItsKind) {
    Track t;
    t.ev(0, {0x83, 60, 0})          // Note Off
        .ev(0, {0x99, 36, 100})     // Note On
        .ev(0, {0x99, 36, 0})       // Note On with velocity 0: a Note Off
        .ev(0, {0xA1, 60, 10})      // aftertouch
        .ev(0, {0xB2, 7, 100})      // control change
        .ev(0, {0xC4, 5})           // program change
        .ev(0, {0xD5, 9})           // channel pressure
        .ev(0, {0xEF, 0, 64})       // pitch wheel
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .ev(0, {0xF2, 0x01, 0x02})  // song position
        .ev(0, {0xF8})              // clock
        .ev(0, {0xB0, 101, 0})      // RPN 0/0, data 1/0: four controllers and the group
        .ev(0, {100, 0})
        .ev(0, {6, 1})
        .ev(0, {38, 0});
    for (uint8_t type : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x20, 0x21, 0x51, 0x54, 0x58, 0x59, 0x7F})
        t.meta(0, type, {0x01, 0x02, 0x03, 0x04});
    t.end();
    Track xf;
    xf.text(0, 0x01, "x").end();
    auto source = parse(SmfBuilder(1, 1, 96)
                            .track(t)
                            .chunk("XFIH", xf.bytes())
                            .chunk("XFKM", xf.bytes())
                            .chunk("CASM", {})
                            .chunk("OTSc", {})
                            .track(xf)
                            .chunk("FNRc", {})
                            .bytes(),
                        "song.sty");

    const std::vector<std::string> expected = {
        "mthd", "mtrk", "note_off", "note_on", "note_off", "aftertouch", "control_change", "program_change",
        "channel_pressure", "pitch_wheel", "sysex", "system", "system",
        "control_change", "control_change", "control_change", "control_change", "control_change",  // RPN
        "sequence_number", "text", "copyright", "track_name", "instrument_name", "lyric", "marker", "cue_point",
        "channel_prefix", "port", "tempo", "smpte_offset", "time_signature", "key_signature",
        "sequencer_specific", "end_of_track",
        "xfih", "text", "end_of_track", "xfkm", "text", "end_of_track", "casm", "otsc", "mtrk", "text",
        "end_of_track", "fnrc"};
    std::vector<std::string> names;
    for (size_t i = 0; i < source->eventCount(); ++i) {
        const CMidiEvent& event = source->event(i);
        names.emplace_back(jsonKindName(event));
        // The row's bits are the ones the event filters by.
        const EventKindRecord* row = event.kindRow();
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->category, event.categoryMask()) << i;
        EXPECT_EQ(row->metaKind, event.metaKind()) << i;
        EXPECT_EQ(row->channelKind, event.channelBits() & KindBit::All) << i;
    }
    EXPECT_EQ(names, expected);
}

TEST(EventKinds, NamesAreUniqueAndWrittenForMachines) {
    std::set<std::string> json, cli, chunkIds;
    std::set<int> metaTypeBytes;
    for (const EventKindRecord& row : EventKinds) {
        std::string name = row.json;
        // The gathered RPN and NRPN controllers are control changes to machines too.
        bool controlChange = row.kind == EventKind::Rpn || row.kind == EventKind::Nrpn;
        if (controlChange) {
            EXPECT_EQ(name, eventKind(EventKind::ControlChange).json);
            EXPECT_EQ(filterBits(row).event, filterBits(eventKind(EventKind::ControlChange)).event);
        } else {
            EXPECT_TRUE(json.insert(name).second) << "twice: " << name;
        }
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << name;
        EXPECT_TRUE(name.front() != '_' && name.back() != '_') << name;
        for (const char* cliName : row.cliNames) {
            if (!cliName) continue;
            EXPECT_TRUE(cli.insert(cliName).second) << "twice: " << cliName;
            EXPECT_EQ(std::string(cliName).find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        }
        if (row.metaTypeByte >= 0) {
            EXPECT_TRUE(metaTypeBytes.insert(row.metaTypeByte).second) << row.json;
        }
        if (row.chunkId) {
            EXPECT_TRUE(chunkIds.insert(row.chunkId).second) << row.json;
        }
        // A row is read from one thing at most: a meta type byte or a chunk id.
        EXPECT_FALSE(row.metaTypeByte >= 0 && row.chunkId) << row.json;
    }
    // The words of the option parser and its lists are not kind names.
    for (const char* word : {"all", "none", "meta"}) EXPECT_EQ(findCliName(word), nullptr) << word;
}

TEST(EventKinds, EveryKindSitsInItsGroupAndTheMasksAgree) {
    EXPECT_EQ(Category::ChannelGroup, 0x7Fu);
    EXPECT_EQ(Category::MetaGroup, 0x3FFFE00u);
    EXPECT_EQ(KindBit::All, 0x3F0000u);
    EXPECT_EQ(AllMetaKinds, 0xFFFFu);
    EXPECT_EQ(AllHexSwitches, 0x70000000u);
    for (const EventKindRecord& row : EventKinds) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(std::popcount(row.category), 1);
        if (row.channelKind) {
            EXPECT_NE(row.category & Category::ChannelGroup, 0u);
            EXPECT_EQ(row.metaKind, 0u);
        }
        if (row.metaKind) {
            // Meta kind bit n goes with category bit 9 + n, and the meta code 22 + n.
            ASSERT_EQ(std::popcount(row.metaKind), 1);
            EXPECT_EQ(row.category, uint32_t{0x200} * row.metaKind);
            EXPECT_EQ(metaCodeOf(row), 22 + std::countr_zero(row.metaKind));
        }
        EXPECT_EQ((row.category & Category::MetaGroup) != 0, row.metaKind != 0);
    }
}

TEST(EventKinds, AFilterNameChoosesTheBitsOfEveryKindItCovers) {
    struct Case {
        const char* name;
        uint32_t event, channel, meta;
    } cases[] = {
        {"notes", 0x3, 0x10000, 0},  // Note Off and Note On share the kind bit
        {"aftertouch", 0x4, 0x20000, 0},
        {"control", 0x8, 0x40000, 0},
        {"program", 0x10, 0x80000, 0},
        {"pressure", 0x20, 0x100000, 0},
        {"pitchwheel", 0x40, 0x200000, 0},
        {"pitch", 0x40, 0x200000, 0},
        {"sysex", 0x80, 0, 0},
        {"system", 0x100, 0, 0},
        {"sequence", 0, 0, 0x1},
        {"seqnum", 0, 0, 0x1},
        {"name", 0, 0, 0x8},
        {"cue", 0, 0, 0x80},
        {"chunks", 0, 0, 0x400},  // End of Track and every chunk header
        {"xf", 0, 0, 0x8000},
    };
    for (const Case& c : cases) {
        const EventKindRecord* row = findCliName(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        FilterBits bits = filterBits(*row);
        EXPECT_EQ(bits.event, c.event) << c.name;
        EXPECT_EQ(bits.channel, c.channel) << c.name;
        EXPECT_EQ(bits.meta, c.meta) << c.name;
    }
    struct HexCase {
        const char* name;
        uint32_t bit;
    } hexCases[] = {{"midi", 0x40000000}, {"channel", 0x40000000}, {"meta", 0x20000000}, {"sysex", 0x10000000}};
    for (const HexCase& c : hexCases) {
        const EventSwitchRecord* row = findHexName(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->bit, c.bit) << c.name;
    }
    EXPECT_EQ(findHexName("all"), nullptr);  // the option's own word for every switch
}

}  // namespace
}  // namespace seqlens::test
