// seqlens-cli as a user runs it: fixtures written to a temporary folder,
// standard output, standard error and the exit status compared.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli_runner.h"
#include "tests/smf_builder.h"
#include "tests/temp_dir.h"

namespace seqlens::test {
namespace {

class Cli : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testTempDir()) / "cli";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the tool with `args` (already quoted where needed).
    static CliResult run(const std::string& args) { return runCli(args); }

    std::filesystem::path dir_;
};

// A Note On and its running-status Note Off on channel 10, a tempo, a SysEx, a clock tick.
Bytes fixture() {
    Track t;
    t.ev(0, {0x99, 36, 100})                        // at 0x17
        .ev(96, {36, 0})                            // at 0x1b
        .meta(0, 0x51, {0x07, 0xA1, 0x20})          // at 0x1e
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})   // at 0x25
        .ev(0, {0xF8})                              // at 0x2d
        .end();
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

std::string header(const std::string& source, const char* eol) {
    return std::string(eol) + "S E Q L E N S   P R O T O C O L" + eol + "File \"" + source + "\"" + eol + eol;
}

TEST_F(Cli, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        CliResult r = run(option);
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out.rfind("Usage: seqlens-cli [OPTIONS] SOURCE\n", 0), 0u) << r.out;
        for (const char* documented : {"--output", "--append", "--clear", "--crlf", "--masks", "--no-sysex",
                                       "--no-system", "--hex", "--events", "--channels", "--meta", "--no-summary"})
            EXPECT_NE(r.out.find(documented), std::string::npos) << documented;
        EXPECT_EQ(r.err, "");
    }
    CliResult v = run("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("seqlens-cli ", 0), 0u);
}

TEST_F(Cli, HelpListsEveryOptionInItsGroupWithItsValues) {
    std::string song = write("song.mid", fixture());
    CliResult help = run("--help");
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    const std::string& text = help.out;
    // Each group's options come after its heading and before the next heading.
    const size_t output = text.find("\nOutput:\n"), filters = text.find("\nFilters"), names = text.find("\nNames:\n");
    ASSERT_NE(output, std::string::npos) << text;
    ASSERT_NE(filters, std::string::npos) << text;
    ASSERT_NE(names, std::string::npos) << text;
    EXPECT_LT(output, filters);
    EXPECT_LT(filters, names);
    struct Listed {
        const char* line;
        size_t from, to;
    } listed[] = {
        {"  -o, --output FILE ", output, filters},      {"      --append ", output, filters},
        {"      --clear ", output, filters},            {"      --crlf ", output, filters},
        {"      --no-summary ", output, filters},       {"      --hex LIST ", output, filters},
        {"      --format FORMAT ", output, filters},    {"  -q, --quiet ", output, filters},
        {"  -e, --events LIST ", filters, names},       {"  -c, --channels LIST ", filters, names},
        {"  -m, --meta LIST ", filters, names},         {"      --no-sysex ", filters, names},
        {"      --no-system ", filters, names},         {"      --masks E,C,M ", filters, names},
        {"  -i, --ins FILE ", names, text.size()},      {"  -d, --definition NAME ", names, text.size()},
        {"      --list-definitions ", names, text.size()}, {"      --gm-names ", names, text.size()},
        {"  -x, --effects FILE ", names, text.size()},
        {"      --model NAME ", names, text.size()},    {"      --list-models ", names, text.size()},
        {"  -h, --help ", names, text.size()},          {"      --version ", names, text.size()},
    };
    for (const Listed& l : listed) {
        size_t at = text.find(std::string("\n") + l.line);
        EXPECT_TRUE(at != std::string::npos && at > l.from && at < l.to) << l.line << "\n" << text;
    }
    // The value lists and the exit statuses are spelt out.
    for (const char* words : {"midi, meta, sysex, all", "notes, aftertouch, control, program",
                              "pressure, pitchwheel, sysex, system, meta, all, none", "1-16, ranges like 1-4",
                              "lyric, marker, cue, prefix, port, chunks, tempo, smpte",
                              "timesig, keysig, xf, all, none",
                              "decimal or 0x hexadecimal", "Exit status: 0 protocol written, 1 ", ", 2 wrong usage",
                              "text (the protocol, default) or jsonl", "SOURCE - reads standard input",
                              "man seqlens-cli"})
        EXPECT_NE(text.find(words), std::string::npos) << words;

    // --help wins over everything else on the line, wherever it stands.
    const std::string helpAnywhere[] = {"-h", "-e notes '" + song + "' --help", "--bogus --help"};
    for (const std::string& args : helpAnywhere) {
        CliResult again = run(args);
        EXPECT_EQ(again.status, 0) << args;
        EXPECT_EQ(again.out, help.out) << args;
    }
}

