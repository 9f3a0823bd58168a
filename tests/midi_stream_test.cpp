// The wire decoder: byte streams in pieces, the messages that come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "reader/midi_stream.h"

namespace seqlens {
namespace {

// Each message as "90 3C 40", with " (cut)", " (bound)", " (stray)" or
// " (inside)" after it, and "@time" when the test asks for times.
class Collected final : public WireSink {
public:
    explicit Collected(bool times = false) : times_(times) {}
    void message(const WireMessage& m) override {
        std::string text;
        for (uint8_t b : m.bytes) {
            char hex[4];
            // Each byte is written as two upper-case hex digits, with a space before every byte
            // but the first, so " 3C" plus its terminator just fills the four chars of `hex`; the
            // bytes 90 3C 40 give "90 3C 40".
            std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
            text += hex;
        }
        // The suffixes come in this fixed order, so a stray byte met inside a SysEx reads "FD
        // (stray) (inside)", as one of the cases below expects.
        if (m.end == WireEnd::CutShort) text += " (cut)";
        if (m.end == WireEnd::CutAtBound) text += " (bound)";
        if (m.end == WireEnd::Stray) text += " (stray)";
        if (m.insideSysEx) text += " (inside)";
        // The time goes after every suffix, so a realtime byte inside a SysEx at time 400 reads
        // "F8 (inside)@400".
        if (times_) text += "@" + std::to_string(m.time);
        lines.push_back(text);
    }
    std::vector<std::string> lines;

private:
    bool times_;
};

std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> bytes;
    std::istringstream words(hex);
    std::string word;
    while (words >> word) bytes.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
    return bytes;
}

// Every byte goes in as one piece at time 0. `finish` is what hands out a message or SysEx still
// open at the end, as the "end of the stream" cases expect.
std::vector<std::string> decodeWhole(const std::string& hex, bool finish = true) {
    MidiStreamDecoder decoder;
    Collected out;
    decoder.feed(bytesOf(hex), 0, out);
    if (finish) decoder.finish(out);
    return out.lines;
}

// Stray bytes come out together per piece: runs of them joined as one.
std::vector<std::string> strayRunsJoined(const std::vector<std::string>& lines) {
    const std::string stray = " (stray)";
    std::vector<std::string> joined;
    for (const std::string& line : lines) {
        // A line counts as stray only when it ends in " (stray)" and holds more than that suffix.
        // "FD (stray) (inside)" ends in " (inside)", so it is never joined.
        bool isStray = line.size() > stray.size() && line.compare(line.size() - stray.size(), stray.size(), stray) == 0;
        // On the first line this makes an empty slot, which the `last.empty()` branch then fills.
        // For example, "01 (stray)" then "02 (stray)" join into "01 02 (stray)", with only the
        // last suffix kept.
        std::string& last = joined.empty() ? joined.emplace_back() : joined.back();
        if (isStray && last.size() > stray.size() &&
            last.compare(last.size() - stray.size(), stray.size(), stray) == 0)
            last = last.substr(0, last.size() - stray.size()) + " " + line;
        else if (last.empty())
            last = line;
        else
            joined.push_back(line);
    }
    return joined;
}

struct StreamCase {
    const char* name;
    const char* stream;
    std::vector<std::string> messages;
};

TEST(MidiStream, WireRulesInOnePiece) {
    const StreamCase cases[] = {
        {"running status carries channel messages", "90 3C 40 3E 40 3C 00",
         {"90 3C 40", "90 3E 40", "90 3C 00"}},
        {"a new status byte takes over running status", "90 3C 40 B0 07 64 0A 40",
         {"90 3C 40", "B0 07 64", "B0 0A 40"}},
        {"one data byte messages run too", "C0 05 06 D1 40 41", {"C0 05", "C0 06", "D1 40", "D1 41"}},
        {"Song Select cancels running status", "90 3C 40 F3 01 3C 40",
         {"90 3C 40", "F3 01", "3C 40 (stray)"}},
        {"Tune Request cancels running status", "90 3C 40 F6 3E 40", {"90 3C 40", "F6", "3E 40 (stray)"}},
        {"Song Position takes two data bytes", "F2 10 20", {"F2 10 20"}},
        {"a SysEx cancels running status", "90 3C 40 F0 7E 7F 09 01 F7 3C 00",
         {"90 3C 40", "F0 7E 7F 09 01 F7", "3C 00 (stray)"}},
        {"realtime leaves running status", "90 3C 40 F8 3E 40 FE 3C 00",
         {"90 3C 40", "F8", "90 3E 40", "FE", "90 3C 00"}},
        {"realtime between the data bytes of a message", "90 3C F8 40", {"F8", "90 3C 40"}},
        {"realtime inside SysEx comes out on its own", "F0 43 10 F8 4C 00 FA 00 7E 00 F7",
         {"F8 (inside)", "FA (inside)", "F0 43 10 4C 00 00 7E 00 F7"}},
        {"a channel status inside SysEx cuts it short", "F0 43 10 4C 90 3C 40",
         {"F0 43 10 4C (cut)", "90 3C 40"}},
        {"a System Common status inside SysEx cuts it short", "F0 43 10 F1 20",
         {"F0 43 10 (cut)", "F1 20"}},
        {"a second F0 cuts the first SysEx short", "F0 43 10 F0 41 10 F7",
         {"F0 43 10 (cut)", "F0 41 10 F7"}},
        {"the end of the stream cuts a SysEx short", "F0 43 10 4C", {"F0 43 10 4C (cut)"}},
        {"data before any status byte is stray", "3C 40 90 3C 40", {"3C 40 (stray)", "90 3C 40"}},
        {"a lone F7 is stray and cancels running status", "90 3C 40 F7 3C 00",
         {"90 3C 40", "F7 3C 00 (stray)"}},
        {"F4 and F5 are stray", "F4 F5 C0 01", {"F4 F5 (stray)", "C0 01"}},
        {"FD is stray and leaves running status", "90 3C 40 FD 3C 00", {"90 3C 40", "FD (stray)", "90 3C 00"}},
        {"FD inside SysEx leaves it open", "F0 43 FD 10 F7", {"FD (stray) (inside)", "F0 43 10 F7"}},
        {"a message given up for a new status is stray", "90 3C B0 07 64", {"90 3C (stray)", "B0 07 64"}},
        {"running status given up keeps only the sent byte stray", "90 3C 40 3E F6",
         {"90 3C 40", "3E (stray)", "F6"}},
        {"the end of the stream gives up an open message", "90 3C", {"90 3C (stray)"}},
        {"F9 and the other system messages are messages", "F9 FA FB FC FF", {"F9", "FA", "FB", "FC", "FF"}},
        {"stray runs come out sixteen bytes at a time",
         "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
         {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 (stray)", "11 (stray)"}},
    };
    // Each case runs twice: once whole, and once fed a byte at a time. Stray bytes come out per
    // piece, so the byte-wise run may split a stray run differently. Both sides are joined before
    // they are compared, so the sixteen-byte case becomes one line "01 … 10 11 (stray)" on both.
    for (const StreamCase& c : cases) {
        EXPECT_EQ(decodeWhole(c.stream), c.messages) << c.name;
        // A whole message in one piece is handed out in bulk, one split
        // between pieces goes byte by byte: both give the same.
        MidiStreamDecoder decoder;
        Collected out;
        for (uint8_t b : bytesOf(c.stream)) decoder.feed(std::span<const uint8_t>(&b, 1), 0, out);
        decoder.finish(out);
        EXPECT_EQ(strayRunsJoined(out.lines), strayRunsJoined(c.messages)) << c.name << ", one byte at a time";
    }
}

TEST(MidiStream, MessagesTakeTheTimeOfTheirFirstByte) {
    MidiStreamDecoder decoder;
    Collected out(true);
    // "90 3E 40" takes time 200 because its running-status data byte 3E came in that piece. The
    // SysEx begun at 300 comes out after the F8 at 400, since realtime is handed out as soon as it
    // arrives. The trailing 7F comes out as stray at 500 with no `finish` call.
    decoder.feed(bytesOf("90 3C"), 100, out);
    decoder.feed(bytesOf("40 3E"), 200, out);
    decoder.feed(bytesOf("40 F0 43"), 300, out);
    decoder.feed(bytesOf("10 F8"), 400, out);
    decoder.feed(bytesOf("F7 7F"), 500, out);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"90 3C 40@100", "90 3E 40@200", "F8 (inside)@400",
                                                   "F0 43 10 F7@300", "7F (stray)@500"}));
}

