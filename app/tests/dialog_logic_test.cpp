// The main dialog's logic under a scripted window system: masks, path display,
// the source, protocol, instrument and effect definition flows, run and view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

#include <unistd.h>

#include "app/logic/dialog_controls.h"
#include "app/logic/seqlens_dlg.h"
#include "app/tests/scripted_window.h"
#include "tests/smf_builder.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

// Control numbers of the boxes the cases use.
constexpr int Notes = 1035, ProgramChange = 1038, PitchWheel = 1040;
constexpr int Ch1 = 1016, Ch4 = 1020, Ch9 = 1023, Ch10 = 1029, Ch13 = 1024, Ch16 = 1034;
constexpr int Tempo = 1055, Lyric = 1048, ChunkEvents = 1053, SequNo = 1043, Xf = 1057;
constexpr int SelectAllMidi = 1002, SelectAllMeta = 1005, SysEx = 1006, Summary = 1041;
constexpr int HexMidi = 1007, HexMeta = 1075, HexSysEx = 1074;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// Format 1, two tracks: tempo and a track name, then a program change and a note on channel 10.
Bytes smallSong() {
    Track first;
    first.meta(0, 0x51, {0x07, 0xA1, 0x20}).text(0, 0x03, "Song").end();
    Track second;
    second.ev(0, {0xC9, 0x00}).ev(0, {0x99, 0x24, 0x64}).ev(96, {0x89, 0x24, 0x00}).end();
    return SmfBuilder(1, 2, 96).track(first).track(second).bytes();
}

// The protocol text a run writes for `options`, built straight from the analysis.
std::string expectedProtocol(const std::string& path, const AnalysisOptions& options) {
    class Text final : public LineWriter {
    public:
        void writeLine(const std::string& line) override {
            for (char c : line) {
                if (c == '\n') text += '\r';
                text += c;
            }
            text += "\r\n";
        }
        std::string text;
    } out;
    CMidiSource source(path);
    runAnalysis(source, out, options);
    return out.text;
}

size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines;
}

// `text` is `head` and then the time taken, " (0.00 s)".
void expectTimed(const std::string& text, const std::string& head) {
    EXPECT_EQ(text.rfind(head + " (", 0), 0u) << text;
    EXPECT_TRUE(text.size() > head.size() + 4 && text.compare(text.size() - 3, 3, " s)") == 0) << text;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("seqlens-dialog-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        song = (dir / "song.mid").string();
        writeBytes(song, smallSong());
    }
    void TearDown() override {
        dlg.reset();
        fs::remove_all(dir);
    }

    // Builds the dialog as start-up does, with an optional command-line source.
    CSeqlensDlg& start(const std::string& commandLine = "") {
        dlg = std::make_unique<CSeqlensDlg>(window, (dir / "seqlens.ini").string());
        dlg->setCommandLineSource(commandLine);
        dlg->initDialog();
        return *dlg;
    }
    void click(std::initializer_list<int> controls) {
        for (int control : controls) dlg->clickCheckBox(control);
    }
    void chooseProtocol(const std::string& path) {
        window.files.push_back(path);
        dlg->chooseProtocol();
    }

    fs::path dir;
    std::string song;
    ScriptedWindow window;
    std::unique_ptr<CSeqlensDlg> dlg;
};

// ---- check boxes and masks ----

TEST_F(DialogTest, StartsWithOnlyTheSummaryTickedAndTheFocusOnTheSourcePicker) {
    start();
    EXPECT_EQ(dlg->options().eventMask, 0x4000000u);
    EXPECT_EQ(dlg->options().channelMask, 0u);
    EXPECT_EQ(dlg->options().metaMask, 0u);
    for (const CheckBoxRecord& box : checkBoxes())
        EXPECT_EQ(dlg->isChecked(box.control), box.control == Summary) << box.caption;
    EXPECT_EQ(window.focus, 1080);
    EXPECT_FALSE(dlg->sourceChosen());
    EXPECT_FALSE(dlg->protocolChosen());
    EXPECT_TRUE(window.fields.empty() || window.field(Field::Source).empty());
}

struct MaskCase {
    const char* name;
    std::vector<int> clicks;
    uint32_t eventMask;
    uint32_t channelMask;
    uint32_t metaMask;
};

class MaskSequence : public DialogTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskSequence, GivesTheMasks) {
    start();
    for (int control : GetParam().clicks) dlg->clickCheckBox(control);
    EXPECT_EQ(dlg->options().eventMask, GetParam().eventMask) << std::hex << dlg->options().eventMask;
    EXPECT_EQ(dlg->options().channelMask, GetParam().channelMask) << std::hex << dlg->options().channelMask;
    EXPECT_EQ(dlg->options().metaMask, GetParam().metaMask) << std::hex << dlg->options().metaMask;
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, MaskSequence,
    ::testing::Values(
        MaskCase{"NotesThenChannel10", {Notes, Ch10}, 0x4000003, 0x10200, 0},
        MaskCase{"NotesOffAgainKeepsTheChannel", {Notes, Ch10, Notes}, 0x4000000, 0x200, 0},
        MaskCase{"ChannelNumbersOutOfOrder", {Ch1, Ch4, Ch9, Ch13, Ch16}, 0x4000000, 0x9109, 0},
        MaskCase{"KindsCarryTheirChannelKindBit", {ProgramChange, PitchWheel}, 0x4000050, 0x280000, 0},
        MaskCase{"TempoThenLyric", {Tempo, Lyric}, 0x4000000 | 0x3FFFE00, 0, 0x820},
        MaskCase{"UntickingTempoKeepsTheMetaCategory", {Tempo, Lyric, Tempo}, 0x4000000 | 0x3FFFE00, 0, 0x20},
        MaskCase{"UntickingTheLastMetaKindClearsIt", {Tempo, Lyric, Tempo, Lyric}, 0x4000000, 0, 0},
        MaskCase{"SelectAllMidi", {SelectAllMidi}, 0x400007F, 0x3FFFFF, 0},
        MaskCase{"SelectAllMidiTwice", {SelectAllMidi, SelectAllMidi}, 0x4000000, 0, 0},
        MaskCase{"SysExSurvivesDeselectAll", {SelectAllMidi, SysEx, SelectAllMidi}, 0x4000080, 0, 0},
        MaskCase{"DeselectAllAfterUntickingOneChannel", {SelectAllMidi, Ch1, SelectAllMidi}, 0x4000000, 0, 0},
        MaskCase{"ChunkEventsAlone", {ChunkEvents}, 0x4000000 | 0x3FFFE00, 0, 0x10400},
        MaskCase{"SelectAllMeta", {SelectAllMeta}, 0x4000000 | 0x3FFFE00, 0, 0xFFFF},
        MaskCase{"ChunkEventsOffAfterSelectAllMeta", {SelectAllMeta, ChunkEvents}, 0x4000000 | 0x3FFFE00, 0, 0xFBFF},
        MaskCase{"SelectAllMetaOffClearsEveryKind", {SequNo, Xf, SelectAllMeta, SelectAllMeta}, 0x4000000, 0, 0},
        MaskCase{"SummaryOff", {Summary}, 0, 0, 0},
        MaskCase{"HexSwitches", {HexMidi, HexMeta, HexSysEx}, 0x74000000, 0, 0},
        MaskCase{"HexMetaAloneSetsNoMetaCategory", {HexMeta}, 0x24000000, 0, 0}),
    [](const ::testing::TestParamInfo<MaskCase>& param) { return std::string(param.param.name); });

TEST_F(DialogTest, SelectAllMidiTicksTheTwentyTwoKindAndChannelBoxesAndItself) {
    start();
    click({SysEx, SelectAllMidi});
    int ticked = 0;
    for (const CheckBoxRecord& box : checkBoxes())
        if (box.rule == BoxRule::Bits && box.channelBits != 0 && dlg->isChecked(box.control)) ++ticked;
    EXPECT_EQ(ticked, 22);
    EXPECT_TRUE(dlg->isChecked(SelectAllMidi));
    EXPECT_TRUE(dlg->isChecked(SysEx));
    EXPECT_FALSE(dlg->isChecked(HexMidi));

    // The select-all state is its own: unticking a channel leaves it ticked.
    click({Ch10});
    EXPECT_FALSE(dlg->isChecked(Ch10));
    EXPECT_TRUE(dlg->isChecked(SelectAllMidi));
    click({SelectAllMidi});
    EXPECT_FALSE(dlg->isChecked(Notes));
    EXPECT_FALSE(dlg->isChecked(Ch1));
    EXPECT_TRUE(dlg->isChecked(SysEx));
}

