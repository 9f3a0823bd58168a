#include "events/channel_events.h"

namespace seqlens {

CNoteOffEvent::CNoteOffEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                             int32_t length, bool statusInFile, int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.noteOffTotal;
    ++ctx.summary.noteOff[static_cast<size_t>(channel())];
}

CNoteOnEvent::CNoteOnEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                           int32_t length, bool statusInFile, int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset),
      bank(BankProgram::defaultsFor(channel())) {
    SummaryState& s = ctx.summary;
    ++s.noteOnTotal;
    ++s.noteOn[static_cast<size_t>(channel())];
    // Notes sounding in list order; meaningful for format 0 only.
    int32_t sounding = s.noteOnTotal - s.noteOffTotal;
    if (sounding > s.polyphonyMax) {
        s.polyphonyMax = sounding;
        s.polyphonyTime = timeText();
    }
}

CAftertouchEvent::CAftertouchEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                                   int32_t length, bool statusInFile, int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.aftertouch;
}

CControlChangeEvent::CControlChangeEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks,
                                         const uint8_t* bytes, int32_t length, bool statusInFile,
                                         int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.controlChange;
}

CProgramChangeEvent::CProgramChangeEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks,
                                         const uint8_t* bytes, int32_t length, bool statusInFile,
                                         int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset),
      bank(BankProgram::defaultsFor(channel())) {
    ++ctx.summary.programChange;
}

CChannelPressureEvent::CChannelPressureEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks,
                                             const uint8_t* bytes, int32_t length, bool statusInFile,
                                             int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.channelPressure;
}

CPitchWheelEvent::CPitchWheelEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                                   int32_t length, bool statusInFile, int32_t barOffset)
    : CChannelEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.pitchWheel;
}

int16_t CSystemEvent::typeCode() const {
    switch (status()) {
        case 0xF1: return 11;
        case 0xF2: return 12;
        case 0xF3: return 13;
        case 0xF6: return 14;
        case 0xF8: return 15;
        case 0xF9: return 16;
        case 0xFA: return 17;
        case 0xFB: return 18;
        case 0xFC: return 19;
        case 0xFE: return 20;
        default: return -1;
    }
}

}  // namespace seqlens
