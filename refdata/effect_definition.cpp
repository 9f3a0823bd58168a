#include "refdata/effect_definition.h"

namespace seqlens {

bool EffectDefinitionFile::readModelList(const std::string& path, MessageSink&) {
    path_ = path;
    return false;
}

bool EffectDefinitionFile::loadModel(int index, MessageSink&) {
    if (index < 0 || index >= static_cast<int>(models_.size())) return false;
    loaded_ = index;
    return true;
}

}  // namespace seqlens
