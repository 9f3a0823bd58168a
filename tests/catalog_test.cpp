// seqlens-cli catalog over small trees built in the test: which files get
// rows and in which order, what a row says, and that an interrupted run
// leaves only whole rows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli_runner.h"
#include "tests/corpus.h"
#include "tests/smf_builder.h"
#include "tests/temp_dir.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

// One CSV record per line (the tool quotes fields holding commas and quotes;
// line feeds inside fields do not occur in these fixtures).
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

using Row = std::map<std::string, std::string>;

// The rows of a CSV text by column name; the lines must end in CR LF.
std::vector<Row> csvRows(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its CR LF: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    std::vector<Row> rows;
    if (lines.empty()) return rows;
    std::vector<std::string> names = csvFields(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = csvFields(lines[i]);
        EXPECT_EQ(fields.size(), names.size()) << lines[i];
        Row row;
        for (size_t f = 0; f < names.size() && f < fields.size(); ++f) row[names[f]] = fields[f];
        rows.push_back(row);
    }
    return rows;
}

class Catalog : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testTempDir()) / "catalog";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }

    fs::path dir_;
};

Bytes tempo(uint32_t microseconds) {
    return {static_cast<uint8_t>(microseconds >> 16), static_cast<uint8_t>(microseconds >> 8),
            static_cast<uint8_t>(microseconds)};
}

// A song with a name, XG System On, XF version, a lyrics cue, notes and a program.
Bytes xgSong() {
    Track t;
    t.text(0, 0x03, "Fixture Song")
        .text(0, 0x02, "(C) Nobody")
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})  // XG System On
        .meta(0, 0x7F, {0x43, 0x7B, 0x00, 0x58, 0x46, 0x30, 0x32, 0x00, 0x1B})  // XF version "XF02"
        .text(0, 0x07, "$Lyrc1 1 0")
        .meta(0, 0x51, tempo(500000))
        .meta(0, 0x58, {3, 2, 24, 8})   // 3/4
        .meta(0, 0x59, {0x01, 0x01})    // one sharp, minor
        .ev(0, {0xB0, 0x00, 0x00})      // bank 0.0
        .ev(0, {0xB0, 0x20, 0x00})
        .ev(0, {0xC0, 0x00})            // program 1
        .ev(0, {0xC9, 0x10})            // channel 10: drum kit 17
        .ev(0, {0x90, 60, 100})
        .ev(96, {0x80, 60, 0})
        .ev(0, {0x99, 36, 90})
        .ev(96, {0x89, 36, 0})
        .end();
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

