#include "sysex/sysex_event.h"

#include <vector>

#include "core/text.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

SysExEvent::SysExEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                       int32_t length, bool statusInFile, int32_t barOffset)
    : CMidiEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.sysEx;
}

void SysExEvent::buildLine(SourceContext& ctx, std::string& line) {
    // F0, then (in a MIDI file) the length field is skipped.
    std::vector<uint8_t> work;
    work.reserve(static_cast<size_t>(length()));
    work.push_back(byteAt(0));
    int32_t i = 1;
    if (ctx.fileKind != FileKind::SysExBank) {
        while (i < length() && (byteAt(i) & 0x80)) ++i;
        ++i;
        appendFormat(line, "%s\tSysEx\t", timeText().c_str());
    }
    for (; i < length(); ++i) work.push_back(byteAt(i));
    if (!ctx.decoder) ctx.decoder = std::make_unique<SysExDecoder>();
    line += ctx.decoder->decode(work.data(), static_cast<int32_t>(work.size()), ctx);
}

}  // namespace seqlens
