// A Cakewalk instrument definition file (.ins): bank, patch, drum key, RPN and
// NRPN names for one chosen definition. (Reading arrives with its own change;
// this is the interface the rest of the program uses.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/message_sink.h"

namespace seqlens {

struct SummaryState;

// The names LookupPatchNames answers.
struct PatchNames {
    std::string bank;
    std::string patch;
    std::string note;  // only when a note number was given
};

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

    // Bank, patch and (for note >= 0) drum key names of the chosen definition;
    // General MIDI banks (-128, -256) come from the built-in tables. Problems
    // go to `sink`; an unknown number sets `summary.unknownPatches`.
    bool LookupPatchNames(int32_t bankNumber, int32_t program, int32_t note, PatchNames& names,
                          SummaryState& summary, MessageSink& sink);
    std::string LookupRpnName(int32_t number, SummaryState& summary, MessageSink& sink);
    std::string LookupNrpnName(int32_t number, SummaryState& summary, MessageSink& sink);

private:
    std::string path_;
    std::vector<std::string> definitions_;
    int selected_ = -1;
};

}  // namespace seqlens
