// A system-exclusive message of a MIDI file or a SysEx bank.
#pragma once

#include "core/event.h"

namespace seqlens {

class SysExEvent : public CMidiEvent {
public:
    static constexpr EventKind Kind = EventKind::SysEx;
    SysExEvent(SourceContext& ctx, const EventOrigin& origin);

    // Appends the event's line to `line` and answers what the decoder made
    // of the message (the line's own text among it). Every call decodes: a
    // caller that wants the parameter builds the line with it.
    SysExDescription appendDescribed(SourceContext& ctx, std::string& line) const;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

}  // namespace seqlens