TEST_F(Cli, VersionNeedsNoSourceAndWritesOneLine) {
    std::string song = write("song.mid", fixture());
    const std::string versionAnywhere[] = {"--version", "-e notes --version '" + song + "'"};
    for (const std::string& args : versionAnywhere) {
        CliResult r = run(args);
        EXPECT_EQ(r.status, 0) << args;
        // The project's version (CMake's project(VERSION)) and a line feed, nothing else.
        EXPECT_EQ(r.out, "seqlens-cli " SEQLENS_VERSION "\n") << args;
        EXPECT_EQ(r.err, "") << args;
    }
}

TEST_F(Cli, UsageErrorsNameTheWordAsTypedAndPointToHelp) {
    const std::string song = "'" + write("song.mid", fixture()) + "'";
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {song + " --events", "option --events needs a value"},
        {song + " -c", "option -c needs a value"},
        {song + " --masks=", "option --masks needs a value"},
        {"-z " + song, "unknown option -z"},
        {song + " --bogus=1", "unknown option --bogus=1"},
        {"--Output x.txt " + song, "unknown option --Output"},  // names are matched exactly
        {song + " -- " + song, "only one source file can be analysed at a time"},
        {song + " " + song + " " + song, "only one source file can be analysed at a time"},
        {"-e -x " + song, "unknown event kind -x"},  // a value may start with a dash
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, std::string("seqlens-cli: ") + c.says + "\nTry 'seqlens-cli --help'.\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
    // A switch given a value it cannot take is a usage error too.
    CliResult flag = run("--append=maybe " + song);
    EXPECT_EQ(flag.status, 2);
    EXPECT_NE(flag.err.find("\nTry 'seqlens-cli --help'.\n"), std::string::npos) << flag.err;
    EXPECT_EQ(flag.out, "");
}

TEST_F(Cli, OptionsMayFollowTheSourceAndTakeTheirValueJoinedOrSeparate) {
    const std::string song = "'" + write("song.mid", fixture()) + "'";
    CliResult byMasks = run("--masks 0x3,0x10200,0xffff " + song);  // notes on channel 10, no summary
    ASSERT_EQ(byMasks.status, 0) << byMasks.err;
    ASSERT_NE(byMasks.out.find("\n"), std::string::npos);
    const std::string spellings[] = {
        song + " -e notes -c 10 --no-summary",
        "--events=notes --channels=10 --no-summary " + song,
        "-enotes -c10 --no-summary " + song,
        "-e program -e notes -c 1-16 -c 10 --no-summary --no-summary " + song,  // the last value counts
        "-e notes -c 10 --no-summary -- " + song,
    };
    for (const std::string& args : spellings) {
        CliResult r = run(args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        EXPECT_EQ(r.out, byMasks.out) << args;
    }

    // After "--" a word that starts with a dash is the source.
    CliResult dashed = run("-- -no-such-song.mid");
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err, "seqlens-cli: -no-such-song.mid: OPEN SOURCE (No such file or directory)\n");

    // --output=FILE names the protocol file like -o FILE.
    std::string out = path("joined.txt");
    CliResult joined = run("--masks 0x200,0,1 --output='" + out + "' " + song);
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(read(out), header(song.substr(1, song.size() - 2), "\r\n"));
}

