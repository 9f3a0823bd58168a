// One SysEx decoder driven on its own: a message goes into a fresh decoder,
// the decoder function runs, its text is compared. Tables of such cases are
// the tests of the keyboard, style and vocal harmony decoders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/source_context.h"
#include "core/text.h"
#include "sysex/sysex_decoder.h"

namespace seqlens::test {

using DecoderFunction = void (*)(SysExDecoder&);

struct DecoderCase {
    std::vector<uint8_t> bytes;  // F0 ... F7
    const char* text;
};

inline std::string decodeWith(DecoderFunction decoder, const std::vector<uint8_t>& bytes) {
    SourceContext ctx;
    SysExDecoder d;
    d.load(bytes.data(), static_cast<int32_t>(bytes.size()), ctx);
    decoder(d);
    return d.result();
}

inline void expectDecoded(DecoderFunction decoder, const std::vector<DecoderCase>& cases) {
    for (const DecoderCase& c : cases) {
        std::string hex;
        for (uint8_t b : c.bytes) hex += strFormat("%2.2x ", b);
        EXPECT_EQ(decodeWith(decoder, c.bytes), c.text) << hex;
    }
}

}  // namespace seqlens::test
