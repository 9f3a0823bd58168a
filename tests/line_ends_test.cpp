// Line ends of the written protocol: the block conversion to CR LF and the
// line count must agree with the plain byte-by-byte rule wherever the line
// feeds fall, in particular around the sixteen bytes the conversion takes at once.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/line_ends.h"

namespace seqlens::test {
namespace {

std::string plainCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(LineEnds, EveryPlaceOfALineFeedAroundTheSixteenByteSteps) {
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t feedAt = 0; feedAt <= length; ++feedAt) {
            std::string text(length, 'x');
            if (feedAt < length) text[feedAt] = '\n';
            std::string out = "pre";
            appendCrLf(out, text);
            EXPECT_EQ(out, "pre" + plainCrLf(text)) << length << " " << feedAt;
            EXPECT_EQ(countLineFeeds(text), feedAt < length ? 1u : 0u);
        }
    }
}

TEST(LineEnds, RunsOfLineFeedsCarriageReturnsAndHighBytes) {
    const std::string cases[] = {
        "\n",
        "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
        "a\r\nb\n",  // a carriage return already there stays, the feed gets its own
        "\xe4\xf6\n\xfc\xdf\x80\xff\n0123456789abcdef\n",
        std::string(100, '\n') + "end",
    };
    for (const std::string& text : cases) {
        std::string out;
        appendCrLf(out, text);
        EXPECT_EQ(out, plainCrLf(text));
    }
}

TEST(LineEnds, ABlockOfRandomLinesAsTheOutputPassWritesThem) {
    std::mt19937 random(7);
    std::string block;
    size_t feeds = 0;
    while (block.size() < (size_t{1} << 20)) {
        block.append(random() % 90, static_cast<char>('A' + random() % 26));
        if (random() % 7 == 0) block.append("\t\xb0");
        block += '\n';
        ++feeds;
    }
    std::string out;
    appendCrLf(out, block);
    EXPECT_EQ(out, plainCrLf(block));
    EXPECT_EQ(countLineFeeds(block), feeds);
    EXPECT_EQ(out.size(), block.size() + feeds);
}

}  // namespace
}  // namespace seqlens::test
