#include "events/rpn_events.h"

namespace seqlens {

CParameterNumberEvent::CParameterNumberEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks,
                                             const uint8_t* bytes, int32_t length, bool statusInFile,
                                             int32_t barOffset)
    : CMidiEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {}

int32_t CParameterNumberEvent::parameterNumber() const {
    return (parameterMsb ? parameterMsb->value() : 0) * 128 + (parameterLsb ? parameterLsb->value() : 0);
}

int32_t CParameterNumberEvent::dataValue() const {
    return (dataMsb ? dataMsb->value() : 0) * 128 + (dataLsb ? dataLsb->value() : 0);
}

CRpnEvent::CRpnEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                     int32_t length, bool statusInFile, int32_t barOffset)
    : CParameterNumberEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.rpn;
}

CNrpnEvent::CNrpnEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                       int32_t length, bool statusInFile, int32_t barOffset)
    : CParameterNumberEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.nrpn;
}

}  // namespace seqlens