TEST_F(DialogTest, SelectAllMetaTicksTheSixteenMetaBoxesOnly) {
    start();
    click({SelectAllMeta});
    for (const CheckBoxRecord& box : checkBoxes())
        EXPECT_EQ(dlg->isChecked(box.control),
                  box.rule == BoxRule::Meta || box.control == SelectAllMeta || box.control == Summary)
            << box.caption;
}

// ---- path display and the command line ----

struct PathCase {
    Field field;
    size_t length;
    std::string expected;  // "" for the whole path
};

TEST(PathDisplay, ShowsShortPathsWholeAndLongOnesAsTheirLastCharacters) {
    auto pathOf = [](size_t length) {
        std::string path;
        for (size_t i = 0; i < length; ++i) path += static_cast<char>('a' + i % 26);
        return path;
    };
    const PathCase cases[] = {
        {Field::Source, 35, ""},
        {Field::Source, 36, "..." + pathOf(36).substr(3)},
        {Field::Source, 40, "..." + pathOf(40).substr(7)},
        {Field::Protocol, 33, ""},
        {Field::Protocol, 34, "..." + pathOf(34).substr(1)},
        {Field::InstrumentFile, 35, ""},
        {Field::InstrumentFile, 36, "..." + pathOf(36).substr(1)},
        {Field::EffectFile, 36, "..." + pathOf(36).substr(1)},
        {Field::InstrumentDefinition, 120, ""},
        {Field::Model, 120, ""},
    };
    for (const PathCase& c : cases) {
        std::string path = pathOf(c.length);
        EXPECT_EQ(displayText(c.field, path), c.expected.empty() ? path : c.expected)
            << static_cast<int>(c.field) << " " << c.length;
    }
}

TEST(PathDisplay, CountsCharactersNotBytesAndNeverSplitsOne) {
    const std::string u = "\xC3\xBC";  // one character, two bytes
    std::string whole = "/";
    for (int i = 0; i < 34; ++i) whole += u;  // 35 characters, 69 bytes
    EXPECT_EQ(displayText(Field::Source, whole), whole);

    std::string path = "/abc";
    for (int i = 0; i < 40; ++i) path += u;  // 44 characters
    std::string tail;
    for (int i = 0; i < 33; ++i) tail += u;
    EXPECT_EQ(displayText(Field::Source, path), "..." + tail);
    EXPECT_EQ(characterCount(displayText(Field::Source, path)), 36u);
    EXPECT_EQ(firstCharacters(path, 5), "/abc" + u);
}

TEST(CommandLine, JoinsTheArgumentsDropsQuotesAndKeepsAtMost259Characters) {
    EXPECT_EQ(commandLineSource({}), "");
    EXPECT_EQ(commandLineSource({"\"/home/me/my song.mid\""}), "/home/me/my song.mid");
    EXPECT_EQ(commandLineSource({"/home/me/my", "song.mid"}), "/home/me/my song.mid");
    EXPECT_EQ(commandLineSource({"/a/one.mid", "/a/two.mid"}), "/a/one.mid /a/two.mid");
    EXPECT_EQ(commandLineSource({"say\"\"\"it.mid"}), "sayit.mid");
    std::string longPath(300, 'x');
    EXPECT_EQ(commandLineSource({longPath}), std::string(259, 'x'));
}

// ---- the source ----

TEST_F(DialogTest, ACommandLineSourceIsParsedShownAndStored) {
    start(song);
    EXPECT_TRUE(dlg->sourceChosen());
    ASSERT_NE(dlg->source(), nullptr);
    EXPECT_EQ(dlg->source()->readError(), 0);
    EXPECT_EQ(window.field(Field::Source), displayText(Field::Source, song));
    EXPECT_EQ(dlg->settings().source(), song);
    EXPECT_TRUE(window.messages.empty());
    // Initialisation puts the focus on the source picker after the parse.
    EXPECT_EQ(window.focus, 1080);
    EXPECT_EQ(window.busyCalls, (std::vector<bool>{true, false}));
}

TEST_F(DialogTest, TwoUnquotedPathsOnTheCommandLineFailToOpenAndAreNamedButNotRun) {
    const std::string joined = commandLineSource({song, song});
    start(joined);
    EXPECT_EQ(window.messages, std::vector<std::string>{"OPEN SOURCE\n" + joined + " (No such file or directory)"});
    EXPECT_FALSE(dlg->sourceChosen());
    EXPECT_EQ(window.field(Field::Source), displayText(Field::Source, joined));
    chooseProtocol((dir / "out.txt").string());
    dlg->run();
    EXPECT_EQ(window.messages.back(),
              "Select source first\n" + joined + " could not be read: OPEN SOURCE (No such file or directory)");
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

// The window is on the screen before a source named on the command line is
// read, so that the reading shows its progress and can be cancelled.
TEST_F(DialogTest, ACommandLineSourceIsReadOnceTheWindowIsShownAndCanBeCancelled) {
    window.shown = false;
    start(song);
    EXPECT_TRUE(window.works.empty());
    EXPECT_EQ(dlg->source(), nullptr);
    window.show();
    EXPECT_EQ(window.works, std::vector<std::string>{"Reading"});
    ASSERT_NE(dlg->source(), nullptr);
    EXPECT_EQ(window.field(Field::Source), displayText(Field::Source, song));
    EXPECT_EQ(window.focus, 1080);

    window = ScriptedWindow();
    window.shown = false;
    window.cancel = "Reading";
    start(song);
    window.show();
    EXPECT_FALSE(window.progressCalls.empty());
    EXPECT_EQ(dlg->source(), nullptr);
    EXPECT_EQ(window.status, std::vector<std::string>{"Reading " + song + " cancelled: no source loaded"});
}

TEST_F(DialogTest, PickingASourceParsesItAndMovesTheFocusToTheProtocolPicker) {
    start();
    dlg->settings().setSource("/old/choice.mid");
    window.files.push_back(song);
    dlg->chooseSource();
    ASSERT_EQ(window.pickers.size(), 1u);
    EXPECT_EQ(window.pickers[0].control, 1080);
    EXPECT_EQ(window.pickers[0].initialName, "/old/choice.mid");
    EXPECT_TRUE(dlg->sourceChosen());
    EXPECT_EQ(window.focus, 1081);
    EXPECT_EQ(window.field(Field::Source), displayText(Field::Source, song));
}

TEST_F(DialogTest, CancellingTheSourcePickerChangesNothing) {
    start(song);
    CMidiSource* before = dlg->source();
    window.files.push_back(std::nullopt);
    dlg->chooseSource();
    EXPECT_EQ(dlg->source(), before);
    EXPECT_EQ(dlg->settings().source(), song);
}

TEST_F(DialogTest, AFailedFirstParseLeavesNoSourceChosen) {
    start();
    std::string missing = (dir / "missing.mid").string();
    window.files.push_back(missing);
    dlg->chooseSource();
    EXPECT_EQ(window.messages, std::vector<std::string>{"OPEN SOURCE\n" + missing + " (No such file or directory)"});
    EXPECT_FALSE(dlg->sourceChosen());
    EXPECT_EQ(dlg->settings().source(), missing);  // stored before the reader runs
    chooseProtocol((dir / "out.txt").string());
    dlg->run();
    EXPECT_EQ(window.messages.back(),
              "Select source first\n" + missing + " could not be read: OPEN SOURCE (No such file or directory)");
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

struct UnreadableCase {
    const char* name;
    std::string file;  // under the test's folder
    std::function<void(const fs::path&)> make;
    std::string code;
    std::string cause;  // what the message adds, in words
};

// A file that cannot be read after a good one: the field names it, the source
// that was read before is gone, and Run and Picture refuse it with the reason,
// never running a file the field does not name.
TEST_F(DialogTest, AFileThatCannotBeReadIsNamedAndRunAndPictureRefuseItWithTheReason) {
    const UnreadableCase cases[] = {
        {"text file", "notes.mid", [](const fs::path& p) { writeFile(p, "just some text, no MIDI file at all\n"); },
         "NO MTHD", "not a MIDI file: it does not begin with the header \"MThd\""},
        {"missing file", "missing.mid", [](const fs::path&) {}, "OPEN SOURCE", "No such file or directory"},
        {"folder", "folder.mid", [](const fs::path& p) { fs::create_directory(p); }, "OPEN SOURCE",
         "is a directory"},
        {"no track", "notrack.mid",
         [](const fs::path& p) { writeBytes(p, SmfBuilder(0, 1, 96).chunk("XXXX", {1, 2}).bytes()); }, "NO MTRK",
         "the chunk after the header is no track (\"MTrk\")"},
        // A note, then an F7 escape where the track has no room for it.
        {"corrupt track", "broken.mid",
         [](const fs::path& p) {
             writeBytes(p, SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1}).ev(0, {0xF7, 0})).bytes());
         },
         "CORRUPT SOURCE", "a byte where an event begins is no status byte the reader takes"},
    };
    for (const UnreadableCase& c : cases) {
        start(song);
        const std::string path = (dir / c.file).string();
        c.make(path);
        std::string out = (dir / (std::string(c.file) + ".txt")).string();
        chooseProtocol(out);
        window.messages.clear();
        window.files.push_back(path);
        dlg->chooseSource();
        EXPECT_EQ(window.messages, std::vector<std::string>{c.code + "\n" + path + " (" + c.cause + ")"}) << c.name;
        EXPECT_EQ(window.field(Field::Source), displayText(Field::Source, path)) << c.name;
        EXPECT_EQ(dlg->source(), nullptr) << c.name;
        EXPECT_FALSE(dlg->sourceChosen()) << c.name;
        ASSERT_GE(window.status.size(), 1u) << c.name;
        expectTimed(window.status[0], path + " could not be read: no source loaded");
        EXPECT_EQ(window.status.back(), path + " (" + c.cause + ")") << c.name;

        const std::string refusal = "Select source first\n" + path + " could not be read: " + c.code + " (" + c.cause + ")";
        window.messages.clear();
        dlg->run();
        dlg->picture();
        EXPECT_EQ(window.messages, (std::vector<std::string>{refusal, refusal})) << c.name;
        EXPECT_TRUE(window.pictures.empty()) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
        EXPECT_EQ(window.status.back(), path + " could not be read: " + c.code + " (" + c.cause + ")") << c.name;

        // A good file afterwards is the source again.
        window.files.push_back(song);
        dlg->chooseSource();
        dlg->run();
        EXPECT_EQ(readFile(out), expectedProtocol(song, dlg->options())) << c.name;
    }
}

