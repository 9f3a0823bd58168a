#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

void decodeXgParameterChange(SysExDecoder& d) { d.appendNotYetDocumented(); }

void decodeXgBulkDump(SysExDecoder& d) { d.appendNotYetDocumented(); }

void decodeXgDumpRequest(SysExDecoder& d) { d.appendNotYetDocumented(); }

}  // namespace seqlens
