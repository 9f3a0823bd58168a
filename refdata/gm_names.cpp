#include "refdata/gm_names.h"

namespace seqlens {

// The tables arrive with the event lines.
const char* gmProgramName(int) { return ""; }
const char* gmPercussionName(int) { return ""; }

}  // namespace seqlens
