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

// Each event's lines get their CR LF as they are built: the text before
// `from` stays as it is, whatever it holds, and the part from there on reads
// as the block conversion would make it.
TEST(LineEnds, TheLinesOfOneEventInPlace) {
    const std::string before[] = {"", "done\r\n", "a plain feed before stays\n"};
    const std::string pieces[] = {
        "",
        "\n",
        "000:00:000\tchan 01\tNote On \tnote C 4\tvel 100\n",  // the usual line
        "no feed at all",
        "feed inside\nand none at the end",
        "f0 43 10 4c 02 01 40 01 01 f7\n000:00:000\tSysEx\n",  // a hex dump above its line
        "\n\n\n",
        "a\r\nb\n",
        std::string(40, 'x') + "\n" + std::string(33, 'y') + "\n" + std::string(17, 'z'),
        std::string(31, '\n') + "x\n",  // as many feeds as are listed, and one more
        std::string(70, '\n') + "tail",   // a long dump: more feeds than are listed
    };
    for (const std::string& head : before) {
        for (const std::string& piece : pieces) {
            std::string text = head + piece;
            EXPECT_EQ(endLinesCrLf(text, head.size()), countLineFeeds(piece));
            EXPECT_EQ(text, head + plainCrLf(piece)) << '"' << head << "\" + \"" << piece << '"';
        }
    }
    std::string text = "stays\n";
    EXPECT_EQ(endLinesCrLf(text, text.size() + 3), 0u);  // nothing from there on
    EXPECT_EQ(text, "stays\n");
}

}  // namespace
}  // namespace seqlens::test
