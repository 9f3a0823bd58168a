/*
 * Tests how channel and system messages become tab-separated event lines, and how the reader keeps
 * track of bank, program and polyphony. Most tests build a one-track file from raw message bytes
 * with fileOf or SmfBuilder, parse it, and compare eventLines, filtered by a Category mask, with
 * the expected text. The first column of each line is the time as bar:beat:tick. The drum-name
 * tests pass an InstrumentDefinitionFile through AnalysisEnvironment and get their expected names
 * from the same definition through namesFor, so the lines and the lookup must agree.
 */
#include <gtest/gtest.h>

#include "events/channel_events.h"
#include "events/names.h"
#include "refdata/instrument_definition.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// ORing the two category bits lets both channel and system messages through while keeping the MThd
// and MTrk banner lines out, which is why each one-message file below yields exactly one line.
constexpr uint32_t ChannelAndSystem = Category::ChannelGroup | Category::System;

// The octave is note / 12 − 2 and the pitch class is note % 12. For example, 60 gives 5 − 2 = 3
// and C, 13 gives 1 − 2 = −1 and C#, and 127 gives 10 − 2 = 8 and G. Names shorter than three
// characters get a trailing space, while longer ones such as C#-1 are not cut.
TEST(NoteName, NamesTheOctaveFromMinusTwoAndKeepsThreeColumns) {
    const struct {
        int note;
        const char* text;
    } cases[] = {{60, "C3 "}, {0, "C-2"}, {13, "C#-1"}, {24, "C0 "}, {61, "C#3"}, {127, "G8 "}};
    for (const auto& c : cases) EXPECT_EQ(NoteName(c.note), c.text) << c.note;
}

