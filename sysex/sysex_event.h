// A system-exclusive message of a MIDI file or a SysEx bank.
#pragma once

#include "core/event.h"

namespace seqlens {

class SysExEvent : public CMidiEvent {
public:
    static constexpr EventKind Kind = EventKind::SysEx;
    SysExEvent(SourceContext& ctx, const EventOrigin& origin);

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

}  // namespace seqlens
