// A Cakewalk instrument definition file (.ins): bank, patch, drum key, RPN and
// NRPN names for one chosen definition. (Reading arrives with its own change;
// this is the interface the rest of the program uses.)
#pragma once

#include <string>
#include <vector>

#include "core/message_sink.h"

namespace seqlens {

class InstrumentDefinitionFile {
public:
    // Reads the whole file and its list of definitions. False when the file
    // cannot be opened or holds no definitions; the sink is told why.
    bool read(const std::string& path, MessageSink& sink);

    const std::string& path() const { return path_; }
    const std::vector<std::string>& definitions() const { return definitions_; }
    // Chooses a definition by index; false when there is none such.
    bool selectDefinition(int index);
    int selectedIndex() const { return selected_; }
    std::string definitionName() const;

private:
    std::string path_;
    std::vector<std::string> definitions_;
    int selected_ = -1;
};

}  // namespace seqlens
