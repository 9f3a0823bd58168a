// One layer of the SysEx dispatch: a table from the value of one message byte
// to the decoder that takes the message on from there.
#pragma once

#include <cstdint>
#include <span>

namespace seqlens {

class SysExDecoder;

struct SysExRoute {
    uint8_t code;
    void (*decode)(SysExDecoder&);
};

// Hands the message to the route whose code equals message byte `n`; false
// when no route has that code.
bool routeOn(SysExDecoder& d, int32_t n, std::span<const SysExRoute> routes);

}  // namespace seqlens
