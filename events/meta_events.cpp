#include "events/meta_events.h"

namespace seqlens {

CTimeSignatureEvent::CTimeSignatureEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks,
                                         const uint8_t* bytes, int32_t length, bool statusInFile,
                                         int32_t barOffset)
    : CMetaEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    numerator_ = payloadAt(0);
    int exponent = payloadAt(1);
    // 2 to the power of the exponent; exponents beyond 30 would overflow.
    denominator_ = exponent < 31 ? int32_t{1} << exponent : 0;
    barOffset_ = time().bar - 1;
}

}  // namespace seqlens
