// XG display messages: letters (F0 43 10 4C 06 00 ll ...) and the 16 x 16 dot
// picture (F0 43 10 4C 07 00 00 + 48 bytes), through the whole dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/decoder_cases.h"

namespace seqlens::test {
namespace {

// F0, the head in hex, the text's bytes, the tail in hex.
SysExMessage withText(const char* head, const std::string& text, const char* tail = "F7") {
    Bytes bytes = hexBytes(head);
    bytes.insert(bytes.end(), text.begin(), text.end());
    Bytes end = hexBytes(tail);
    bytes.insert(bytes.end(), end.begin(), end.end());
    return SysExMessage(bytes);
}

TEST(XgDisplay, LettersAreQuotedWithThePositionTheLowAddressSets) {
    expectDecoded({
        {withText("F0 43 10 4C | 06 00 00", "Hello XG"), "(XG) Display Letters, position 1: \"Hello XG\""},
        // The second line of a 2 x 16 display begins at 10.
        {withText("F0 43 10 4C | 06 00 10", "Line two"), "(XG) Display Letters, position 17: \"Line two\""},
        // Bytes that are not printable, and the quote and backslash, as \xNN.
        {"F0 43 10 4C | 06 00 00 | 41 22 5C 7F 01 42 | F7", "(XG) Display Letters, position 1: \"A\\x22\\x5C\\x7F\\x01B\""},
        {"F0 43 10 4C | 06 00 05 | F7", "(XG) Display Letters, position 6: \"\""},
        // Without its F7 the message ends at its last byte.
        {withText("F0 43 10 4C | 06 00 00", "Hi", ""), "(XG) Display Letters, position 1: \"Hi\""},
        {withText("F0 43 10 4C | 06 01 00", "Hi"), "(XG) Unknown Mid Address 01 "},
        // The block is XG's: another model keeps the unknown high address.
        {withText("F0 43 10 49 | 06 00 00", "Hi"), "(unknown Mod. 49) High Adress 06 unknown "},
    });
}

TEST(XgDisplay, LettersPastTheDecodersBufferAreToldAsCut) {
    std::string many(600, 'x');
    std::string text = decodeHex(withText("F0 43 10 4C | 06 00 00", many));
    const std::string seen(SysExDecoder::BufferSize - 6, 'x');  // the buffer holds 43 10 4C 06 00 00 first
    EXPECT_EQ(text, "(XG) Display Letters, position 1: \"" + seen + "\" ...");
}

TEST(XgDisplay, TheLettersAreTheParameterTheJsonLinesList) {
    DecoderRun run;
    const SysExDescription answer = run.describe(withText("F0 43 10 4C | 06 00 00", "Hello XG"));
    EXPECT_EQ(answer.parameter, "Display Letters");
    EXPECT_EQ(answer.value, "\"Hello XG\"");
}

// The example of the Yamaha VL70-m owner's manual ("Bitmap Window"): the
// strips of columns 1-7, 8-14 and 15-16, sixteen rows each, bit 6 leftmost.
const char* const ManualBitmap =
    "F0 43 10 4C | 07 00 00"
    "| 01 0E 30 40 00 01 07 09 13 22 43 23 13 09 07 01"
    "| 70 0C 03 00 00 70 7C 72 79 48 48 48 79 72 7C 70"
    "| 00 00 00 40 20 00 00 00 00 40 20 40 00 00 00 00 | F7";

TEST(XgDisplay, TheBitmapIsSixteenRowsOfDotsUnderItsLine) {
    // The manual's grid, row by row.
    const std::vector<std::string> grid = {
        "0000001111000000", "0001110000110000", "0110000000001100", "1000000000000010",
        "0000000000000001", "0000001111000000", "0000111111110000", "0001001111001000",
        "0010011111100100", "0100010100100010", "1000011100100001", "0100011100100010",
        "0010011111100100", "0001001111001000", "0000111111110000", "0000001111000000",
    };
    std::string expected = "(XG) Display Bitmap";
    for (std::string row : grid) {
        for (char& c : row) c = c == '1' ? '#' : '.';
        expected += "\n\t\t\t" + row;
    }
    EXPECT_EQ(decodeHex(ManualBitmap), expected);
}

TEST(XgDisplay, EachByteLightsTheDotsOfItsStripAndRow) {
    auto rowsOf = [](const std::string& text) {
        std::vector<std::string> rows;
        for (size_t at = text.find("\n\t\t\t"); at != std::string::npos; at = text.find("\n\t\t\t", at + 1))
            rows.push_back(text.substr(at + 4, 16));
        return rows;
    };
    // Byte 0 bit 6: top left. Byte 16 bit 0: row 1, column 14. Byte 47 bit 5: bottom right.
    Bytes bytes = hexBytes("F0 43 10 4C 07 00 00");
    Bytes data(48, 0x00);
    data[0] = 0x40;
    data[16] = 0x01;
    data[47] = 0x20;
    data[33] = 0x1F;  // bits below the strip's two columns light nothing
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(0xF7);
    std::vector<std::string> rows = rowsOf(decodeHex(SysExMessage(bytes)));
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0], "#............#..");
    EXPECT_EQ(rows[1], "................");
    EXPECT_EQ(rows[15], "...............#");
}

TEST(XgDisplay, ABitmapOfTheWrongSizeSaysHowManyBytesItHas) {
    std::string shortOne = decodeHex("F0 43 10 4C | 07 00 00 | 7F 7F | F7");
    EXPECT_EQ(shortOne.substr(0, shortOne.find('\n')), "(XG) Display Bitmap, 2 data bytes");
    // The bytes it has are drawn; the missing ones leave their dots empty.
    EXPECT_NE(shortOne.find("\n\t\t\t#######.........\n\t\t\t#######........."), std::string::npos) << shortOne;
    EXPECT_EQ(decodeHex("F0 43 10 4C | 07 00 01 | 00 | F7"), "(XG) Unknown Low Address 01 ");
    EXPECT_EQ(decodeHex("F0 43 10 4C | 07 02 00 | 00 | F7"), "(XG) Unknown Mid Address 02 ");
}

}  // namespace
}  // namespace seqlens::test