// The low nibble of the status is the channel, shown 1-based (0x9F is chan 16). The pitch wheel is
// second byte × 128 + first − 8192, so 0x01,0x3F gives 8065 − 8192 = −127. The position pointer is
// built the same way without the offset (0x01,0x02 gives 257), and a program change shows program
// + 1. Note 0xC8 = 200 gives 16 − 2 = 14 and 200 % 12 = 8, so G#14.
TEST(ChannelLines, EachMessageGivesItsLine) {
    const struct {
        Bytes message;
        const char* line;
    } cases[] = {
        {{0x90, 0x3C, 0x64}, "001:01:000\tchan 01\tNote On \tnote C3 \tvel 100"},
        {{0x9F, 0x00, 0x01}, "001:01:000\tchan 16\tNote On \tnote C-2\tvel 001"},
        {{0x80, 0x3D, 0x40}, "001:01:000\tchan 01\tNote Off\tnote C#3"},  // release velocity not shown
        {{0x90, 0x7F, 0x40}, "001:01:000\tchan 01\tNote On \tnote G8 \tvel 064"},
        // A note byte above 127 (malformed file) still gets a name.
        {{0x90, 0xC8, 0x40}, "001:01:000\tchan 01\tNote On \tnote G#14\tvel 064"},
        {{0x93, 0x3C, 0x00}, "001:01:000\tchan 04\tNote Off\tnote C3 "},  // velocity 0 is a note off
        {{0xA0, 0x3C, 0x10}, "001:01:000\tchan 01\tAftertouch\tnote C3 \tpress 016"},
        {{0xB0, 0x07, 0x64}, "001:01:000\tchan 01\tControlChange\t\"007 Main Volume\"\t 100"},
        {{0xB0, 0x02, 0x07}, "001:01:000\tchan 01\tControlChange\t\"002 *Breath controller (coarse)\"\t 007"},
        {{0xB0, 0x40, 0x3F}, "001:01:000\tchan 01\tControlChange\t\"064 Sustain Pedal (on/off)\"\tOFF"},
        {{0xB0, 0x40, 0x40}, "001:01:000\tchan 01\tControlChange\t\"064 Sustain Pedal (on/off)\"\tON"},
        {{0xB0, 0x43, 0x7F}, "001:01:000\tchan 01\tControlChange\t\"067 Soft Pedal (on/off)\"\tON"},
        {{0xB0, 0x44, 0x7F}, "001:01:000\tchan 01\tControlChange\t\"068 *Legato Pedal (on/off)\"\t 127"},
        {{0xB0, 0x47, 0x00}, "001:01:000\tchan 01\tControlChange\t\"071 Harmonic Content\"\t-064"},
        {{0xB0, 0x47, 0x7F}, "001:01:000\tchan 01\tControlChange\t\"071 Harmonic Content\"\t 063"},
        {{0xB0, 0x4A, 0x40}, "001:01:000\tchan 01\tControlChange\t\"074 Brightness\"\t 000"},
        {{0xB0, 0x4B, 0x40}, "001:01:000\tchan 01\tControlChange\t\"075 Decay Time\"\t 064"},
        // A controller byte above 127 (malformed file) is named like an unassigned one.
        {{0xB0, 0xC8, 0x05}, "001:01:000\tchan 01\tControlChange\t\"200 Unknown Controller\"\t 005"},
        {{0xC0, 0x00}, "001:01:000\tchan 01\tProgramChange\t voice 01"},
        {{0xC5, 0x7F}, "001:01:000\tchan 06\tProgramChange\t voice 128"},
        {{0xD0, 0x40}, "001:01:000\tchan 01\tChannelPressure\tpress 064"},
        {{0xE0, 0x00, 0x40}, "001:01:000\tchan 01\tPitchWheel\t0"},
        {{0xE0, 0x7F, 0x7F}, "001:01:000\tchan 01\tPitchWheel\t8191"},
        {{0xE0, 0x00, 0x00}, "001:01:000\tchan 01\tPitchWheel\t-8192"},
        {{0xE1, 0x01, 0x3F}, "001:01:000\tchan 02\tPitchWheel\t-127"},
        {{0xF1, 0x35}, "001:01:000\t\"QuarterFrame\"\tTimecode Value 53"},
        {{0xF2, 0x7F, 0x7F}, "001:01:000\t\"PositionPointer\"\tMidi Beat 16383"},
        {{0xF2, 0x01, 0x02}, "001:01:000\t\"PositionPointer\"\tMidi Beat 257"},
        {{0xF3, 0x05}, "001:01:000\t\"SongSelect\"\tSong 5"},
        {{0xF6}, "001:01:000\t\"TuneRequest\"\t"},
        {{0xF8}, "001:01:000\t\"MidiClock\"\t"},
        {{0xF9}, "001:01:000\t\"Tick\"\t"},
        {{0xFA}, "001:01:000\t\"MidiStart\"\t"},
        {{0xFB}, "001:01:000\t\"MidiContinue\"\t"},
        {{0xFC}, "001:01:000\t\"MidiStop\"\t"},
        {{0xFE}, "001:01:000\t\"ActiveSense\"\t"},
    };
    // An ASSERT inside the loop stops the whole test at the first case that fails to parse; its
    // expected line is printed to identify it.
    for (const auto& c : cases) {
        auto source = parse(fileOf({c.message}));
        ASSERT_EQ(source->readError(), ReadError::Ok) << c.line;
        EXPECT_EQ(eventLines(*source, ChannelAndSystem), std::vector<std::string>{c.line});
    }
}

// The ten system statuses map to kind codes 11 to 20 in status order. Each file gives the status
// two zero bytes after it, whatever the message's real length.
TEST(ChannelLines, SystemMessagesKeepTheirTypeCodes) {
    const struct {
        uint8_t status;
        int16_t kindCode;
    } cases[] = {{0xF1, 11}, {0xF2, 12}, {0xF3, 13}, {0xF6, 14}, {0xF8, 15},
                 {0xF9, 16}, {0xFA, 17}, {0xFB, 18}, {0xFC, 19}, {0xFE, 20}};
    for (const auto& c : cases) {
        auto source = parse(fileOf({{c.status, 0x00, 0x00}}));
        // MThd, MTrk, then the message.
        ASSERT_GE(source->eventCount(), 3u);
        EXPECT_EQ(source->event(2).kindCode(), c.kindCode) << int{c.status};
    }
}

// The names the chosen definition gives, asked the way the event lines must ask.
PatchNames namesFor(InstrumentDefinitionFile& ins, int32_t bank, int32_t program, int32_t note) {
    // Asks the definition with the bank, program and note the event lines use, so the tests
    // compare against whatever name it returns rather than fixed text.
    PatchNames names;
    NullMessageSink quiet;
    ins.LookupPatchNames(bank, program, note, names, quiet);
    return names;
}