// A note under running status, a clock, and a status byte F4 that stops the reader.
Bytes brokenSong() {
    Track t;
    t.ev(0, {0x90, 60, 100}).ev(96, {60, 0}).ev(0, {0xF4}).end();
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

Bytes plainSong(uint32_t length) {
    Track t;
    t.ev(0, {0x90, 60, 100}).ev(length, {0x80, 60, 0}).end();
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

TEST_F(Catalog, TreeGivesOneRowPerMusicFileInPathOrder) {
    write("b/song.mid", xgSong());
    write("a/deeper/still/song.MID", plainSong(96));
    write("a/broken.mid", brokenSong());
    write("a/notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    write("c/untitled", plainSong(192));  // no telling name: its first bytes tell
    write("c/bank.syx", Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7,                          // GM System On
                              0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});  // XG System On
    write("c/empty.syx", Bytes{});
    write("c/bank-without-extension", Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    {
        // A RIFF RMID wrapper around a song of 192 ticks: 1 second.
        Bytes song = plainSong(192), riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
        for (int i = 0; i < 4; ++i) riff.push_back(static_cast<uint8_t>(song.size() >> (8 * i)));
        riff.insert(riff.end(), song.begin(), song.end());
        write("c/wrapped.rmi", riff);
    }
    fs::create_directory_symlink("..", dir_ / "b" / "loop");          // a link loop
    fs::create_directory_symlink(dir_ / "b", dir_ / "c" / "b-again");  // the same folder twice

    CliResult r = runCli("catalog " + quoted(dir_.string()));
    EXPECT_EQ(r.status, 1) << r.err;  // the broken file did not read cleanly
    std::vector<Row> rows = csvRows(r.out);

    struct Expected {
        const char* path;
        const char* result;
        const char* kind;
        const char* notes;
    } expected[] = {
        {"a/broken.mid", "CORRUPT SOURCE", "midi", "1"},
        {"a/deeper/still/song.MID", "MF OK", "midi", "1"},
        {"b/song.mid", "MF OK", "midi", "2"},
        {"c/bank-without-extension", "MF OK", "sysex_bank", ""},  // '-' sorts before '.'
        {"c/bank.syx", "MF OK", "sysex_bank", ""},
        {"c/empty.syx", "MF OK", "sysex_bank", ""},
        {"c/untitled", "MF OK", "midi", "1"},
        {"c/wrapped.rmi", "MF OK", "midi", "1"},
    };
    ASSERT_EQ(rows.size(), std::size(expected)) << r.out;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["path"], (dir_ / expected[i].path).string());
        EXPECT_EQ(rows[i]["result"], expected[i].result) << expected[i].path;
        EXPECT_EQ(rows[i]["kind"], expected[i].kind) << expected[i].path;
        EXPECT_EQ(rows[i]["notes"], expected[i].notes) << expected[i].path;
    }
    EXPECT_EQ(rows[4]["sysex"], "2");
    EXPECT_EQ(rows[4]["universal_sysex"], "1");
    EXPECT_EQ(rows[4]["xg_sysex"], "1");
    EXPECT_EQ(rows[4]["seconds"], "");  // a bank has no playing time
    EXPECT_EQ(rows[7]["seconds"], "1");

    // Whatever the number of workers, the same text.
    for (const char* jobs : {"1", "3"}) {
        CliResult again = runCli("catalog --jobs " + std::string(jobs) + " " + quoted(dir_.string()));
        EXPECT_EQ(again.out, r.out) << jobs;
    }
}

TEST_F(Catalog, MissingAndCleanRunsSetTheExitStatus) {
    std::string song = write("song.mid", plainSong(96));
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {quoted(song), 0},
        {quoted(song) + " " + quoted(path("missing.mid")), 1},
        {"", 2},
        {"--format xml " + quoted(song), 2},
        {"--jobs 0 " + quoted(song), 2},
        {"--bogus " + quoted(song), 2},
        {"-e nonsense " + quoted(song), 2},
        {"-c 1,,2 " + quoted(song), 2},
        {"-c 17 " + quoted(song), 2},
        {"--protocols " + quoted(path("p")) + " -e '' " + quoted(song), 2},
    };
    for (const Case& c : cases) {
        CliResult r = runCli("catalog " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    }
    CliResult missing = runCli("catalog " + quoted(path("missing.mid")));
    std::vector<Row> rows = csvRows(missing.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["result"], "OPEN SOURCE (No such file or directory)");
}

// The result of a file that did not read cleanly is what a single run says about it.
TEST_F(Catalog, ResultSaysWhatASingleRunSays) {
    Track cut;
    cut.ev(0, {0x90, 60, 100}).raw({0x00, 0xFF, 0x01, 0x82, 0x2C, 'a', 'b', 'c'});  // text declaring 300 bytes
    Bytes truncated = SmfBuilder(0, 1, 96).raw({'M', 'T', 'r', 'k', 0, 0, 0, 12}).raw(cut.bytes()).bytes();
    struct Case {
        const char* name;
        Bytes bytes;
        const char* starts;
    } cases[] = {
        {"cut.mid", truncated, "truncated: "},
        {"broken.mid", brokenSong(), "CORRUPT SOURCE"},
        {"missing.mid", {}, "OPEN SOURCE ("},
    };
    for (const Case& c : cases) {
        std::string file = c.bytes.empty() ? path(c.name) : write(c.name, c.bytes);
        CliResult single = runCli(quoted(file));
        CliResult catalog = runCli("catalog " + quoted(file));
        EXPECT_EQ(catalog.status, 1) << c.name;
        std::vector<Row> rows = csvRows(catalog.out);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0]["result"].rfind(c.starts, 0), 0u) << rows[0]["result"];
        EXPECT_EQ("seqlens-cli: " + file + ": " + rows[0]["result"] + "\n", single.err) << c.name;
    }
}