TEST_F(DialogTest, ATruncatedSourceIsTakenAndWhatWasCutIsShownOnce) {
    start();
    std::string cut = (dir / "cut.mid").string();
    // A note, then a track name declaring 17 bytes of which the file holds 4.
    Bytes bytes = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 1})).bytes();
    bytes.insert(bytes.end(), {/* at 0x1a */ 0x00, 0xFF, 0x03, 0x11, 'S', 'o', 'n', 'g'});
    writeBytes(cut, bytes);
    window.files.push_back(cut);
    dlg->chooseSource();
    const std::vector<std::string> once{
        "truncated: Track 1, meta event 03 at offset 0x001b declares 17 bytes, the file holds 4"};
    EXPECT_EQ(window.messages, once);
    EXPECT_TRUE(dlg->sourceChosen());
    EXPECT_EQ(window.field(Field::Source), displayText(Field::Source, cut));
    EXPECT_EQ(window.focus, 1081);

    // Runs write the protocol of what was read and say nothing more.
    std::string out = (dir / "out.txt").string();
    chooseProtocol(out);
    click({SelectAllMidi, SelectAllMeta});
    dlg->run();
    window.appendAnswers.push_back(AppendChoice::Clear);
    dlg->run();
    EXPECT_EQ(window.messages, once);
    EXPECT_EQ(readFile(out), expectedProtocol(cut, dlg->options()));
    EXPECT_NE(readFile(out).find("\"Song-, Sequence- or Track-Name\"\tSong"), std::string::npos);
}

// ---- the protocol ----

TEST_F(DialogTest, RunAndViewNeedAProtocolFile) {
    start(song);
    dlg->run();
    dlg->view();
    EXPECT_EQ(window.messages, (std::vector<std::string>{"Select protocol file first", "Select protocol file first"}));
    EXPECT_TRUE(window.opened.empty());
}

TEST_F(DialogTest, RunWritesWhatTheAnalysisWritesForTheTickedBoxes) {
    start(song);
    std::string out = (dir / "protocol.txt").string();
    chooseProtocol(out);
    EXPECT_FALSE(fs::exists(out));  // choosing creates nothing
    EXPECT_EQ(window.pickers.back().control, 1081);
    EXPECT_EQ(window.field(Field::Protocol), displayText(Field::Protocol, out));
    EXPECT_EQ(dlg->settings().protocol(), out);

    click({Notes, Ch10, ProgramChange, Tempo, HexMidi, HexMeta});
    window.busyCalls.clear();
    dlg->run();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.appendQuestions, 0);
    EXPECT_EQ(window.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(readFile(out), expectedProtocol(song, dlg->options()));
    // Channel 10 notes and the program change pass with their hex dumps; the track name does not.
    EXPECT_NE(readFile(out).find("99 24 64"), std::string::npos);
    EXPECT_EQ(readFile(out).find("53 6f 6e 67"), std::string::npos);
}

struct AppendCase {
    AppendChoice answer;
    int protocols;  // complete protocols in the file afterwards
};

TEST_F(DialogTest, ANonEmptyProtocolFileIsAppendedClearedOrLeftAsTheUserAnswers) {
    const AppendCase cases[] = {{AppendChoice::Append, 2}, {AppendChoice::Clear, 1}, {AppendChoice::Cancel, 1}};
    start(song);
    std::string one = expectedProtocol(song, dlg->options());
    for (const AppendCase& c : cases) {
        fs::path out = dir / ("answer" + std::to_string(static_cast<int>(c.answer)) + ".txt");
        chooseProtocol(out.string());
        dlg->run();
        window.appendAnswers.push_back(c.answer);
        dlg->run();
        EXPECT_EQ(window.appendQuestions, 1 + static_cast<int>(&c - cases));
        std::string expected;
        for (int i = 0; i < c.protocols; ++i) expected += one;
        EXPECT_EQ(readFile(out), expected) << static_cast<int>(c.answer);
    }
}

struct UnopenableCase {
    const char* name;
    fs::path protocol;                        // under the test's folder
    std::function<void(const fs::path&)> block;  // makes the path fail
    std::function<void(const fs::path&)> mend;   // makes it work
    std::string box;                             // the message box
};

// A protocol file that cannot be opened stays chosen and on show; the box
// names the path and the cause in words beside the system's number, the
// status line says it too, and once the path works the next Run writes there.
TEST_F(DialogTest, AProtocolFileThatCannotBeOpenedStaysShownAndIsTriedAgainByTheNextRun) {
    const UnopenableCase cases[] = {
        {"missing folder", "out/funk.txt", [](const fs::path&) {},
         [](const fs::path& p) { fs::create_directories(p.parent_path()); },
         "File could not be opened  2\nError open Protfile\n%s (No such file or directory)"},
        {"a folder", "folder.txt", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { fs::remove(p); },
         "File could not be opened  21\nError open Protfile\n%s (Is a directory)"},
    };
    for (const UnopenableCase& c : cases) {
        start(song);
        const fs::path out = dir / c.protocol;
        c.block(out);
        chooseProtocol(out.string());
        window.messages.clear();
        dlg->run();
        std::string box = c.box;
        box.replace(box.find("%s"), 2, out.string());
        EXPECT_EQ(window.messages, std::vector<std::string>{box}) << c.name;
        std::vector<std::string> status{"Nothing written"};
        for (size_t begin = 0, end = 0; end != std::string::npos; begin = end + 1) {
            end = box.find('\n', begin);
            status.push_back(box.substr(begin, end == std::string::npos ? end : end - begin));
        }
        EXPECT_EQ(window.status, status) << c.name;
        EXPECT_EQ(dlg->protocolPath(), out.string()) << c.name;
        EXPECT_EQ(window.field(Field::Protocol), displayText(Field::Protocol, out.string())) << c.name;

        c.mend(out);
        window.messages.clear();
        dlg->run();
        EXPECT_TRUE(window.messages.empty()) << c.name;
        EXPECT_EQ(readFile(out), expectedProtocol(song, dlg->options())) << c.name;
        dlg->view();
        ASSERT_FALSE(window.opened.empty()) << c.name;
        EXPECT_EQ(window.opened.back(), out.string()) << c.name;
    }
}

