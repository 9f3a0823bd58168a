// seqlens-cli --format jsonl and the habits of a Unix tool: standard input,
// "-o -", the kind of a source without an extension of its own, --quiet.
// Fixtures are written to a temporary folder; the JSON is read back with
// RapidJSON.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli_runner.h"
#include "tests/corpus.h"
#include "tests/smf_builder.h"
#include "tests/temp_dir.h"

namespace seqlens::test {
namespace {

class JsonLines : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testTempDir()) / "jsonl";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir_;
};

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// The lines of `text` without their line feeds.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// UTF-8 back to the file's bytes: every code point must be one byte's number.
std::string bytesOf(const std::string& utf8, bool& ok) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && c <= 0xC3 && i + 1 < utf8.size()) {
            bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            ok = false;
        }
    }
    return bytes;
}

// The parsed objects of a JSON lines output; each line must parse.
std::vector<rapidjson::Document> parseLines(const std::string& out) {
    std::vector<rapidjson::Document> objects;
    for (const std::string& line : splitLines(out)) {
        objects.emplace_back();
        objects.back().Parse(line.c_str(), line.size());
        EXPECT_FALSE(objects.back().HasParseError()) << line;
        EXPECT_TRUE(objects.back().IsObject()) << line;
    }
    return objects;
}

// The event lines of a text protocol: the header (blank, title, File and
// Ins-File lines, blank) left out.
std::string eventLines(const std::string& protocol) {
    size_t at = 0;
    for (int blanks = 0; blanks < 2 && at < protocol.size(); ++at)
        if (protocol[at] == '\n' && (at == 0 || protocol[at - 1] == '\n')) ++blanks;
    return protocol.substr(at);
}

// The "line" texts (with the hex dump above each, as the text format writes
// it), joined by line feeds and mapped back to bytes.
std::string joinedLines(const std::vector<rapidjson::Document>& objects, bool& ok) {
    std::string joined;
    for (const rapidjson::Document& object : objects) {
        if (!object.IsObject() || object.HasMember("summary")) continue;
        if (object.HasMember("hex")) joined += bytesOf(object["hex"].GetString(), ok) + "\n";
        joined += bytesOf(object["line"].GetString(), ok) + "\n";
    }
    return joined;
}

// One of each kind of item, with texts that carry bytes above 7F.
Bytes richFixture() {
    Track first;
    first.text(0, 0x03, "Caf\xE9 \"Song\"")                       // track name with é and quotes
        .meta(0, 0x58, {0x03, 0x02, 24, 8})                        // 3/4
        .meta(0, 0x51, {0x07, 0xA1, 0x20})                         // 500000 us: 120 bpm
        .meta(0, 0x59, {0xFD, 0x01})                               // 3 flats, minor
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})  // XG System On
        .sysex(0, {0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7})  // XG reverb type
        .sysex(0, {0x43, 0x10, 0x4C, 0x08, 0x00, 0x0E, 0x50, 0xF7})  // XG part 1 pan: 0x50 - 64 = 16
        .end(200);
    Track second;
    second.ev(10, {0xB0, 0, 1})          // bank select MSB 1
        .ev(0, {0xB0, 32, 2})            // bank select LSB 2
        .ev(0, {0xC0, 5})                // program 5
        .ev(0, {0xB0, 101, 0})           // RPN 0 (pitch bend sensitivity)
        .ev(0, {0xB0, 100, 0})
        .ev(0, {0xB0, 6, 2})
        .ev(0, {0xB0, 38, 0})
        .ev(96, {0x90, 60, 100})         // C3 at tick 106 of this track
        .ev(96, {60, 0})                 // running status: Note Off
        .ev(0, {0xE0, 0x00, 0x40})       // pitch wheel centre
        .text(0, 0x01, "line one\nline two")
        .end();
    return SmfBuilder(1, 2, 96).track(first).track(second).bytes();
}

const rapidjson::Value* findKind(const std::vector<rapidjson::Document>& objects, const char* kind, int nth = 0) {
    for (const rapidjson::Document& object : objects)
        if (object.IsObject() && object.HasMember("kind") && std::string(object["kind"].GetString()) == kind &&
            nth-- == 0)
            return &object;
    return nullptr;
}

