#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "refdata/effect_definition.h"
#include "refdata/xg_effect_catalog.h"
#include "tests/cli_runner.h"
#include "tests/temp_dir.h"

namespace seqlens {
namespace {

// Writes `text` to a file of the test's temporary folder and returns its path.
std::string writeFile(const std::string& name, const std::string& text) {
    std::string path = test::testTempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A definition read from `text`, with model `model` loaded.
EffectDefinitionFile loaded(const std::string& name, const std::string& text, const std::string& model,
                            bool* ok = nullptr) {
    EffectDefinitionFile file(writeFile(name, text));
    bool result = file.loadModel(model);
    if (ok) *ok = result;
    return file;
}

TEST(EffectDefinitionFields, TextFieldsSkipLeadingBlanksOnly) {
    struct Case {
        const char* line;
        int n;
        const char* text;
    } cases[] = {
        {"0;Hall 1;x;1;0;3", 1, "Hall 1"},
        {"0;Hall 1;x;1;0;3", 0, "0"},
        {"  MU 1 ;x", 0, "MU 1 "},  // inner and trailing blanks belong to the token
        {"a;   b c  ;d", 1, "b c  "},
        {"a;;c", 1, ""},
        {"a;b", 2, ""},             // fewer semicolons than asked for
        {"a;b;", 2, ""},
        {"", 0, ""},
        {"a\tb;", 0, "a\tb"},
    };
    for (const Case& c : cases) EXPECT_EQ(EffectDefinitionFile::textField(c.line, c.n), c.text) << c.line << " " << c.n;

    std::size_t position = 0;
    EXPECT_EQ(EffectDefinitionFile::nextToken(" P;Q", position), "P");
    EXPECT_EQ(position, 2u);  // at the ";" that ended it
    position = 3;
    EXPECT_EQ(EffectDefinitionFile::nextToken(" P;Q", position), "Q");
    EXPECT_EQ(position, 4u);
}

TEST(EffectDefinitionFields, NumberFieldsTakeAnyCharacterAsADigit) {
    struct Case {
        const char* line;
        int n;
        int32_t value;
    } cases[] = {
        {"0;Hall 1;x;1;0;3", 3, 1},
        {"0;Hall 1;x;1;0;3", 4, 0},
        {"0;Hall 1;x;1;0;3", 5, 3},
        {"5;Hall;x;1", 3, 1},
        {"5;Hall;x;1", 4, 1},       // missing fields read after the last ";"
        {"5;Hall;x;1", 5, 1},
        {"7", 3, 7},                // no ";" at all: from the start
        {" -1", 0, -1},
        {"12a", 0, 169},            // 12 * 10 + ('a' - '0')
        {"1-2", 0, -12},            // a minus anywhere
        {"1 2", 0, 12},
        {"a;;b", 1, 0},             // an empty field
        {";", 0, 0},
        {"99999999999999999999999", 0, 999999999},  // held, not overflowed
        {"-99999999999999999999999", 0, -999999999},
    };
    for (const Case& c : cases) EXPECT_EQ(EffectDefinitionFile::intField(c.line, c.n), c.value) << c.line << " " << c.n;
}

TEST(EffectDefinitionModels, ModelLinesAreJoinedWithoutSeparator) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> names;
    } cases[] = {
        // A line without a closing ";" runs into the next one: "P;Q" + "R;" is P and QR.
        {"[Instrumente]\nP;Q\nR;\n[EndInstrumente]\n", true, {"P", "QR"}},
        {"[Instrumente]\nP;Q;\nR;\n[EndInstrumente]\n", true, {"P", "Q", "R"}},
        {"[Instrumente]\n MU 1 ;;X;\n[EndInstrumente]\n", true, {"MU 1 "}},  // the empty name ends the list
        {"x\n[Instrumente]\r\nMU100;MU50\r\n[EndInstrumente]\r\n", true, {"MU100", "MU50"}},
        {"[Instrumente]\n[EndInstrumente]\nA;\n[EndInstrumente]\n", true, {"[EndInstrumente]A"}},
        {"[Instrumente]\n;A;\n[EndInstrumente]", true, {}},
        {"[Instrumente]\nA;\n", false, {}},                // no end marker
        {"[Instrumente]", false, {}},                      // nothing after the start marker
        {"[instrumente]\nA;\n[EndInstrumente]\n", false, {}},  // markers are case-sensitive
        {"", false, {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        EffectDefinitionFile file;
        ListMessageSink sink;
        std::string path = writeFile("models" + std::to_string(i++) + ".4xg", c.text);
        EXPECT_EQ(file.readModelList(path, sink), c.ok) << c.text;
        EXPECT_EQ(file.models(), c.names) << c.text;
        EXPECT_EQ(sink.messages.empty(), c.ok) << c.text;
        EXPECT_EQ(file.path(), path);
    }
    EffectDefinitionFile missing;
    ListMessageSink sink;
    EXPECT_FALSE(missing.readModelList(test::testTempDir() + "no such file.4xg", sink));
    EXPECT_EQ(sink.messages.size(), 1u);
}

// Two models with their own type sections share one set of parameter lists and
// value tables after the last model block.
const char* const TwoModels =
    "[Instrumente]\n"
    "MU100;MU50;\n"
    "[EndInstrumente]\n"
    "[MU100]\n"
    "[DataReverb]\n"
    "0;Hall 1;x;1;0;3\n"
    "0;Room;x;2;0;99\n"
    "[EndDataReverb]\n"
    "[DataChorus]\n"
    "0;Chorus 1;x;65;0;4\n"
    "[EndDataChorus]\n"
    "[DataDSPs]\n"
    "\n"                          // a blank line: MSB 0, LSB 0, list 0, no name
    "0;No Effect;x;0;0;0\n"
    "0;Delay LCR;x;5;0;5\n"
    "[EndDataDSPs]\n"
    "[DataDSP1]\n"
    "0;Thru;x;64;0;-1\n"
    "[EndDataDSPs]\n"
    "[EndMU100]\n"
    "[MU50]\n"
    "[DataReverb]\n"
    "0;Hall;x;1;0;0\n"
    "[EndDataReverb]\n"
    "[DataChorus]\n"
    "[EndDataChorus]\n"
    "[DataDSPs]\n"
    "0;Echo;x;7;0;5\n"
    "[EndDataDSPs]\n"
    "[DataDSP1]\n"
    "[EndDataDSPs]\n"
    "[EndMU50]\n"
    "[ParameterListen]\n"
    "[ParameterTabelle3]\n"
    "1;Reverb Time;0;127;0;4\n"
    "2;-1;0;0;0;0\n"
    "3;Initial Delay;0;63;0;50\n"
    "4;Level;0;127;0;-1\n"
    "5;Mode;0;1;0;71\n"
    "6;Phase;0;1;0;70\n"
    "7;Width;0;1;0;9\n"           // table 9 is not in the file
    "8;Depth;0;1;0;4\n"
    "[EndParameter3]\n"
    "[ParameterTabelle5]\n"
    "1;Lch Delay;0;0;0;50\n"
    "2;Rch Delay;0;0;0;-1\n"
    "3;Feedback;0;0;0;4\n"
    "[EndParameter5]\n"
    "[EndParameterListen]\n"
    "[TableListen]\n"
    "[Table4]\n"
    "0,3;0,4;0,5;0,6;0,7;0,8;0,9;1;1,1;1,2\n"
    "1,3;1,4;1,5;1,6;1,7;1,8;1,9;2;2,1;2,2\n"
    "2,3;2,4;2,5;2,6;2,7;2,8;2,9;3;3,1;3,2\n"
    "[EndTable4]\n"
    "[Table70]\n"
    "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;Sync\n"
    "[EndTable70]\n"
    "[Table71]\n"
    "Off;On\n"
    "[EndTable71]\n"
    "[EndTableListen]\n";

TEST(EffectDefinitionLoad, ReadsTheChosenModelAndTheSharedLists) {
    EffectDefinitionFile file(writeFile("two.4xg", TwoModels));
    ListMessageSink sink;
    ASSERT_TRUE(file.readModelList(file.path(), sink));
    ASSERT_EQ(file.models(), (std::vector<std::string>{"MU100", "MU50"}));
    ASSERT_TRUE(file.loadModel(0, sink));
    EXPECT_EQ(file.loadedModel(), 0);

    ASSERT_EQ(file.reverbTypes().size(), 2u);
    const EffectFileTypeRecord& hall = file.reverbTypes()[0];
    EXPECT_EQ(hall.name, "Hall 1");
    EXPECT_EQ(hall.msb, 1);
    EXPECT_EQ(hall.lsb, 0);
    EXPECT_EQ(hall.parameterList, 3);
    ASSERT_EQ(file.variationTypes().size(), 3u);
    const EffectFileTypeRecord& blank = file.variationTypes()[0];
    EXPECT_EQ(blank.name, "");
    EXPECT_EQ(blank.msb, 0);
    EXPECT_EQ(blank.lsb, 0);
    EXPECT_EQ(blank.parameterList, 0);
    ASSERT_EQ(file.dsp1Types().size(), 1u);  // closed by the variation end marker
    EXPECT_EQ(file.dsp1Types()[0].name, "Thru");

    const EffectFileParameterList* list = file.parameterList(3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entries[0].name, "Reverb Time");
    EXPECT_EQ(list->entries[0].valueTable, 4);
    EXPECT_EQ(list->entries[1].name, "");  // "-1": no such parameter
    EXPECT_EQ(list->entries[8].name, "");
    EXPECT_NE(file.parameterList(5), nullptr);
    EXPECT_EQ(file.parameterList(4), nullptr);

    const EffectFileValueTable* table = file.valueTable(4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(0), "0,3");
    EXPECT_EQ(table->text(10), "1,3");  // the second line goes on where the first stopped
    EXPECT_EQ(table->text(29), "3,2");
    EXPECT_EQ(table->text(30), "");
    EXPECT_EQ(file.valueTableCount(), 72);
    EXPECT_EQ(file.valueTable(9), nullptr);

    EffectDefinitionFile second(file.path());
    ASSERT_TRUE(second.loadModel("MU50"));
    ASSERT_EQ(second.reverbTypes().size(), 1u);
    EXPECT_EQ(second.reverbTypes()[0].name, "Hall");
    EXPECT_TRUE(second.chorusTypes().empty());
    EXPECT_NE(second.parameterList(3), nullptr);  // the shared lists serve this model too
    EXPECT_EQ(second.valueTableCount(), 72);
}

TEST(EffectDefinitionLoad, MissingPiecesEndTheirSectionOrTheLoad) {
    bool ok = true;
    // No such model: nothing is read.
    EffectDefinitionFile none = loaded("none.4xg", TwoModels, "MU10", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(none.reverbTypes().empty());

    // A missing DSP 1 section fails the load but keeps what was read.
    EffectDefinitionFile partial =
        loaded("partial.4xg", "[A]\n[DataReverb]\n0;R;x;1;0;1\n[EndDataReverb]\n[DataChorus]\n[EndDataChorus]\n"
                              "[DataDSPs]\n0;V;x;5;0;2\n[EndDataDSPs]\n", "A", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(partial.reverbTypes().size(), 1u);
    EXPECT_EQ(partial.variationTypes().size(), 1u);

    // The reverb section lacks its end marker: it runs to the end of the file,
    // and the later sections are still found from the model header.
    EffectDefinitionFile open = loaded("open.4xg",
                                       "[A]\n[DataReverb]\n0;R;x;1;0;1\n[DataChorus]\n0;C;x;65;0;2\n[EndDataChorus]\n"
                                       "[DataDSPs]\n[EndDataDSPs]\n[DataDSP1]\n[EndDataDSPs]\n",
                                       "A", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(open.reverbTypes().size(), 8u);
    ASSERT_EQ(open.chorusTypes().size(), 1u);
    EXPECT_EQ(open.chorusTypes()[0].name, "C");

    // The file ends before "[TableListen]": no value tables, still a load.
    EffectDefinitionFile noTables = loaded(
        "notables.4xg",
        "[A]\n[DataReverb]\n[EndDataReverb]\n[DataChorus]\n[EndDataChorus]\n[DataDSPs]\n[EndDataDSPs]\n"
        "[DataDSP1]\n[EndDataDSPs]\n[ParameterTabelle1]\n1;P;0;0;0;4\n",
        "A", &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(noTables.parameterList(1), nullptr);  // the end of the file ends the list
    EXPECT_EQ(noTables.valueTableCount(), 0);
}

constexpr const char* Sections =
    "[A]\n[DataReverb]\n[EndDataReverb]\n[DataChorus]\n[EndDataChorus]\n[DataDSPs]\n[EndDataDSPs]\n"
    "[DataDSP1]\n[EndDataDSPs]\n";

TEST(EffectDefinitionLoad, ParameterListHeadersAndLengthsAreBounded) {
    std::string text = Sections;
    text += "[ParameterTabelle]\n1;Zero;0;0;0;4\n[EndParameter]\n";  // list 0
    text += "[ParameterTabelle7]\n";
    for (int i = 1; i <= 20; ++i) text += "x;P" + std::to_string(i) + ";0;0;0;" + std::to_string(i) + "\n";
    text += "[EndParameter7]\n";
    text += "[ParameterTabelle8]\n1;First;0;0;0;1\n[EndParameter8]\n";
    text += "[ParameterTabelle8]\n1;Again;0;0;0;2\n[EndParameter8]\n";  // replaces the earlier list 8
    text += "[ParameterTabelle99999999999999999999]\n1;Far;0;0;0;3\n[EndParameter]\n";
    text += "[ParameterTabelle 9]\n";  // a blank before the number ends the run
    text += "[ParameterTabelle9]\n1;Late;0;0;0;1\n[EndParameter9]\n";
    bool ok = false;
    EffectDefinitionFile file = loaded("lists.4xg", text, "A", &ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(file.parameterList(0), nullptr);
    EXPECT_EQ(file.parameterList(0)->entries[0].name, "Zero");
    const EffectFileParameterList* seven = file.parameterList(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->entries[0].name, "P1");
    EXPECT_EQ(seven->entries[15].name, "P16");
    EXPECT_EQ(seven->entries[15].valueTable, 16);
    ASSERT_NE(file.parameterList(8), nullptr);
    EXPECT_EQ(file.parameterList(8)->entries[0].name, "Again");
    ASSERT_NE(file.parameterList(999999999), nullptr);
    EXPECT_EQ(file.parameterList(9), nullptr);

    std::string letter = Sections;
    letter += "[ParameterTabelleX]\n[ParameterTabelle1]\n1;P;0;0;0;0\n[EndParameter1]\n";
    letter += "[TableListen]\n[Table1]\nA\n[EndTable1]\n";
    EffectDefinitionFile ended = loaded("letter.4xg", letter, "A");
    EXPECT_EQ(ended.parameterList(1), nullptr);  // after the end of the run
    EXPECT_NE(ended.valueTable(1), nullptr);     // the tables are still found
}

TEST(EffectDefinitionLoad, ValueTablesFillUpTo250TextsAndEndAtAForeignHeader) {
    std::string text = Sections;
    text += "[TableListen]\n[Table]\nzero\n[EndTable]\n";
    text += "[Table2]\n";
    for (int i = 0; i < 26; ++i) {
        for (int j = 0; j < 10; ++j) text += "t" + std::to_string(i * 10 + j) + ";";
        text += "\n";
    }
    text += "[EndTable2]\n";
    text += "[Table3]\nA;B;;C\nD\n[EndTable3]\n";  // an empty field ends its line
    text += "[Table3]\nE\n[EndTable3]\n";           // replaces the earlier table 3
    text += "[TableListen]\n[Table40]\nlate\n[EndTable40]\n";
    EffectDefinitionFile file = loaded("tables.4xg", text, "A");
    ASSERT_NE(file.valueTable(0), nullptr);
    EXPECT_EQ(file.valueTable(0)->text(0), "zero");
    const EffectFileValueTable* two = file.valueTable(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->text(0), "t0");
    EXPECT_EQ(two->text(249), "t249");  // t250 and later are dropped
    EXPECT_EQ(two->text(250), "");
    ASSERT_NE(file.valueTable(3), nullptr);
    EXPECT_EQ(file.valueTable(3)->text(0), "E");
    EXPECT_EQ(file.valueTable(3)->text(1), "");
    EXPECT_EQ(file.valueTable(40), nullptr);
    EXPECT_EQ(file.valueTableCount(), 4);

    std::string unfinished = Sections;
    unfinished += "[TableListen]\n[Table1]\nA;B\nC;D";  // the end of the file ends the table
    EffectDefinitionFile cut = loaded("cut.4xg", unfinished, "A");
    ASSERT_NE(cut.valueTable(1), nullptr);
    EXPECT_EQ(cut.valueTable(1)->text(3), "D");
}

TEST(EffectDefinitionLookups, MissesAnswerDifferentlyPerSection) {
    EffectDefinitionFile file = loaded("lookups.4xg", TwoModels, "MU100");
    EffectTypeAnswer answer;
    EXPECT_TRUE(file.findReverbType(1, 0, answer));
    EXPECT_EQ(answer.name, "Hall 1");
    EXPECT_EQ(answer.parameterList, 3);
    EXPECT_FALSE(file.findReverbType(1, 4, answer));
    EXPECT_EQ(answer.name, "Unknown Type");
    EXPECT_EQ(answer.parameterList, -1);
    EXPECT_EQ(answer.msb, -1);
    EXPECT_EQ(answer.lsb, -1);

    EXPECT_TRUE(file.findChorusType(65, 0, answer));
    EXPECT_EQ(answer.name, "Chorus 1");
    EXPECT_FALSE(file.findChorusType(66, 1, answer));
    EXPECT_EQ(answer.name, "Unknown Type ");
    EXPECT_EQ(answer.parameterList, -1);
    EXPECT_EQ(answer.msb, 66);
    EXPECT_EQ(answer.lsb, 1);

    // The blank line before "No Effect" answers type 0/0, with an empty name.
    EXPECT_TRUE(file.findVariationType(0, 0, 1, answer));
    EXPECT_EQ(answer.name, "Unknown Type ");
    EXPECT_EQ(answer.parameterList, 0);
    EXPECT_TRUE(file.findVariationType(5, 0, 1, answer));
    EXPECT_EQ(answer.name, "Delay LCR");
    EXPECT_EQ(answer.parameterList, 5);

    EffectTypeAnswer kept{17, 18, 19, ""};
    EXPECT_TRUE(file.findVariationType(5, 0, 40, kept));  // block 40: only the name
    EXPECT_EQ(kept.name, "Delay LCR");
    EXPECT_EQ(kept.parameterList, 17);
    EXPECT_EQ(kept.msb, 18);
    EXPECT_EQ(kept.lsb, 19);
    EXPECT_FALSE(file.findVariationType(9, 9, -1, kept));
    EXPECT_EQ(kept.name, "Unknown Type ");
    EXPECT_EQ(kept.parameterList, 17);
    EXPECT_FALSE(file.findVariationType(9, 9, 31, kept));
    EXPECT_EQ(kept.parameterList, -1);
    EXPECT_EQ(kept.msb, 9);
}

// The effect decoder asks the built-in catalogue and a loaded file the same
// questions; where their answers differ, the catalogue says so, not the decoder.
TEST(EffectCatalogs, TheBuiltInCatalogueAndAFileAnswerThroughOneInterface) {
    const EffectDefinitionFile file = loaded("catalogs.4xg", TwoModels, "MU100");
    const EffectCatalog& builtIn = builtInEffectCatalog();
    using enum EffectBlockKind;
    const EffectTypeAnswer kept{17, 18, 19, ""};
    struct TypeCase {
        const EffectCatalog* catalog;
        EffectBlockKind kind;
        int32_t msb, lsb, block;
        EffectTypeAnswer answer;
    } types[] = {
        {&builtIn, Reverb, 1, 0, 1, {101, 1, 0, "Hall 1"}},
        {&builtIn, Reverb, 1, 4, 1, {-1, 1, 4, "Unknown Type "}},  // what was kept is replaced
        {&builtIn, VariationInsertion, 5, 0, 40, {3, 5, 0, "Delay LCR 2"}},
        {&file, Reverb, 1, 0, 1, {3, 1, 0, "Hall 1"}},
        {&file, Reverb, 1, 4, 1, {-1, -1, -1, "Unknown Type"}},  // no blank, numbers forgotten
        {&file, Chorus, 66, 1, 1, {-1, 66, 1, "Unknown Type "}},
        {&file, VariationInsertion, 5, 0, 1, {5, 5, 0, "Delay LCR"}},
        {&file, VariationInsertion, 5, 0, 40, {17, 18, 19, "Delay LCR"}},  // past block 31: the name alone
    };
    for (const TypeCase& c : types) {
        const EffectTypeAnswer a = c.catalog->selectType(c.kind, c.msb, c.lsb, c.block, kept);
        const std::string label = (c.catalog == &file ? "file " : "built-in ") + std::to_string(c.msb) + "/" +
                                  std::to_string(c.lsb) + " block " + std::to_string(c.block);
        EXPECT_EQ(a.name, c.answer.name) << label;
        EXPECT_EQ(a.parameterList, c.answer.parameterList) << label;
        EXPECT_EQ(a.msb, c.answer.msb) << label;
        EXPECT_EQ(a.lsb, c.answer.lsb) << label;
    }

    struct ParameterCase {
        const EffectCatalog* catalog;
        EffectBlockKind kind;
        uint32_t high, low, data1, data2;
        int32_t list;
        const char* text;
    } parameters[] = {
        {&builtIn, Reverb, 2, 2, 0x45, 0, 101, "Reverb Time 30"},
        {&builtIn, Reverb, 2, 2, 0x45, 0, -1, " Par  2, Data 45 "},  // reverb: a leading blank
        {&builtIn, Chorus, 2, 0x22, 0x18, 0, -1, "Par 22, Data 18 "},
        {&file, Reverb, 2, 2, 27, 0, 3, "Reverb Time 3"},
        {&file, Reverb, 2, 2, 27, 0, 101, " Par  2, Data 1b "},  // list numbers are the file's own
        {&file, VariationInsertion, 2, 70, 127, 127, 3, "Initial Delay 1638.3ms"},
    };
    for (const ParameterCase& c : parameters)
        EXPECT_EQ(c.catalog->describeParameter(c.kind, c.high, c.low, c.data1, c.data2, c.list), c.text)
            << (c.catalog == &file ? "file " : "built-in ") << c.low << " list " << c.list;
}

TEST(EffectDefinitionDescribe, ReverbChorusAndVariationTextsDiffer) {
    EffectDefinitionFile file = loaded("describe.4xg", TwoModels, "MU100");
    enum Kind { Reverb, Chorus, Variation };
    struct Case {
        Kind kind;
        uint32_t high, low, data1, data2;
        int32_t list;
        const char* text;
    } cases[] = {
        {Reverb, 2, 2, 27, 0, 3, "Reverb Time 3"},
        {Reverb, 2, 2, 30, 0, 3, "Reverb Time "},                    // an empty entry: just the blank
        {Reverb, 2, 2, 250, 0, 3, "Reverb Time Par  2, Data fa "},   // value beyond 249
        {Reverb, 2, 3, 5, 0, 3, " Par  3, Data  5 "},                // "-1": no such parameter
        {Reverb, 2, 4, 123, 0, 3, "Initial Delay 12.300000 ms"},     // single-precision tenth
        {Chorus, 2, 36, 123, 0, 3, "Initial Delay 12.300000 ms"},
        {Variation, 2, 70, 127, 127, 3, "Initial Delay 1638.3ms"},
        {Reverb, 3, 52, 127, 127, 3, "Initial Delay 1638.300024 ms"},
        {Reverb, 2, 5, 9, 0, 3, "Level 9"},
        {Variation, 3, 5, 9, 0, 3, "LevelPar  5, Data  9 "},        // no number form here
        {Reverb, 2, 6, 64, 0, 3, "Mode Off"},                        // table 71: 64 is entry 0
        {Reverb, 2, 6, 127, 0, 3, "Mode On"},                        // and 127 entry 1
        {Reverb, 2, 7, 127, 0, 3, "Phase Sync"},                     // table 70: 127 is entry 16
        {Reverb, 2, 7, 16, 0, 3, "Phase Sync"},
        {Reverb, 2, 8, 1, 0, 3, "Width Par  8, Data  1 "},           // table 9 was not read
        {Reverb, 2, 9, 1, 0, 3, "Depth 0,4"},
        {Reverb, 2, 12, 1, 0, 3, " Par  c, Data  1 "},               // not a parameter address
        {Reverb, 2, 2, 1, 0, 4, " Par  2, Data  1 "},                // no list 4
        {Reverb, 2, 2, 1, 0, -1, " Par  2, Data  1 "},
        {Variation, 2, 66, 0, 123, 5, "Lch Delay 12.3ms"},
        {Variation, 2, 68, 0, 5, 5, "Rch DelayPar 44, Data  0 "},
        {Variation, 2, 70, 0, 29, 5, "Feedback 3,2"},
    };
    for (const Case& c : cases) {
        std::string text;
        if (c.kind == Reverb)
            text = file.describeReverbParameter(c.high, c.low, c.data1, c.data2, c.list);
        else if (c.kind == Chorus)
            text = file.describeChorusParameter(c.high, c.low, c.data1, c.data2, c.list);
        else
            text = file.describeVariationParameter(c.high, c.low, c.data1, c.data2, c.list);
        EXPECT_EQ(text, c.text) << c.high << "/" << c.low << "/" << c.data1;
    }
}

TEST(EffectDefinitionDescribe, WithoutValueTablesOnlyPlainNumbersShow) {
    std::string text = Sections;
    text += "[ParameterTabelle1]\n1;Time;0;0;0;50\n2;Level;0;0;0;-1\n3;Mix;0;0;0;0\n[EndParameter1]\n";
    EffectDefinitionFile file = loaded("plain.4xg", text, "A");
    EXPECT_EQ(file.describeReverbParameter(2, 2, 123, 0, 1), "Time Par  2, Data 7b ");
    EXPECT_EQ(file.describeReverbParameter(2, 3, 7, 0, 1), "Level 7");
    EXPECT_EQ(file.describeChorusParameter(2, 35, 7, 0, 1), "Level 7");
    EXPECT_EQ(file.describeVariationParameter(2, 68, 0, 7, 1), "LevelPar 44, Data  0 ");
    EXPECT_EQ(file.describeReverbParameter(2, 4, 7, 0, 1), "Mix Par  4, Data  7 ");
}

// Runs seqlens-cli with `arguments`; returns its standard output and sets the exit status.
std::string runCli(const std::string& arguments, int& status) {
    test::CliResult result = test::runCli(arguments);
    status = result.status;
    return result.out;
}

TEST(EffectDefinitionCli, ListsTheModelsOfAFileAndRejectsAnUnknownModel) {
    std::string path = writeFile("cli.4xg", TwoModels);
    int status = -1;
    EXPECT_EQ(runCli("-x '" + path + "' --list-models", status), "MU100\nMU50\n");
    EXPECT_EQ(status, 0);
    runCli("-x '" + path + "' --model MU10 source.mid", status);
    EXPECT_EQ(status, 2);
    std::string noList = writeFile("cli-nolist.4xg", "[MU100]\n");
    EXPECT_EQ(runCli("-x '" + noList + "' --list-models", status), "");
    EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace seqlens