TEST_F(DialogTest, TheSourceIsRefusedAsItsOwnProtocolFileWhenChosenAndWhenRun) {
    start(song);
    const std::string before = readFile(song);
    // Chosen through a symbolic link: the choice is refused.
    fs::create_symlink(song, dir / "link.mid");
    chooseProtocol((dir / "link.mid").string());
    EXPECT_EQ(window.messages, std::vector<std::string>{sourceIsProtocolText((dir / "link.mid").string())});
    EXPECT_FALSE(dlg->protocolChosen());
    EXPECT_EQ(window.field(Field::Protocol), "");

    // Chosen before it became a second name of the source: the run refuses it.
    window.messages.clear();
    std::string later = (dir / "later.mid").string();
    chooseProtocol(later);
    ASSERT_TRUE(dlg->protocolChosen());
    fs::create_hard_link(song, later);
    dlg->run();
    EXPECT_EQ(window.messages, std::vector<std::string>{sourceIsProtocolText(later)});
    EXPECT_EQ(window.appendQuestions, 0);
    EXPECT_EQ(readFile(song), before);
}

TEST_F(DialogTest, AFailedWriteIsShownInAMessageBox) {
    start(song);
    chooseProtocol("/dev/full");
    window.busyCalls.clear();
    dlg->run();
    EXPECT_EQ(window.messages,
              std::vector<std::string>{"/dev/full: the protocol could not be written (No space left on device)"});
    EXPECT_EQ(window.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(dlg->protocolPath(), "/dev/full") << "the choice stays for another try";
}

TEST_F(DialogTest, ViewHandsTheProtocolPathToTheDesktop) {
    start();
    std::string out = (dir / "it's \"quoted\"; $(rm).txt").string();
    chooseProtocol(out);
    dlg->view();
    EXPECT_EQ(window.opened, std::vector<std::string>{out});
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(DialogTest, PictureShowsTheCurrentSourceOrAsksForOneFirst) {
    start();
    dlg->picture();
    EXPECT_EQ(window.messages, std::vector<std::string>{"Select source first"});
    EXPECT_TRUE(window.pictures.empty());

    window.messages.clear();
    dlg->parseSource(song);
    ASSERT_NE(dlg->source(), nullptr);
    dlg->picture();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.pictures, std::vector<CMidiSource*>{dlg->source()});
}

// ---- instrument definitions ----

// A file with the definitions given, in the layout the reader expects.
std::string insFile(std::initializer_list<const char*> definitions) {
    std::string text = ".Patch Names\r\n[Bank A]\r\n0=Grand Piano\r\n\r\n.Instrument Definitions\r\n\r\n";
    for (const char* name : definitions) text += std::string("[") + name + "]\r\nPatch[0]=Bank A\r\n\r\n";
    return text;
}

// Whether the instrument definition reader lists the definition of a fixture file.
bool insReaderAvailable(const fs::path& dir) {
    fs::path probe = dir / "probe.ins";
    writeFile(probe, insFile({"Probe"}));
    InstrumentDefinitionFile file;
    NullMessageSink quiet;
    file.read(probe.string(), quiet);
    return !file.definitions().empty();
}

TEST_F(DialogTest, AnInstrumentDefinitionFileWithoutDefinitionsIsRefused) {
    start(song);
    std::string missing = (dir / "missing.ins").string();
    window.files.push_back(missing);
    dlg->chooseInstrumentDefinition();
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.back(), "Instrument Definition File " + missing + " not correct");
    EXPECT_EQ(window.pickers.back().control, 1089);
    EXPECT_TRUE(window.definitionLists.empty());
    EXPECT_EQ(dlg->instrumentDefinitionFile(), nullptr);
    EXPECT_FALSE(dlg->instrumentFileLoaded());
    EXPECT_FALSE(dlg->definitionInUse());
    EXPECT_EQ(dlg->settings().instrumentFile(), missing);  // stored before reading
    EXPECT_EQ(window.field(Field::InstrumentFile), "");
}

TEST_F(DialogTest, ChoosingADefinitionRebuildsEveryLineOnTheNextRun) {
    ASSERT_TRUE(insReaderAvailable(dir)) << "the fixture .ins file must list its definition";
    start(song);
    chooseProtocol((dir / "out.txt").string());
    click({SelectAllMidi, SelectAllMeta});
    dlg->run();
    CMidiSource& source = *dlg->source();
    ASSERT_GT(source.eventCount(), 0u);
    for (size_t i = 0; i < source.eventCount(); ++i) ASSERT_TRUE(source.event(i).formatted());

    std::string ins = (dir / "names.ins").string();
    writeFile(ins, insFile({"Alpha", "Beta", "Alpha"}));
    dlg->settings().setInstrumentDefinition("Alpha");
    window.files.push_back(ins);
    window.definitionAnswers.push_back(1);
    dlg->chooseInstrumentDefinition();

    ASSERT_EQ(window.definitionLists.size(), 1u);
    EXPECT_EQ(window.definitionLists[0].first, (std::vector<std::string>{"Alpha", "Beta", "Alpha"}));
    EXPECT_EQ(window.definitionLists[0].second, "Alpha");
    EXPECT_TRUE(dlg->definitionInUse());
    EXPECT_EQ(dlg->definitionName(), "Beta");
    EXPECT_EQ(dlg->settings().instrumentDefinition(), "Beta");
    EXPECT_EQ(window.field(Field::InstrumentFile), displayText(Field::InstrumentFile, ins));
    EXPECT_EQ(window.field(Field::InstrumentDefinition), "Beta");
    for (size_t i = 0; i < source.eventCount(); ++i) EXPECT_FALSE(source.event(i).formatted()) << i;

    window.appendAnswers.push_back(AppendChoice::Clear);
    dlg->run();
    EXPECT_NE(readFile(dir / "out.txt").find("Ins-File \"" + ins + "\"  Ins-Definition \"Beta\""), std::string::npos);
}

TEST_F(DialogTest, CancellingTheDefinitionListKeepsTheFileButUsesNoDefinition) {
    ASSERT_TRUE(insReaderAvailable(dir)) << "the fixture .ins file must list its definition";
    start(song);
    std::string ins = (dir / "names.ins").string();
    writeFile(ins, insFile({"Alpha", "Beta"}));
    window.files.push_back(ins);
    window.definitionAnswers.push_back(0);
    dlg->chooseInstrumentDefinition();
    ASSERT_TRUE(dlg->definitionInUse());
    chooseProtocol((dir / "out.txt").string());
    click({SelectAllMidi, SelectAllMeta});
    dlg->run();
    ASSERT_TRUE(dlg->source()->event(0).formatted());

    // A second file: the first is dropped before the second is read; the list is cancelled.
    std::string other = (dir / "other.ins").string();
    writeFile(other, insFile({"Gamma"}));
    window.files.push_back(other);
    window.definitionAnswers.push_back(-1);
    dlg->chooseInstrumentDefinition();
    EXPECT_TRUE(dlg->instrumentFileLoaded());
    ASSERT_NE(dlg->instrumentDefinitionFile(), nullptr);
    EXPECT_EQ(dlg->instrumentDefinitionFile()->definitions(), std::vector<std::string>{"Gamma"});
    EXPECT_FALSE(dlg->definitionChosen());
    EXPECT_FALSE(dlg->definitionInUse());
    EXPECT_EQ(window.field(Field::InstrumentFile), displayText(Field::InstrumentFile, other));
    EXPECT_EQ(window.field(Field::InstrumentDefinition), "");
    EXPECT_EQ(dlg->settings().instrumentDefinition(), "Alpha");  // the last chosen one stays stored
    // Lines named by "Alpha" are built again, without a definition.
    for (size_t i = 0; i < dlg->source()->eventCount(); ++i) EXPECT_FALSE(dlg->source()->event(i).formatted()) << i;

    window.appendAnswers.push_back(AppendChoice::Clear);
    dlg->run();
    EXPECT_EQ(readFile(dir / "out.txt").find("Ins-File"), std::string::npos);
}

