#include "sysex/sysex_family.h"

namespace seqlens {

SysExFamily sysExFamily(std::span<const uint8_t> body) {
    auto at = [&](size_t i) -> uint8_t { return i < body.size() ? body[i] : 0; };
    // Byte 1 (manufacturer), as SysExDecoder::dispatch routes it.
    switch (at(0)) {
        case 0x7E: return SysExFamily::UniversalNonRealTime;
        case 0x7F: return SysExFamily::UniversalRealTime;
        case 0x41: return SysExFamily::Roland;
        case 0x43: break;
        default: return SysExFamily::Other;
    }
    // Byte 2 (type), as decodeYamahaMessage routes it; byte 3 (model) where
    // the type's decoder reads the message only for model 4C.
    constexpr uint8_t Xg = 0x4C;
    switch (at(1)) {
        case 0x00: return at(2) == Xg ? SysExFamily::XgBulkDump : SysExFamily::YamahaOther;
        case 0x10:
            // Byte 4 (high address), as decodeXgParameterChange routes it.
            if (at(3) == 0x02 || at(3) == 0x03) return SysExFamily::XgEffect;
            if (at(3) == 0x04) return SysExFamily::XgVocalHarmony;
            return SysExFamily::XgParameter;
        case 0x20: return at(2) == Xg ? SysExFamily::XgDumpRequest : SysExFamily::YamahaOther;
        case 0x60: return SysExFamily::KeyboardStartStop;
        case 0x73: return SysExFamily::Keyboard;
        case 0x76: return SysExFamily::StyleType;
        case 0x7E: return SysExFamily::StyleControl;
        default: return SysExFamily::YamahaOther;
    }
}

}  // namespace seqlens