// A panel message as an arranger keyboard sends it when a button is
// pressed: XG multi part, part 1, voice program.
constexpr const char* PanelMessage = "F0 43 10 4C 08 00 03 05 F7";

TEST(MidiStream, APanelMessageSplitAtEveryPositionIsOneMessage) {
    std::vector<uint8_t> bytes = bytesOf(std::string("B0 07 64 ") + PanelMessage + " C0 05");
    // Every pair of split points is tried, including empty pieces at the start, in the middle and
    // at the end. The 14 bytes give 15·16/2 = 120 splits.
    for (size_t first = 0; first <= bytes.size(); ++first) {
        for (size_t second = first; second <= bytes.size(); ++second) {
            MidiStreamDecoder decoder;
            Collected out;
            decoder.feed(std::span(bytes).subspan(0, first), 0, out);
            decoder.feed(std::span(bytes).subspan(first, second - first), 1, out);
            decoder.feed(std::span(bytes).subspan(second), 2, out);
            decoder.finish(out);
            EXPECT_EQ(out.lines, (std::vector<std::string>{"B0 07 64", PanelMessage, "C0 05"}))
                << "pieces end at " << first << " and " << second;
        }
    }
}

// The dump is F0 43 00 7A, then filler bytes `size % 128` (always below 0x80, so all data bytes)
// up to 999 bytes, then F7 as byte 1000.
TEST(MidiStream, ADumpInPiecesOf256BytesIsOneMessage) {
    // A 1000-byte bulk dump, as drivers hand it on in pieces of 256 bytes.
    std::vector<uint8_t> dump{0xF0, 0x43, 0x00, 0x7A};
    while (dump.size() < 999) dump.push_back(static_cast<uint8_t>(dump.size() % 128));
    dump.push_back(0xF7);
    MidiStreamDecoder decoder;
    Collected out;
    // This feeds pieces of 256, 256, 256 and 232 bytes, the last cut by the `min`.
    for (size_t at = 0; at < dump.size(); at += 256)
        decoder.feed(std::span(dump).subspan(at, std::min<size_t>(256, dump.size() - at)), 0, out);
    ASSERT_EQ(out.lines.size(), 1u);
    // 1000 bytes shown as two hex digits each, with 999 spaces between them, make 2999 characters.
    EXPECT_EQ(out.lines[0].size(), 1000u * 3 - 1);
    EXPECT_EQ(out.lines[0].substr(0, 11), "F0 43 00 7A");
}