TEST_F(DialogTest, TheBuiltInGeneralMidiNamesAreChosenBesideTheFileAndNameTheProtocol) {
    start(song);
    chooseProtocol((dir / "out.txt").string());
    click({SelectAllMidi});
    dlg->run();
    ASSERT_EQ(readFile(dir / "out.txt").find("Acoustic"), std::string::npos);  // no names yet

    dlg->chooseGeneralMidiNames();
    EXPECT_TRUE(dlg->generalMidiNames());
    EXPECT_TRUE(dlg->definitionInUse());
    EXPECT_EQ(dlg->definitionName(), "General MIDI");
    EXPECT_EQ(window.field(Field::InstrumentFile), "(built-in)");
    EXPECT_EQ(window.field(Field::InstrumentDefinition), "General MIDI");
    EXPECT_TRUE(dlg->settings().generalMidiNames());
    // The lines built before are built again with the names.
    for (size_t i = 0; i < dlg->source()->eventCount(); ++i) EXPECT_FALSE(dlg->source()->event(i).formatted()) << i;

    window.appendAnswers.push_back(AppendChoice::Clear);
    dlg->run();
    const std::string named = readFile(dir / "out.txt");
    EXPECT_NE(named.find("\r\nIns-File \"(built-in)\"  Ins-Definition \"General MIDI\"\r\n"), std::string::npos) << named;
    EXPECT_NE(named.find("chan 10\tProgramChange\t\"GM Percussion\"\t\"\"\r\n"), std::string::npos) << named;
    EXPECT_NE(named.find("chan 10\tNote On \tnote C1  \"Bass Drum 1\"\tvel 100\r\n"), std::string::npos) << named;
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();  // no bank is "not found"

    // Remembered: the next start takes the built-in names again.
    dlg.reset();
    EXPECT_NE(readFile(dir / "seqlens.ini").find("[gmnames]\n1\n"), std::string::npos);
    start(song);
    EXPECT_TRUE(dlg->generalMidiNames());
    EXPECT_EQ(window.field(Field::InstrumentDefinition), "General MIDI");

    // "GM" again: no definition, and none at the next start.
    dlg->chooseGeneralMidiNames();
    EXPECT_FALSE(dlg->generalMidiNames());
    EXPECT_FALSE(dlg->definitionInUse());
    EXPECT_EQ(window.field(Field::InstrumentFile), "");
    dlg.reset();
    EXPECT_EQ(readFile(dir / "seqlens.ini").find("[gmnames]"), std::string::npos);
    start(song);
    EXPECT_FALSE(dlg->generalMidiNames());
}

TEST_F(DialogTest, AnInstrumentDefinitionFileTakesThePlaceOfTheBuiltInNames) {
    ASSERT_TRUE(insReaderAvailable(dir)) << "the fixture .ins file must list its definition";
    start(song);
    dlg->chooseGeneralMidiNames();
    ASSERT_TRUE(dlg->generalMidiNames());
    std::string ins = (dir / "names.ins").string();
    writeFile(ins, insFile({"Alpha"}));
    window.files.push_back(ins);
    window.definitionAnswers.push_back(0);
    dlg->chooseInstrumentDefinition();
    EXPECT_FALSE(dlg->generalMidiNames());
    EXPECT_FALSE(dlg->settings().generalMidiNames());
    EXPECT_EQ(dlg->definitionName(), "Alpha");
    EXPECT_EQ(window.field(Field::InstrumentFile), displayText(Field::InstrumentFile, ins));

    // And the built-in names take the place of the file.
    dlg->chooseGeneralMidiNames();
    EXPECT_TRUE(dlg->generalMidiNames());
    EXPECT_EQ(dlg->instrumentDefinitionFile()->path(), "(built-in)");
    EXPECT_EQ(window.field(Field::InstrumentDefinition), "General MIDI");
}

// ---- effect definitions ----

std::string fourXgFile() {
    std::string text = "[Instrumente]\r\nKeyboard One;Keyboard Two;\r\n[EndInstrumente]\r\n";
    for (const char* model : {"Keyboard One", "Keyboard Two"})
        text += std::string("[") + model +
                "]\r\n[DataReverb]\r\n[EndDataReverb]\r\n[DataChorus]\r\n[EndDataChorus]\r\n"
                "[DataDSPs]\r\n[EndDataDSPs]\r\n[DataDSP1]\r\n[EndDataDSPs]\r\n";
    return text;
}

bool effectReaderAvailable(const fs::path& dir) {
    fs::path probe = dir / "probe.4xg";
    writeFile(probe, fourXgFile());
    EffectDefinitionFile file;
    NullMessageSink quiet;
    return file.readModelList(probe.string(), quiet) && !file.models().empty();
}

TEST_F(DialogTest, AnEffectDefinitionFileWithoutModelListIsDroppedSilently) {
    start(song);
    std::string missing = (dir / "missing.4xg").string();
    window.files.push_back(missing);
    dlg->chooseEffectDefinition();
    EXPECT_EQ(window.pickers.back().control, 1097);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.modelLists.empty());
    EXPECT_EQ(dlg->effectDefinitionFile(), nullptr);
    EXPECT_EQ(dlg->settings().effectFile(), "");
}

TEST_F(DialogTest, AModelIsChosenAndCancellingThePickerLaterDropsTheFile) {
    ASSERT_TRUE(effectReaderAvailable(dir)) << "the fixture .4xg file must list its model";
    start(song);
    chooseProtocol((dir / "out.txt").string());
    click({SelectAllMeta});
    dlg->run();
    auto formatted = [this] {
        std::vector<bool> flags;
        for (size_t i = 0; i < dlg->source()->eventCount(); ++i) flags.push_back(dlg->source()->event(i).formatted());
        return flags;
    };
    const std::vector<bool> formattedByTheRun = formatted();
    ASSERT_NE(std::find(formattedByTheRun.begin(), formattedByTheRun.end(), true), formattedByTheRun.end());

    std::string fx = (dir / "effects.4xg").string();
    writeFile(fx, fourXgFile());
    window.files.push_back(fx);
    window.modelAnswers.push_back(ModelChoice{1, "Keyboard Two"});
    dlg->chooseEffectDefinition();
    ASSERT_EQ(window.modelLists.size(), 1u);
    EXPECT_EQ(window.modelLists[0], (std::vector<std::string>{"Keyboard One", "Keyboard Two"}));
    ASSERT_NE(dlg->effectDefinitionFile(), nullptr);
    EXPECT_EQ(dlg->effectDefinitionFile()->loadedModel(), 1);
    EXPECT_EQ(dlg->source()->context().env.effects, dlg->effectDefinitionFile());
    EXPECT_EQ(dlg->settings().effectFile(), fx);
    EXPECT_EQ(dlg->settings().model(), "Keyboard Two");
    EXPECT_EQ(window.field(Field::EffectFile), displayText(Field::EffectFile, fx));
    EXPECT_EQ(window.field(Field::Model), "Keyboard Two");
    // Lines already built keep their texts.
    EXPECT_EQ(formatted(), formattedByTheRun);

    window.files.push_back(std::nullopt);
    dlg->chooseEffectDefinition();
    EXPECT_EQ(dlg->effectDefinitionFile(), nullptr);
    EXPECT_EQ(dlg->source()->context().env.effects, nullptr);
    EXPECT_EQ(window.field(Field::EffectFile), "");
    EXPECT_EQ(window.field(Field::Model), "");
    EXPECT_EQ(window.pickers.back().initialName, fx);
}

TEST_F(DialogTest, CancellingTheModelListUsesNoEffectDefinitionAndStoresNothing) {
    ASSERT_TRUE(effectReaderAvailable(dir)) << "the fixture .4xg file must list its model";
    start(song);
    std::string fx = (dir / "effects.4xg").string();
    writeFile(fx, fourXgFile());
    window.files.push_back(fx);
    window.modelAnswers.push_back(std::nullopt);
    dlg->chooseEffectDefinition();
    EXPECT_EQ(dlg->effectDefinitionFile(), nullptr);
    EXPECT_EQ(dlg->settings().effectFile(), "");
    EXPECT_EQ(window.field(Field::EffectFile), "");
}

// ---- about, exit, settings ----

