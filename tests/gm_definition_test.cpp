// The built-in General MIDI definition (--gm-names, the dialog's "GM"): it
// takes the path an instrument definition file takes, names the programs and
// drum keys of every bank from the General MIDI tables and never reports a
// bank it does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refdata/gm_names.h"
#include "refdata/instrument_definition.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

constexpr uint32_t ChannelMessages = Category::ChannelGroup;

TEST(BuiltInGeneralMidi, IsOneDefinitionWithTheBuiltInPath) {
    InstrumentDefinitionFile gm;
    gm.useGeneralMidi();
    EXPECT_TRUE(gm.builtIn());
    EXPECT_TRUE(gm.opened());
    EXPECT_TRUE(gm.usable());
    EXPECT_EQ(gm.path(), "(built-in)");
    EXPECT_EQ(gm.definitions(), std::vector<std::string>{"General MIDI"});
    EXPECT_EQ(gm.definitionName(), "General MIDI");
    EXPECT_FALSE(gm.namesParameters());

    // Reading a file afterwards makes it that file's definition again.
    ListMessageSink sink;
    gm.readText("x.ins", ".Instrument Definitions\n[Mine]\n", sink);
    EXPECT_FALSE(gm.builtIn());
    EXPECT_TRUE(gm.namesParameters());
}

TEST(BuiltInGeneralMidi, NamesProgramsAndDrumKeysOfEveryBank) {
    const struct {
        std::vector<Bytes> messages;
        std::vector<std::string> lines;
    } cases[] = {
        // No bank select: General MIDI.
        {{{0xC0, 0x00}}, {"001:01:000\tchan 01\tProgramChange\t\"General Midi\"\t\"1 Acoustic Grand\""}},
        // Bank 0 and other melodic banks take the General MIDI name of the program.
        {{{0xB0, 0x00, 0x00}, {0xB0, 0x20, 0x00}, {0xC0, 0x18}},
         {"001:01:000\tchan 01\tControlChange\t\"000 Bank Select (coarse)\"\t 000",
          "001:01:000\tchan 01\tControlChange\t\"032 Bank Select (fine)\"\t 000",
          "001:01:000\tchan 01\tProgramChange\t\"General Midi\"\t\"25 Acoustic Guitar(nylon)\""}},
        {{{0xB2, 0x00, 0x00}, {0xB2, 0x20, 0x03}, {0xC2, 0x7F}},
         {"001:01:000\tchan 03\tControlChange\t\"000 Bank Select (coarse)\"\t 000",
          "001:01:000\tchan 03\tControlChange\t\"032 Bank Select (fine)\"\t 003",
          "001:01:000\tchan 03\tProgramChange\t\"General Midi\"\t\"128 Gunshot\""}},
        {{{0xB3, 0x00, 0x08}, {0xB3, 0x20, 0x00}, {0xC3, 0x34}},
         {"001:01:000\tchan 04\tControlChange\t\"000 Bank Select (coarse)\"\t 008",
          "001:01:000\tchan 04\tControlChange\t\"032 Bank Select (fine)\"\t 000",
          "001:01:000\tchan 04\tProgramChange\t\"General Midi\"\t\"53 Chior Aahs\""}},
        // Channel 10 without a bank select: General MIDI percussion, its keys named.
        {{{0x99, 0x26, 0x64}}, {"001:01:000\tchan 10\tNote On \tnote D1  \"Acoustic Snare\"\tvel 100"}},
        {{{0xC9, 0x00}, {0x99, 0x24, 0x50}},
         {"001:01:000\tchan 10\tProgramChange\t\"GM Percussion\"\t\"\"",
          "001:01:000\tchan 10\tNote On \tnote C1  \"Bass Drum 1\"\tvel 080"}},
        // A drum kit bank on another channel: its keys by the percussion table.
        {{{0xB1, 0x00, 0x7F}, {0xB1, 0x20, 0x00}, {0xC1, 0x19}, {0x91, 0x2A, 0x40}, {0xA1, 0x2A, 0x10}},
         {"001:01:000\tchan 02\tControlChange\t\"000 Bank Select (coarse)\"\t 127",
          "001:01:000\tchan 02\tControlChange\t\"032 Bank Select (fine)\"\t 000",
          "001:01:000\tchan 02\tProgramChange\t\"GM Percussion\"\t\"\"",
          "001:01:000\tchan 02\tNote On \tnote F#1 \"Closed Hi-Hat\"\tvel 064",
          "001:01:000\tchan 02\tAftertouch\tnote F#1 \"Closed Hi-Hat\"\tpress 016"}},
        // Keys without a General MIDI sound keep the table's "k?".
        {{{0x99, 0x1B, 0x64}}, {"001:01:000\tchan 10\tNote On \tnote D#0 \"27?\"\tvel 100"}},
        // Notes of melodic banks stay plain.
        {{{0x90, 0x3C, 0x64}}, {"001:01:000\tchan 01\tNote On \tnote C3 \tvel 100"}},
        // The built-in definition has no parameter names: RPN lines keep their form.
        {{{0xB0, 0x65, 0x00}, {0xB0, 0x64, 0x00}, {0xB0, 0x06, 0x02}, {0xB0, 0x26, 0x00}},
         {"001:01:000\tchan 01\tControlChange\t\"101 RPN (coarse)\"\t 000",
          "001:01:000\tchan 01\tControlChange\t\"100 RPN (fine)\"\t 000",
          "001:01:000\tchan 01\tControlChange\t\"006 Data Entry (coarse)\"\t 002",
          "001:01:000\tchan 01\tControlChange\t\"038 Data Entry (fine)\"\t 000",
          "            \t       \tRPN\tdata 256"}},
    };
    for (const auto& c : cases) {
        InstrumentDefinitionFile gm;
        gm.useGeneralMidi();
        ListMessageSink sink;
        auto source = parse(fileOf(c.messages), "test.mid", AnalysisEnvironment{&gm, true, nullptr, &sink});
        ASSERT_EQ(source->readError(), ReadError::Ok) << c.lines.front();
        EXPECT_EQ(eventLines(*source, ChannelMessages), c.lines);
        // Never "Name of bank ... not found" nor any other message.
        EXPECT_EQ(sink.messages, std::vector<std::string>{}) << c.lines.front();
    }
}

