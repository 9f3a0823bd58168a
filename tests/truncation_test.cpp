// Sources the end of the file cuts short: a declared length that runs past
// it, or an item it ends inside. What was read stays as it is; the source
// says what was cut, seqlens-cli says it on one line and exits 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/cli_runner.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// The header of a format 0 file (14 bytes), then a track header declaring
// `declared` bytes (at 0x0e) and `content` (from 0x16).
Bytes declaredTrack(uint32_t declared, const Bytes& content) {
    Bytes header{'M', 'T', 'r', 'k'};
    appendBE(header, declared, 4);
    return SmfBuilder(0, 1, 96).raw(header).raw(content).bytes();
}

// A track whose length is honoured: its content is all the file holds.
Bytes lastTrack(const Bytes& content) { return declaredTrack(static_cast<uint32_t>(content.size()), content); }

Bytes chunk(const char* id, uint32_t declared, const Bytes& content) {
    Bytes bytes(id, id + 4);
    appendBE(bytes, declared, 4);
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

const Bytes EndOnly = Track().end().bytes();                           // 00 FF 2F 00
const Bytes NoteAndEnd = Track().ev(0, {0x90, 0x3C, 0x40}).end().bytes();  // 8 bytes

struct CutCase {
    const char* name;
    Bytes bytes;
    const char* path;
    int16_t code;
    const char* text;
};

const CutCase CutCases[] = {
    {"a track cut between two events", declaredTrack(12, {0x00, 0x90, 0x3C, 0x40}), "a.mid", ReadError::Ok,
     "truncated: Track 1, MTrk chunk at offset 0x000e declares 12 bytes, the file holds 4"},
    {"a meta event whose length runs past the end",
     lastTrack({0x00, 0x90, 0x3C, 0x01, /* text of 127 bytes at 0x1b */ 0x00, 0xFF, 0x01, 0x7F, 'a', 'b'}), "a.mid",
     ReadError::Ok, "truncated: Track 1, meta event 01 at offset 0x001b declares 127 bytes, the file holds 2"},
    {"a SysEx message cut short", lastTrack({0x00, 0xF0, 0x0A, 0x43, 0x10, 0x4C}), "a.mid", ReadError::Ok,
     "truncated: Track 1, SysEx message at offset 0x0017 declares 10 bytes, the file holds 3"},
    {"a Note On without its velocity", lastTrack({0x00, 0x90, 0x3C}), "a.mid", ReadError::Ok,
     "truncated: Track 1, Note On at offset 0x0017 takes 3 bytes, the file holds 2"},
    {"running status without the velocity", lastTrack({0x00, 0x90, 0x3C, 0x40, /* 0x1a */ 0x00, 0x3E}), "a.mid",
     ReadError::Ok, "truncated: Track 1, Note On at offset 0x001b takes 2 bytes, the file holds 1"},
    {"a Program Change without its program", lastTrack({0x00, 0xC0}), "a.mid", ReadError::Ok,
     "truncated: Track 1, Program Change at offset 0x0017 takes 2 bytes, the file holds 1"},
    {"a meta length field cut", lastTrack({0x00, 0xFF, 0x01, 0x81}), "a.mid", ReadError::Ok,
     "truncated: Track 1, meta event 01 at offset 0x0017 is cut by the end of the file"},
    {"a meta type byte and nothing after it", lastTrack({0x00, 0xFF}), "a.mid", ReadError::Ok,
     "truncated: Track 1, meta event at offset 0x0017 is cut by the end of the file"},
    {"a delta time cut", lastTrack({0x00, 0x90, 0x3C, 0x40, /* 0x1a */ 0x81}), "a.mid", ReadError::Ok,
     "truncated: Track 1, delta time at offset 0x001a is cut by the end of the file"},
    {"a delta time and no event after it", lastTrack({0x00, 0x90, 0x3C, 0x40, /* 0x1a */ 0x60}), "a.mid",
     ReadError::Ok, "truncated: Track 1, event at offset 0x001a is cut by the end of the file"},
    {"the next track's header cut", SmfBuilder(1, 2, 96).raw(chunk("MTrk", 8, NoteAndEnd)).raw({'M', 'T', 'r'}).bytes(),
     "a.mid", ReadError::Ok, "truncated: chunk header at offset 0x001e takes 8 bytes, the file holds 3"},
    {"the second track cut",
     SmfBuilder(1, 2, 96).raw(chunk("MTrk", 8, NoteAndEnd)).raw(chunk("MTrk", 20, {0x00, 0x91, 0x3C, 0x40})).bytes(),
     "a.mid", ReadError::Ok, "truncated: Track 2, MTrk chunk at offset 0x001e declares 20 bytes, the file holds 4"},
    {"a CASM chunk claiming 4 GB", SmfBuilder(0, 1, 96).raw(chunk("MTrk", 4, EndOnly)).raw(chunk("CASM", 0xFFFFFFFF, {1, 2})).bytes(),
     "style.sty", ReadError::Ok,
     "truncated: Chunk 2, CASM chunk at offset 0x001a declares 4294967295 bytes, the file holds 2"},
    {"a track inside OTSc cut inside a note",
     SmfBuilder(0, 1, 96)
         .raw(chunk("MTrk", 4, EndOnly))
         .raw(chunk("OTSc", 11, chunk("MTrk", 8, {/* 0x2a */ 0x00, 0x92, 0x3C})))
         .bytes(),
     "style.sty", ReadError::Ok, "truncated: Track 3, Note On at offset 0x002b takes 3 bytes, the file holds 2"},
    {"an OTSc chunk cut between its tracks",
     SmfBuilder(0, 1, 96).raw(chunk("MTrk", 4, EndOnly)).raw(chunk("OTSc", 40, chunk("MTrk", 4, EndOnly))).bytes(),
     "style.sty", ReadError::Ok, "truncated: Chunk 2, OTSc chunk at offset 0x001a declares 40 bytes, the file holds 12"},
    {"an XFIH chunk cut", SmfBuilder(0, 1, 96).raw(chunk("MTrk", 4, EndOnly)).raw(chunk("XFIH", 10, {0x00, 0xFF, 0x01, 0x00})).bytes(),
     "a.mid", ReadError::Ok, "truncated: Track 2, XFIH chunk at offset 0x001a declares 10 bytes, the file holds 4"},
    {"an FNRc chunk cut", SmfBuilder(0, 1, 96).raw(chunk("MTrk", 4, EndOnly)).raw(chunk("FNRc", 10, {'F', 'N'})).bytes(),
     "style.sty", ReadError::Ok, "truncated: Chunk 2, FNRc chunk at offset 0x001a declares 10 bytes, the file holds 2"},
    {"a corrupt status in a track that runs past the end", declaredTrack(20, {0x00, 0x90, 0x3C, 0x40, 0x00, 0xF4}),
     "a.mid", ReadError::CorruptSource,
     "truncated: Track 1, MTrk chunk at offset 0x000e declares 20 bytes, the file holds 6"},
    {"a SysEx bank's last message without F7", {0xF0, 0x7E, 0xF7, /* 0x03 */ 0xF0, 0x43, 0x10}, "bank.syx",
     ReadError::CorruptSyxFile, "truncated: SysEx message at offset 0x0003 is cut by the end of the file"},
};

TEST(Truncation, WhatTheEndOfTheFileCutsIsNamedWithItsChunkOffsetAndLengths) {
    for (const CutCase& c : CutCases) {
        auto source = parse(c.bytes, c.path);
        EXPECT_EQ(source->readError(), c.code) << c.name;
        ASSERT_TRUE(source->truncation().has_value()) << c.name;
        EXPECT_EQ(truncationText(*source->truncation()), c.text) << c.name;
    }
}

TEST(Truncation, WhatTheFileHoldsOfACutDeltaTimeStillCounts) {
    auto source = parse(lastTrack({0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, 0x81}));
    ASSERT_TRUE(source->truncation().has_value());
    EXPECT_EQ(source->layout().trackTickCount, 0x60 + 1);
}

TEST(Truncation, SourcesThatEndWhereTheirChunksEndAreWhole) {
    Bytes padded{0x43, 0x73};
    padded.resize(260, 0x00);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* path;
    } cases[] = {
        {"two whole tracks", SmfBuilder(1, 2, 96).track(Track().end()).track(Track().ev(0, {0x90, 1, 1}).end()).bytes(),
         "a.mid"},
        // The last track lacks its End of Track, but its chunk length is honoured.
        {"a last track without End of Track", lastTrack({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00}), "a.mid"},
        {"padding of a sequencer event up to the end",
         lastTrack(Track().meta(0, 0x7F, padded).raw({0x00, 0x00}).bytes()), "a.mid"},
        {"a style file", SmfBuilder(0, 1, 96)
                             .track(Track().end())
                             .chunk("CASM", {1, 2, 3, 4})
                             .chunk("OTSc", chunk("MTrk", 4, EndOnly))
                             .chunk("FNRc", {9, 9})
                             .bytes(),
         "style.sty"},
        // Reading ends at an unknown chunk without looking at its length.
        {"an unknown chunk claiming more than the file holds",
         SmfBuilder(0, 1, 96).track(Track().end()).raw(chunk("JUNK", 1000, {1})).bytes(), "a.mid"},
        {"a SysEx bank", {0xF0, 0x7E, 0xF7, 0xF0, 0x43, 0xF7}, "bank.syx"},
        {"an empty SysEx bank", {}, "bank.syx"},
    };
    for (const Case& c : cases) {
        auto source = parse(c.bytes, c.path);
        EXPECT_EQ(source->readError(), ReadError::Ok) << c.name;
        EXPECT_FALSE(source->truncation().has_value())
            << c.name << ": " << truncationText(source->truncation().value_or(SourceTruncation{}));
    }
}

class TruncationCli : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testTempDir()) / "truncation";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir_;
};

// The protocol of what was read, as standard output carries it.
std::string protocolText(const Bytes& bytes, const std::string& path) {
    auto source = parse(bytes, path);
    std::string text;
    for (const std::string& line : protocolLines(*source, fullProtocolOptions())) text += line + "\n";
    return text;
}

TEST_F(TruncationCli, OneLineNamesTheFileAndTheCutTheProtocolOfWhatWasReadFollowsAndTheStatusIsOne) {
    for (const CutCase& c : CutCases) {
        std::string path = write(c.path, c.bytes);
        CliResult result = runCli("'" + path + "'");
        std::string expected = c.code == ReadError::Ok ? c.text : std::string(readErrorText(c.code)) + " (" + c.text + ")";
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, "seqlens-cli: " + path + ": " + expected + "\n") << c.name;
        EXPECT_EQ(result.out, protocolText(c.bytes, path)) << c.name;
    }
    std::string whole = write("whole.mid", lastTrack({0x00, 0x90, 0x3C, 0x40}));
    CliResult result = runCli("'" + whole + "'");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace seqlens::test
