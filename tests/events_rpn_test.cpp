/*
 * Checks how RPN and NRPN summary lines are built from control changes. Each group of
 * parameter-number and data-entry controllers yields one extra line right after the controller
 * that completes it, with data = MSB × 128 + LSB. Each test parses a built one-track file,
 * collects its control-change lines with eventLines and compares them, shortened by shortLines
 * where the full controller text does not matter. Further cases cover channel and kind filtering,
 * parameter names from an instrument definition, and the empty text of an event built incomplete.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "events/rpn_events.h"
#include "refdata/instrument_definition.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// Category mask for eventLines that yields the control-change lines together with the RPN and NRPN
// lines that follow them.
constexpr uint32_t ControlChanges = Category::ControlChange;

// Control change lines are long; the tests look at the kind and value columns only.
std::vector<std::string> shortLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // The marker \tControlChange\t" is 16 characters long, so name + 16 is the first digit of
        // the controller name. A line ending \tControlChange\t"101 RPN (coarse)"\t 000 becomes "CC
        // 101\t 000": three digits, then everything from the last tab. Lines without the marker,
        // such as the RPN and NRPN lines, pass through unchanged.
        size_t name = line.find("\tControlChange\t\"");
        if (name == std::string::npos)
            out.push_back(line);
        else
            out.push_back("CC " + line.substr(name + 16, 3) + line.substr(line.rfind('\t')));
    }
    return out;
}

TEST(ParameterNumberLines, FollowTheControllerThatCompletesThem) {
    // The events after the B0 and B3 status bytes use running status, so the four controllers of
    // each group share one channel.
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .ev(0, {0xB0, 101, 0})
                                       .ev(0, {100, 0})
                                       .ev(0, {6, 2})
                                       .ev(0, {38, 0})
                                       .ev(0, {0xB3, 99, 1})  // NRPN 1/2 on channel 4
                                       .ev(0, {98, 2})
                                       .ev(0, {38, 5})
                                       .ev(0, {6, 0})
                                       .end())
                            .bytes());
    // Data MSB 2 and LSB 0 give 2 × 128 + 0 = 256. The NRPN gets its LSB 5 before its MSB 0 and
    // still reads 0 × 128 + 5 = 5, so the line follows whichever data controller comes second.
    EXPECT_EQ(shortLines(eventLines(*source, ControlChanges)),
              (std::vector<std::string>{
                  "CC 101\t 000",
                  "CC 100\t 000",
                  "CC 006\t 002",
                  "CC 038\t 000",
                  "            \t       \tRPN\tdata 256",
                  "CC 099\t 001",
                  "CC 098\t 002",
                  "CC 038\t 005",
                  "CC 006\t 000",
                  "            \t       \tNRPN\tdata 5",
              }));
}

TEST(ParameterNumberLines, AnIncompleteGroupWaitsForItsLastController) {
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .ev(0, {0xB0, 101, 0})
                                       .ev(0, {100, 0})
                                       .ev(0, {6, 2})
                                       .ev(0, {100, 1})       // a new parameter LSB replaces the old one
                                       .ev(0, {0x90, 60, 1})  // something else between
                                       .ev(0, {0xB0, 38, 3})  // completes with the earlier data MSB
                                       .end())
                            .bytes());
    // The parameter 0/1 replaces 0/0 before the group completes, and the pending data MSB 2
    // survives the note in between: 2 × 128 + 3 = 259.
    EXPECT_EQ(shortLines(eventLines(*source, ControlChanges)),
              (std::vector<std::string>{"CC 101\t 000", "CC 100\t 000", "CC 006\t 002", "CC 100\t 001",
                                        "CC 038\t 003", "            \t       \tRPN\tdata 259"}));
    // The RPN event is looked up second from the end of the event list. The cast gives null if
    // another kind of event sits there, and the ASSERT stops on that.
    auto* rpn = dynamic_cast<CRpnEvent*>(&source->event(source->eventCount() - 2));
    ASSERT_NE(rpn, nullptr);
    // MSB 0 × 128 + LSB 1, the LSB coming from the replacing CC 100.
    EXPECT_EQ(rpn->parameterNumber(), 1);
}

TEST(ParameterNumberLines, DataEntryServesAPendingNrpnFirst) {
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .ev(0, {0xB0, 99, 0})
                                       .ev(0, {98, 1})
                                       .ev(0, {101, 0})  // an RPN selected after the NRPN
                                       .ev(0, {100, 0})
                                       .ev(0, {6, 5})    // both go to the NRPN
                                       .ev(0, {38, 0})
                                       .ev(0, {6, 7})    // now the RPN's
                                       .ev(0, {38, 1})
                                       .end())
                            .bytes());
    std::vector<std::string> lines = eventLines(*source, ControlChanges);
    // Eight controllers plus one NRPN line and one RPN line.
    ASSERT_EQ(lines.size(), 10u);
    // Index 6 follows the first CC 6 / CC 38 pair, which goes to the NRPN selected first: 5 × 128
    // + 0 = 640. The second pair then goes to the RPN: 7 × 128 + 1 = 897.
    EXPECT_EQ(lines[6], "            \t       \tNRPN\tdata 640");
    EXPECT_EQ(lines[9], "            \t       \tRPN\tdata 897");
}

TEST(ParameterNumberLines, ShowAndHideWithTheControlChangesOfTheirChannel) {
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .ev(0, {0xB1, 101, 0})
                                       .ev(0, {100, 0})
                                       .ev(0, {6, 2})
                                       .ev(0, {38, 0})
                                       .end())
                            .bytes());
    const std::string rpn = "            \t       \tRPN\tdata 256";
    // ChannelBit(1) matches the B1 status used above. A line is shown only when both its channel
    // bit and the control-change kind bit are in the mask.
    const struct {
        uint32_t channelMask;
        bool shown;
    } cases[] = {
        {ChannelBit(1) | KindBit::ControlChange, true},
        {ChannelBit(0) | KindBit::ControlChange, false},
        {ChannelBit(1) | KindBit::Notes, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = eventLines(*source, ControlChanges, c.channelMask);
        bool found = std::find(lines.begin(), lines.end(), rpn) != lines.end();
        // On failure the mask is printed in hex so the failing case can be told apart.
        EXPECT_EQ(found, c.shown) << std::hex << c.channelMask;
    }
}

TEST(ParameterNumberLines, WithADefinitionTheParameterIsNamed) {
    auto bytes = SmfBuilder(0, 1, 96)
                     .track(Track()
                                .ev(0, {0xB0, 101, 0})
                                .ev(0, {100, 2})
                                .ev(0, {6, 64})
                                .ev(0, {38, 0})
                                .ev(0, {99, 1})
                                .ev(0, {98, 8})
                                .ev(0, {6, 10})
                                .ev(0, {38, 1})
                                .end())
                     .bytes();
    InstrumentDefinitionFile ins;
    // The definition file is passed without being read. The expected names are whatever its
    // lookups answer, so the test checks where a name is placed, not its text.
    auto source = parse(bytes, "test.mid", AnalysisEnvironment{&ins, true, nullptr, nullptr});
    NullMessageSink quiet;
    std::string rpnName = ins.LookupRpnName(2, quiet);
    // 1 * 128 + 8 is the NRPN number built from CC 99 value 1 and CC 98 value 8.
    std::string nrpnName = ins.LookupNrpnName(1 * 128 + 8, quiet);
    std::vector<std::string> lines = eventLines(*source, ControlChanges);
    ASSERT_EQ(lines.size(), 10u);
    // The RPN 0 × 128 + 2 carries 64 × 128 + 0 = 8192, and the NRPN 136 carries 10 × 128 + 1 =
    // 1281. Each name is quoted between the kind and the data.
    EXPECT_EQ(lines[4], "            \t       \tRPN\t\"" + rpnName + "\"\tdata 8192");
    EXPECT_EQ(lines[9], "            \t       \tNRPN\t\"" + nrpnName + "\"\tdata 1281");
}

TEST(ParameterNumberLines, TheNameBelongsToMsbTimes128PlusLsb) {
    // Each table also holds the number that swapped bytes, LSB × 128 + MSB, would give: 2 × 128 +
    // 0 = 256 and 8 × 128 + 1 = 1025. A wrong order would therefore show "Wrong Order".
    constexpr const char* Names =
        ".RPN Names\n"
        "[Std RPN]\n"
        "2=Coarse Tuning\n"
        "256=Wrong Order\n"
        ".NRPN Names\n"
        "[Std NRPN]\n"
        "136=Vibrato Rate\n"
        "1025=Wrong Order\n"
        ".Instrument Definitions\n"
        "[Keyboard]\n"
        "Patch[0]=Preset Bank\n"
        "RPN=Std RPN\n"
        "NRPN=Std NRPN\n";
    InstrumentDefinitionFile ins;
    ListMessageSink sink;
    ASSERT_TRUE(ins.readText("keyboard.ins", Names, sink));
    // Definition 0 is Keyboard, whose RPN and NRPN lines point at the two tables above.
    ASSERT_TRUE(ins.selectDefinition(0));
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .ev(0, {0xB0, 101, 0})  // RPN 0 x 128 + 2
                                       .ev(0, {100, 2})
                                       .ev(0, {6, 64})
                                       .ev(0, {38, 0})
                                       .ev(0, {99, 1})  // NRPN 1 x 128 + 8
                                       .ev(0, {98, 8})
                                       .ev(0, {6, 10})
                                       .ev(0, {38, 1})
                                       .end())
                            .bytes(),
                        "test.mid", AnalysisEnvironment{&ins, true, nullptr, &sink});
    std::vector<std::string> lines = eventLines(*source, ControlChanges);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[4], "            \t       \tRPN\t\"Coarse Tuning\"\tdata 8192");
    EXPECT_EQ(lines[9], "            \t       \tNRPN\t\"Vibrato Rate\"\tdata 1281");
    // Names found in their tables send no message to the sink.
    EXPECT_TRUE(sink.messages.empty());
}

TEST(ParameterNumberLines, AnIncompleteEventAskedForItsTextSaysSo) {
    // The parsed file only supplies a context. Its two lone controllers complete nothing.
    auto source = parse(SmfBuilder(0, 1, 96).track(Track().ev(0, {0xB0, 101, 0}).ev(0, {99, 0}).end()).bytes());
    ListMessageSink sink;
    SourceContext& ctx = source->context();
    // The sink is set on the context before the events are built, so their complaints land in the
    // list.
    ctx.env.sink = &sink;
    const uint8_t status[] = {0xB0};
    // An event built from a lone B0 status byte has no parameter and no data. Asking for its text
    // gives an empty line and one message per event.
    CRpnEvent rpn(ctx, EventOrigin{0, 0, status, 1, false, 0});
    CNrpnEvent nrpn(ctx, EventOrigin{0, 0, status, 1, false, 0});
    EXPECT_EQ(rpn.lineText(ctx), "");
    EXPECT_EQ(nrpn.lineText(ctx), "");
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"RPN not complete", "NRPN not complete"}));
}

}  // namespace
}  // namespace seqlens::test