// The events of a full protocol (a line with a time stamp, or a chunk
// header's line of stars: the fixtures hold no other kind), and its summary's lines.
struct Protocol {
    size_t events = 0;
    std::vector<std::string> summary;
};

Protocol protocolOf(const std::string& file) {
    CliResult r = runCli("'" + file + "'");
    Protocol p;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        if (end == std::string::npos) end = r.out.size();
        lines.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    size_t summary = 0;
    for (; summary < lines.size() && lines[summary] != "Summary"; ++summary) {
        const std::string& line = lines[summary];
        if (line.starts_with("***") || (line.size() > 10 && line[3] == ':' && line[6] == ':')) ++p.events;
    }
    if (summary < lines.size()) p.summary.assign(lines.begin() + static_cast<long>(summary) + 1, lines.end());
    return p;
}

std::string summaryValue(const Protocol& p, const std::string& label) {
    for (const std::string& line : p.summary)
        if (line.size() > label.size() && line.ends_with("\t" + label)) return line.substr(0, line.find('\t'));
    return "?";
}

TEST_F(Catalog, RowAgreesWithTheSummaryOfTheFullProtocol) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* contents;
    } cases[] = {
        {"xg.mid", xgSong(), "XG, XF, Lyrics"},
        {"plain.mid", plainSong(96), ""},
        {"broken.mid", brokenSong(), ""},
    };
    for (const Case& c : cases) {
        std::string file = write(c.name, c.bytes);
        Protocol p = protocolOf(file);
        std::vector<Row> rows = csvRows(runCli("catalog " + quoted(file)).out);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        Row& row = rows[0];
        EXPECT_EQ(row["contents"], c.contents) << c.name;
        std::string summaryContents = p.summary.size() > 1 && p.summary[1].find('\t') == std::string::npos &&
                                              !p.summary[1].starts_with("Songname")
                                          ? p.summary[1]
                                          : "";
        EXPECT_EQ(row["contents"], summaryContents) << c.name;
        EXPECT_EQ(row["notes"], summaryValue(p, "Note on")) << c.name;
        EXPECT_EQ(row["events"], std::to_string(p.events)) << c.name;
    }
    std::vector<Row> rows = csvRows(runCli("catalog " + quoted(path("xg.mid"))).out);
    ASSERT_EQ(rows.size(), 1u);
    Row& xg = rows[0];
    EXPECT_EQ(xg["song_name"], "Fixture Song");
    EXPECT_EQ(xg["copyright"], "(C) Nobody");
    EXPECT_EQ(xg["time_signature"], "3/4");
    EXPECT_EQ(xg["key"], "Em");
    EXPECT_EQ(xg["tempo_bpm"], "120");
    EXPECT_EQ(xg["programs"], "0.0.1 Acoustic Grand");
    EXPECT_EQ(xg["drum_kits"], "0.0.17");
    EXPECT_EQ(xg["xg_sysex"], "1");
}

// The corpus files: the row's counts and contents are those of the file's own protocol.
TEST_F(Catalog, CorpusRowsAgreeWithTheirProtocols) {
    fs::path corpus = corpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::vector<Row> rows = csvRows(runCli("catalog " + quoted(corpus.string())).out);
    ASSERT_FALSE(rows.empty());
    for (Row& row : rows) {
        Protocol p = protocolOf(row["path"]);
        if (p.summary.empty()) continue;
        if (row["kind"] != "sysex_bank") {
            EXPECT_EQ(row["notes"], summaryValue(p, "Note on")) << row["path"];
        }
        EXPECT_EQ(row["sysex"], summaryValue(p, "System exclusive")) << row["path"];
    }
}

