#include "sysex/message_text.h"

#include "sysex/sysex_decoder.h"

namespace seqlens {

namespace {
constexpr uint8_t EndOfExclusive = 0xF7;
}  // namespace

DataRun dataRun(const SysExDecoder& d, int32_t first) {
    DataRun run;
    run.first = first;
    int32_t end = d.length();
    if (end > SysExDecoder::BufferSize) {
        run.cut = true;
        end = SysExDecoder::BufferSize;
    } else if (end >= 1 && d.byte(end) == EndOfExclusive) {
        --end;
    }
    run.last = end;
    return run;
}

std::string quotedBytes(const SysExDecoder& d, int32_t first, int32_t last) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (int32_t n = first; n <= last; ++n) {
        const uint8_t c = d.byte(n);
        if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            text += "\\x";
            text.push_back(Digits[c >> 4]);
            text.push_back(Digits[c & 15]);
        }
    }
    text.push_back('"');
    return text;
}

}  // namespace seqlens