TEST_F(DialogTest, InfoAndTheSystemMenuCommands16To31OpenTheAboutBox) {
    start();
    dlg->about();
    EXPECT_TRUE(dlg->systemCommand(16));
    EXPECT_TRUE(dlg->systemCommand(31));
    EXPECT_FALSE(dlg->systemCommand(15));
    EXPECT_FALSE(dlg->systemCommand(32));
    EXPECT_EQ(window.aboutBoxes, 3);
}

// ---- status line, typed paths, saved ticks, cancelled work ----

TEST_F(DialogTest, TheStatusLineSaysHowManyLinesARunWroteAndWhere) {
    start(song);
    expectTimed(window.status.at(0), std::to_string(dlg->source()->eventCount()) + " events read from " + song);
    std::string out = (dir / "protocol.txt").string();
    chooseProtocol(out);
    click({Notes, Ch10, HexMidi});

    dlg->run();
    const size_t once = lineCount(readFile(out));
    ASSERT_GT(once, 10u);
    ASSERT_EQ(window.status.size(), 1u);
    expectTimed(window.status[0], std::to_string(once) + " lines appended to " + out);

    window.appendAnswers = {AppendChoice::Append, AppendChoice::Clear, AppendChoice::Cancel};
    dlg->run();
    EXPECT_EQ(lineCount(readFile(out)), 2 * once);
    expectTimed(window.status.at(0), std::to_string(once) + " lines appended to " + out);
    dlg->run();
    EXPECT_EQ(lineCount(readFile(out)), once);
    expectTimed(window.status.at(0), out + " cleared, " + std::to_string(once) + " lines written");
    dlg->run();
    EXPECT_EQ(window.status, std::vector<std::string>{"Run cancelled: " + out + " left as it was"});
}

struct SelectionCase {
    const char* name;
    std::vector<int> boxes;
    std::vector<std::string> warnings;
};

// The song holds a program change and notes on channel 10, nothing else of
// the channel messages.
TEST_F(DialogTest, TheStatusLineWarnsWhenTheBoxesLeaveOutWhatTheSourceHolds) {
    // Where nothing at all is written, the status line says that too.
    const std::string nothing = "Warning: nothing of the 10 events is ticked";
    const SelectionCase cases[] = {
        {"notes without a channel",
         {Notes},
         {"Warning: no channel ticked, so no Notes of the source are written", nothing}},
        {"two kinds without a channel",
         {Notes, ProgramChange, PitchWheel},
         {"Warning: no channel ticked, so no Notes, ProgramChange of the source are written", nothing}},
        {"notes on other channels",
         {Notes, Ch1, Ch16},
         {"Warning: the source has no Notes on the ticked channels", nothing}},
        {"channels without a kind",
         {Ch10},
         {"Warning: channels ticked but no MIDI event kind, so no channel messages are written", nothing}},
        {"notes on their channel", {Notes, Ch10}, {}},
        {"a kind the source does not hold", {PitchWheel, Ch1}, {nothing}},
        {"the summary alone", {}, {nothing}},
        {"meta events only", {Tempo, SysEx}, {}},
        {"everything", {SelectAllMidi, SelectAllMeta}, {}},
    };
    for (const SelectionCase& c : cases) {
        dlg.reset();
        fs::remove(dir / "seqlens.ini");  // no ticks of the case before
        start(song);
        for (int box : c.boxes) dlg->clickCheckBox(box);
        fs::path out = dir / (std::string(c.name) + ".txt");
        chooseProtocol(out.string());
        dlg->run();
        std::vector<std::string> expected{std::to_string(lineCount(readFile(out))) + " lines appended to " + out.string()};
        expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        ASSERT_EQ(window.status.size(), expected.size()) << c.name;
        expectTimed(window.status[0], expected[0]);
        for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(window.status[i], expected[i]) << c.name;
        EXPECT_TRUE(window.messages.empty()) << c.name;  // warnings open no message box
    }
}

// A song with two SysEx messages and 1,200 notes on channel 1.
Bytes songWithSysEx() {
    Track track;
    track.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
    for (int i = 0; i < 600; ++i) track.ev(0, {0x90, 60, 100}).ev(10, {0x80, 60, 0});
    return SmfBuilder(0, 1, 96).track(track.end()).bytes();
}

// The status line says when the ticks leave out everything the source holds,
// or its SysEx messages.
TEST_F(DialogTest, TheStatusLineWarnsWhenTheTicksLeaveOutEveryEventOrTheSysEx) {
    const std::string nothing = "Warning: nothing of the 1,205 events is ticked";
    const SelectionCase cases[] = {
        {"notes but no SysEx", {Notes, Ch1}, {"Warning: SysEx is not ticked, so the source's 2 SysEx messages are not written"}},
        {"notes and SysEx", {Notes, Ch1, SysEx}, {}},
        {"SysEx alone", {SysEx}, {}},
        {"the summary alone", {}, {nothing}},
        {"no box at all", {Summary}, {nothing}},
        {"a hex switch alone", {HexSysEx}, {nothing}},
        {"a meta kind the source does not hold", {Lyric}, {nothing}},
    };
    const fs::path source = dir / "sysex.mid";
    writeBytes(source, songWithSysEx());
    for (const SelectionCase& c : cases) {
        dlg.reset();
        fs::remove(dir / "seqlens.ini");
        start(source.string());
        ASSERT_EQ(dlg->source()->eventCount(), 1205u);
        for (int box : c.boxes) dlg->clickCheckBox(box);
        fs::path out = dir / (std::string(c.name) + ".txt");
        chooseProtocol(out.string());
        dlg->run();
        ASSERT_EQ(window.status.size(), 1 + c.warnings.size()) << c.name;
        for (size_t i = 0; i < c.warnings.size(); ++i) EXPECT_EQ(window.status[i + 1], c.warnings[i]) << c.name;
        EXPECT_TRUE(window.messages.empty()) << c.name;
    }
}

TEST_F(DialogTest, MessagesOfARunAreListedInTheStatusLineAsWell) {
    start(song);
    const std::string out = (dir / "no such folder" / "out.txt").string();
    chooseProtocol(out);
    dlg->run();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.status, (std::vector<std::string>{"Nothing written", "File could not be opened  2",
                                                       "Error open Protfile", out + " (No such file or directory)"}));

    start();
    dlg->run();
    EXPECT_EQ(window.status, (std::vector<std::string>{"Nothing written", "Select source first"}));
    // Refusals of other commands are in the status line too, not what an earlier command said.
    dlg->view();
    EXPECT_EQ(window.status, (std::vector<std::string>{"Nothing opened", "Select protocol file first"}));
    dlg->picture();
    EXPECT_EQ(window.status, (std::vector<std::string>{"No picture", "Select source first"}));
}

TEST_F(DialogTest, AFailedReadingIsNamedInTheStatusLine) {
    const std::string broken = (dir / "broken.mid").string();
    writeFile(broken, "MThd");
    start(broken);
    ASSERT_EQ(window.status.size(), 3u);
    expectTimed(window.status[0], broken + " could not be read: no source loaded");
    EXPECT_EQ(window.status[1], "NO MTHD");
    EXPECT_EQ(window.status[2], broken + " (not a MIDI file: it does not begin with the header \"MThd\")");
}