Bytes tempoTrack(std::initializer_list<std::pair<uint32_t, uint32_t>> marks, uint32_t end) {
    Track t;
    uint32_t at = 0;
    for (const auto& [tick, microseconds] : marks) {
        t.meta(tick - at, 0x51, tempo(microseconds));
        at = tick;
    }
    t.end(end - at);
    return t.bytes();
}

Bytes noteTrack(uint32_t length) {
    Track t;
    t.ev(0, {0x90, 60, 100}).ev(length, {0x80, 60, 0}).end();
    return t.bytes();
}

// `rests` deltas of the largest a delta time can be, each before a clock tick.
Bytes longTrack(int rests) {
    Track t;
    for (int i = 0; i < rests; ++i) t.ev(0x0FFFFFFF, {0xF8});
    t.end();
    return t.bytes();
}

// A lyric far into the song.
Bytes lyricTrack(uint32_t at) {
    Track t;
    t.text(at, 0x05, "la").end();
    return t.bytes();
}

// A style: a song track of 2 seconds, a CASM chunk and an OTSc chunk whose
// track has a tempo and lasts long.
Bytes styleWithOts() {
    Track ots;
    ots.meta(0, 0x51, tempo(2000000)).ev(0, {0xC0, 0x05}).end(96000);
    Bytes otsChunk = SmfBuilder(0, 1, 96).track(ots).bytes();
    otsChunk.erase(otsChunk.begin(), otsChunk.begin() + 14);  // the MTrk chunk alone
    return SmfBuilder(0, 1, 96)
        .chunk("MTrk", noteTrack(384))
        .chunk("CASM", {'C', 'S', 'E', 'G', 0, 0, 0, 0})
        .chunk("OTSc", otsChunk)
        .bytes();
}

TEST_F(Catalog, SecondsFollowTheTempoMap) {
    auto smf = [](uint16_t format, uint16_t division, std::initializer_list<Bytes> tracks) {
        SmfBuilder b(format, static_cast<uint16_t>(tracks.size()), division);
        for (const Bytes& t : tracks) b.chunk("MTrk", t);
        return b.bytes();
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* seconds;
        const char* tempo;
    } cases[] = {
        // No tempo at all: 120 beats per minute, 10 quarters of 96 ticks.
        {"none.mid", smf(0, 96, {noteTrack(960)}), "5", ""},
        // 60 bpm for a quarter, then 240 bpm for a quarter.
        {"change.mid", smf(0, 480, {tempoTrack({{0, 1000000}, {480, 250000}}, 960)}), "1.25", "60"},
        // A tempo later in the song: 120 bpm until it.
        {"late.mid", smf(0, 100, {tempoTrack({{200, 1000000}}, 400)}), "3", "60"},
        // Format 1: the tempo track rules the longer note track.
        {"format1.mid", smf(1, 96, {tempoTrack({{0, 250000}, {192, 1000000}}, 192), noteTrack(384)}), "2.5", "240"},
        // A tempo at the very end changes nothing.
        {"atend.mid", smf(1, 96, {tempoTrack({{960, 1000000}}, 960), noteTrack(96)}), "5", "60"},
        // Format 2: each track on its own tempos; the longest counts.
        {"format2.mid", smf(2, 96, {tempoTrack({{0, 2000000}}, 96), tempoTrack({{0, 250000}}, 480)}), "2", "30"},
        // Time code: 25 frames of 40 ticks a second, tempos do not count.
        {"smpte.mid", smf(0, 0xE728, {tempoTrack({{0, 1000000}}, 2500)}), "2.5", "60"},
        // Past 32 bits of ticks: 17 rests of 2^28 - 1 ticks at 96 a quarter and 120 bpm.
        {"long.mid", smf(0, 96, {longTrack(17)}), "23767722.578", ""},
        // The tracks of a style's OTSc chunk are settings, not the song: neither their tempo nor their length counts.
        {"ots.sty", styleWithOts(), "2", ""},
        // An XF karaoke chunk read as a track is no part of the song's clock either.
        {"karaoke.mid", SmfBuilder(0, 1, 96).chunk("MTrk", noteTrack(384)).chunk("XFKM", lyricTrack(9600)).bytes(),
         "2", ""},
    };
    for (const Case& c : cases) {
        std::string file = write(c.name, c.bytes);
        std::vector<Row> rows = csvRows(runCli("catalog " + quoted(file)).out);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0]["seconds"], c.seconds) << c.name;
        EXPECT_EQ(rows[0]["tempo_bpm"], c.tempo) << c.name;
    }
}

