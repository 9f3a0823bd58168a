// The filter options of a protocol run (--events, --channels, --meta, --hex,
// --masks and the switches beside them), read the same way by the single-file
// command and by the catalog's protocols; and the check, shared by the
// single-file and the live command, that a protocol file may be written
// without --append or --clear.
#pragma once

#include <stdexcept>
#include <string>

#include "render/protocol.h"

namespace seqlens {

// The options as the user typed them.
struct FilterWords {
    std::string masks, events = "all", channels = "all", metas = "all", hex;
    bool noSummary = false, noSysEx = false, noSystem = false;
};

// A word the filters do not know; what() is the usage message.
struct FilterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The filters the words ask for: three mask words after --masks, otherwise the
// names of the table of event kinds. Throws FilterError for an empty list, an
// empty item or an unknown word.
AnalysisOptions filterOptions(const FilterWords& words);

// True when the protocol file at `path` is missing or empty, so that a run may
// write it without --append or --clear.
bool fileIsEmptyOrMissing(const std::string& path);

}  // namespace seqlens