TEST(MidiStream, ASysExThatNeverEndsIsCutAtTheBound) {
    EXPECT_GE(MidiStreamDecoder::DefaultSysExBound, size_t{1} << 20);
    // The bound of 8 counts the F0, so F0 01…07 is kept. The bytes dropped are 08 09 0A 0B, four
    // of them; the realtime F8 and the closing F7 are not counted.
    MidiStreamDecoder decoder(8);
    Collected out;
    // Eight bytes kept, the rest dropped up to its F7; realtime still comes
    // out, and the stream goes on after the end of the message.
    decoder.feed(bytesOf("F0 01 02 03 04 05 06 07 08 09 F8 0A 0B F7 C0 05"), 0, out);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"F0 01 02 03 04 05 06 07 (bound)", "F8 (inside)", "C0 05"}));
    EXPECT_EQ(decoder.droppedBytes(), 4u);

    // At the bound exactly, in one piece and byte by byte: kept whole; one
    // byte more: cut.
    for (bool bytewise : {false, true}) {
        // Eight bytes plus the closing F7 stay whole, so the F7 does not count against the bound.
        // A ninth byte before the F7 is cut at the bound.
        for (const auto& [stream, expected] :
             {std::pair{"F0 01 02 03 04 05 06 07 F7", "F0 01 02 03 04 05 06 07 F7"},
              std::pair{"F0 01 02 03 04 05 06 07 08 F7", "F0 01 02 03 04 05 06 07 (bound)"}}) {
            MidiStreamDecoder bounded(8);
            Collected edge;
            std::vector<uint8_t> bytes = bytesOf(stream);
            if (bytewise)
                for (uint8_t b : bytes) bounded.feed(std::span<const uint8_t>(&b, 1), 0, edge);
            else
                bounded.feed(bytes, 0, edge);
            EXPECT_EQ(edge.lines, std::vector<std::string>{expected}) << stream << (bytewise ? " byte by byte" : "");
        }
    }

    // A status byte ends the dropping as it ends a message.
    decoder.feed(bytesOf("F0 01 02 03 04 05 06 07 08 09 90 3C 40"), 0, out);
    EXPECT_EQ(out.lines.back(), "90 3C 40");
}

TEST(MidiStream, MemoryStaysBoundedOnAnEndlessSysEx) {
    MidiStreamDecoder decoder;
    Collected out;
    // The first piece opens a SysEx with F0, and the 40 pieces after it are all 0x11. That makes
    // 41 · 65536 = 2,686,976 bytes with no F7.
    std::vector<uint8_t> piece(1 << 16, 0x11);
    piece[0] = 0xF0;
    decoder.feed(piece, 0, out);
    piece[0] = 0x11;
    for (int i = 0; i < 40; ++i) decoder.feed(piece, i, out);  // 2.6 MB
    // Only one line appears, the cut at the bound. Everything past the bound is counted as dropped
    // rather than kept, which gives the count below.
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_NE(out.lines[0].find("(bound)"), std::string::npos);
    EXPECT_EQ(decoder.droppedBytes(), 41u * (1 << 16) - MidiStreamDecoder::DefaultSysExBound);
    // While bytes past the bound are being dropped, `inSysEx()` reports false, as this test
    // expects.
    EXPECT_TRUE(decoder.inSysEx() == false);
}

TEST(MidiStream, StrayBytesAreCounted) {
    MidiStreamDecoder decoder;
    Collected out;
    decoder.feed(bytesOf("01 02 F7 F4 F5 FD 90 3C 40"), 0, out);
    // The stray bytes are 01 02 F7 F4 F5 FD, six in all. The note 90 3C 40 after them is a
    // message, not stray.
    EXPECT_EQ(decoder.strayBytes(), 6u);
}

}  // namespace
}  // namespace seqlens
