// The family of a SysEx message is the route the decoder takes for it, and
// JSON lines, the catalog and the picture all show that one family in their
// own lists: each message below goes through the decoder, `seqlens-cli
// --format jsonl`, `seqlens-cli catalog` and the picture's model.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "reader/source.h"
#include "sysex/sysex_decoder.h"
#include "sysex/sysex_family.h"
#include "tests/cli_runner.h"
#include "tests/smf_builder.h"
#include "tests/temp_dir.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;
using picture::SysExGroup;

struct FamilyCase {
    const char* what;
    Bytes body;  // after F0
    SysExFamily family;
    const char* decoded;  // how the decoder's text begins: the route it took
    const char* json;     // the "family" field
    const char* column;   // the catalog column that counts it; empty for none
    SysExGroup group;     // the picture's colour
};

const FamilyCase FamilyCases[] = {
    {"GM system on", {0x7E, 0x7F, 0x09, 0x01, 0xF7}, SysExFamily::UniversalNonRealTime, "Turn General Midi",
     "universal", "universal_sysex", SysExGroup::Universal},
    {"master volume", {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}, SysExFamily::UniversalRealTime, "Master Volume",
     "universal", "universal_sysex", SysExGroup::Universal},
    {"GS reset", {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, SysExFamily::Roland, "Turn TG300B",
     "gs", "gs_sysex", SysExGroup::Gs},
    // Roland without model 42: the same decoder, the same family.
    {"Roland, another model", {0x41, 0x10, 0x16, 0x12, 0x00, 0x00, 0x00, 0x00, 0xF7}, SysExFamily::Roland,
     "Unknown Roland SysEx", "gs", "gs_sysex", SysExGroup::Gs},
    {"XG multi part", {0x43, 0x10, 0x4C, 0x08, 0x00, 0x07, 0x00, 0xF7}, SysExFamily::XgParameter, "(XG) ", "xg",
     "xg_sysex", SysExGroup::XgParameter},
    {"XG reverb type", {0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x10, 0xF7}, SysExFamily::XgEffect, "(XG) ",
     "xg_effect", "xg_sysex", SysExGroup::XgEffect},
    {"XG vocal harmony", {0x43, 0x10, 0x4C, 0x04, 0x00, 0x00, 0x00, 0xF7}, SysExFamily::XgVocalHarmony, "(XG) ",
     "vocal_harmony", "xg_sysex", SysExGroup::XgEffect},
    // Another model after 43 10 is read by the XG map all the same.
    {"43 10, another model", {0x43, 0x10, 0x7F, 0x08, 0x00, 0x07, 0x00, 0xF7}, SysExFamily::XgParameter,
     "(unknown Mod. 7f) ", "xg", "xg_sysex", SysExGroup::XgParameter},
    {"XG bulk dump", {0x43, 0x00, 0x4C, 0x00, 0x10, 0x08, 0x00, 0x00, 0xF7}, SysExFamily::XgBulkDump, "Bulk Dump",
     "xg", "xg_sysex", SysExGroup::XgParameter},
    {"43 00, another model", {0x43, 0x00, 0x7F, 0x00, 0x10, 0x08, 0x00, 0x00, 0xF7}, SysExFamily::YamahaOther,
     "Adress 00 7f 00 not yet documented", "other", "", SysExGroup::Other},
    {"XG dump request", {0x43, 0x20, 0x4C, 0x02, 0x01, 0x00, 0xF7}, SysExFamily::XgDumpRequest, "Dump Request",
     "xg", "xg_sysex", SysExGroup::XgParameter},
    {"43 20, another model", {0x43, 0x20, 0x7F, 0x02, 0x01, 0x00, 0xF7}, SysExFamily::YamahaOther,
     "SysEx not yet documented", "other", "", SysExGroup::Other},
    // A device number in the type byte is another type to the decoder.
    {"XG system on, device 1", {0x43, 0x11, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, SysExFamily::YamahaOther,
     "Type 11 not yet documented", "other", "", SysExGroup::Other},
    {"keyboard start", {0x43, 0x60, 0x7A, 0xF7}, SysExFamily::KeyboardStartStop, "Keyboard Start", "keyboard",
     "keyboard_sysex", SysExGroup::Keyboard},
    {"Clavinova", {0x43, 0x73, 0x01, 0x14, 0xF7}, SysExFamily::Keyboard, "Clavinova", "keyboard", "keyboard_sysex",
     SysExGroup::Keyboard},
    {"style type", {0x43, 0x76, 0x1A, 0x10, 0x01, 0xF7}, SysExFamily::StyleType, "Type 76 (Yamaha Style)", "style",
     "keyboard_sysex", SysExGroup::Keyboard},
    {"style section control", {0x43, 0x7E, 0x00, 0x00, 0x7F, 0xF7}, SysExFamily::StyleControl, "", "style",
     "keyboard_sysex", SysExGroup::Keyboard},
    {"cut short after 43", {0x43, 0xF7}, SysExFamily::YamahaOther, "Type f7 not yet documented", "other", "",
     SysExGroup::Other},
    {"another manufacturer", {0x44, 0x00, 0xF7}, SysExFamily::Other, "Manufactor", "other", "", SysExGroup::Other},
};

const char* const SysExColumns[] = {"xg_sysex", "gs_sysex", "universal_sysex", "keyboard_sysex"};

class SysExFamilies : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testTempDir()) / "sysex_family";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A song with one note and the message after it, in the file `name`.
    std::string write(const std::string& name, const Bytes& body) const {
        Track t;
        t.ev(0, {0x90, 60, 100}).sysex(96, body).ev(96, {0x80, 60, 0}).end(384);
        Bytes bytes = SmfBuilder(0, 1, 96).track(t).bytes();
        std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// The first object of JSON lines `text` whose field `name` is `value`.
rapidjson::Document objectWith(const std::string& text, const char* name, const char* value) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        rapidjson::Document object;
        object.Parse(text.c_str() + start, end - start);
        if (!object.HasParseError() && object.IsObject() && object.HasMember(name) && object[name].IsString() &&
            std::string(object[name].GetString()) == value)
            return object;
        start = end + 1;
    }
    return rapidjson::Document();
}