TEST_F(Cli, UsageErrorsExitWithTwoAndSayWhy) {
    std::string song = write("song.mid", fixture());
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"", "no source file given"},
        {"--bogus '" + song + "'", "unknown option --bogus"},
        {"'" + song + "' -o", "option -o needs a value"},
        {"'" + song + "' '" + song + "'", "only one source file"},
        {"-e drums '" + song + "'", "unknown event kind drums"},
        {"-c 17 '" + song + "'", "not a channel list: 17"},
        {"-c 0 '" + song + "'", "not a channel list: 0"},
        {"-c 3x '" + song + "'", "not a channel list: 3x"},
        {"-c 2- '" + song + "'", "not a channel list: 2-"},
        {"-c ' 1' '" + song + "'", "not a channel list:  1"},
        {"-c '' '" + song + "'", "option --channels needs a value"},
        {"-c 1,,2 '" + song + "'", "empty item in --channels 1,,2"},
        {"-c 1, '" + song + "'", "empty item in --channels 1,"},
        {"-e '' '" + song + "'", "option --events needs a value"},
        {"-e ,notes '" + song + "'", "empty item in --events ,notes"},
        {"-m '' '" + song + "'", "option --meta needs a value"},
        {"--hex '' '" + song + "'", "option --hex needs a value"},
        {"--hex meta,,sysex '" + song + "'", "empty item in --hex meta,,sysex"},
        {"--masks '' '" + song + "'", "option --masks needs a value"},
        {"--masks 1,,2,3 '" + song + "'", "empty item in --masks 1,,2,3"},
        {"-o '' '" + song + "'", "option --output needs a value"},
        {"-i '' '" + song + "'", "option --ins needs a value"},
        {"-c 5-2 '" + song + "'", "not a channel list: 5-2"},
        {"-m words '" + song + "'", "unknown meta kind words"},
        {"--hex notes '" + song + "'", "unknown hex dump kind notes"},
        {"--masks 1,2 '" + song + "'", "--masks needs three words"},
        {"--masks 0x,0,0 '" + song + "'", "not a mask"},
        {"--masks ff,0,0 '" + song + "'", "not a mask"},
        {"--masks 4294967296,0,0 '" + song + "'", "not a mask"},
        {"--append --clear -o '" + path("p.txt") + "' '" + song + "'", "exclude each other"},
        {"--list-definitions '" + song + "'", "need --ins FILE"},
        {"--gm-names -i '" + path("x.ins") + "' '" + song + "'", "--gm-names and --ins exclude each other"},
        {"--gm-names --definition 0 '" + song + "'", "need --ins FILE"},
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST_F(Cli, SourceErrorsNameTheFileAndTheCause) {
    std::string missing = path("missing.mid");
    CliResult none = run("'" + missing + "'");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "seqlens-cli: " + missing + ": OPEN SOURCE (No such file or directory)\n");
    EXPECT_EQ(none.out, "");

    // An F4 status after one note: the protocol of what was read is still written.
    Bytes bad = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 100}).ev(0, {0xF4}).end()).bytes();
    std::string badPath = write("bad.mid", bad);
    CliResult corrupt = run("--masks 0x40000003,0x10001,0 '" + badPath + "'");
    EXPECT_EQ(corrupt.status, 1);
    EXPECT_EQ(corrupt.err, "seqlens-cli: " + badPath + ": CORRUPT SOURCE\n");
    EXPECT_EQ(corrupt.out.rfind(header(badPath, "\n") + "<0017> 90 3c 64 \n", 0), 0u) << corrupt.out;

    std::string text = write("text.mid", Bytes{'h', 'e', 'l', 'l', 'o'});
    CliResult notMidi = run("'" + text + "'");
    EXPECT_EQ(notMidi.status, 1);
    EXPECT_EQ(notMidi.err, "seqlens-cli: " + text + ": NO MTHD\n");
}

