#include "events/names.h"

namespace seqlens {

// The chord tables arrive with the XF event lines.
std::string ChordName(uint8_t, uint8_t, bool) { return std::string(); }

}  // namespace seqlens
