// An effect definition file (.4xg) of an outside XG effect editor: the list of
// models, and the effect types and parameters of the chosen model. (Reading
// arrives with its own change; this is the interface the rest of the program uses.)
#pragma once

#include <string>
#include <vector>

#include "core/message_sink.h"

namespace seqlens {

class EffectDefinitionFile {
public:
    // Reads the list of models. False when the file cannot be opened or
    // names no model; the sink is told why.
    bool readModelList(const std::string& path, MessageSink& sink);
    const std::string& path() const { return path_; }
    const std::vector<std::string>& models() const { return models_; }
    // Loads the effect types and parameters of a model; false when there is none such.
    bool loadModel(int index, MessageSink& sink);
    int loadedModel() const { return loaded_; }

private:
    std::string path_;
    std::vector<std::string> models_;
    int loaded_ = -1;
};

}  // namespace seqlens