TEST_F(Cli, StandardOutputEndsLinesInLfOrWithCrlfInCrLf) {
    std::string song = write("song.mid", fixture());
    CliResult lf = run("--masks 0x40000003,0x10200,0 '" + song + "'");
    EXPECT_EQ(lf.status, 0);
    EXPECT_EQ(lf.err, "");
    EXPECT_EQ(lf.out.rfind(header(song, "\n") + "<0017> 99 24 64 \n", 0), 0u) << lf.out;
    EXPECT_EQ(lf.out.find('\r'), std::string::npos);

    CliResult crlf = run("--crlf --masks 0x40000003,0x10200,0 '" + song + "'");
    EXPECT_EQ(crlf.status, 0);
    EXPECT_EQ(crlf.out.rfind(header(song, "\r\n") + "<0017> 99 24 64 \r\n", 0), 0u) << crlf.out;
    // Every line feed has its carriage return.
    for (size_t i = 0; i < crlf.out.size(); ++i) {
        if (crlf.out[i] == '\n') {
            EXPECT_TRUE(i > 0 && crlf.out[i - 1] == '\r') << i;
        }
    }

    // Event mask 0 writes nothing at all.
    CliResult nothing = run("--masks 0,0xffffffff,0xffff '" + song + "'");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
}

TEST_F(Cli, FilterOptionsSetTheBitsOfTheMasks) {
    std::string song = write("song.mid", fixture());
    struct Case {
        std::string options, masks;
    } cases[] = {
        {"-e notes -c 10 --hex midi --no-summary", "0x40000003,66048,65535"},
        {"-e notes,program -c 1-4,10 --no-summary", "0x13,0x9020f,0xffff"},
        {"--no-sysex --no-system --no-summary", "0x3fffe7f,0x3fffff,0xffff"},
        {"-e meta -m tempo,chunks --hex meta --no-summary", "0x23fffe00,0xffff,0xc00"},
        {"-m none --hex sysex --no-summary", "0x100001ff,0x3fffff,0"},
        {"-e sysex,system,pitchwheel -m sequence --hex all", "0x740001c0,0x20ffff,1"},
    };
    for (const Case& c : cases) {
        CliResult byOptions = run(c.options + " '" + song + "'");
        CliResult byMasks = run("--masks " + c.masks + " '" + song + "'");
        EXPECT_EQ(byOptions.status, 0) << c.options << byOptions.err;
        EXPECT_EQ(byMasks.status, 0) << c.masks << byMasks.err;
        EXPECT_EQ(byOptions.out, byMasks.out) << c.options << " vs " << c.masks;
    }
    // The hex dumps that the options choose really appear.
    CliResult meta = run("-e meta -m tempo --hex meta --no-summary '" + song + "'");
    EXPECT_NE(meta.out.find("\n<001e> ff 51 03 07 a1 20 \n"), std::string::npos) << meta.out;
    EXPECT_EQ(meta.out.find("<0017>"), std::string::npos);
}

