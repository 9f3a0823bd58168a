#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "events/chunk_events.h"
#include "events/style_chunks.h"
#include "tests/corpus.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

// A chunk or sub-chunk: four ID bytes, a four-byte big-endian length, the content.
Bytes chunkBytes(const char* id, const Bytes& content) {
    Bytes out(id, id + 4);
    appendBE(out, static_cast<uint32_t>(content.size()), 4);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The style block of a CASM chunk with this content.
std::string styleBlock(const Bytes& content) {
    Bytes chunk = chunkBytes("CASM", content);
    std::string out;
    decodeStyleChunks(chunk.data(), static_cast<int32_t>(chunk.size()), out);
    return out;
}

std::vector<std::string> splitLines(const std::string& block) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\n') {
            lines.push_back(block.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.push_back(block.substr(start));
    return lines;
}

// The line texts of the chunk header events, in list order.
std::vector<std::string> bannerLines(CMidiSource& source) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < source.eventCount(); ++i)
        if (dynamic_cast<CChunkEvent*>(&source.event(i))) lines.push_back(source.event(i).lineText(source.context()));
    return lines;
}

const std::string MThdBanner = "\n***************  MThd  S M F  M I D I  F I L E  H E A D E R  ******************\n";

std::string mtrkBanner(int n) {
    return "\n***************  MTrk  S M F  T R A C K  H E A D E R  Track " + std::to_string(n) +
           "  ******************";
}

TEST(ChunkBanners, MThdLineNamesFormatTracksAndDivision) {
    struct Case {
        uint16_t format, tracks, division;
        const char* second;
    } cases[] = {
        {0, 1, 96, "SMF0, 1 Track,  PPQN = 96"},
        {1, 17, 480, "SMF1, 17 Tracks,  PPQN = 480"},
        {2, 2, 96, "SMF ?, 2 Tracks,  PPQN = 96"},
        {1, 1, 0x7FFF, "SMF1, 1 Track,  PPQN = 32767"},   // the largest PPQN
        // The top bit set: minus the frames per second, then ticks per frame.
        {1, 0, 0xE728, "SMF1, 0 Tracks, SMPTE 25 fps, 40 ticks per frame"},
        {0, 1, 0xE850, "SMF0, 1 Track, SMPTE 24 fps, 80 ticks per frame"},
        {0, 1, 0xE304, "SMF0, 1 Track, SMPTE 29.97 fps drop frame, 4 ticks per frame"},
        {0, 1, 0xE201, "SMF0, 1 Track, SMPTE 30 fps, 1 ticks per frame"},
        {0x0100, 1, 96, "SMF0, 1 Track,  PPQN = 96"},     // only the low byte of the format counts
    };
    for (const Case& c : cases) {
        auto source = parse(SmfBuilder(c.format, c.tracks, c.division).track(Track().end()).bytes());
        ASSERT_EQ(source->readError(), ReadError::Ok);
        EXPECT_EQ(source->event(0).lineText(source->context()), MThdBanner + c.second + "\n") << c.second;
    }
}

TEST(ChunkBanners, AreNumberedThroughEveryChunkOfAStyleFile) {
    Bytes ots = concat({chunkBytes("MTrk", Track().end().bytes()), chunkBytes("MTrk", Track().end().bytes())});
    SmfBuilder smf(0, 1, 1920);
    smf.track(Track().end()).chunk("CASM", {}).raw(chunkBytes("OTSc", ots)).chunk("FNRc", text("FNRP"));
    auto source = parse(smf.bytes(), "style.mid");
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> expected = {
        MThdBanner + "SMF0, 1 Track,  PPQN = 1920\n",
        mtrkBanner(1),
        "\n***************  CASM  Y A M A H A   S T Y L E   H E A D E R   Chunk 2  ******************"
        "\nEnd of CASM-part\n",
        "\n***************  OTSc  Y A M A H A   S T Y L E  O T S  Chunk 3  *****************",
        mtrkBanner(4),
        mtrkBanner(5),
        "\n***************  FNRc  Y A M A H A   S T Y L E  Music Finder  Chunk 6  **********",
    };
    EXPECT_EQ(bannerLines(*source), expected);
}

TEST(ChunkBanners, XfChunksCarryTheirOwnBannersAndXfkmNoLeadingLineFeed) {
    SmfBuilder smf(1, 1, 480);
    smf.track(Track().end()).chunk("XFIH", Track().end().bytes()).chunk("XFKM", Track().end().bytes());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> expected = {
        MThdBanner + "SMF1, 1 Track,  PPQN = 480\n",
        mtrkBanner(1),
        "\n***************  XFIH  X F  C O M M O N  H E A D E R  Track 2  ******************",
        "***************  XFKM  X F  L A N G U A G E  H E A D E R  Chunk 3  **************",
    };
    EXPECT_EQ(bannerLines(*source), expected);
}