TEST_F(Catalog, TextsFromFilesAreSafeInCsvAndJson) {
    struct Case {
        const char* name;
        std::string songName;
        const char* csvField;   // as it stands in the CSV line
        const char* jsonValue;  // as it stands in the JSON line
    } cases[] = {
        {"comma.mid", "Song, with comma", "\"Song, with comma\"", "\"Song, with comma\""},
        {"quote.mid", "Say \"hi\"", "\"Say \"\"hi\"\"\"", "\"Say \\\"hi\\\"\""},
        {"latin.mid", "Caf\xE9", "Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
        {"formula.mid", "=1+2", "'=1+2", "\"=1+2\""},
        {"control.mid", "a\x01z", "a\x01z", "\"a\\u0001z\""},
    };
    for (const Case& c : cases) {
        Track t;
        t.text(0, 0x03, c.songName).end();
        std::string file = write(c.name, SmfBuilder(0, 1, 96).track(t).bytes());
        CliResult csv = runCli("catalog " + quoted(file));
        EXPECT_NE(csv.out.find("," + std::string(c.csvField) + ","), std::string::npos) << c.name << "\n" << csv.out;
        CliResult json = runCli("catalog --format jsonl " + quoted(file));
        EXPECT_NE(json.out.find("\"song_name\":" + std::string(c.jsonValue) + ","), std::string::npos)
            << c.name << "\n" << json.out;
        EXPECT_EQ(json.out.back(), '\n');
        EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line per file";
    }
}

TEST_F(Catalog, ProtocolsMirrorTheTreeAndMatchSingleRuns) {
    write("lib/pop/xg.mid", xgSong());
    write("lib/broken.mid", brokenSong());
    const fs::path out = dir_ / "protocols";
    struct Case {
        const char* filters;
    } cases[] = {{""}, {"-e notes,meta -m name "}, {"--no-summary --hex all "}};
    for (const Case& c : cases) {
        fs::remove_all(out);
        CliResult r = runCli(std::string("catalog ") + c.filters + "--protocols " + quoted(out.string()) + " " +
                             quoted(path("lib")));
        EXPECT_EQ(r.status, 1) << r.err;
        for (const char* name : {"pop/xg.mid", "broken.mid"}) {
            const std::string single = path("single.txt");
            fs::remove(single);
            runCli(std::string(c.filters) + "-o " + quoted(single) + " " + quoted(path(std::string("lib/") + name)));
            EXPECT_EQ(readWholeFile((out / (std::string(name) + ".txt")).string()), readWholeFile(single))
                << c.filters << name;
        }
        // The rows tell what a full protocol would, whatever the filters.
        std::vector<Row> rows = csvRows(r.out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1]["contents"], "XG, XF, Lyrics") << c.filters;
        EXPECT_EQ(rows[1]["song_name"], "Fixture Song") << c.filters;
    }
}