TEST_F(Cli, EveryFilterNameAndAliasChoosesTheBitsOfItsKinds) {
    // One event of every kind the names choose.
    Track t;
    t.ev(0, {0x90, 60, 100})
        .ev(0, {0x80, 60, 0})
        .ev(0, {0xA0, 60, 10})
        .ev(0, {0xB0, 7, 100})
        .ev(0, {0xC0, 5})
        .ev(0, {0xD0, 9})
        .ev(0, {0xE0, 0, 64})
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .ev(0, {0xF8})
        .meta(0, 0x00, {0x00, 0x01})
        .text(0, 0x01, "text")
        .text(0, 0x02, "copyright")
        .text(0, 0x03, "name")
        .text(0, 0x04, "instrument")
        .text(0, 0x05, "lyric")
        .text(0, 0x06, "marker")
        .text(0, 0x07, "cue")
        .meta(0, 0x20, {0x00})
        .meta(0, 0x21, {0x00})
        .meta(0, 0x51, {0x07, 0xA1, 0x20})
        .meta(0, 0x54, {0x60, 0x00, 0x00, 0x00, 0x00})
        .meta(0, 0x58, {0x04, 0x02, 0x18, 0x08})
        .meta(0, 0x59, {0x00, 0x00})
        .meta(0, 0x7F, {0x43, 0x7B, 0x00})
        .end();
    std::string song = write("kinds.mid", SmfBuilder(0, 1, 96).track(t).bytes());
    const std::string headerOnly = run("-e none --no-summary '" + song + "'").out;
    struct Case {
        std::string options, masks;
    } cases[] = {
        {"-e notes", "0x3,0x1ffff,0xffff"},
        {"-e aftertouch", "0x4,0x2ffff,0xffff"},
        {"-e control", "0x8,0x4ffff,0xffff"},
        {"-e program", "0x10,0x8ffff,0xffff"},
        {"-e pressure", "0x20,0x10ffff,0xffff"},
        {"-e pitchwheel", "0x40,0x20ffff,0xffff"},
        {"-e Pitch", "0x40,0x20ffff,0xffff"},
        {"-e sysex", "0x80,0xffff,0xffff"},
        {"-e system", "0x100,0xffff,0xffff"},
        {"-e meta -m sequence", "0x3fffe00,0xffff,0x1"},
        {"-e meta -m seqnum", "0x3fffe00,0xffff,0x1"},
        {"-e meta -m text", "0x3fffe00,0xffff,0x2"},
        {"-e meta -m copyright", "0x3fffe00,0xffff,0x4"},
        {"-e meta -m name", "0x3fffe00,0xffff,0x8"},
        {"-e meta -m instrument", "0x3fffe00,0xffff,0x10"},
        {"-e meta -m lyric", "0x3fffe00,0xffff,0x20"},
        {"-e meta -m marker", "0x3fffe00,0xffff,0x40"},
        {"-e meta -m cue", "0x3fffe00,0xffff,0x80"},
        {"-e meta -m prefix", "0x3fffe00,0xffff,0x100"},
        {"-e meta -m port", "0x3fffe00,0xffff,0x200"},
        {"-e meta -m chunks", "0x3fffe00,0xffff,0x400"},
        {"-e meta -m tempo", "0x3fffe00,0xffff,0x800"},
        {"-e meta -m smpte", "0x3fffe00,0xffff,0x1000"},
        {"-e meta -m timesig", "0x3fffe00,0xffff,0x2000"},
        {"-e meta -m keysig", "0x3fffe00,0xffff,0x4000"},
        {"-e meta -m xf", "0x3fffe00,0xffff,0x8000"},
        {"-e notes --hex channel", "0x40000003,0x1ffff,0xffff"},
        {"-e all -m all", "0x3ffffff,0x3fffff,0xffff"},
    };
    for (const Case& c : cases) {
        CliResult byOptions = run(c.options + " --no-summary '" + song + "'");
        CliResult byMasks = run("--masks " + c.masks + " '" + song + "'");
        EXPECT_EQ(byOptions.status, 0) << c.options << byOptions.err;
        EXPECT_EQ(byOptions.out, byMasks.out) << c.options << " vs " << c.masks;
        EXPECT_NE(byOptions.out, headerOnly) << c.options << ": the fixture shows no line of this kind";
    }
    // A meta kind is no event kind, and the other way round.
    CliResult metaAsEvent = run("-e text '" + song + "'");
    EXPECT_EQ(metaAsEvent.status, 2);
    EXPECT_NE(metaAsEvent.err.find("unknown event kind text"), std::string::npos) << metaAsEvent.err;
    CliResult eventAsMeta = run("-m notes '" + song + "'");
    EXPECT_EQ(eventAsMeta.status, 2);
    EXPECT_NE(eventAsMeta.err.find("unknown meta kind notes"), std::string::npos) << eventAsMeta.err;
}

TEST_F(Cli, ProtocolFileNeedsAppendOrClearWhenNotEmpty) {
    std::string song = write("song.mid", fixture());
    std::string out = path("protocol.txt");
    const std::string masks = " --masks 0x200,0,1 '" + song + "'";  // sequence numbers only: just the header
    const std::string one = header(song, "\r\n");

    CliResult fresh = run("-o '" + out + "'" + masks);
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "");
    EXPECT_EQ(read(out), one);

    CliResult refused = run("-o '" + out + "'" + masks);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("protocol file " + out + " is not empty: use --append or --clear"), std::string::npos)
        << refused.err;
    EXPECT_EQ(read(out), one) << "left untouched";

    CliResult appended = run("--append -o '" + out + "'" + masks);
    EXPECT_EQ(appended.status, 0);
    EXPECT_EQ(read(out), one + one);

    CliResult cleared = run("--output '" + out + "' --clear" + masks);
    EXPECT_EQ(cleared.status, 0);
    EXPECT_EQ(read(out), one);
}