// A note reaches the definition only when the bank in force on its channel is a percussion bank
// and a definition is present. Bank select takes hold only at the next program change. After MSB
// 127 and LSB 0 the bank is 127 × 128 = 16256, a drum bank; after LSB 1 it is 16257, which is not.
TEST(ChannelLines, DrumNotesAreNamedOnlyInPercussionBanksAndWithADefinition) {
    Bytes file = fileOf({
        {0x99, 0x26, 0x64},  // channel 10, no bank select, no program: bank -256
        {0x90, 0x26, 0x64},  // channel 1, no program: bank -128, never named
        {0xB1, 0x00, 0x7F},  // channel 2: bank MSB 127 ...
        {0xB1, 0x20, 0x00},  //           ... LSB 0
        {0x91, 0x24, 0x64},  // no program change yet: still bank -128
        {0xC1, 0x00},        // now bank 16256, program 0
        {0x91, 0x24, 0x64},  // a drum note
        {0xB1, 0x20, 0x01},  // LSB 1: bank 16257 at the next program change
        {0xC1, 0x00},
        {0x91, 0x24, 0x64},  // not a drum note
    });
    InstrumentDefinitionFile ins;
    ListMessageSink sink;
    // The same bytes parsed without this environment give the plain lines checked at the end.
    auto source = parse(file, "test.mid", AnalysisEnvironment{&ins, true, nullptr, &sink});
    ASSERT_EQ(source->readError(), ReadError::Ok);

    // The channel 10 note before any program change is looked up with bank −256 and program −1. A
    // named note prints its note column, an extra space, then the quoted name.
    std::string snare = namesFor(ins, -256, -1, 38).note;
    std::string kick = namesFor(ins, 16256, 0, 36).note;
    std::vector<std::string> expected = {
        "001:01:000\tchan 10\tNote On \tnote D1  \"" + snare + "\"\tvel 100",
        "001:01:000\tchan 01\tNote On \tnote D1 \tvel 100",
        "001:01:000\tchan 02\tNote On \tnote C1 \tvel 100",
        "001:01:000\tchan 02\tNote On \tnote C1  \"" + kick + "\"\tvel 100",
        "001:01:000\tchan 02\tNote On \tnote C1 \tvel 100",
    };
    EXPECT_EQ(eventLines(*source, Category::NoteOn), expected);

    // Without a definition every note line is plain.
    auto plain = parse(file);
    std::vector<std::string> lines = eventLines(*plain, Category::NoteOn);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "001:01:000\tchan 10\tNote On \tnote D1 \tvel 100");
    EXPECT_EQ(lines[3], "001:01:000\tchan 02\tNote On \tnote C1 \tvel 100");
}

// A keyboard whose drum bank is MSB 127 and whose kits name their keys.
constexpr const char* DrumKeyboard =
    ".Patch Names\n"
    "[Preset Bank]\n"
    "5=Strings\n"
    "[Drum Bank]\n"
    "0=Standard Kit\n"
    "1=Room Kit\n"
    ".Note Names\n"
    "[Standard Kit]\n"
    "38=Snare Std\n"
    "[Room Kit]\n"
    "38=Snare Room\n"
    ".Instrument Definitions\n"
    "[Keyboard]\n"
    "Patch[0]=Preset Bank\n"
    "Patch[16256]=Drum Bank\n";

