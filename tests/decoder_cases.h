// The one harness of the SysEx decoder tests: tables of {message bytes,
// expected text}. A message goes to the whole dispatch (the text a protocol
// line shows) or to one decoder function on its own, in a fresh source per
// case, or in one source for a sequence whose later texts depend on what the
// decoder remembered from earlier messages (the effect types).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/source_context.h"
#include "sysex/sysex_decoder.h"
#include "tests/smf_builder.h"

namespace seqlens::test {

// Bytes written as hex text ("F0 43 10 4C ..."): pairs of hex digits, with
// blanks and "|" between byte groups. Anything else fails the test.
inline Bytes hexBytes(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
        return -1;
    };
    Bytes bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '|') continue;
        int high = digit(text[i]), low = i + 1 < text.size() ? digit(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            ADD_FAILURE() << "not a hex byte at " << i << " of \"" << text << "\"";
            return bytes;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        ++i;
    }
    return bytes;
}

// The bytes as the failure messages show them.
inline std::string hexText(const Bytes& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

// One message, F0 to F7, written as hex text where it reads at a glance, or
// as a list of bytes where each byte group wants its comment.
struct SysExMessage {
    Bytes bytes;
    SysExMessage(const char* hex) : bytes(hexBytes(hex)) {}
    SysExMessage(std::initializer_list<uint8_t> list) : bytes(list) {}
    SysExMessage(Bytes list) : bytes(std::move(list)) {}
};

struct DecoderCase {
    SysExMessage message;
    std::string text;
};

// The decoder function a case is handed to; nullptr: the whole dispatch from
// the manufacturer ID on.
using DecoderFunction = void (*)(SysExDecoder&);

// One source: its decoder keeps what it remembers from message to message.
class DecoderRun {
public:
    explicit DecoderRun(DecoderFunction function = nullptr) : function_(function) {}

    std::string decode(const SysExMessage& message) {
        const Bytes& b = message.bytes;
        if (!function_) return decoder.decode(b.data(), static_cast<int32_t>(b.size()), ctx);
        decoder.load(b.data(), static_cast<int32_t>(b.size()), ctx);
        function_(decoder);
        return decoder.result();
    }
    // The whole answer of the decoder (text, parameter and value), from the
    // manufacturer ID on.
    SysExDescription describe(const SysExMessage& message) {
        const Bytes& b = message.bytes;
        return decoder.describe(std::span<const uint8_t>(b.data(), b.size()).subspan(b.empty() ? 0 : 1), ctx);
    }
    // The cases in order, all in this source.
    void expect(const std::vector<DecoderCase>& cases) {
        for (const DecoderCase& c : cases) EXPECT_EQ(decode(c.message), c.text) << hexText(c.message.bytes);
    }

    SourceContext ctx;
    SysExDecoder decoder;

private:
    DecoderFunction function_;
};

// Each case in a fresh source.
inline void expectDecoded(const std::vector<DecoderCase>& cases, DecoderFunction decoder = nullptr) {
    for (const DecoderCase& c : cases) DecoderRun(decoder).expect({c});
}

// The text of one message in a fresh source.
inline std::string decodeHex(const SysExMessage& message, DecoderFunction decoder = nullptr) {
    return DecoderRun(decoder).decode(message);
}

}  // namespace seqlens::test
