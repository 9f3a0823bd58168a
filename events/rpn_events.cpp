#include "events/rpn_events.h"

#include "core/text.h"
#include "refdata/instrument_definition.h"

namespace seqlens {

CParameterNumberEvent::CParameterNumberEvent(SourceContext& ctx, const EventOrigin& origin)
    : CMidiEvent(ctx, origin) {}

int32_t CParameterNumberEvent::parameterNumber() const {
    return (parameterMsb ? parameterMsb->value() : 0) * 128 + (parameterLsb ? parameterLsb->value() : 0);
}

int32_t CParameterNumberEvent::dataValue() const {
    return (dataMsb ? dataMsb->value() : 0) * 128 + (dataLsb ? dataLsb->value() : 0);
}

void CParameterNumberEvent::buildLine(SourceContext& ctx, std::string& line) {
    if (!isComplete()) {
        // The reader lists complete groups only; anyone else gets told.
        ctx.sink().message(strFormat("%s not complete", kind()));
        return;
    }
    // Blank columns in place of time stamp and channel.
    InstrumentDefinitionFile* definition = definitionInUse(ctx);
    if (definition && definition->namesParameters()) {
        std::string name = lookupName(*definition, ctx, parameterNumber());
        appendFormat(line, "            \t       \t%s\t\"%s\"\tdata %i", kind(), name.c_str(), dataValue());
        return;
    }
    appendFormat(line, "            \t       \t%s\tdata %i", kind(), dataValue());
}

CRpnEvent::CRpnEvent(SourceContext& ctx, const EventOrigin& origin)
    : CParameterNumberEvent(ctx, origin) {
    countOne(ctx.summary.rpn);
}

CNrpnEvent::CNrpnEvent(SourceContext& ctx, const EventOrigin& origin)
    : CParameterNumberEvent(ctx, origin) {
    countOne(ctx.summary.nrpn);
}

const char* CRpnEvent::kind() const { return "RPN"; }

std::string CRpnEvent::lookupName(InstrumentDefinitionFile& definition, SourceContext& ctx, int32_t number) const {
    bool unknown = false;
    std::string name = definition.LookupRpnName(number, ctx.sink(), &unknown);
    if (unknown) ctx.lineFacts.unknownName();
    return name;
}

const char* CNrpnEvent::kind() const { return "NRPN"; }

std::string CNrpnEvent::lookupName(InstrumentDefinitionFile& definition, SourceContext& ctx, int32_t number) const {
    bool unknown = false;
    std::string name = definition.LookupNrpnName(number, ctx.sink(), &unknown);
    if (unknown) ctx.lineFacts.unknownName();
    return name;
}

}  // namespace seqlens