// DrumKeyboard maps bank 0 to Preset Bank and 16256 to Drum Bank, whose program 1 is Room Kit,
// where key 38 is Snare Room. With no bank select, channel 1 falls back to General Midi names, so
// program 5 shows as "6 Electric Piano2". Channel 10 stays General MIDI percussion after its
// program change, and key 0 gets an empty name.
TEST(ChannelLines, NamedLinesShowTheNamesOfBankProgramAndKey) {
    Bytes file = fileOf({
        {0xC0, 0x05},        // channel 1, no bank select: General MIDI
        {0xB1, 0x00, 0x00},  // channel 2: bank 0 ...
        {0xB1, 0x20, 0x00},
        {0xC1, 0x05},        // ... program 5
        {0x91, 0x26, 0x64},  // not a drum bank: no name
        {0xB2, 0x00, 0x7F},  // channel 3: bank 16256 ...
        {0xB2, 0x20, 0x00},
        {0xC2, 0x01},        // ... kit 1
        {0x92, 0x26, 0x64},  // key 38 of that kit
        {0xA2, 0x26, 0x10},
        {0x99, 0x26, 0x64},  // channel 10 without program: General MIDI percussion
        {0xC9, 0x10},
        {0x99, 0x51, 0x64},  // still General MIDI percussion after the program change
        {0x99, 0x00, 0x64},  // note 0 has no percussion name
    });
    InstrumentDefinitionFile ins;
    ListMessageSink sink;
    ASSERT_TRUE(ins.readText("keyboard.ins", DrumKeyboard, sink));
    // The sink must stay empty through reading the text, selecting definition 0 and parsing, as
    // the last check confirms.
    ASSERT_TRUE(ins.selectDefinition(0));
    auto source = parse(file, "test.mid", AnalysisEnvironment{&ins, true, nullptr, &sink});
    ASSERT_EQ(source->readError(), ReadError::Ok);
    // Three categories are ORed, so program changes, note ons and aftertouch come out in file
    // order; the aftertouch repeats the key name of the drum note.
    EXPECT_EQ(eventLines(*source, Category::NoteOn | Category::Aftertouch | Category::ProgramChange),
              (std::vector<std::string>{
                  "001:01:000\tchan 01\tProgramChange\t\"General Midi\"\t\"6 Electric Piano2\"",
                  "001:01:000\tchan 02\tProgramChange\t\"Preset Bank\"\t\"Strings\"",
                  "001:01:000\tchan 02\tNote On \tnote D1 \tvel 100",
                  "001:01:000\tchan 03\tProgramChange\t\"Drum Bank\"\t\"Room Kit\"",
                  "001:01:000\tchan 03\tNote On \tnote D1  \"Snare Room\"\tvel 100",
                  "001:01:000\tchan 03\tAftertouch\tnote D1  \"Snare Room\"\tpress 016",
                  "001:01:000\tchan 10\tNote On \tnote D1  \"Acoustic Snare\"\tvel 100",
                  "001:01:000\tchan 10\tProgramChange\t\"GM Percussion\"\t\"\"",
                  "001:01:000\tchan 10\tNote On \tnote A4  \"Open Triangle\"\tvel 100",
                  "001:01:000\tchan 10\tNote On \tnote C-2 \"\"\tvel 100",
              }));
    EXPECT_TRUE(sink.messages.empty());
}