// SIGINT while many files are read: the run ends soon, and every row written is whole.
TEST_F(Catalog, InterruptLeavesOnlyWholeRows) {
    // A song long enough that the run lasts well beyond the moment of the signal.
    Track t;
    for (int i = 0; i < 4000; ++i) t.ev(0, {0x90, 60, 100}).ev(10, {0x80, 60, 0});
    t.text(0, 0x03, "a name, with a comma").end();
    Bytes song = SmfBuilder(0, 1, 96).track(t).bytes();
    for (int folder = 0; folder < 12; ++folder)
        for (int file = 0; file < 50; ++file)
            write("tree/" + std::to_string(folder) + "/" + std::to_string(file) + ".mid", song);

    const std::string output = path("rows.csv");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen(output.c_str(), "wb", stdout);
        std::freopen("/dev/null", "wb", stderr);
        execl(SEQLENS_CLI_PATH, SEQLENS_CLI_PATH, "catalog", "--jobs", "2", path("tree").c_str(), nullptr);
        _exit(127);
    }
    // Wait for the first rows, then interrupt.
    std::error_code missing;
    for (int i = 0; i < 2000 && (fs::file_size(output, missing) < 2000 || missing); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGINT);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself";
    int status = WEXITSTATUS(raw);
    EXPECT_TRUE(status == 130 || status == 0) << status;  // 0: all was done before the signal

    std::vector<Row> rows = csvRows(readWholeFile(output));
    if (status == 130) {
        EXPECT_LT(rows.size(), 600u);
    }
    std::string previous;
    for (Row& row : rows) {
        EXPECT_EQ(row["result"], "MF OK");
        EXPECT_EQ(row["song_name"], "a name, with a comma");
        EXPECT_EQ(row["drum_kits"], "");
        EXPECT_LT(previous, row["path"]);
        previous = row["path"];
    }
}

// The file the rows go to is never one the catalog reads: it is refused
// before anything is read when it is one of the files given or a music file
// in a folder given, and when the walk meets it through a link. A file the
// catalog would not read (its own earlier CSV, a name made for this run) may
// lie in the folder and gets no row.
TEST_F(Catalog, TheOutputIsNeverOneOfTheFilesItReads) {
    struct Case {
        const char* what;
        const char* output;  // below the fixture folder
        const char* paths;
        int status;
        std::string err;  // after the output's path as the walk found it
    } cases[] = {
        {"a file given", "lib/a.mid", "lib/a.mid lib/b.mid", 2, ""},
        {"a music file in a folder given", "lib/a.mid", "lib", 2, ""},
        {"reached through a folder link", "other/c.mid", "lib", 2, "lib/link/c.mid"},
        {"its own CSV in the folder", "lib/old.csv", "lib", 0, ""},
        {"a new name in the folder", "lib/new.mid", "lib", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        write("lib/a.mid", xgSong());
        write("lib/b.mid", plainSong(96));
        write("lib/old.csv", Bytes{'o', 'l', 'd', '\r', '\n'});
        write("other/c.mid", plainSong(192));
        fs::create_directory_symlink(dir_ / "other", dir_ / "lib" / "link");
        const std::string output = path(c.output);
        const std::string before = readWholeFile(output);
        std::string paths;
        std::istringstream words(c.paths);
        for (std::string word; words >> word;) paths += " " + quoted(path(word));
        CliResult r = runCli("catalog -o " + quoted(output) + paths);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            const std::string named = c.err.empty() ? output : path(c.err);
            EXPECT_EQ(r.err, "seqlens-cli catalog: " + named +
                                 ": is one of the files the catalog reads; the catalog cannot be written into it\n");
            EXPECT_EQ(readWholeFile(output), before);
            EXPECT_EQ(r.out, "");
        } else {
            std::vector<Row> rows = csvRows(readWholeFile(output));
            std::vector<std::string> named;
            for (Row& row : rows) named.push_back(fs::path(row["path"]).filename().string());
            EXPECT_EQ(named, (std::vector<std::string>{"a.mid", "b.mid", "c.mid"}));
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "lib")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"a.mid", "b.mid", "link", "old.csv"};
        if (c.status == 0 && std::string(c.output) == "lib/new.mid") expected.insert(expected.begin() + 3, "new.mid");
        EXPECT_EQ(names, expected) << "no temporary file stays";
    }
}