TEST_F(DialogTest, ACancelledReadingLeavesNoSourceAndIsNotRun) {
    start(song);
    ASSERT_NE(dlg->source(), nullptr);
    window.cancel = "Reading";
    window.progressCalls.clear();
    window.files.push_back(song);
    dlg->chooseSource();
    EXPECT_EQ(window.works, (std::vector<std::string>{"Reading", "Reading"}));
    ASSERT_FALSE(window.progressCalls.empty());
    EXPECT_EQ(window.progressCalls[0].second, fs::file_size(song));
    EXPECT_EQ(dlg->source(), nullptr);
    EXPECT_EQ(window.field(Field::Source), "");
    EXPECT_EQ(window.status, std::vector<std::string>{"Reading " + song + " cancelled: no source loaded"});
    EXPECT_TRUE(window.messages.empty());

    chooseProtocol((dir / "out.txt").string());
    dlg->run();
    EXPECT_EQ(window.messages, std::vector<std::string>{"Select source first"});
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(DialogTest, ATypedProtocolPathIsTakenLikeAPickedOne) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Case {
        std::string typed;
        std::string taken;  // empty: no protocol file chosen
    };
    const Case cases[] = {
        {(dir / "typed.txt").string(), (dir / "typed.txt").string()},
        {"  " + (dir / "pasted.txt").string() + "\n", (dir / "pasted.txt").string()},
        {"relative.txt", (fs::current_path() / "relative.txt").string()},
        {"", ""},
        {"  \t", ""},
    };
    if (!home.empty() && home[0] == '/') {
        start();
        dlg->typeProtocol("~/seqlens-out.txt");
        EXPECT_EQ(dlg->protocolPath(), (fs::path(home) / "seqlens-out.txt").string());
    }
    for (const Case& c : cases) {
        start(song);
        chooseProtocol((dir / "picked.txt").string());
        dlg->typeProtocol(c.typed);
        EXPECT_EQ(dlg->protocolPath(), c.taken) << c.typed;
        EXPECT_EQ(dlg->protocolChosen(), !c.taken.empty()) << c.typed;
        EXPECT_EQ(window.field(Field::Protocol), displayText(Field::Protocol, c.taken)) << c.typed;
        if (c.taken.empty()) {
            window.messages.clear();
            dlg->run();
            EXPECT_EQ(window.messages, std::vector<std::string>{"Select protocol file first"});
            continue;
        }
        EXPECT_EQ(dlg->settings().protocol(), c.taken);
        if (c.typed == "relative.txt") continue;  // writes nothing into the test's folder
        dlg->run();
        EXPECT_EQ(readFile(c.taken), expectedProtocol(song, dlg->options())) << c.typed;
    }
    // A typed path in a folder that does not exist fails as a picked one does.
    start(song);
    window.messages.clear();
    dlg->typeProtocol((dir / "missing" / "out.txt").string());
    dlg->run();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].rfind("File could not be opened  2\nError open Protfile\n", 0), 0u);
}

// The source itself is refused as its own protocol, typed as picked; the
// field then shows the protocol file in force, and Run uses that one.
TEST_F(DialogTest, ARefusedProtocolPathLeavesTheFieldShowingTheProtocolFileInForce) {
    for (bool earlier : {false, true}) {
        start(song);
        const std::string before = readFile(song);
        const std::string kept = (dir / "kept.txt").string();
        if (earlier) chooseProtocol(kept);
        window.messages.clear();
        dlg->typeProtocol(song);
        EXPECT_EQ(window.messages, std::vector<std::string>{sourceIsProtocolText(song)});
        EXPECT_EQ(window.status, (std::vector<std::string>{earlier ? "The protocol file is still " + kept
                                                                   : "No protocol file chosen",
                                                           sourceIsProtocolText(song)}));
        EXPECT_EQ(dlg->protocolChosen(), earlier);
        EXPECT_EQ(window.field(Field::Protocol), earlier ? displayText(Field::Protocol, kept) : "");

        window.messages.clear();
        dlg->run();
        EXPECT_EQ(readFile(song), before);
        if (earlier) {
            EXPECT_TRUE(window.messages.empty());
            EXPECT_EQ(readFile(kept), expectedProtocol(song, dlg->options()));
        } else {
            EXPECT_EQ(window.messages, std::vector<std::string>{"Select protocol file first"});
        }
    }
}

struct CancelledRunCase {
    const char* name;
    std::optional<std::string> before;  // the file's text before the run; none: no file
    std::optional<AppendChoice> answer;
};

TEST_F(DialogTest, ACancelledRunLeavesTheProtocolFileAsItWas) {
    const CancelledRunCase cases[] = {
        {"new file", std::nullopt, std::nullopt},
        {"appended to", std::string("old protocol\r\n"), AppendChoice::Append},
        {"cleared", std::string("old protocol\r\n"), AppendChoice::Clear},
    };
    for (const CancelledRunCase& c : cases) {
        start(song);
        fs::path out = dir / (std::string(c.name) + ".txt");
        if (c.before) writeFile(out, *c.before);
        chooseProtocol(out.string());
        if (c.answer) window.appendAnswers.push_back(*c.answer);
        window.cancel = "Writing";
        window.progressCalls.clear();
        dlg->run();
        EXPECT_FALSE(window.progressCalls.empty()) << c.name;
        EXPECT_EQ(fs::exists(out), c.before.has_value()) << c.name;
        if (c.before) {
            EXPECT_EQ(readFile(out), *c.before) << c.name;
        }
        EXPECT_EQ(window.status, std::vector<std::string>{"Run cancelled: " + out.string() + " left as it was"})
            << c.name;
        EXPECT_TRUE(window.messages.empty()) << c.name;
        window.cancel.clear();
    }
}

struct TicksCase {
    const char* name;
    std::vector<int> clicks;
};

TEST_F(DialogTest, TheTicksAreSavedAndSetTheBoxesAndMasksAtTheNextStart) {
    const TicksCase cases[] = {
        {"notes on channel 10", {Notes, Ch10}},
        {"tempo and lyric, no summary", {Tempo, Lyric, Summary}},
        {"chunk events alone", {ChunkEvents}},
        {"select all meta, then chunk events off", {SelectAllMeta, ChunkEvents}},
        {"select all midi, then one channel off", {SelectAllMidi, Ch4}},
        {"SysEx and every hex switch", {SysEx, HexSysEx, HexMidi, HexMeta}},
        {"nothing at all", {Summary}},
    };
    for (const TicksCase& c : cases) {
        fs::remove(dir / "seqlens.ini");
        start();
        for (int box : c.clicks) dlg->clickCheckBox(box);
        const AnalysisOptions before = dlg->options();
        std::map<int, bool> ticked;
        for (const CheckBoxRecord& box : checkBoxes()) ticked[box.control] = dlg->isChecked(box.control);
        dlg.reset();

        start();
        EXPECT_EQ(dlg->options().eventMask, before.eventMask) << c.name;
        EXPECT_EQ(dlg->options().channelMask, before.channelMask) << c.name;
        EXPECT_EQ(dlg->options().metaMask, before.metaMask) << c.name;
        for (const CheckBoxRecord& box : checkBoxes()) {
            if (box.rule == BoxRule::SelectAllMidi || box.rule == BoxRule::SelectAllMeta) continue;
            EXPECT_EQ(dlg->isChecked(box.control), ticked[box.control]) << c.name << ": " << box.caption;
        }
    }
    // After "Select / Deselect All" the next start's first click on it clears
    // everything, as it would have before.
    fs::remove(dir / "seqlens.ini");
    start();
    click({SelectAllMidi, SelectAllMeta});
    dlg.reset();
    start();
    EXPECT_TRUE(dlg->isChecked(SelectAllMidi));
    EXPECT_TRUE(dlg->isChecked(SelectAllMeta));
    click({SelectAllMidi, SelectAllMeta});
    EXPECT_EQ(dlg->options().eventMask, 0x4000000u);
    EXPECT_EQ(dlg->options().channelMask, 0u);
    EXPECT_EQ(dlg->options().metaMask, 0u);
}

TEST_F(DialogTest, AnOldSettingsFileStartsWithTheSummaryAloneAndStrayBitsAreDropped) {
    writeFile(dir / "seqlens.ini", "[source]\n" + song + "\n[prot]\n\n[insfile]\n\n[insdef]\n\n[effectfile]\n\n[model]\n\n");
    start();
    EXPECT_EQ(dlg->settings().source(), song);
    EXPECT_EQ(dlg->options().eventMask, 0x4000000u);
    for (const CheckBoxRecord& box : checkBoxes())
        EXPECT_EQ(dlg->isChecked(box.control), box.control == Summary) << box.caption;
    dlg.reset();

    // System messages (0x100), a kind bit beyond the six and meta bits beyond
    // the sixteen kinds are set by no box: they are not taken.
    writeFile(dir / "seqlens.ini", "[eventmask]\n0x4000103\n[channelmask]\n0x400200\n[metamask]\n0x20020\n");
    start();
    EXPECT_EQ(dlg->options().eventMask, 0x4000003u | 0x3FFFE00u);
    EXPECT_EQ(dlg->options().channelMask, 0x200u);
    EXPECT_EQ(dlg->options().metaMask, 0x20u);
    EXPECT_TRUE(dlg->isChecked(Notes));
    EXPECT_TRUE(dlg->isChecked(Ch10));
    EXPECT_TRUE(dlg->isChecked(Lyric));
}