// A bank number is MSB × 128 + LSB, so −2 gives −256 and −1/−1 gives −129. Among these cases only
// 8192, 16128, 16256 and −256 count as percussion. The same MSBs with LSB 1 do not.
TEST(BankProgram, FourBanksHoldDrumKits) {
    const struct {
        int32_t msb, lsb;
        bool percussion;
    } cases[] = {
        {64, 0, true},   {126, 0, true},  {127, 0, true},  {-2, 0, true},  // 8192, 16128, 16256, -256
        {127, 1, false}, {126, 1, false}, {64, 1, false},  {-1, 0, false},  // 16257, 16129, 8193, -128
        {-1, -1, false}, {0, 0, false},   {63, 0, false},  {125, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((BankProgram{c.msb, c.lsb, 0}.isPercussion()), c.percussion) << c.msb << "/" << c.lsb;
}

// Each note-on and program-change event stores the channel's BankProgram as it stood when the
// event was read. The MSB 126 sent after the program change does not reach the last note, which
// still reports 8192 = 64 × 128.
TEST(ChannelLines, ReaderCopiesTheBankOfTheLastProgramChange) {
    auto source = parse(fileOf({
        {0x99, 0x26, 0x64},
        {0xB1, 0x00, 0x40},  // MSB 64
        {0xC1, 0x05},
        {0x91, 0x24, 0x64},
        {0xB1, 0x00, 0x7E},  // MSB 126: takes effect at the next program change only
        {0x91, 0x24, 0x64},
    }));
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<CNoteOnEvent*> notes;
    CProgramChangeEvent* change = nullptr;
    for (size_t i = 0; i < source->eventCount(); ++i) {
        if (auto* note = dynamic_cast<CNoteOnEvent*>(&source->event(i))) notes.push_back(note);
        if (auto* program = dynamic_cast<CProgramChangeEvent*>(&source->event(i))) change = program;
    }
    ASSERT_EQ(notes.size(), 3u);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->bank.bankNumber(), 8192);
    EXPECT_EQ(change->bank.program, 5);
    EXPECT_EQ(notes[0]->bank.bankNumber(), -256);
    EXPECT_TRUE(notes[0]->usesDrumBank());
    EXPECT_EQ(notes[1]->bank.bankNumber(), 8192);
    EXPECT_TRUE(notes[1]->usesDrumBank());
    EXPECT_EQ(notes[2]->bank.bankNumber(), 8192);
}

// Without a definition, the aftertouch after the channel 10 program change still shows empty
// quotes, while the one before it stays plain in both parses.
TEST(ChannelLines, AftertouchShowsEmptyQuotesInAPercussionBankWithoutDefinition) {
    Bytes file = fileOf({
        {0xA9, 0x26, 0x10},  // channel 10 before any program change: bank -129, plain
        {0xC9, 0x00},        // General MIDI percussion (-256)
        {0xA9, 0x26, 0x10},
    });
    auto plain = parse(file);
    EXPECT_EQ(eventLines(*plain, Category::Aftertouch),
              (std::vector<std::string>{"001:01:000\tchan 10\tAftertouch\tnote D1 \tpress 016",
                                        "001:01:000\tchan 10\tAftertouch\tnote D1  \"\"\tpress 016"}));

    InstrumentDefinitionFile ins;
    auto named = parse(file, "test.mid", AnalysisEnvironment{&ins, true, nullptr, nullptr});
    std::string snare = namesFor(ins, -256, 0, 38).note;
    EXPECT_EQ(eventLines(*named, Category::Aftertouch),
              (std::vector<std::string>{"001:01:000\tchan 10\tAftertouch\tnote D1 \tpress 016",
                                        "001:01:000\tchan 10\tAftertouch\tnote D1  \"" + snare + "\"\tpress 016"}));
}

// Channel 3 selects MSB 1 and LSB 2, which gives 1 × 128 + 2 = 130, with program 0x10 = 16.
// Channel 1 has no bank select and is looked up in bank −128.
TEST(ChannelLines, ProgramChangeWithADefinitionShowsBankAndPatchNames) {
    Bytes file = fileOf({{0xC0, 0x00}, {0xB2, 0x00, 0x01}, {0xB2, 0x20, 0x02}, {0xC2, 0x10}});
    InstrumentDefinitionFile ins;
    auto source = parse(file, "test.mid", AnalysisEnvironment{&ins, true, nullptr, nullptr});
    PatchNames grand = namesFor(ins, -128, 0, -1);
    PatchNames organ = namesFor(ins, 130, 16, -1);
    EXPECT_EQ(eventLines(*source, Category::ProgramChange),
              (std::vector<std::string>{
                  "001:01:000\tchan 01\tProgramChange\t\"" + grand.bank + "\"\t\"" + grand.patch + "\"",
                  "001:01:000\tchan 03\tProgramChange\t\"" + organ.bank + "\"\t\"" + organ.patch + "\"",
              }));

    // The same file after the definition is given up: plain lines again.
    source->setEnvironment(AnalysisEnvironment{});
    // Formatted texts are kept, so the texts must be reset before the new, empty environment
    // shows. The plain lines print voice as program + 1 (16 → 17).
    source->resetTexts();
    EXPECT_EQ(eventLines(*source, Category::ProgramChange),
              (std::vector<std::string>{"001:01:000\tchan 01\tProgramChange\t voice 01",
                                        "001:01:000\tchan 03\tProgramChange\t voice 17"}));
}

// At 96 ticks per quarter, each delta of 96 is one beat. The third sounding note comes at tick
// 384, shown as 002:01:000, and reaching 3 again at tick 576 keeps that time. The velocity-0 note
// on lowers the count even though its key was not sounding; otherwise the last note would make the
// maximum 4.
TEST(ChannelLines, PolyphonyKeepsTheTimeItWasFirstReached) {
    auto source = parse(SmfBuilder(0, 1, 96)
                            .track(Track()
                                       .ev(0, {0x90, 0x3C, 0x64})
                                       .ev(96, {0x90, 0x40, 0x64})   // 2 sounding at beat 2
                                       .ev(96, {0x80, 0x3C, 0x00})
                                       .ev(96, {0x91, 0x43, 0x64})   // 2 again: not a new maximum
                                       .ev(96, {0x91, 0x48, 0x64})   // 3 at bar 2
                                       .ev(96, {0x99, 0x24, 0x00})   // velocity 0 ends one
                                       .ev(96, {0x99, 0x26, 0x64})   // 3 again
                                       .end())
                            .bytes());
    EXPECT_EQ(source->context().summary.polyphonyMax, 3);
    EXPECT_EQ(source->context().summary.polyphonyTime, "002:01:000");
}

}  // namespace
}  // namespace seqlens::test
