// SysEx messages written in the tests as hex text ("F0 43 10 4C ..."), and
// their decoding by a fresh decoder.
#pragma once

#include <string>

#include "core/source_context.h"
#include "sysex/sysex_decoder.h"
#include "tests/smf_builder.h"

namespace seqlens::test {

// Pairs of hex digits; blanks between them are ignored.
inline Bytes hexBytes(const std::string& text) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == ' ') continue;
        bytes.push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
        ++i;
    }
    return bytes;
}

// The description of one message (F0 included, as the event hands it over).
inline std::string decodeHex(const std::string& text) {
    SourceContext ctx;
    SysExDecoder decoder;
    Bytes bytes = hexBytes(text);
    return decoder.decode(bytes.data(), static_cast<int32_t>(bytes.size()), ctx);
}

}  // namespace seqlens::test