TEST(StyleBlock, WalksTheSubChunks) {
    struct Case {
        const char* name;
        Bytes content;
        std::string block;
    } cases[] = {
        {"empty CASM", {}, "\nEnd of CASM-part\n"},
        {"a header cut short", text("CSEG\0\0"), "\nEnd of CASM-part\n"},
        {"CSEG, Sdec and MHtr close without End of CASM-part",
         concat({text("CSEG"), {0, 0, 0, 0x1d},
                 chunkBytes("Sdec", text(std::string("Main A\0", 7))),
                 chunkBytes("MHtr", {1, 2, 3, 4})}),
         "\n\nStyle Chunk CSEG: 00 00 00 1d \n"
         "Style Chunk SDec: 00 00 00 07 \n"
         " M  a  i  n     A .. \n"
         "Style Chunk MHtr: 00 00 00 04 \n"},
        {"Cntt in hexadecimal", chunkBytes("Cntt", {0x0A, 0x81}),
         "\n\nStyle Chunk Cntt: 00 00 00 02  0a 81 \n"
         "\nEnd of CASM-part\n"},
        {"MHhd hides its content and the next text goes on in its line",
         concat({chunkBytes("MHhd", {9, 9, 9}), chunkBytes("Cntt", {0x01})}),
         "\n\nStyle Chunk MHhd: 00 00 00 03 \n"
         "  Style Chunk Cntt: 00 00 00 01  01 \n"
         "\nEnd of CASM-part\n"},
        {"Ctb2 is unexpected and closes with its MHtr line",
         concat({text("CSEG"), {0, 0, 0, 0x22}, chunkBytes("Ctb2", Bytes(0x1a, 0))}),
         "\n\nStyle Chunk CSEG: 00 00 00 22 \n"
         "unexpected CASM Chunk Header Ctb2\n"
         "Style Chunk MHtr: 00 00 00 1a \n"},
        {"the length comes from header bytes 6 and 7 only",
         concat({text("Cntt"), {0x00, 0x01, 0x00, 0x02}, {0x11, 0x22}, chunkBytes("MHtr", {})}),
         "\n\nStyle Chunk Cntt: 00 01 00 02  11 22 \n"
         "Style Chunk MHtr: 00 00 00 00 \n"},
        {"a content beyond the chunk is not taken and shows nothing",
         concat({text("Cntt"), {0, 0, 0, 0x20}, {1, 2, 3, 4}}),
         "\n\nStyle Chunk Cntt: 00 00 00 20  \n"
         "\nEnd of CASM-part\n"},
        {"a failed take consumes nothing: the content is read as the next header",
         concat({text("Sdec"), {0, 0, 0, 0x40}, chunkBytes("MHtr", {5})}),
         "\n\nStyle Chunk SDec: 00 00 00 40 \n"
         "\n"
         "Style Chunk MHtr: 00 00 00 01 \n"},
        {"a 0 byte of an unexpected ID is left out", chunkBytes(std::string("Ab\0c", 4).c_str(), {}),
         "\n\nunexpected CASM Chunk Header Abc\nStyle Chunk MHtr: 00 00 00 00 \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(styleBlock(c.content), c.block) << c.name;
}

TEST(StyleBlock, ShowsTheFirst256BytesOfALongContentAndReadsOnAfterAllOfIt) {
    Bytes names(256, 'a');
    names.resize(300, 'z');  // beyond the work area
    std::string expected = "\n\nStyle Chunk SDec: 00 00 01 2c \n";
    for (int i = 0; i < 256; ++i) expected += " a ";
    expected += "\nStyle Chunk MHtr: 00 00 00 00 \n";
    EXPECT_EQ(styleBlock(concat({chunkBytes("Sdec", names), chunkBytes("MHtr", {})})), expected);
}

// A channel table: source channel, voice name, destination channel, editable,
// note mute (2), chord mute (5), source chord root and type, NTR, NTT, high
// key, low and high note limits, RTR.
Bytes channelTable(uint8_t source, const char* voice, uint8_t dest, uint8_t editable, uint8_t root, uint8_t type,
                   uint8_t ntr, uint8_t ntt, uint8_t highKey, uint8_t low, uint8_t high, uint8_t rtr) {
    Bytes c{source};
    c.insert(c.end(), voice, voice + 8);
    c.insert(c.end(), {dest, editable, 0x0F, 0xFF, 0x03, 0xFF, 0xFF, 0xFF, 0xFE, root, type, ntr, ntt, highKey,
                       low, high, rtr});
    return c;
}

TEST(StyleBlock, ChannelTableShowsChannelsFromOneAndNamesItsFields) {
    struct Case {
        Bytes table;
        std::vector<std::string> lines;  // every field but the source chord
    } cases[] = {
        {channelTable(8, "Bass    ", 8, 1, 0, 0, 0, 3, 0x08, 0x1C, 0x2B, 2),
         {"  Source Chan.:    9", "  Voice Name:      Bass    ", "  Dest. Chan.:     9", "  Editable Chan.:  yes",
          "  Note Mute:       0f ff", "  Chord Mute:      03 ff ff ff fe", "  NTR:             Root Trans",
          "  NTT:             Bass", "  High Key:        G#-2", "  Note Low Limit:  E0 ",
          "  Note High Limit: G1 ", "  RTR:             Pitch Shift To Root"}},
        {channelTable(0, "Strings ", 15, 0, 0, 0, 1, 5, 60, 0, 127, 5),
         {"  Source Chan.:    1", "  Voice Name:      Strings ", "  Dest. Chan.:     16", "  Editable Chan.:  no",
          "  Note Mute:       0f ff", "  Chord Mute:      03 ff ff ff fe", "  NTR:             Root Fixed",
          "  NTT:             Harmonic Minor", "  High Key:        C3 ", "  Note Low Limit:  C-2",
          "  Note High Limit: G8 ", "  RTR:             Note Generator"}},
        // A 0 byte of the voice name adds no character.
        {channelTable(1, "Pad\0\0\0\0\0", 1, 1, 0, 0, 0, 1, 60, 0x24, 0x60, 0),
         {"  Source Chan.:    2", "  Voice Name:      Pad", "  Dest. Chan.:     2", "  Editable Chan.:  yes",
          "  Note Mute:       0f ff", "  Chord Mute:      03 ff ff ff fe", "  NTR:             Root Trans",
          "  NTT:             Melody", "  High Key:        C3 ", "  Note Low Limit:  C1 ",
          "  Note High Limit: C6 ", "  RTR:             Stop"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = splitLines(styleBlock(chunkBytes("Ctab", c.table)));
        // "", "", title, 13 fields, "", "End of CASM-part", ""
        ASSERT_EQ(lines.size(), 19u);
        EXPECT_EQ(lines[2], "Style Chunk Ctab: 00 00 00 1a ");
        lines.erase(lines.begin() + 9);  // the source chord
        std::vector<std::string> fields(lines.begin() + 3, lines.begin() + 15);
        EXPECT_EQ(fields, c.lines) << c.lines[1];
        EXPECT_EQ(lines[16], "End of CASM-part");
    }
}

TEST(StyleBlock, NamesTheTranspositionTableAndRetriggerRuleAndMarksUnknownValues) {
    struct Case {
        uint8_t value;
        const char* ntt;
        const char* rtr;
    } cases[] = {
        {0, "Bypass", "Stop"},
        {1, "Melody", "Pitch Shift"},
        {2, "Chord", "Pitch Shift To Root"},
        {3, "Bass", "Retrigger"},
        {4, "Melodic Minor", "Retrigger To Root"},
        {5, "Harmonic Minor", "Note Generator"},
        {6, "unknown (06)", "unknown (06)"},
        {0x83, "unknown (83)", "unknown (83)"},
    };
    for (const Case& c : cases) {
        std::string block = styleBlock(chunkBytes("Ctab", channelTable(0, "Voice   ", 0, 0, 0, 0, 0, c.value, 60, 0,
                                                                        127, c.value)));
        EXPECT_NE(block.find(std::string("\n  NTT:             ") + c.ntt + "\n"), std::string::npos) << block;
        EXPECT_NE(block.find(std::string("\n  RTR:             ") + c.rtr + "\n"), std::string::npos) << block;
    }
}

TEST(StyleBlock, ShortChannelTableReadsTheMissingBytesAsZero) {
    // A long Cntt fills the work area first; then a Ctab of source channel 3
    // and "Pad" ends early, and an MHtr follows.
    std::string block = styleBlock(concat({chunkBytes("Cntt", Bytes(30, 0x55)), chunkBytes("Ctab", {2, 'P', 'a', 'd'}),
                                           chunkBytes("MHtr", {})}));
    std::vector<std::string> lines = splitLines(block);
    ASSERT_EQ(lines.size(), 19u);
    lines.erase(lines.begin() + 10);  // the source chord
    std::vector<std::string> expected = {
        "Style Chunk Ctab: 00 00 00 04 ",
        "  Source Chan.:    3", "  Voice Name:      Pad", "  Dest. Chan.:     1", "  Editable Chan.:  no",
        "  Note Mute:       00 00", "  Chord Mute:      00 00 00 00 00", "  NTR:             Root Trans",
        "  NTT:             Bypass", "  High Key:        C-2", "  Note Low Limit:  C-2",
        "  Note High Limit: C-2", "  RTR:             Stop",
        "Style Chunk MHtr: 00 00 00 00 ", "",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), expected);
}

// Needs the chord names of the XF chord events: the source chord root counts
// chromatically from C (C, C#, D, Eb, ...).
TEST(StyleBlockSourceChord, NamesTheRootChromaticallyWithTheChordType) {
    struct Case {
        uint8_t root, type;
        const char* line;
    } cases[] = {
        {0, 0, "  Source Chord:    chord C "},
        {1, 0, "  Source Chord:    chord C# "},
        {3, 10, "  Source Chord:    chord Ebm7 "},
        {6, 19, "  Source Chord:    chord F#7 "},
        {10, 10, "  Source Chord:    chord Bbm7 "},
        {11, 38, "  Source Chord:    chord B?? "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines =
            splitLines(styleBlock(chunkBytes("Ctab", channelTable(0, "Voice   ", 0, 0, c.root, c.type, 0, 0, 60, 0,
                                                                   127, 0))));
        ASSERT_GT(lines.size(), 9u);
        EXPECT_EQ(lines[9], c.line);
    }
}

TEST(StyleBlock, FollowsTheCasmBannerAndIsBuiltAgainAfterAReset) {
    Bytes casm = concat({text("CSEG"), {0, 0, 0, 0x1b}, chunkBytes("Sdec", text("Intro A")),
                         chunkBytes("Cntt", {0x0F, 0x02}), chunkBytes("MHtr", {0, 0})});
    SmfBuilder smf(0, 1, 1920);
    smf.track(Track().end()).chunk("CASM", casm);
    auto source = parse(smf.bytes(), "a.sty");
    ASSERT_EQ(source->readError(), ReadError::Ok);
    ASSERT_EQ(source->eventCount(), 4u);  // MThd MTrk EOT CASM
    const std::string expected =
        "\n***************  CASM  Y A M A H A   S T Y L E   H E A D E R   Chunk 2  ******************"
        "\n\nStyle Chunk CSEG: 00 00 00 1b \n"
        "Style Chunk SDec: 00 00 00 07 \n"
        " I  n  t  r  o     A \n"
        "Style Chunk Cntt: 00 00 00 02  0f 02 \n"
        "Style Chunk MHtr: 00 00 00 02 \n";
    EXPECT_EQ(source->event(3).lineText(source->context()), expected);
    source->resetTexts();
    EXPECT_EQ(source->event(3).lineText(source->context()), expected);
}

TEST(StyleBlock, CSegWithSdecAndCtabThenMHtrEndsWithTheMHtrLine) {
    Bytes casm = concat({text("CSEG"), {0, 0, 0, 0x3d}, chunkBytes("Sdec", text("Main A")),
                         chunkBytes("Ctab", channelTable(8, "Rhyth1  ", 8, 1, 0, 0, 0, 0, 60, 0, 127, 1)),
                         chunkBytes("MHtr", {})});
    std::string block = styleBlock(casm);
    EXPECT_EQ(block.find("End of CASM-part"), std::string::npos);
    const std::string tail = "  RTR:             Pitch Shift\nStyle Chunk MHtr: 00 00 00 00 \n";
    ASSERT_GE(block.size(), tail.size());
    EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
}

TEST(StyleBlock, KeyboardStyleFilesFromTheCorpus) {
    const std::filesystem::path dir = corpusDir() / "keyboard-files";
    if (corpusDir().empty() || !std::filesystem::exists(dir)) GTEST_SKIP() << "no keyboard files in the corpus";
    auto source = std::make_unique<CMidiSource>((dir / "SambaCity213.s460.sty").string());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> banners = bannerLines(*source);
    ASSERT_EQ(banners.size(), 8u);  // MThd, MTrk, CASM, OTSc, four tracks in OTSc
    const std::string& casm = banners[2];
    EXPECT_EQ(casm.rfind("\n***************  CASM  Y A M A H A   S T Y L E   H E A D E R   Chunk 2  ******************"
                         "\n\nStyle Chunk CSEG: 00 00 01 b4 \nStyle Chunk SDec: 00 00 00 4a \n"
                         " M  a  i  n     A  ,  M  a  i  n     B  , ",
                         0),
              0u);
    EXPECT_NE(casm.find("Style Chunk Ctab: 00 00 00 1f \n  Source Chan.:    2\n  Voice Name:      CC_Crash\n"
                        "  Dest. Chan.:     10\n"),
              std::string::npos);
    EXPECT_EQ(casm.substr(casm.size() - 18), "\nEnd of CASM-part\n");
    EXPECT_EQ(banners[7], mtrkBanner(7));
}

}  // namespace
}  // namespace seqlens::test
