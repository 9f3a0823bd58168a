#include "sysex/sysex_event.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "core/text.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

SysExEvent::SysExEvent(SourceContext& ctx, const EventOrigin& origin)
    : CMidiEvent(ctx, origin) {
    ++ctx.summary.sysEx;
}

void SysExEvent::buildLine(SourceContext& ctx, std::string& line) {
    std::optional<SysExDecoder> alone;
    SysExDescriber& decoder = ctx.decoder ? *ctx.decoder : alone.emplace();
    bool bank = ctx.fileKind == FileKind::SysExBank;
    if (bank && length() > 0) {
        // A bank holds the messages as they are sent.
        line += decoder.decode(data(), length(), ctx);
        return;
    }
    // In a MIDI file F0 is followed by a length field, which the decoder does
    // not see: F0 and the bytes after the field are put together (on the
    // stack for the usual short messages).
    int32_t i = 1;
    if (!bank) {
        while (i < length() && (byteAt(i) & 0x80)) ++i;
        ++i;
        appendFormat(line, "%s\tSysEx\t", timeText().c_str());
    }
    int32_t rest = i < length() ? length() - i : 0;
    std::array<uint8_t, 256> small;
    std::vector<uint8_t> large;
    uint8_t* work = small.data();
    if (rest + 1 > static_cast<int32_t>(small.size())) {
        large.resize(static_cast<size_t>(rest) + 1);
        work = large.data();
    }
    work[0] = byteAt(0);
    if (rest > 0) std::memcpy(work + 1, data() + i, static_cast<size_t>(rest));
    line += decoder.decode(work, rest + 1, ctx);
}

}  // namespace seqlens
