#include "refdata/instrument_definition.h"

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

}  // namespace seqlens
