// A system-exclusive message of a MIDI file or a SysEx bank.
#pragma once

#include "core/event.h"

namespace seqlens {

class SysExEvent : public CMidiEvent {
public:
    SysExEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes, int32_t length,
               bool statusInFile, int32_t barOffset);
    uint32_t categoryMask() const override { return Category::SysEx; }
    int16_t typeCode() const override { return 10; }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

}  // namespace seqlens