TEST_F(DialogTest, ExitDropsTheSourceAndEndsWithOkClosingEndsWithout) {
    start(song);
    dlg->close();
    EXPECT_EQ(window.ended, std::optional<bool>(false));
    EXPECT_NE(dlg->source(), nullptr);
    dlg->exit();
    EXPECT_EQ(window.ended, std::optional<bool>(true));
    EXPECT_EQ(dlg->source(), nullptr);
}

TEST_F(DialogTest, TheChoicesAreSavedWhenTheDialogObjectGoesAndOfferedNextTime) {
    start(song);
    std::string out = (dir / "out.txt").string();
    chooseProtocol(out);
    dlg.reset();
    EXPECT_EQ(readFile(dir / "seqlens.ini"),
              "[source]\n" + song + "\n[prot]\n" + out + "\n[insfile]\n\n[insdef]\n\n[effectfile]\n\n[model]\n\n" +
                  "[eventmask]\n0x4000000\n[channelmask]\n0x0\n[metamask]\n0x0\n");

    start();
    window.pickers.clear();
    window.files.push_back(std::nullopt);
    window.files.push_back(std::nullopt);
    dlg->chooseSource();
    dlg->chooseProtocol();
    EXPECT_EQ(window.pickers[0].initialName, song);
    EXPECT_EQ(window.pickers[1].initialName, out);
    // Nothing is parsed or opened from the stored values at start.
    EXPECT_EQ(dlg->source(), nullptr);
    EXPECT_FALSE(dlg->protocolChosen());
}

TEST_F(DialogTest, AStoredNameLongerThan259CharactersIsCutForThePicker) {
    start();
    dlg->settings().setProtocol(std::string(300, 'p'));
    window.files.push_back(std::nullopt);
    dlg->chooseProtocol();
    EXPECT_EQ(window.pickers[0].initialName, std::string(259, 'p'));
}

// ---- the control tables ----

TEST(DialogControls, EveryControlNumberIsUniqueAndEveryBoxHasACaption) {
    std::vector<int> numbers;
    for (const CheckBoxRecord& box : checkBoxes()) {
        numbers.push_back(box.control);
        EXPECT_NE(box.caption[0], '\0');
    }
    for (const ControlRecord& control : otherControls())
        if (control.control != 0) numbers.push_back(control.control);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(checkBoxes().size(), 45u);
}

TEST(DialogControls, KindAndSwitchBoxesShowTheirCaptionAndBitsInTheirPlace) {
    constexpr BoxRule B = BoxRule::Bits, M = BoxRule::Meta;
    struct Expected {
        int control;
        const char* caption;
        BoxRule rule;
        uint32_t eventBits, channelBits, metaBits;
        int x, y;
    } expected[] = {
        {1035, "Notes", B, 0x3, 0x10000, 0, 20, 108},
        {1036, "Aftertouch", B, 0x4, 0x20000, 0, 149, 108},
        {1037, "ControlChange", B, 0x8, 0x40000, 0, 290, 108},
        {1038, "ProgramChange", B, 0x10, 0x80000, 0, 20, 124},
        {1039, "ChannelPressure", B, 0x20, 0x100000, 0, 149, 124},
        {1040, "PitchWheel", B, 0x40, 0x200000, 0, 290, 124},
        {1007, "Hexadecimal", B, 0x40000000, 0, 0, 211, 186},
        {1044, "Text", M, 0, 0, 0x2, 20, 221},
        {1055, "Tempo", M, 0, 0, 0x800, 89, 221},
        {1011, "Copyright", M, 0, 0, 0x4, 161, 221},
        {1057, "XF", M, 0, 0, 0x8000, 239, 221},
        {1048, "Lyric", M, 0, 0, 0x20, 304, 221},
        {1054, "TimeSignat.", M, 0, 0, 0x2000, 20, 237},
        {1058, "KeySignat.", M, 0, 0, 0x4000, 89, 237},
        {1047, "Instrument", M, 0, 0, 0x10, 161, 237},
        {1043, "SequNo", M, 0, 0, 0x1, 239, 237},
        {1046, "Song/Track", M, 0, 0, 0x8, 304, 237},
        {1051, "ChanPrefix", M, 0, 0, 0x100, 20, 253},
        {1052, "MIDIPort", M, 0, 0, 0x200, 89, 253},
        {1053, "Chunk Events", M, 0, 0, 0x400 | 0x10000, 161, 253},  // and a bit no event carries
        {1050, "CuePoint", M, 0, 0, 0x80, 239, 253},
        {1049, "Marker", M, 0, 0, 0x40, 304, 253},
        {1056, "SmpteOffs.", M, 0, 0, 0x1000, 20, 269},
        {1075, "Hexadecimal", B, 0x20000000, 0, 0, 209, 283},
        {1006, "Select / Deselect", B, 0x80, 0, 0, 15, 314},
        {1074, "Hexadecimal", B, 0x10000000, 0, 0, 94, 314},
        {1041, "Select / Deselect", B, 0x4000000, 0, 0, 287, 314},
    };
    for (const Expected& e : expected) {
        const CheckBoxRecord* box = findCheckBox(e.control);
        ASSERT_NE(box, nullptr) << e.control;
        EXPECT_STREQ(box->caption, e.caption) << e.control;
        EXPECT_EQ(box->rule, e.rule) << e.caption;
        EXPECT_EQ(box->eventBits, e.eventBits) << e.caption;
        EXPECT_EQ(box->channelBits, e.channelBits) << e.caption;
        EXPECT_EQ(box->metaBits, e.metaBits) << e.caption;
        EXPECT_EQ(box->x, e.x) << e.caption;
        EXPECT_EQ(box->y, e.y) << e.caption;
    }
    // Every kind with a caption has its box, with the bits its command-line name chooses.
    for (const EventKindRecord& row : EventKinds) {
        if (!row.caption) continue;
        FilterBits bits = filterBits(row);
        bool found = false;
        for (const CheckBoxRecord& box : checkBoxes())
            found = found || (std::string_view(box.caption) == row.caption && box.eventBits == bits.event &&
                              box.channelBits == bits.channel && (box.metaBits & ~0x10000u) == bits.meta);
        EXPECT_TRUE(found) << row.caption;
    }
}

// The source picker opens on every kind of source the program reads, then
// offers one kind at a time.
TEST(DialogControls, PickerFiltersSplitIntoNamesAndPatterns) {
    std::vector<FilterEntry> source = filterEntries(sourcePicker().filter);
    ASSERT_EQ(source.size(), 5u);
    EXPECT_EQ(source[3].name, "Cakewalk SysEx Bank Files (*.syx)");
    EXPECT_EQ(source[3].pattern, "*.syx");
    EXPECT_EQ(source[4].pattern, "*.*");
    EXPECT_EQ(nameFilterTexts(sourcePicker().filter),
              (std::vector<std::string>{
                  "MIDI, style and SysEx files (*.mid *.midi *.kar *.rmi *.sty *.prs *.bcs *.sst *.pst *.psc *.syx)",
                  "MIDI Files (*.mid *.midi *.kar *.rmi)", "Style Files (*.sty *.prs *.bcs *.sst *.pst *.psc)",
                  "Cakewalk SysEx Bank Files (*.syx)", "All Files (*)"}));
    EXPECT_EQ(nameFilterTexts(protocolPicker().filter),
              (std::vector<std::string>{"Protocol File (*.txt)", "All Files (*)"}));
    EXPECT_STREQ(instrumentPicker().defaultExtension, "ins");
    EXPECT_FALSE(protocolPicker().fileMustExist);
    EXPECT_TRUE(effectPicker().readOnlyPreset);
}

struct PreselectCase {
    std::vector<std::string> names;
    std::string stored;
    int selected;
};

// The definition list always opens on an entry, so that OK and Enter choose.
TEST(DialogControls, TheDefinitionListOpensOnTheStoredNameElseOnTheFirst) {
    const PreselectCase cases[] = {
        {{"General MIDI"}, "", 0},
        {{"General MIDI"}, "Roland GS", 0},
        {{"GM", "XG", "GS"}, "XG", 1},
        {{"GM", "XG", "GM"}, "GM", 2},  // of equal names the last
        {{"GM", "XG"}, "xg", 0},        // names compare exactly
        {{}, "GM", -1},
    };
    for (const PreselectCase& c : cases)
        EXPECT_EQ(preselectedDefinition(c.names, c.stored), c.selected) << c.stored << " of " << c.names.size();
}

}  // namespace
}  // namespace seqlens::test
