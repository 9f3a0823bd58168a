#include "sysex/sysex_event.h"

#include <optional>

#include "core/text.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

SysExEvent::SysExEvent(SourceContext& ctx, const EventOrigin& origin)
    : CMidiEvent(ctx, origin) {
    countOne(ctx.summary.sysEx);
}

SysExDescription SysExEvent::appendDescribed(SourceContext& ctx, std::string& line) const {
    std::optional<SysExDecoder> alone;
    SysExDescriber& decoder = ctx.decoder ? *ctx.decoder : alone.emplace();
    // A bank holds the messages as they are sent, without a time; in a MIDI
    // file the line begins with the time.
    if (ctx.fileKind != FileKind::SysExBank) appendFormat(line, "%s\tSysEx\t", timeText().c_str());
    SysExDescription description = decoder.describe(body(), ctx);
    line += description.text;
    return description;
}

void SysExEvent::buildLine(SourceContext& ctx, std::string& line) { appendDescribed(ctx, line); }

}  // namespace seqlens