TEST_F(Cli, ProtocolFileThatCannotBeOpenedIsAnErrorWithItsCause) {
    std::string song = write("song.mid", fixture());
    std::string out = path("no/such/folder/p.txt");
    CliResult r = run("-o '" + out + "' '" + song + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "seqlens-cli: " + out + ": File could not be opened  2 (No such file or directory)\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(Cli, AFaultyDefinitionFileIsOneLineNamingTheFileAndTheCause) {
    std::string song = write("song.mid", fixture());
    std::string noSection = write("plain.ins", Bytes{'h', 'i', '\n'});
    std::string noNames = write("empty.ins", Bytes{'.', 'I', 'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't', ' ', 'D', 'e',
                                                  'f', 'i', 'n', 'i', 't', 'i', 'o', 'n', 's', '\n'});
    std::string missing = path("missing.ins");
    std::string missingModels = path("missing.4xg");
    struct Case {
        std::string args, says;
    } cases[] = {
        {"-i '" + noSection + "'", "Instrumentdefinition " + noSection + " not correct (1)"},
        {"-i '" + noNames + "'", "Instrument Definition File " + noNames + " not correct"},
        {"-i '" + missing + "'", "Instrumentdefinition " + missing + " not found (No such file or directory)"},
        {"-x '" + missingModels + "'",
         "Effect definition file " + missingModels + " could not be opened (No such file or directory)"},
    };
    for (const Case& c : cases) {
        CliResult r = run(c.args + " '" + song + "'");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, "seqlens-cli: " + c.says + "\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST_F(Cli, GmNamesUseTheBuiltInDefinitionInTheProtocolAndTheJsonLines) {
    Track t;
    t.ev(0, {0xB0, 0x00, 0x00})   // bank 0 ...
        .ev(0, {0xB0, 0x20, 0x03})  // ... LSB 3
        .ev(0, {0xC0, 0x28})        // program 41
        .ev(0, {0xC9, 0x00})        // channel 10
        .ev(0, {0x99, 0x26, 0x64})  // snare
        .end();
    std::string song = write("gm.mid", SmfBuilder(0, 1, 96).track(t).bytes());
    CliResult named = run("--gm-names -e program,notes --no-summary '" + song + "'");
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, "");  // no "bank not found"
    EXPECT_EQ(named.out, "\nS E Q L E N S   P R O T O C O L\nFile \"" + song +
                             "\"\nIns-File \"(built-in)\"  Ins-Definition \"General MIDI\"\n\n"
                             "001:01:000\tchan 01\tProgramChange\t\"General Midi\"\t\"41 Violin\"\n"
                             "001:01:000\tchan 10\tProgramChange\t\"GM Percussion\"\t\"\"\n"
                             "001:01:000\tchan 10\tNote On \tnote D1  \"Acoustic Snare\"\tvel 100\n");

    // Without it the protocol is as it always was.
    CliResult plain = run("-e program,notes --no-summary '" + song + "'");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, header(song, "\n") + "001:01:000\tchan 01\tProgramChange\t voice 41\n"
                                                "001:01:000\tchan 10\tProgramChange\t voice 01\n"
                                                "001:01:000\tchan 10\tNote On \tnote D1 \tvel 100\n");

    // The JSON lines carry the same names as fields beside the same lines.
    CliResult json = run("--gm-names --format jsonl -e program,notes '" + song + "'");
    ASSERT_EQ(json.status, 0) << json.err;
    for (const char* field : {"\"bank_name\":\"General Midi\"", "\"program_name\":\"41 Violin\"",
                              "\"bank_name\":\"GM Percussion\"", "\"key_name\":\"Acoustic Snare\"",
                              "ProgramChange\\t\\\"General Midi\\\"\\t\\\"41 Violin\\\""})
        EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;
}

}  // namespace
}  // namespace seqlens::test
