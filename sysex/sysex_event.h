// A system-exclusive message of a MIDI file or a SysEx bank.
#pragma once

#include "core/event.h"

namespace seqlens {

class SysExEvent : public CMidiEvent {
public:
    SysExEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::SysEx; }
    int16_t kindCode() const override { return KindCode::SysEx; }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

}  // namespace seqlens