TEST_F(JsonLines, EventsCarryTheirPlaceKindAndValues) {
    std::string song = write("rich.mid", richFixture());
    CliResult r = runCli("--format jsonl " + shellQuoted(song));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<rapidjson::Document> objects = parseLines(r.out);
    ASSERT_FALSE(objects.empty());

    // Integer fields of chosen events: kind (and which of its kind), field, value.
    struct IntCase {
        const char* kind;
        int nth;
        const char* field;
        int64_t value;
    } ints[] = {
        {"mthd", 0, "pos", 0},            {"mthd", 0, "track", 0},          {"mthd", 0, "format", 1},
        {"mthd", 0, "division", 96},      {"mtrk", 0, "pos", 14},           {"mtrk", 1, "track", 2},
        {"time_signature", 0, "numerator", 3}, {"time_signature", 0, "denominator", 4},
        {"tempo", 0, "tempo_us", 500000}, {"key_signature", 0, "key", -3},
        {"end_of_track", 0, "ticks", 200}, {"end_of_track", 0, "track", 1},
        {"sysex", 0, "manufacturer_id", 0x43},
        {"control_change", 0, "channel", 1}, {"control_change", 0, "controller", 0},
        {"control_change", 0, "ticks", 10},  {"program_change", 0, "program", 5},
        {"program_change", 0, "bank_msb", 1}, {"program_change", 0, "bank_lsb", 2},
        {"control_change", 6, "parameter", 0}, {"control_change", 6, "value", 256},
        {"control_change", 6, "channel", 1},
        {"note_on", 0, "note", 60},       {"note_on", 0, "velocity", 100},  {"note_on", 0, "ticks", 106},
        {"note_on", 0, "track", 2},       {"note_on", 0, "bar", 1},         {"note_on", 0, "beat", 2},
        {"note_on", 0, "tick", 10},       {"note_off", 0, "velocity", 0},   {"note_off", 0, "ticks", 202},
        {"note_off", 0, "beat", 3},       {"pitch_wheel", 0, "value", 0},
    };
    for (const IntCase& c : ints) {
        const rapidjson::Value* event = findKind(objects, c.kind, c.nth);
        ASSERT_NE(event, nullptr) << c.kind;
        ASSERT_TRUE(event->HasMember(c.field) && (*event)[c.field].IsInt64()) << c.kind << " " << c.field;
        EXPECT_EQ((*event)[c.field].GetInt64(), c.value) << c.kind << " " << c.field;
    }

    // Texts: kind, which of its kind, field, the UTF-8 expected.
    struct TextCase {
        const char* kind;
        int nth;
        const char* field;
        const char* value;
    } texts[] = {
        {"track_name", 0, "text", "Caf\xC3\xA9 \"Song\""},
        {"text", 0, "text", "line one\nline two"},
        {"note_on", 0, "note_name", "C3"},
        {"note_on", 0, "time", "001:02:010"},
        {"control_change", 0, "controller_name", "Bank Select (coarse)"},
        {"sysex", 0, "family", "xg"},
        {"sysex", 0, "manufacturer", "Yamaha"},
        {"sysex", 1, "family", "xg_effect"},
        {"mtrk", 0, "chunk", "MTrk"},
        {"sysex", 2, "family", "xg"},
        {"sysex", 2, "parameter", "Pan"},
        {"sysex", 2, "value_text", "16"},
        {"control_change", 6, "parameter_type", "rpn"},
    };
    for (const TextCase& c : texts) {
        const rapidjson::Value* event = findKind(objects, c.kind, c.nth);
        ASSERT_NE(event, nullptr) << c.kind;
        ASSERT_TRUE(event->HasMember(c.field) && (*event)[c.field].IsString()) << c.kind << " " << c.field;
        EXPECT_EQ(std::string((*event)[c.field].GetString()), c.value) << c.kind << " " << c.field;
    }

    // Numbers are JSON numbers, the minor flag a boolean, the SysEx bytes from F0 on.
    const rapidjson::Value* tempo = findKind(objects, "tempo");
    ASSERT_TRUE(tempo && (*tempo)["bpm"].IsDouble());
    EXPECT_DOUBLE_EQ((*tempo)["bpm"].GetDouble(), 120.0);
    const rapidjson::Value* key = findKind(objects, "key_signature");
    ASSERT_TRUE(key && (*key)["minor"].IsBool());
    EXPECT_TRUE((*key)["minor"].GetBool());
    const rapidjson::Value* systemOn = findKind(objects, "sysex");
    ASSERT_TRUE(systemOn && (*systemOn)["bytes"].IsArray());
    std::vector<int> bytes;
    for (const auto& b : (*systemOn)["bytes"].GetArray()) bytes.push_back(b.GetInt());
    EXPECT_EQ(bytes, (std::vector<int>{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
    EXPECT_FALSE(systemOn->HasMember("hex"));
    EXPECT_FALSE(systemOn->HasMember("parameter"));  // a switch, not a parameter with a value

    // The summary comes last with the facts as fields.
    const rapidjson::Document& last = objects.back();
    ASSERT_TRUE(last.HasMember("summary"));
    const rapidjson::Value& summary = last["summary"];
    EXPECT_EQ(std::string(summary["file_kind"].GetString()), "midi");
    EXPECT_EQ(summary["format"].GetInt(), 1);
    EXPECT_EQ(summary["ppqn"].GetInt(), 96);
    EXPECT_EQ(summary["chunks"].GetInt(), 2);
    EXPECT_EQ(std::string(summary["song_name"].GetString()), "Caf\xC3\xA9 \"Song\"");
    EXPECT_TRUE(summary["contents"]["xg"].GetBool());
    EXPECT_FALSE(summary["contents"]["gm"].GetBool());
    EXPECT_EQ(summary["counts"]["note_on"].GetInt(), 1);
    EXPECT_EQ(summary["counts"]["rpn"].GetInt(), 1);
    ASSERT_EQ(summary["channels"].Size(), 1u);
    EXPECT_EQ(summary["channels"][0]["channel"].GetInt(), 1);
}

// The "line" texts are the text protocol's event lines, for the same options.
void expectLinesMatchProtocol(const std::string& source, const std::string& options) {
    CliResult text = runCli("--no-summary " + options + " " + shellQuoted(source));
    CliResult json = runCli("--no-summary --format jsonl " + options + " " + shellQuoted(source));
    EXPECT_EQ(text.status, json.status) << source << " " << options;
    EXPECT_EQ(text.err, json.err) << source << " " << options;
    bool ok = true;
    std::string joined = joinedLines(parseLines(json.out), ok);
    EXPECT_TRUE(ok) << source << ": a code point above FF";
    EXPECT_EQ(joined, eventLines(text.out)) << source << " " << options;
}

TEST_F(JsonLines, LinesAreTheTextProtocolsEventLines) {
    std::string song = write("rich.mid", richFixture());
    const char* optionSets[] = {"", "--hex all", "-e notes,control -c 1", "-e meta -m name,text,tempo --hex meta"};
    for (const char* options : optionSets) expectLinesMatchProtocol(song, options);
}

TEST_F(JsonLines, CorpusLinesAreTheTextProtocolsEventLines) {
    std::filesystem::path corpus = corpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::filesystem::path ins = corpus / "keyboard-files" / "JJazzLabSoundFontSynth_XG.ins";
    for (const char* folder : {"test-midi-files", "keyboard-files"}) {
        if (!std::filesystem::is_directory(corpus / folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".mid" && ext != ".syx" && ext != ".sty" && ext != ".prs") continue;
            expectLinesMatchProtocol(entry.path().string(), "");
            if (ext == ".mid" && std::filesystem::exists(ins))
                expectLinesMatchProtocol(entry.path().string(), "--ins " + shellQuoted(ins.string()));
        }
    }
}

TEST_F(JsonLines, StandardInputAndOutputByDash) {
    std::string song = write("song.mid", richFixture());
    CliResult byName = runCli(shellQuoted(song));
    CliResult piped = runCli("-", song);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The same protocol but for the File line.
    std::string fileLine = "File \"" + song + "\"\n";
    std::string expected = byName.out;
    expected.replace(expected.find(fileLine), fileLine.size(), "File \"-\"\n");
    EXPECT_EQ(piped.out, expected);

    CliResult dashOut = runCli("-o - " + shellQuoted(song));
    EXPECT_EQ(dashOut.status, 0);
    EXPECT_EQ(dashOut.out, byName.out);
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(JsonLines, SourcesWithoutTheirOwnExtensionTakeTheKindOfTheirContent) {
    Bytes smf = SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 100}).ev(96, {60, 0}).end()).bytes();
    Bytes bank = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    struct Case {
        std::string name;
        Bytes bytes;
        const char* kindLine;  // the summary's first line after "Summary"
    } cases[] = {
        {"song.kar", smf, "MIDI-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"song", smf, "MIDI-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"song.midi", smf, "MIDI-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"song.rmi", rmid(smf), "MIDI-File, Format SMF0, 1 MIDI-Track, altogether 1 Tracks/Chunks,"},
        {"bank.bin", bank, "Cakewalk SysEx-Bank "},
        // The extension keeps deciding where it names a kind.
        {"bank.mid", bank, "MIDI-File, 0 MIDI-Track"},
        {"other.dat", Bytes{'t', 'e', 'x', 't'}, "Unkown Type0 MIDI-Track"},
    };
    for (const Case& c : cases) {
        std::string path = write(c.name, c.bytes);
        CliResult r = runCli(shellQuoted(path));
        std::string summary = r.out.substr(r.out.find("\nSummary\n") + 9);
        EXPECT_EQ(summary.rfind(c.kindLine, 0), 0u) << c.name << "\n" << r.out;
    }
    // Inside the wrapper the events are those of the MIDI file, at their offsets in the file.
    std::string wrapped = write("song.rmi", rmid(smf));
    CliResult plain = runCli("--no-summary " + shellQuoted(write("song.mid", smf)));
    CliResult unwrapped = runCli("--no-summary " + shellQuoted(wrapped));
    EXPECT_EQ(eventLines(unwrapped.out), eventLines(plain.out));
    std::vector<rapidjson::Document> objects = parseLines(runCli("--format jsonl " + shellQuoted(wrapped)).out);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(std::string(objects[0]["kind"].GetString()), "mthd");
    EXPECT_EQ(objects[0]["pos"].GetInt(), 20);  // RIFF, size, RMID, data, size
}

TEST_F(JsonLines, QuietKeepsErrorsOnly) {
    // A chunk nobody knows after the track: a message, not an error.
    Bytes odd = SmfBuilder(1, 1, 96).track(Track().end()).chunk("Junk", {1, 2}).bytes();
    std::string path = write("odd.mid", odd);
    struct Case {
        std::string args;
        int status;
        bool messages;
    } cases[] = {
        {shellQuoted(path), 0, true},
        {"--quiet " + shellQuoted(path), 0, false},
        {"-q --format jsonl " + shellQuoted(path), 0, false},
        {"--quiet " + shellQuoted((dir_ / "missing.mid").string()), 1, true},  // an error still shows
        {"--quiet --format xml " + shellQuoted(path), 2, true},
    };
    for (const Case& c : cases) {
        CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(!r.err.empty(), c.messages) << c.args << ": " << r.err;
    }
}

TEST_F(JsonLines, JsonToAFileFollowsAppendAndClear) {
    std::string song = write("song.mid", richFixture());
    std::string out = (dir_ / "out.jsonl").string();
    CliResult first = runCli("--format jsonl -o " + shellQuoted(out) + " " + shellQuoted(song));
    ASSERT_EQ(first.status, 0) << first.err;
    std::string once = readWholeFile(out);
    EXPECT_EQ(once, runCli("--format jsonl " + shellQuoted(song)).out);
    EXPECT_EQ(runCli("--format jsonl -o " + shellQuoted(out) + " " + shellQuoted(song)).status, 2);  // not empty
    EXPECT_EQ(runCli("--format jsonl --append -o " + shellQuoted(out) + " " + shellQuoted(song)).status, 0);
    EXPECT_EQ(readWholeFile(out), once + once);
    EXPECT_EQ(runCli("--format jsonl --clear -o " + shellQuoted(out) + " " + shellQuoted(song)).status, 0);
    EXPECT_EQ(readWholeFile(out), once);
}

}  // namespace
}  // namespace seqlens::test
