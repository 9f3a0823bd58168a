// "seqlens.ini": where it lives, how it is read and how it is rewritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "app/logic/settings_file.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("seqlens-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "seqlens.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::string path;
};

const char* const Canonical =
    "[source]\n/m/song.mid\n[prot]\n/m/song.txt\n[insfile]\n/m/xg.ins\n[insdef]\nYamaha XG\n"
    "[effectfile]\n/m/fx.4xg\n[model]\nPSR-9000 \n";

void expectCanonicalValues(const SettingsFile& settings) {
    EXPECT_EQ(settings.source(), "/m/song.mid");
    EXPECT_EQ(settings.protocol(), "/m/song.txt");
    EXPECT_EQ(settings.instrumentFile(), "/m/xg.ins");
    EXPECT_EQ(settings.instrumentDefinition(), "Yamaha XG");
    EXPECT_EQ(settings.effectFile(), "/m/fx.4xg");
    EXPECT_EQ(settings.model(), "PSR-9000 ");  // trailing blank kept
}

TEST_F(SettingsTest, KeysInAnyOrderWithOtherLinesAndCrLfLoadTheSameValues) {
    const std::string layouts[] = {
        Canonical,
        "[source]\r\n/m/song.mid\r\n[prot]\r\n/m/song.txt\r\n[insfile]\r\n/m/xg.ins\r\n[insdef]\r\nYamaha XG\r\n"
        "[effectfile]\r\n/m/fx.4xg\r\n[model]\r\nPSR-9000 \r\n",
        "; written by hand\n[model]\nPSR-9000 \n[effectfile]\n/m/fx.4xg\n\n[insdef]\nYamaha XG\n[Source]\nwrong\n"
        "[insfile]\n/m/xg.ins\n[prot]\n/m/song.txt\n[source]\n/m/song.mid",
    };
    for (const std::string& text : layouts) {
        write(text);
        SettingsFile settings(path);
        expectCanonicalValues(settings);
        // Rewritten in the canonical twelve-line order.
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(read(), Canonical);
    }
}

TEST_F(SettingsTest, AKeyOnTheLastLineOrMissingGivesAnEmptyValue) {
    write("[source]\n/m/song.mid\n[model]\nX\n[prot]");
    SettingsFile settings(path);
    EXPECT_EQ(settings.source(), "/m/song.mid");
    EXPECT_EQ(settings.protocol(), "");
    EXPECT_EQ(settings.instrumentFile(), "");
    EXPECT_EQ(settings.model(), "X");
}

TEST_F(SettingsTest, WithoutAFileEveryValueIsEmptyAndSavingWritesTwelveLines) {
    SettingsFile settings(path);
    EXPECT_EQ(settings.source(), "");
    EXPECT_EQ(settings.model(), "");
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(read(), "[source]\n\n[prot]\n\n[insfile]\n\n[insdef]\n\n[effectfile]\n\n[model]\n\n");
}

TEST_F(SettingsTest, SavingCreatesTheConfigurationFolder) {
    path = (dir / "config" / "seqlens" / "seqlens.ini").string();
    SettingsFile settings(path);
    settings.setSource("/m/a.mid");
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(SettingsFile(path).source(), "/m/a.mid");
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldSettingsInPlace) {
    write(Canonical);
    SettingsFile settings(path);
    settings.setSource("/m/other.mid");
    // The temporary file cannot be created where a folder of its name stands.
    fs::create_directory(path + ".new");
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(read(), Canonical);
}

TEST_F(SettingsTest, AValueWithALineBreakIsNotWrittenSoTheLayoutStays) {
    SettingsFile settings(path);
    settings.setSource("/m/two\nlines.mid");
    settings.setProtocol("/m/out.txt");
    ASSERT_TRUE(settings.save());
    SettingsFile again(path);
    EXPECT_EQ(again.source(), "");
    EXPECT_EQ(again.protocol(), "/m/out.txt");
}

const char* const MaskLines = "[eventmask]\n0x4000003\n[channelmask]\n0x10200\n[metamask]\n0x820\n";

TEST_F(SettingsTest, TheMasksFollowTheTwelveLinesSoAnOldReaderStillFindsItsOwn) {
    write(Canonical);
    {
        SettingsFile settings(path);
        EXPECT_FALSE(settings.masks().has_value());  // a file of the old form
        expectCanonicalValues(settings);
        settings.setMasks({0x4000003, 0x10200, 0x820});
        ASSERT_TRUE(settings.save());
    }
    EXPECT_EQ(read(), std::string(Canonical) + MaskLines);
    // An old reader takes the first twelve lines (or searches its keys): unchanged.
    EXPECT_EQ(read().substr(0, std::string(Canonical).size()), Canonical);

    SettingsFile again(path);
    expectCanonicalValues(again);
    ASSERT_TRUE(again.masks().has_value());
    EXPECT_EQ(again.masks()->eventMask, 0x4000003u);
    EXPECT_EQ(again.masks()->channelMask, 0x10200u);
    EXPECT_EQ(again.masks()->metaMask, 0x820u);
}

TEST_F(SettingsTest, MasksAreTakenOnlyWhenAllThreeAreHexadecimalValues) {
    struct Case {
        const char* lines;
        bool taken;
        uint32_t eventMask;
    };
    const Case cases[] = {
        {"[eventmask]\n0x4000003\n[channelmask]\n0x0\n[metamask]\n0xffff\n", true, 0x4000003},
        {"[metamask]\r\n0XFFFF\r\n[channelmask]\r\n0x3fffff\r\n[eventmask]\r\n0xFFFFFFFF\r\n", true, 0xFFFFFFFF},
        {"[eventmask]\n4000003\n[channelmask]\n0x0\n[metamask]\n0x0\n", false, 0},     // no 0x
        {"[eventmask]\n0x\n[channelmask]\n0x0\n[metamask]\n0x0\n", false, 0},          // no digits
        {"[eventmask]\n0x100000000\n[channelmask]\n0x0\n[metamask]\n0x0\n", false, 0}, // beyond 32 bits
        {"[eventmask]\n0x4g\n[channelmask]\n0x0\n[metamask]\n0x0\n", false, 0},        // not hex
        {"[eventmask]\n0x4000003\n[channelmask]\n0x0\n", false, 0},                     // one missing
        {"[eventmask]\n0x4000003\n[channelmask]\n0x0\n[metamask]", false, 0},           // key on the last line
    };
    for (const Case& c : cases) {
        write(std::string(Canonical) + c.lines);
        SettingsFile settings(path);
        expectCanonicalValues(settings);
        EXPECT_EQ(settings.masks().has_value(), c.taken) << c.lines;
        if (c.taken && settings.masks()) {
            EXPECT_EQ(settings.masks()->eventMask, c.eventMask) << c.lines;
        }
    }
}

TEST(SettingsPath, FollowsTheXdgConfigFolderThenHomeThenTheProgramFolder) {
    EXPECT_EQ(settingsFilePath("/x/conf", "/home/me", "/opt/seqlens/bin"), "/x/conf/seqlens/seqlens.ini");
    EXPECT_EQ(settingsFilePath(nullptr, "/home/me", "/opt/seqlens/bin"), "/home/me/.config/seqlens/seqlens.ini");
    EXPECT_EQ(settingsFilePath("relative", "/home/me", "/opt/bin"), "/home/me/.config/seqlens/seqlens.ini");
    EXPECT_EQ(settingsFilePath("", "", "/opt/seqlens/bin"), "/opt/seqlens/bin/seqlens.ini");
}

}  // namespace
}  // namespace seqlens::test
