// Yamaha (43): the second dispatch level on byte 2, compared as a whole byte,
// so a device number other than 0 in its low nibble is not recognised.
#include "sysex/decoders.h"
#include "sysex/manufacturers.h"
#include "sysex/sysex_decoder.h"
#include "sysex/sysex_routes.h"

namespace seqlens {
namespace {

void decodeKeyboardStartStop(SysExDecoder& d) {
    if (d.byte(3) == 0x7D)
        d.appendText("Keyboard Stop");
    else if (d.byte(3) == 0x7A)
        d.appendText("Keyboard Start");
    else
        d.appendNotDocumentedByYamaha();
}

void decodeStyleType(SysExDecoder& d) { d.appendText("Type 76 (Yamaha Style)"); }

constexpr SysExRoute YamahaTypes[] = {
    {0x00, decodeXgBulkDump},
    {0x10, decodeXgParameterChange},
    {0x20, decodeXgDumpRequest},
    {0x60, decodeKeyboardStartStop},
    {0x73, decodeKeyboardMessage},
    {0x76, decodeStyleType},
    {0x7E, decodeStyleControl},
};

}  // namespace

void decodeYamahaMessage(SysExDecoder& d) {
    if (!routeOn(d, 2, YamahaTypes)) d.appendFormat("Type %2.2x not yet documented", d.byte(2));
}

}  // namespace seqlens
