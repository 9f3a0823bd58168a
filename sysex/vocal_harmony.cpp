#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

void decodeXgSpecialEffect(SysExDecoder& d) { d.appendNotYetDocumented(); }

}  // namespace seqlens