// Two files whose protocols would have one path end the run before the second
// is read: no protocol is written over another, and no row is written.
TEST_F(Catalog, ProtocolsOfTwoFilesNeverShareAPath) {
    struct Case {
        const char* what;
        std::vector<const char*> paths;
        const char* second;  // the file that would write over the first's protocol; none when none does
        const char* protocol;
    } cases[] = {
        {"two folders holding the same names", {"copy1/abc", "copy2/abc"}, "copy2/abc/x.mid", "x.mid.txt"},
        {"two files of one name", {"copy1/abc/x.mid", "copy2/abc/x.mid"}, "copy2/abc/x.mid", "x.mid.txt"},
        {"a file and a folder holding its name", {"copy1/abc/x.mid", "copy2/abc"}, "copy2/abc/x.mid", "x.mid.txt"},
        {"one folder twice", {"copy1/abc", "copy1/abc"}, nullptr, ""},
        {"a folder and one below it", {"copy1", "copy1/abc"}, nullptr, ""},
    };
    write("copy1/abc/x.mid", plainSong(96));
    write("copy1/abc/only.mid", plainSong(96));
    write("copy2/abc/x.mid", plainSong(192));
    const fs::path protocols = dir_ / "protocols";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(protocols);
        std::string paths;
        for (const char* given : c.paths) paths += " " + quoted(path(given));
        CliResult r = runCli("catalog --protocols " + quoted(protocols.string()) + paths);
        if (!c.second) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_FALSE(r.out.empty());
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "seqlens-cli catalog: " + path("copy1/abc/x.mid") + " and " + path(c.second) +
                             " would both have their protocol in " + (protocols / c.protocol).string() +
                             ": catalog them in separate runs or with separate --protocols folders\n");
        EXPECT_EQ(r.out, "");
        // The first file's protocol may have been written; the second's never.
        const std::string written = readWholeFile((protocols / c.protocol).string());
        EXPECT_EQ(written.find(c.second), std::string::npos);
    }
}

// Starts a catalog of the tree with its rows to `output`, stops it with
// SIGINT once it has begun, and returns its exit status.
int interruptedCatalog(const std::string& tree, const std::string& output, const std::string& errors) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        std::freopen(errors.c_str(), "wb", stderr);
        execl(SEQLENS_CLI_PATH, SEQLENS_CLI_PATH, "catalog", "--jobs", "2", "-o", output.c_str(), tree.c_str(),
              nullptr);
        _exit(127);
    }
    // Begun: the run has a file in the output's folder open (the output, or
    // a new text beside it).
    const std::string folder = fs::path(output).parent_path().string() + "/";
    auto begun = [&] {
        std::error_code gone;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", gone)) {
            std::error_code unreadable;
            if (fs::read_symlink(fd.path(), unreadable).string().rfind(folder, 0) == 0) return true;
        }
        return false;
    };
    for (int i = 0; i < 4000 && !begun(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child, SIGINT);
    int raw = 0;
    if (waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return -1;
    return WEXITSTATUS(raw);
}

// Ctrl-C never costs the catalog that was there: the rows written so far go
// to a file beside it, named on standard error; without an old catalog they
// are put in place.
TEST_F(Catalog, AStoppedRunKeepsTheCatalogThatWasThere) {
    Track t;
    for (int i = 0; i < 4000; ++i) t.ev(0, {0x90, 60, 100}).ev(10, {0x80, 60, 0});
    t.end();
    Bytes song = SmfBuilder(0, 1, 96).track(t).bytes();
    for (int folder = 0; folder < 12; ++folder)
        for (int file = 0; file < 50; ++file)
            write("tree/" + std::to_string(folder) + "/" + std::to_string(file) + ".mid", song);
    const std::string old = "path,result\r\nold row,MF OK\r\n";
    for (bool wasThere : {true, false}) {
        SCOPED_TRACE(wasThere ? "a catalog was there" : "no catalog was there");
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        const std::string output = path("out/keep.csv"), partial = path("out/keep.partial.csv");
        if (wasThere) std::ofstream(output, std::ios::binary) << old;
        int status = interruptedCatalog(path("tree"), output, path("errors"));
        ASSERT_TRUE(status == 130 || status == 0) << status;  // 0: all was done before the signal
        const std::string said = readWholeFile(path("errors"));
        std::string rows;
        if (status == 0) {
            rows = readWholeFile(output);
        } else if (wasThere) {
            EXPECT_EQ(readWholeFile(output), old);
            rows = readWholeFile(partial);
            EXPECT_NE(said.find("; " + output + " is left as it was, the rows written are in " + partial + "\n"),
                      std::string::npos)
                << said;
        } else {
            rows = readWholeFile(output);
            EXPECT_FALSE(fs::exists(partial));
            EXPECT_NE(said.find("stopped after"), std::string::npos) << said;
        }
        EXPECT_EQ(rows.rfind("path,result,kind,", 0), 0u);
        for (Row& row : csvRows(rows)) EXPECT_EQ(row["result"], "MF OK");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "out")) ++files;
        EXPECT_EQ(files, status == 130 && wasThere ? 2u : 1u) << "no temporary file stays";
    }
}

