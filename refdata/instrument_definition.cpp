#include "refdata/instrument_definition.h"

#include "core/text.h"

namespace seqlens {

bool InstrumentDefinitionFile::read(const std::string& path, MessageSink&) {
    path_ = path;
    return false;
}

bool InstrumentDefinitionFile::selectDefinition(int index) {
    if (index < 0 || index >= static_cast<int>(definitions_.size())) return false;
    selected_ = index;
    return true;
}

std::string InstrumentDefinitionFile::definitionName() const {
    return selected_ >= 0 ? definitions_[static_cast<size_t>(selected_)] : std::string();
}

bool InstrumentDefinitionFile::LookupPatchNames(int32_t bankNumber, int32_t program, int32_t note,
                                                PatchNames& names, SummaryState&, MessageSink&) {
    names.bank = strFormat("%i", bankNumber);
    names.patch = strFormat("%i", program);
    if (note >= 0) names.note = strFormat("%3.3d", note);
    return true;
}

std::string InstrumentDefinitionFile::LookupRpnName(int32_t number, SummaryState&, MessageSink&) {
    return strFormat("%i", number);
}

std::string InstrumentDefinitionFile::LookupNrpnName(int32_t number, SummaryState&, MessageSink&) {
    return strFormat("%i", number);
}

}  // namespace seqlens
