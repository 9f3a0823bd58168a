// XG special effect block, high address 04: the vocal harmony processor and
// the vocal effect of keyboards with a microphone input. The caller has
// already written the model ("(XG) " or the unknown model's number).
#include "sysex/decoders.h"
#include "sysex/row_writer.h"
#include "sysex/sysex_decoder.h"
#include "sysex/vocal_harmony_tables.h"

namespace seqlens {

void decodeXgSpecialEffect(SysExDecoder& d) {
    if (d.midAddress() != 0x00) {
        d.appendNotYetDocumented();
        return;
    }
    d.appendText("(Spec. Eff.) ");
    const uint32_t ll = d.lowAddress();
    if (const ParameterRow* row = findRow(vocal::VhRows, ll))
        appendRow(d, *row, {.address = ll, .v = d.data1(), .w = d.data2(), .number = numberAt(*row, ll)});
    else
        d.appendNotYetDocumented();
}

}  // namespace seqlens
