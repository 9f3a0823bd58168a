// Standard meta events (FF 00 .. FF 59) and the sequencer-specific event
// (FF 7F, XF and keyboard items). Classification comes from the meta type.
#pragma once

#include "core/event.h"

namespace seqlens {

#define SEQLENS_META_CLASS(Name)                 \
    class Name : public CMetaEvent {             \
    public:                                      \
        using CMetaEvent::CMetaEvent;            \
    }

SEQLENS_META_CLASS(CSequenceNumberEvent);
SEQLENS_META_CLASS(CTextEvent);
SEQLENS_META_CLASS(CCopyrightEvent);
SEQLENS_META_CLASS(CTrackNameEvent);
SEQLENS_META_CLASS(CInstrumentNameEvent);
SEQLENS_META_CLASS(CLyricEvent);
SEQLENS_META_CLASS(CMarkerEvent);
SEQLENS_META_CLASS(CCuePointEvent);
SEQLENS_META_CLASS(CChannelPrefixEvent);
SEQLENS_META_CLASS(CMidiPortEvent);
SEQLENS_META_CLASS(CEndOfTrackEvent);
SEQLENS_META_CLASS(CTempoEvent);
SEQLENS_META_CLASS(CSmpteOffsetEvent);
SEQLENS_META_CLASS(CKeySignatureEvent);
SEQLENS_META_CLASS(CSequencerSpecificEvent);

#undef SEQLENS_META_CLASS

// A time signature is stamped in the meter before it, then records the new
// meter, which the reader takes over.
class CTimeSignatureEvent : public CMetaEvent {
public:
    CTimeSignatureEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                        int32_t length, bool statusInFile, int32_t barOffset);

    int32_t newNumerator() const { return numerator_; }
    int32_t newDenominator() const { return denominator_; }
    int32_t newBarOffset() const { return barOffset_; }

private:
    int32_t numerator_;
    int32_t denominator_;
    int32_t barOffset_;
};

}  // namespace seqlens
