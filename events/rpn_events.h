// Registered and non-registered parameter numbers: the reader gathers the
// controllers 101/100 (RPN) or 99/98 (NRPN) with data entry 6 and 38 into one
// event that stands after the controller that completed it.
#pragma once

#include "events/channel_events.h"

namespace seqlens {

class CParameterNumberEvent : public CMidiEvent {
public:
    CParameterNumberEvent(SourceContext& ctx, const EventOrigin& origin);


    // All four controllers linked.
    bool isComplete() const { return parameterMsb && parameterLsb && dataMsb && dataLsb; }
    // Parameter number MSB x 128 + LSB, data MSB x 128 + LSB.
    int32_t parameterNumber() const;
    int32_t dataValue() const;

    // The linked controller events (owned by the event list).
    const CControlChangeEvent* parameterMsb = nullptr;
    const CControlChangeEvent* parameterLsb = nullptr;
    const CControlChangeEvent* dataMsb = nullptr;
    const CControlChangeEvent* dataLsb = nullptr;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    // "RPN" or "NRPN".
    virtual const char* kind() const = 0;
    // The definition's name of a parameter number.
    virtual std::string lookupName(InstrumentDefinitionFile& definition, SourceContext& ctx,
                                   int32_t number) const = 0;
};

class CRpnEvent : public CParameterNumberEvent {
public:
    static constexpr EventKind Kind = EventKind::Rpn;
    CRpnEvent(SourceContext& ctx, const EventOrigin& origin);

protected:
    const char* kind() const override;
    std::string lookupName(InstrumentDefinitionFile& definition, SourceContext& ctx, int32_t number) const override;
};

class CNrpnEvent : public CParameterNumberEvent {
public:
    static constexpr EventKind Kind = EventKind::Nrpn;
    CNrpnEvent(SourceContext& ctx, const EventOrigin& origin);

protected:
    const char* kind() const override;
    std::string lookupName(InstrumentDefinitionFile& definition, SourceContext& ctx, int32_t number) const override;
};

}  // namespace seqlens