TEST(BuiltInGeneralMidi, TheHeaderNamesItAndTheSummaryFindsNoUnknownName) {
    InstrumentDefinitionFile gm;
    gm.useGeneralMidi();
    auto source = parse(fileOf({{0xB0, 0x00, 0x51}, {0xC0, 0x05}, {0x99, 0x26, 0x64}}), "song.mid",
                        AnalysisEnvironment{&gm, true, nullptr, nullptr});
    std::vector<std::string> lines = protocolLines(*source, {0xFFFFFFFF, 0x3FFFFF, 0xFFFF});
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Ins-File \"(built-in)\"  Ins-Definition \"General MIDI\"");
    EXPECT_EQ(lines[4], "");
    EXPECT_FALSE(source->context().summary.unknownPatches);
}

TEST(BuiltInGeneralMidi, WithoutADefinitionTheLinesStayPlain) {
    auto source = parse(fileOf({{0xC0, 0x00}, {0x99, 0x26, 0x64}}));
    std::vector<std::string> expected = {"001:01:000\tchan 01\tProgramChange\t voice 01",
                                         "001:01:000\tchan 10\tNote On \tnote D1 \tvel 100"};
    EXPECT_EQ(eventLines(*source, ChannelMessages), expected);
    std::vector<std::string> lines = protocolLines(*source, {0xFFFFFFFF, 0x3FFFFF, 0xFFFF});
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "");  // no Ins-File line
}

TEST(BuiltInGeneralMidi, PercussionBanksAreTheDrumKitBanks) {
    for (int bank : {64 * 128, 126 * 128, 127 * 128, -256}) EXPECT_TRUE(isPercussionBank(bank)) << bank;
    for (int bank : {0, 1, 127 * 128 + 1, 8 * 128, -128, 125 * 128}) EXPECT_FALSE(isPercussionBank(bank)) << bank;
}

}  // namespace
}  // namespace seqlens::test
