#include "sysex/manufacturers.h"

#include "sysex/sysex_decoder.h"

namespace seqlens {

const char* manufacturerName(uint32_t id) { return id < ManufacturerNames.size() ? ManufacturerNames[id] : ""; }

void decodeOtherManufacturer(SysExDecoder& d) {
    // An extended ID (byte 1 = 00) shows as 00 with the empty name.
    d.appendFormat("Manufactor %s (%2.2x) not documented", manufacturerName(d.byte(1)), d.byte(1));
}

void decodeRolandMessage(SysExDecoder& d) {
    // Only the GS reset is known: device 10, model 42, DT1, address 40 00 7F,
    // data 00, checksum 41.
    static constexpr uint8_t GsReset[] = {0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof GsReset); ++i) {
        if (d.byte(2 + i) != GsReset[i]) {
            d.appendText("Unknown Roland SysEx");
            return;
        }
    }
    d.appendText("Turn TG300B (Roland GS Emulation) On");
}

}  // namespace seqlens
