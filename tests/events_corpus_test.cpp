// Event lines of real files from the shared corpus, read by path; skipped when
// the corpus is not there.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/test_helpers.h"
#include "tests/corpus.h"

namespace seqlens::test {
namespace {

// Returns null when no corpus root is set or the file is missing, and each test turns that into a
// skip. Files are read with an empty environment, so no definition names appear.
std::unique_ptr<CMidiSource> corpusSource(const char* name) {
    std::filesystem::path root = corpusDir();
    if (root.empty() || !std::filesystem::exists(root / name)) return nullptr;
    return std::make_unique<CMidiSource>((root / name).string(), AnalysisEnvironment{});
}

// After the fine data entry of the pitch-bend-range RPN, the reader adds its own line with blank
// time and channel columns that holds the combined RPN data.
TEST(CorpusEventLines, PitchBendRangeRpnFollowsItsDataEntry) {
    auto source = corpusSource("test-midi-files/test-rpn-00-00-pitch-bend-range.mid");
    if (!source) GTEST_SKIP() << "corpus not present";
    ASSERT_EQ(source->readError(), ReadError::Ok);
    std::vector<std::string> lines = eventLines(*source, Category::ControlChange);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "001:01:000\tchan 01\tControlChange\t\"101 RPN (coarse)\"\t 000");
    EXPECT_EQ(lines[3], "001:01:000\tchan 01\tControlChange\t\"038 Data Entry (fine)\"\t 000");
    EXPECT_EQ(lines[4], "            \t       \tRPN\tdata 256");
}

TEST(CorpusEventLines, StyleFileCarriesTempoAndBothStyleMarkers) {
    auto source = corpusSource("keyboard-files/SambaCity213.s460.sty");
    if (!source) GTEST_SKIP() << "corpus not present";
    ASSERT_EQ(source->readError(), ReadError::Ok);
    // With these masks the lines are tempo, marker and track name. 545454 µs per quarter is
    // 60,000,000 / 545454 ≈ 110.00 beats per minute. Only SFF1 and SInt count as style markers;
    // Main A does not.
    std::vector<std::string> lines = eventLines(*source, Category::MetaGroup, 0x3FFFFF, 0x40 | 0x800 | 0x8);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "001:01:000\t\"Tempo\"\t545454 Microsec per Quarter or 110.00 Beats per Minute");
    EXPECT_EQ(lines[1], "001:01:000\t\"Marker\"\tSFF1");
    EXPECT_EQ(lines[2], "001:01:000\t\"Song-, Sequence- or Track-Name\"\tSambaCity 213-smct.s460.sty");
    EXPECT_EQ(lines[3], "001:01:000\t\"Marker\"\tSInt");
    EXPECT_EQ(lines[4], "002:01:000\t\"Marker\"\tMain A");
    const SummaryState& summary = source->context().summary;
    EXPECT_EQ(summary.styleMarkers, 2);
    EXPECT_EQ(summary.songName, "SambaCity 213-smct.s460.sty");
}

TEST(CorpusEventLines, SystemMessagesWhereChannelMessagesBelong) {
    auto source = corpusSource("test-midi-files/test-illegal-message-all.mid");
    if (!source) GTEST_SKIP() << "corpus not present";
    // System statuses sit where channel messages are expected, yet they are still read and named;
    // 16383 is the largest 14-bit beat.
    std::vector<std::string> lines = eventLines(*source, Category::System);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "001:01:000\t\"QuarterFrame\"\tTimecode Value 127");
    EXPECT_EQ(lines[1], "001:01:000\t\"PositionPointer\"\tMidi Beat 16383");
    EXPECT_EQ(lines[2], "001:01:000\t\"SongSelect\"\tSong 127");
}

}  // namespace
}  // namespace seqlens::test
