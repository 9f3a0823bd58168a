// SPDX-License-Identifier: MIT
// The format of a MIDI file's header as the reader's layout and the header
// event code it.
#pragma once

#include <cstdint>

namespace seqlens {

namespace SmfFormatCode {
inline constexpr int16_t Format0 = 4;
inline constexpr int16_t Format1 = 5;
inline constexpr int16_t Other = -1;  // format 2 and above, a SysEx bank, no header
}  // namespace SmfFormatCode

// The SmfFormatCode of a header's format field, told from its low byte (byte
// 9 of the header) alone: Format0, Format1, or Other for any other value.
constexpr int16_t smfFormatCodeOf(uint8_t formatLowByte) {
    switch (formatLowByte) {
        case 0: return SmfFormatCode::Format0;
        case 1: return SmfFormatCode::Format1;
        default: return SmfFormatCode::Other;
    }
}

}  // namespace seqlens
