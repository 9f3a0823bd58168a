// The family of a SysEx message: the route the decoder takes for it, told
// from the same bytes the decoder dispatches on. The outputs that group
// messages (JSON lines, the catalog, the picture) all take it from here and
// map it to their own, coarser lists.
#pragma once

#include <cstdint>
#include <span>

namespace seqlens {

enum class SysExFamily : uint8_t {
    UniversalNonRealTime,  // 7E
    UniversalRealTime,     // 7F
    Roland,                // 41: the GS reset and every other Roland message
    XgBulkDump,            // 43 00 4C
    XgParameter,           // 43 10: the XG parameter map, whatever model byte follows
    XgEffect,              // 43 10, high address 02 and 03 (effect 1 and 2)
    XgVocalHarmony,        // 43 10, high address 04
    XgDumpRequest,         // 43 20 4C
    KeyboardStartStop,     // 43 60
    Keyboard,              // 43 73: keyboard and Clavinova messages
    StyleType,             // 43 76
    StyleControl,          // 43 7E
    YamahaOther,           // 43 with a type byte (or 00 / 20 with a model) no decoder reads
    Other,                 // every other manufacturer
};

// The family of the message whose bytes after F0 are `body`. As the decoder,
// it compares whole bytes (a device number in the type byte is another type)
// and reads a byte past the end as 0.
SysExFamily sysExFamily(std::span<const uint8_t> body);

}  // namespace seqlens
