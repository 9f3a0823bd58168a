#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

void decodeXgEffect(SysExDecoder& d) { d.appendNotYetDocumented(); }

}  // namespace seqlens
