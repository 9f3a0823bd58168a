// Text that a message carries in its data bytes (display letters, file
// names): where the run of data bytes ends, and how it is shown quoted.
#pragma once

#include <cstdint>
#include <string>

namespace seqlens {

class SysExDecoder;

// The data bytes of a message from byte `first` on (counted from F0): up to
// the byte before its closing F7, or to the last byte there is. `cut` when the
// message runs past the decoder's buffer, so that bytes after `last` are not
// seen.
struct DataRun {
    int32_t first = 0;
    int32_t last = 0;  // below `first` when there are no data bytes
    bool cut = false;
    int32_t count() const { return last >= first ? last - first + 1 : 0; }
};
DataRun dataRun(const SysExDecoder& d, int32_t first);

// Bytes first..last of the message in double quotes: a printable character
// as it is, every other byte (and the quote and the backslash themselves) as
// \xNN in capital hexadecimal digits, so the text reads back unambiguously.
std::string quotedBytes(const SysExDecoder& d, int32_t first, int32_t last);

}  // namespace seqlens