// The progress line on a terminal: no rate over the first moments (it would
// say thousands of files per second), then the rate. A named pipe holds the
// run until the test has seen both.
TEST_F(Catalog, TheProgressLineShowsARateOnlyAfterTheFirstSecond) {
    write("a.mid", plainSong(96));
    const std::string held = path("held.mid");
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string side = ::ptsname(terminal);
    const std::string output = path("rows.csv");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        int tty = ::open(side.c_str(), O_RDWR);
        ::dup2(tty, STDERR_FILENO);
        execl(SEQLENS_CLI_PATH, SEQLENS_CLI_PATH, "catalog", "--jobs", "1", "-o", output.c_str(), path("a.mid").c_str(),
              held.c_str(), nullptr);
        _exit(127);
    }
    // What the terminal showed, line by line (each redraw begins with a carriage return).
    std::string shown;
    auto lines = [&] {
        std::vector<std::string> found;
        size_t at = 0;
        while ((at = shown.find("\r\033[K", at)) != std::string::npos) {
            at += 4;
            size_t end = shown.find('\r', at);
            if (end == std::string::npos) break;  // still being written
            if (end > at) found.push_back(shown.substr(at, end - at));
        }
        return found;
    };
    auto readUntil = [&](const std::function<bool()>& enough) {
        for (int i = 0; i < 200 && !enough(); ++i) {
            pollfd wait{terminal, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            char buffer[4096];
            ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0) break;
            shown.append(buffer, static_cast<size_t>(got));
        }
    };
    readUntil([&] { return !lines().empty(); });
    std::vector<std::string> first = lines();
    ASSERT_FALSE(first.empty()) << shown;
    EXPECT_EQ(first[0].find("files/s"), std::string::npos) << first[0];
    EXPECT_EQ(first[0].find("left"), std::string::npos) << first[0];
    readUntil([&] { return lines().back().find("files/s") != std::string::npos; });
    EXPECT_NE(lines().back().find(" files/s, "), std::string::npos) << shown;
    // Let the held file go: it reads as a song.
    int pipe = -1;
    for (int i = 0; i < 5000 && (pipe = ::open(held.c_str(), O_WRONLY | O_NONBLOCK)) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(pipe, 0);
    Bytes song = plainSong(96);
    EXPECT_EQ(::write(pipe, song.data(), song.size()), static_cast<ssize_t>(song.size()));
    ::close(pipe);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    EXPECT_EQ(csvRows(readWholeFile(output)).size(), 2u);
}

}  // namespace
}  // namespace seqlens::test