TEST_F(SysExFamilies, EveryOutputShowsTheRouteTheDecoderTakes) {
    for (const FamilyCase& c : FamilyCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sysExFamily(c.body), c.family);

        SourceContext ctx;
        SysExDecoder decoder;
        EXPECT_TRUE(decoder.describe(c.body, ctx).text.starts_with(c.decoded)) << decoder.result();

        std::string file = write(std::string(c.what) + ".mid", c.body);
        std::string lines = runCli("--no-summary --format jsonl " + shellQuoted(file)).out;
        rapidjson::Document json = objectWith(lines, "kind", "sysex");
        ASSERT_TRUE(json.IsObject() && json.HasMember("family"));
        EXPECT_STREQ(json["family"].GetString(), c.json);

        rapidjson::Document row = objectWith(runCli("catalog --format jsonl " + shellQuoted(file)).out, "kind", "midi");
        ASSERT_TRUE(row.IsObject());
        for (const char* column : SysExColumns) {
            ASSERT_TRUE(row.HasMember(column) && row[column].IsInt()) << column;
            EXPECT_EQ(row[column].GetInt(), std::string(column) == c.column ? 1 : 0) << column;
        }

        CMidiSource source(file, AnalysisEnvironment{});
        picture::Picture pic = picture::buildPicture(source, {});
        int shown = 0;
        for (const auto& [group, count] : pic.sysex) {
            if (count == 0) continue;
            ++shown;
            EXPECT_EQ(group, c.group) << picture::sysExGroupName(group);
        }
        EXPECT_EQ(shown, 1);
    }
}

}  // namespace
}  // namespace seqlens::test
