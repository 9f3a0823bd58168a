/*
 * Checks instrument definition text and the name lookups built on it. It covers listing
 * definitions; bank, patch and drum-key names of the chosen definition; RPN and NRPN names through
 * BasedOn tables; and the one message each problem sends. After its first problem a file is no
 * longer usable and answers with plain numbers. Lower-level tests drive the text primitives
 * directly (line reading, key and table search, the cursor). Later tests check that events keep
 * formatted names until their text is reset. The last tests run the command-line tool and a real
 * definition file when the corpus is present.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "events/channel_events.h"
#include "refdata/instrument_definition.h"
#include "tests/cli_runner.h"
#include "tests/corpus.h"
#include "tests/temp_dir.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// Two keyboards: A names its preset and drum banks, RPNs and NRPNs (the XG
// NRPN table is based on the GS one); B uses the drum bank as bank 0, names
// bank 2 and has an NRPN table based on itself.
constexpr const char* Keyboards =
    "; seqlens test keyboards\n"
    ".Patch Names\n"
    "\n"
    "[Preset Bank]\n"
    "0=Grand Piano\n"
    "1=Bright Piano\n"
    "\n"
    "[Drum Bank]\n"
    "0=Standard Kit\n"
    "8=Room Kit\n"
    "\n"
    ".Note Names\n"
    "\n"
    "[GM Drums]\n"
    "35=Acoustic Bass Drum\n"
    "36=Bass Drum 1\n"
    "38=Acoustic Snare\n"
    "\n"
    "[Standard Kit]\n"
    "BasedOn=GM Drums\n"
    "38=Snare Std\n"
    "\n"
    "[Room Kit]\n"
    "BasedOn=Standard Kit\n"
    "\n"
    ".RPN Names\n"
    "\n"
    "[Standard RPN]\n"
    "0=Pitch Bend Sensitivity\n"
    "1=Fine Tuning\n"
    "\n"
    ".NRPN Names\n"
    "\n"
    "[XG NRPN]\n"
    "BasedOn=GS NRPN\n"
    "136=Vibrato Rate\n"
    "\n"
    "[GS NRPN]\n"
    "137=Vibrato Depth\n"
    "\n"
    "[Loop NRPN]\n"
    "BasedOn=Loop NRPN\n"
    "1=One\n"
    "\n"
    ".Instrument Definitions\n"
    "\n"
    "[Keyboard A]\n"
    "Patch[0]=Preset Bank\n"
    "Patch[16256]=Drum Bank\n"
    "RPN=Standard RPN\n"
    "NRPN=XG NRPN\n"
    "\n"
    "[Keyboard B]\n"
    "Patch[0]=Drum Bank\n"
    "Patch[2]=Preset Bank\n"
    "NRPN=Loop NRPN\n";

// The same text with CR LF line ends.
std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A CR goes before each LF, so the same tables can be read in both line-end forms.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A file read from `text` with definition `index` chosen.
struct Loaded {
    InstrumentDefinitionFile file;
    ListMessageSink sink;
    bool unknownName = false;  // the last lookup answered with the unknown-patch text

    explicit Loaded(const std::string& text, int index = 0) {
        file.readText("keyboards.ins", text, sink);
        // A negative index leaves the freshly read file with no definition chosen.
        if (index >= 0) file.selectDefinition(index);
    }
    PatchNames patch(int32_t bank, int32_t program, int32_t note = -1, bool* result = nullptr) {
        PatchNames names;
        // All lookups share one sink, so a test can check that it stayed empty over a series of
        // them.
        bool found = file.LookupPatchNames(bank, program, note, names, sink);
        unknownName = names.unknownPatch;
        if (result) *result = found;
        return names;
    }
};

TEST(InstrumentDefinitionFile, ListsTheTablesAfterTheDefinitionsHeaderWithLfOrCrLf) {
    // The same tables are read with LF and with CR LF line ends, and both must list the same two
    // definitions.
    for (const std::string& text : {std::string(Keyboards), withCrLf(Keyboards)}) {
        InstrumentDefinitionFile file;
        ListMessageSink sink;
        EXPECT_TRUE(file.readText("keyboards.ins", text, sink));
        EXPECT_EQ(file.definitions(), (std::vector<std::string>{"Keyboard A", "Keyboard B"}));
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_TRUE(file.usable());
        EXPECT_EQ(file.selectedIndex(), -1);  // a newly read file has no chosen definition
        EXPECT_EQ(file.definitionName(), "");
    }
}

TEST(InstrumentDefinitionFile, DefinitionListStopsAtOneHundredNamesAndAtAnEightyCharacterName) {
    auto definitions = [](int count, const std::string& extra) {
        std::string text = ".Instrument Definitions\n";
        // Each definition gets a Patch line, so only its header line decides the list.
        for (int i = 1; i <= count; ++i) text += "[Def " + std::to_string(i) + "]\nPatch[0]=P\n";
        return text + extra;
    };
    const std::string name79(79, 'n');
    const std::string name80(80, 'n');
    struct Case {
        const char* what;
        std::string text;
        size_t count;
        std::string last;
    } cases[] = {
        {"100 definitions", definitions(100, ""), 100, "Def 100"},
        {"the 101st is not listed", definitions(101, ""), 100, "Def 100"},
        {"a name of 79 characters", definitions(2, "[" + name79 + "]\n[After]\n"), 4, "After"},
        {"a name of 80 characters ends the list", definitions(2, "[" + name80 + "]\n[After]\n"), 2, "Def 2"},
        {"a [ line that never closes ends the list", definitions(2, "[Open\n[After]\n"), 2, "Def 2"},
        {"trailing text after ] is not part of the name", ".Instrument Definitions\n[Drums]\t; kit\n", 1,
         "Drums"},
    };
    // Two definitions plus the 79-character name and [After] make four. An 80-character name, or a
    // [ without its ], ends the list at Def 2.
    for (const Case& c : cases) {
        InstrumentDefinitionFile file;
        ListMessageSink sink;
        file.readText("many.ins", c.text, sink);
        ASSERT_EQ(file.definitions().size(), c.count) << c.what;
        EXPECT_EQ(file.definitions().back(), c.last) << c.what;
    }
}

TEST(InstrumentDefinitionFile, ReadingReportsAMissingFileAndAMissingDefinitionsHeader) {
    const std::string missing = (std::filesystem::path(testTempDir()) / "no-such-file.ins").string();
    // A folder opens as a stream but cannot be read: it is not found either, and nothing throws.
    const std::string folder = (std::filesystem::path(testTempDir()) / "a-folder.ins").string();
    std::filesystem::create_directories(folder);
    InstrumentDefinitionFile file;
    // The same object is reused for both paths. Each failed read leaves it not opened and not
    // usable, with an empty definition list.
    for (const std::string& path : {missing, folder}) {
        ListMessageSink sink;
        EXPECT_FALSE(file.read(path, sink)) << path;
        EXPECT_FALSE(file.opened()) << path;
        EXPECT_FALSE(file.usable()) << path;
        EXPECT_TRUE(file.definitions().empty()) << path;
        EXPECT_EQ(sink.messages, (std::vector<std::string>{"Instrumentdefinition " + path + " not found"}));
    }

    ListMessageSink sink2;
    // Text without the .Instrument Definitions header reads as opened but not usable, reported as
    // problem (1).
    EXPECT_FALSE(file.readText("plain.ins", ".Patch Names\n[Preset Bank]\n0=Grand Piano\n", sink2));
    EXPECT_TRUE(file.opened());
    EXPECT_FALSE(file.usable());
    EXPECT_EQ(sink2.messages, (std::vector<std::string>{"Instrumentdefinition plain.ins not correct (1)"}));

    // Reading another file makes the object usable again.
    ListMessageSink sink3;
    EXPECT_TRUE(file.readText("keyboards.ins", Keyboards, sink3));
    EXPECT_TRUE(file.usable());
}

// Bank 16256 is MSB 127 × 128 + LSB 0, the bank Keyboard A lists as Patch[16256]. Note -1 asks for
// no key name.
TEST(InstrumentDefinitionFile, PatchAndDrumKeyNamesOfTheChosenDefinition) {
    struct Case {
        int definition;
        int32_t bank, program, note;
        const char* bankName;
        const char* patchName;
        const char* noteName;
        bool result;
        bool unknownPatches;
    } cases[] = {
        {0, 0, 0, -1, "Preset Bank", "Grand Piano", "", true, false},
        {0, 0, 1, -1, "Preset Bank", "Bright Piano", "", true, false},
        // Program 5 has no line: the name tells it with the number counted from 1.
        {0, 0, 5, -1, "Preset Bank", "Instrumentdefinition: unknown patch 6 ", "", true, true},
        // The drum key table is the table named after the patch; its BasedOn table fills the gaps.
        {0, 16256, 0, 38, "Drum Bank", "Standard Kit", "Snare Std", true, false},
        {0, 16256, 0, 36, "Drum Bank", "Standard Kit", "Bass Drum 1", true, false},
        {0, 16256, 0, 40, "Drum Bank", "Standard Kit", "40", true, false},
        // Only one level of BasedOn: Room Kit -> Standard Kit, not on to GM Drums.
        {0, 16256, 8, 36, "Drum Bank", "Room Kit", "36", true, false},
        // A patch without a drum key table gives an empty note name.
        {0, 0, 0, 36, "Preset Bank", "Grand Piano", "", false, false},
        {1, 2, 1, -1, "Preset Bank", "Bright Piano", "", true, false},
        {1, 0, 8, 38, "Drum Bank", "Room Kit", "Snare Std", true, false},
        // Keyboard A has no Patch[2]: the search runs on into Keyboard B.
        {0, 2, 0, -1, "Preset Bank", "Grand Piano", "", true, false},
    };
    // Each case reads the text anew, so no earlier lookup can have chosen another definition or
    // left the file unusable.
    for (const Case& c : cases) {
        Loaded k(Keyboards, c.definition);
        bool result = false;
        PatchNames names = k.patch(c.bank, c.program, c.note, &result);
        SCOPED_TRACE(testing::Message() << "definition " << c.definition << " bank " << c.bank << " program "
                                        << c.program << " note " << c.note);
        EXPECT_EQ(names.bank, c.bankName);
        EXPECT_EQ(names.patch, c.patchName);
        EXPECT_EQ(names.note, c.noteName);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(k.unknownName, c.unknownPatches);
        // None of these lookups may send a message or end usability, not even those that answer
        // with the unknown-patch text.
        EXPECT_TRUE(k.sink.messages.empty());
        EXPECT_TRUE(k.file.usable());
    }
}

TEST(InstrumentDefinitionFile, AMissingPatchTableAnswersTheNumbersWithoutAMessage) {
    // Patch[0] names the table Preset Bank, which the .Patch Names section lacks.
    Loaded k(".Patch Names\n[Other]\n0=X\n.Instrument Definitions\n[K]\nPatch[0]=Preset Bank\n");
    bool result = true;
    PatchNames names = k.patch(0, 4, 60, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(names.bank, "Preset Bank");
    // Without the table, the program comes back as its own number counted from 0 and the key as
    // three digits. No message is sent and the file stays usable.
    EXPECT_EQ(names.patch, "4");
    EXPECT_EQ(names.note, "060");
    EXPECT_TRUE(k.sink.messages.empty());
    EXPECT_TRUE(k.file.usable());
}

TEST(InstrumentDefinitionFile, AfterTheFirstProblemOnlyNumbersAndNoFurtherMessages) {
    Loaded k(Keyboards, 1);  // Keyboard B is the last one and has no Patch[16256]
    bool result = true;
    PatchNames names = k.patch(16256, 0, 36, &result);
    EXPECT_FALSE(result);
    // The missing bank sends one message and leaves the file unusable.
    EXPECT_EQ(k.sink.messages, (std::vector<std::string>{"Name of bank 16256 not found"}));
    EXPECT_FALSE(k.file.usable());

    // Bank 0 is named by the file, but the file is no longer asked.
    names = k.patch(0, 0, 36, &result);
    // Once unusable, the file reports success while answering with numbers, whereas the missing
    // patch table above gave false.
    EXPECT_TRUE(result);
    EXPECT_EQ(names.bank, "0");
    EXPECT_EQ(names.patch, "0");
    EXPECT_EQ(names.note, "036");
    // RPN and NRPN names come back empty, and no further message is sent.
    EXPECT_EQ(k.file.LookupNrpnName(1, k.sink, &k.unknownName), "");
    EXPECT_EQ(k.file.LookupRpnName(0, k.sink, &k.unknownName), "");
    EXPECT_EQ(k.sink.messages.size(), 1u);

    // Choosing another definition of the same file does not make it usable again.
    k.file.selectDefinition(0);
    EXPECT_EQ(k.patch(0, 0).patch, "0");
    EXPECT_EQ(k.sink.messages.size(), 1u);
}

TEST(InstrumentDefinitionFile, EveryProblemHasItsOwnMessage) {
    // The definition refers to tables P, R and N. Each case supplies only part of what a lookup
    // needs, so the missing section or table is reached.
    const std::string defs = ".Instrument Definitions\n[K]\nPatch[0]=P\nRPN=R\nNRPN=N\n";
    enum class Ask { Patch, Note, Rpn, Nrpn };
    struct Case {
        const char* what;
        std::string text;
        Ask ask;
        const char* message;
    } cases[] = {
        {"no patch section", defs, Ask::Patch, "Instrumentdefinition k.ins not correct (2)"},
        {"no note section", ".Patch Names\n[P]\n0=Kit\n" + defs, Ask::Note,
         "Instrumentdefinition k.ins not correct (3)"},
        {"no bank line", ".Patch Names\n[P]\n.Instrument Definitions\n[K]\n", Ask::Patch, "Name of bank 0 not found"},
        {"no RPN line", ".RPN Names\n[R]\n.Instrument Definitions\n[K]\n", Ask::Rpn,
         "Instrumentdefinition: name of RPN-label 5 not found"},
        {"no RPN section", defs, Ask::Rpn, "Instrumentdefinition k.ins not correct"},
        {"no RPN table", ".RPN Names\n[Q]\n5=Five\n" + defs, Ask::Rpn, "Instrumentdefinition: RPN R not found"},
        {"no NRPN line", ".NRPN Names\n[N]\n.Instrument Definitions\n[K]\n", Ask::Nrpn,
         "Instrumentdefinition: name of NRPN-label 5 not found"},
        {"no NRPN section", defs, Ask::Nrpn, "Instrumentdefinition k.ins not correct"},
        {"no NRPN table", ".NRPN Names\n[Q]\n5=Five\n" + defs, Ask::Nrpn, "Instrumentdefinition: NRPN N not found"},
        {"no base NRPN table", ".NRPN Names\n[N]\nBasedOn=Gone\n" + defs, Ask::Nrpn,
         "Instrumentdefinition: NRPN Gone not found"},
    };
    for (const Case& c : cases) {
        InstrumentDefinitionFile file;
        ListMessageSink sink;
        ASSERT_TRUE(file.readText("k.ins", c.text, sink)) << c.what;
        file.selectDefinition(0);
        PatchNames names;
        std::string text = "?";
        switch (c.ask) {
            // Note -1 asks for no key, so only the patch side is looked up. Note 36 also needs the
            // .Note Names section.
            case Ask::Patch: EXPECT_FALSE(file.LookupPatchNames(0, 0, -1, names, sink)) << c.what; break;
            case Ask::Note: EXPECT_FALSE(file.LookupPatchNames(0, 0, 36, names, sink)) << c.what; break;
            case Ask::Rpn: text = file.LookupRpnName(5, sink); break;
            case Ask::Nrpn: text = file.LookupNrpnName(5, sink); break;
        }
        EXPECT_EQ(sink.messages, (std::vector<std::string>{c.message})) << c.what;
        // Whatever the kind of problem, it leaves the file unusable.
        EXPECT_FALSE(file.usable()) << c.what;
        // A failed RPN or NRPN lookup answers with an empty name.
        if (c.ask == Ask::Rpn || c.ask == Ask::Nrpn) {
            EXPECT_EQ(text, "") << c.what;
        }
    }
}

TEST(InstrumentDefinitionFile, RpnAndNrpnNamesFollowTheirBaseTables) {
    struct Case {
        int definition;
        bool nrpn;
        int32_t number;
        const char* name;
        bool unknownPatches;
    } cases[] = {
        {0, false, 0, "Pitch Bend Sensitivity", false},
        {0, false, 1, "Fine Tuning", false},
        {0, false, 7, "Instrumentdefinition: unknown patch 8 ", true},
        {0, true, 136, "Vibrato Rate", false},
        // Found in the base table: the number is not unknown.
        {0, true, 137, "Vibrato Depth", false},
        {0, true, 138, "Instrumentdefinition: unknown patch 139 ", true},
        // A table based on itself ends as not found instead of going round.
        {1, true, 1, "One", false},
        {1, true, 2, "Instrumentdefinition: unknown patch 3 ", true},
    };
    for (const Case& c : cases) {
        // Keyboard A's XG NRPN is based on GS NRPN, so 137 is found one table down. Keyboard B's
        // Loop NRPN is based on itself, so 2 ends as unknown instead of going round.
        Loaded k(Keyboards, c.definition);
        std::string name = c.nrpn ? k.file.LookupNrpnName(c.number, k.sink, &k.unknownName)
                                  : k.file.LookupRpnName(c.number, k.sink, &k.unknownName);
        EXPECT_EQ(name, c.name) << c.number;
        // unknownName is set only when the answer is the unknown-patch text, which counts from 1:
        // number 7 reads as patch 8.
        EXPECT_EQ(k.unknownName, c.unknownPatches) << c.number;
        EXPECT_TRUE(k.sink.messages.empty()) << c.number;
        EXPECT_TRUE(k.file.usable()) << c.number;
    }
}

TEST(InstrumentDefinitionFile, NrpnChainThatReturnsToAnEarlierTableEndsAsUnknown) {
    // A is based on B, B on C and C on A. Number 3 is found two tables down, unlike the single
    // BasedOn step of drum-key tables. Number 4 is in none of them, and the chain ends as unknown,
    // without a message, when it comes back to A.
    Loaded k(
        ".NRPN Names\n[A]\nBasedOn=B\n1=One\n[B]\nBasedOn=C\n2=Two\n[C]\nBasedOn=A\n3=Three\n"
        ".Instrument Definitions\n[K]\nNRPN=A\n");
    EXPECT_EQ(k.file.LookupNrpnName(3, k.sink, &k.unknownName), "Three");
    EXPECT_FALSE(k.unknownName);
    EXPECT_EQ(k.file.LookupNrpnName(4, k.sink, &k.unknownName), "Instrumentdefinition: unknown patch 5 ");
    EXPECT_TRUE(k.unknownName);
    EXPECT_TRUE(k.sink.messages.empty());
}

// The General MIDI banks are answered without the file: these names come from
// the built-in General MIDI tables.
TEST(InstrumentDefinitionGeneralMidi, GeneralMidiBanksComeFromTheBuiltInTables) {
    InstrumentDefinitionFile unread;  // never read: not usable, yet General MIDI is answered
    ListMessageSink sink;
    struct Case {
        int32_t bank, program, note;
        const char* bankName;
        const char* patchName;
        const char* noteName;
    } cases[] = {
        {-128, 0, -1, "General Midi", "1 Acoustic Grand", ""},
        {-128, 127, 60, "General Midi", "128 Gunshot", "060"},
        {-256, 0, 38, "GM Percussion", "", "Acoustic Snare"},
        {-256, 0, 35, "GM Percussion", "", "Bass Drum"},
        {-256, 0, 0, "GM Percussion", "", ""},
    };
    // Bank -128 is General MIDI, with key names left as three-digit numbers. Bank -256 is
    // percussion, with an empty patch name, key names from the percussion table, and an empty name
    // for key 0.
    for (const Case& c : cases) {
        PatchNames names;
        EXPECT_TRUE(unread.LookupPatchNames(c.bank, c.program, c.note, names, sink));
        EXPECT_EQ(names.bank, c.bankName) << c.program;
        EXPECT_EQ(names.patch, c.patchName) << c.program;
        EXPECT_EQ(names.note, c.noteName) << c.note;
        EXPECT_FALSE(names.unknownPatch) << c.program;
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST(InstrumentDefinitionFile, BankSelectZeroOnChannelTenIsLookedUpInTheFile) {
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .ev(0, {0x99, 36, 100})    // channel 10, no bank select yet
                  .ev(0, {0xB9, 0x00, 0})    // bank select MSB 0
                  .ev(0, {0x20, 0})          // bank select LSB 0 (running status)
                  .ev(0, {0xC9, 0})          // program 0
                  .ev(0, {0x99, 36, 100})    // the same key after the bank select
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<CNoteOnEvent*> notes;
    for (size_t i = 0; i < source->eventCount(); ++i)
        if (auto* note = dynamic_cast<CNoteOnEvent*>(&source->event(i))) notes.push_back(note);
    ASSERT_EQ(notes.size(), 2u);
    // Before any bank select, channel 10 notes carry bank -256. The select of MSB 0 and LSB 0
    // makes them bank 0, which is looked up in the file.
    EXPECT_EQ(notes[0]->bank.bankNumber(), -256);
    ASSERT_EQ(notes[1]->bank.bankNumber(), 0);

    Loaded k(Keyboards, 1);  // Keyboard B: bank 0 is the drum bank
    PatchNames names = k.patch(notes[1]->bank.bankNumber(), notes[1]->bank.program, notes[1]->keyNumber());
    EXPECT_EQ(names.bank, "Drum Bank");
    EXPECT_EQ(names.patch, "Standard Kit");
    EXPECT_EQ(names.note, "Bass Drum 1");
    // Bank -256 is still answered from the built-in tables, even with a file definition chosen.
    EXPECT_EQ(k.patch(notes[0]->bank.bankNumber(), 0, 36).bank, "GM Percussion");
}

// ---- the text primitives ----

TEST(InstrumentDefinitionText, ReadTextLineStopsAtTheLimitAZeroOrTheEnd) {
    const std::string line255(255, 'x');
    const std::string line256(256, 'x');
    struct Case {
        const char* what;
        std::string text;
        bool complete;
        std::string line;
    } cases[] = {
        {"255 characters and the line feed", line255 + "\nrest\n", true, line255 + "\n"},
        {"256 characters", line256 + "\nrest\n", false, line256},
        {"a zero character", std::string("ab\0cd\n", 6), false, "ab"},
        {"a carriage return before the line feed", "ab\r\ncd\n", true, "ab\n"},
        {"a last line without its line feed", "ab\r", true, "ab\n"},
    };
    for (const Case& c : cases) {
        InstrumentDefinitionFile file;
        ListMessageSink sink;
        file.readText("t.ins", c.text, sink);
        // A line is complete only if its LF comes within LineLimit: 255 characters plus LF fit,
        // while 256 stop there without the LF. A zero character also stops the line. Both CR LF
        // and a last line with no LF come back ending in a single LF.
        EXPECT_EQ(file.readTextLine(InstrumentDefinitionFile::LineLimit), c.complete) << c.what;
        EXPECT_EQ(file.line(), c.line) << c.what;
    }
}

TEST(InstrumentDefinitionText, KeySearchEndsAtALongLineATableOrTheEnd) {
    const std::string table = ".Patch Names\n[T]\n";  // no definitions: only the primitives are used
    struct Case {
        const char* what;
        std::string body;
        bool found;
        const char* value;
    } cases[] = {
        {"plain", "1=One\n2=Two\n", true, "Two"},
        {"CR LF", "1=One\r\n2=Two\r\n", true, "Two"},
        {"a longer number is not the key", "12=Twelve\n2=Two\n", true, "Two"},
        {"keys match at the start of the line only", " 2=Blank\n", false, ""},
        {"a line of 255 characters is read", std::string(255, 'x') + "\n2=Two\n", true, "Two"},
        {"a line of 256 characters ends the search", std::string(256, 'x') + "\n2=Two\n", false, ""},
        {"a zero character ends the search", std::string("1=O\0ne\n2=Two\n", 13), false, ""},
        {"the next table ends the search", "1=One\n[U]\n2=Two\n", false, ""},
        {"the last line needs no line feed", "1=One\n2=Two", true, "Two"},
        {"the value keeps its blanks", "2= Two  \n", true, " Two  "},
    };
    for (const Case& c : cases) {
        InstrumentDefinitionFile file;
        ListMessageSink sink;
        file.readText("t.ins", table + c.body, sink);
        ASSERT_TRUE(file.findFromStart(".Patch Names")) << c.what;
        ASSERT_TRUE(file.findTable("T")) << c.what;
        std::string value;
        // lookupNumber looks for a line starting with "2=" in the table found above. The search
        // stops at a line over the limit, a zero character, the next [ table, or the end of the
        // text.
        EXPECT_EQ(file.lookupNumber(2, value), c.found) << c.what;
        // On failure, value holds the unknown-patch text with the number plus one, here 3.
        EXPECT_EQ(value, c.found ? std::string(c.value) : "Instrumentdefinition: unknown patch 3 ") << c.what;
    }
}

TEST(InstrumentDefinitionText, SearchesMoveTheCursorOnlyWhenTheyFind) {
    InstrumentDefinitionFile file;
    ListMessageSink sink;
    file.readText("t.ins", "abc [T] abc\n[T]\n1=One\n", sink);
    EXPECT_TRUE(file.findFromStart("abc"));
    // findFromStart leaves the cursor at the start of the match.
    EXPECT_EQ(file.cursor(), 0u);
    EXPECT_TRUE(file.findAfterCursor("abc"));  // the occurrence at the cursor itself
    // findAfterCursor searches from the cursor and leaves it one past the start of the match, so
    // repeated calls step through the occurrences: the next abc, at 8, gives 9.
    EXPECT_EQ(file.cursor(), 1u);
    EXPECT_TRUE(file.findAfterCursor("abc"));
    EXPECT_EQ(file.cursor(), 9u);
    EXPECT_FALSE(file.findAfterCursor("abc"));
    // A failed search keeps the cursor where it was.
    EXPECT_EQ(file.cursor(), 9u);
    EXPECT_FALSE(file.findFromStart("xyz"));
    EXPECT_EQ(file.cursor(), 9u);
    // A table is a line of its own: "[T]" inside a line is not one.
    EXPECT_TRUE(file.findFromStart("abc"));
    EXPECT_TRUE(file.findTable("T"));
    // "abc [T] abc" and its LF fill 0 to 11, "[T]" fills 12 to 14 and its LF 15, so the next line
    // starts at 16.
    EXPECT_EQ(file.cursor(), 16u);  // the line after "[T]"
    EXPECT_FALSE(file.findTable("T"));
    EXPECT_EQ(file.cursor(), 16u);
}

TEST(InstrumentDefinitionText, TableNamesFromTheFileAreOnlySearchedFor) {
    // A bank line naming a table whose header looks like a key line, a table
    // name with format directives, and one that ends in blanks an editor hides.
    Loaded k(
        ".Patch Names\n[0=Trap]\n1=One\n[%s%n%x]\n0=Percent\n[Bank 1]\n0=Blank Trimmed\n1=Kit One  \n"
        ".Note Names\n[Kit One]\n36=Kick\n"
        ".RPN Names\n[R]\n0=Zero\n"
        ".Instrument Definitions\n[K]\nPatch[0]=0=Trap\nPatch[1]=%s%n%x\nPatch[2]=Bank 1   \t\n"
        "RPN=%s%n%d\n");
    PatchNames names = k.patch(0, 0);
    // The bank name is taken as written. The header [0=Trap] starts with [, so it is never read as
    // a line for key 0, and program 0 stays unknown.
    EXPECT_EQ(names.bank, "0=Trap");
    EXPECT_EQ(names.patch, "Instrumentdefinition: unknown patch 1 ");  // not "Trap]"
    // %s%n%x is searched for as plain text, never used as a format.
    EXPECT_EQ(k.patch(1, 0).patch, "Percent");
    names = k.patch(2, 0);
    EXPECT_EQ(names.bank, "Bank 1");
    // The blanks and the tab after Bank 1 are trimmed before its table is searched.
    EXPECT_EQ(names.patch, "Blank Trimmed");
    names = k.patch(2, 1, 36);
    EXPECT_EQ(names.patch, "Kit One  ");  // shown as written, searched without the blanks
    EXPECT_EQ(names.note, "Kick");
    EXPECT_EQ(k.file.LookupRpnName(0, k.sink, &k.unknownName), "");
    // The message repeats the table name exactly as written.
    EXPECT_EQ(k.sink.messages, (std::vector<std::string>{"Instrumentdefinition: RPN %s%n%d not found"}));
}

TEST(InstrumentDefinitionText, TheChosenDefinitionIsFoundByItsHeaderNotByItsNameInsideAnother) {
    // "XG" appears inside the first definition before the definition "XG" itself.
    Loaded k(
        ".Patch Names\n[XG Voices]\n0=XG Piano\n[GM Voices]\n0=GM Piano\n"
        ".Instrument Definitions\n[Yamaha XG]\nPatch[0]=GM Voices\n[XG]\nPatch[0]=XG Voices\n",
        1);
    // Index 1 is the second header. The search must match the whole [XG] line, not the XG inside
    // the first header.
    ASSERT_EQ(k.file.definitionName(), "XG");
    EXPECT_EQ(k.patch(0, 0).patch, "XG Piano");
}

// ---- choosing another definition ----

// An event whose line is the bank and patch name of bank 0 program 0, as a
// program change line would show them.
class NamedProgramProbe final : public CMidiEvent {
public:
    // The two bytes given are the event's data. Its line is the bank and patch name of bank 0
    // program 0.
    NamedProgramProbe(SourceContext& ctx, const uint8_t* bytes)
        : CMidiEvent(ctx, EventOrigin{0, 0, bytes, 2, true, 0}) {}

private:
    void buildLine(SourceContext& ctx, std::string& line) override {
        PatchNames names;
        // Names are asked for only when a definition is in use and a file is set; otherwise the
        // default PatchNames forms the line.
        if (ctx.env.definitionInUse && ctx.env.instruments)
            ctx.env.instruments->LookupPatchNames(0, 0, -1, names, ctx.sink());
        // Marks the line facts when the unknown-patch text came back.
        if (names.unknownPatch) ctx.lineFacts.unknownName();
        line = names.bank + "/" + names.patch;
    }
};

TEST(InstrumentDefinitionChoice, AnEventKeepsItsNamesUntilItsTextIsReset) {
    InstrumentDefinitionFile file;
    ListMessageSink sink;
    file.readText("keyboards.ins", Keyboards, sink);
    file.selectDefinition(0);
    SourceContext ctx;
    ctx.env.instruments = &file;
    ctx.env.definitionInUse = true;
    const uint8_t bytes[] = {0xC0, 0x00};
    NamedProgramProbe probe(ctx, bytes);
    EXPECT_EQ(probe.lineText(ctx), "Preset Bank/Grand Piano");
    file.selectDefinition(1);
    // The text is stored at the first request, so choosing definition 1 changes nothing until
    // resetText clears it.
    EXPECT_EQ(probe.lineText(ctx), "Preset Bank/Grand Piano");
    probe.resetText();
    EXPECT_EQ(probe.lineText(ctx), "Drum Bank/Standard Kit");
}

TEST(InstrumentDefinitionChoice, ResetTextsMakesEveryEventFormatAgainWithTheNewDefinition) {
    InstrumentDefinitionFile file;
    ListMessageSink sink;
    file.readText("keyboards.ins", Keyboards, sink);
    file.selectDefinition(0);
    AnalysisEnvironment env;
    env.instruments = &file;
    env.definitionInUse = true;
    SmfBuilder smf(0, 1, 96);
    smf.track(Track().ev(0, {0xB0, 0, 0}).ev(0, {0xC0, 1}).ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0}).end());
    auto source = parse(smf.bytes(), "song.mid", env);
    ASSERT_EQ(source->readError(), ReadError::Ok);

    std::vector<std::string> first = protocolLines(*source, fullProtocolOptions());
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[3], "Ins-File \"keyboards.ins\"  Ins-Definition \"Keyboard A\"");
    // After a full protocol, every event has been formatted.
    for (size_t i = 0; i < source->eventCount(); ++i) EXPECT_TRUE(source->event(i).formatted()) << i;

    file.selectDefinition(1);
    // resetTexts clears each event's stored line and formatted flag, so the next protocol looks
    // every name up again with Keyboard B.
    source->resetTexts();
    for (size_t i = 0; i < source->eventCount(); ++i) {
        EXPECT_FALSE(source->event(i).formatted()) << i;
        EXPECT_EQ(source->event(i).storedLine(), "") << i;
    }
    std::vector<std::string> second = protocolLines(*source, fullProtocolOptions());
    ASSERT_GE(second.size(), 4u);
    EXPECT_EQ(second[3], "Ins-File \"keyboards.ins\"  Ins-Definition \"Keyboard B\"");
    for (size_t i = 0; i < source->eventCount(); ++i) EXPECT_TRUE(source->event(i).formatted()) << i;
}

TEST(InstrumentDefinitionChoice, TheUnknownPatchesFlagFollowsTheDefinitionNowInUse) {
    InstrumentDefinitionFile file;
    ListMessageSink sink;
    file.readText("keyboards.ins", Keyboards, sink);
    AnalysisEnvironment env;
    env.instruments = &file;
    env.definitionInUse = true;
    SmfBuilder smf(0, 1, 96);
    smf.track(Track().ev(0, {0xB0, 0, 0}).ev(0, {0xC0, 1}).end());  // bank 0, program 1
    auto source = parse(smf.bytes(), "song.mid", env);
    auto joined = [&] {
        std::string all;
        for (const std::string& line : protocolLines(*source, fullProtocolOptions())) all += line + "\n";
        return all;
    };
    struct Step {
        int definition;
        const char* name;  // of program 1 in bank 0
        bool unknown;
    } steps[] = {
        {1, "unknown patch 2", true},  // Keyboard B's bank 0 is its drum bank
        {0, "Bright Piano", false},    // back to Keyboard A: nothing unknown any more
    };
    for (const Step& step : steps) {
        file.selectDefinition(step.definition);
        // The texts are reset after each change so the flag is worked out again. In Keyboard B,
        // program 1 of its drum bank has no line and reads unknown patch 2. Going back to A clears
        // both the flag and the summary's unknown Patches line.
        source->resetTexts();
        std::string protocol = joined();
        EXPECT_NE(protocol.find(step.name), std::string::npos) << protocol;
        EXPECT_EQ(source->context().summary.unknownPatches, step.unknown) << step.definition;
        EXPECT_EQ(protocol.find("\nunknown Patches") != std::string::npos, step.unknown) << protocol;
    }
}

// ---- seqlens-cli ----

std::filesystem::path writeTemp(const std::string& name, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(testTempDir()) / name;
    // Binary mode keeps any CR LF in the text as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Quotes the path for the command line so blanks in it stay part of one argument.
std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

TEST(InstrumentDefinitionCli, ListsDefinitionsAndStopsOnUnusableFiles) {
    const auto keyboards = writeTemp("keyboards.ins", withCrLf(Keyboards));
    CliResult listed = runCli("-i " + quoted(keyboards) + " --list-definitions");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "Keyboard A\nKeyboard B\n");

    const auto empty = writeTemp("empty-definitions.ins", ".Patch Names\n[P]\n0=X\n.Instrument Definitions\n");
    CliResult none = runCli("-i " + quoted(empty) + " --list-definitions");
    // A file whose definitions section lists nothing fails with status 2 and writes nothing to
    // standard output.
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "seqlens-cli: Instrument Definition File " + empty.string() + " not correct\n");

    const auto missing = std::filesystem::path(testTempDir()) / "missing.ins";
    CliResult absent = runCli("-i " + quoted(missing) + " --list-definitions");
    EXPECT_EQ(absent.status, 2);
    // The not-found message ends with the system's error text in parentheses.
    EXPECT_EQ(absent.err,
              "seqlens-cli: Instrumentdefinition " + missing.string() + " not found (No such file or directory)\n");
}

TEST(InstrumentDefinitionCli, TheChosenDefinitionNamesTheHeaderLine) {
    const auto keyboards = writeTemp("keyboards.ins", Keyboards);
    SmfBuilder smf(0, 1, 96);
    smf.track(Track().ev(0, {0xC0, 0}).end());
    const auto song = writeTemp("song.mid", std::string(smf.bytes().begin(), smf.bytes().end()));
    struct Case {
        const char* choice;
        const char* name;
    } cases[] = {{"", "Keyboard A"}, {" -d 1", "Keyboard B"}, {" -d \"Keyboard B\"", "Keyboard B"}};
    for (const Case& c : cases) {
        // Without -d the first definition is used. -d takes either an index counted from 0 or a
        // definition name.
        CliResult run = runCli("-i " + quoted(keyboards) + c.choice + " --no-summary " + quoted(song));
        EXPECT_EQ(run.status, 0) << c.choice;
        EXPECT_NE(run.out.find("\nIns-File \"" + keyboards.string() + "\"  Ins-Definition \"" + c.name + "\"\n"),
                  std::string::npos)
            << run.out;
    }
}

// ---- a real instrument definition file ----

TEST(InstrumentDefinitionCorpus, NamesTheXgBanksOfARealSoundSet) {
    const std::filesystem::path corpus = corpusDir();
    const std::filesystem::path CorpusIns = corpus / "keyboard-files" / "JJazzLabSoundFontSynth_XG.ins";
    const std::filesystem::path CorpusXgSong = corpus / "test-midi-files" / "test-all-xg-sounds.mid";
    // Skips when the corpus directory or either file is absent.
    if (corpus.empty() || !std::filesystem::exists(CorpusIns) || !std::filesystem::exists(CorpusXgSong))
        GTEST_SKIP() << "corpus not present";
    InstrumentDefinitionFile file;
    ListMessageSink sink;
    ASSERT_TRUE(file.read(CorpusIns.string(), sink));
    EXPECT_EQ(file.definitions(), (std::vector<std::string>{"JJazzLab SoundFont (XG)"}));
    ASSERT_TRUE(file.selectDefinition(0));

    // The program changes of the song carry the XG bank selects in force:
    // MSB 0, LSB 16 (bank 16) program 25 is named in the table "Bank 16".
    auto source = std::make_unique<CMidiSource>(CorpusXgSong.string());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    const CProgramChangeEvent* mandolin = nullptr;
    for (size_t i = 0; i < source->eventCount() && !mandolin; ++i) {
        auto* change = dynamic_cast<const CProgramChangeEvent*>(&source->event(i));
        // The bank number is MSB × 128 + LSB, so MSB 0 with LSB 16 gives 16.
        if (change && change->bank.bankNumber() == 16 && change->bank.program == 25) mandolin = change;
    }
    ASSERT_NE(mandolin, nullptr);
    PatchNames names;
    EXPECT_TRUE(file.LookupPatchNames(mandolin->bank.bankNumber(), mandolin->bank.program, -1, names, sink));
    EXPECT_EQ(names.bank, "Bank 16");
    EXPECT_EQ(names.patch, "Mandolin   {{ SubGM1=25 }}");
    // The line is "Patch[1]=Bank 1" followed by blanks.
    EXPECT_TRUE(file.LookupPatchNames(1, 8, -1, names, sink));
    EXPECT_EQ(names.bank, "Bank 1");
    EXPECT_EQ(names.patch, "Pop Celesta   {{ SubGM1=8 }}");
    // A name found in its table, whatever braces it holds, is not an unknown patch.
    EXPECT_FALSE(names.unknownPatch);
    EXPECT_TRUE(sink.messages.empty());

    // The command-line listing prints the one definition of the real file.
    CliResult listed = runCli("-i " + quoted(CorpusIns) + " --list-definitions");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "JJazzLab SoundFont (XG)\n");
}

}  // namespace
}  // namespace seqlens::test
