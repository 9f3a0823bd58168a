// What the XG effect decoder remembers per source: the effect type last
// selected per effect block. Parameter messages carry only an address and a
// value; their names depend on the type chosen earlier in the file.
#pragma once

#include <array>
#include <cstdint>

namespace seqlens {

// Type MSB, type LSB and parameter list number of one block; -1 until a type
// message selects one. The list number belongs to the built-in catalogue or
// to the effect definition file, whichever named the type.
struct EffectTypeSlot {
    int32_t msb = -1;
    int32_t lsb = -1;
    int32_t parameterList = -1;
};

struct EffectTypeMemory {
    static constexpr uint32_t BlockCount = 32;

    EffectTypeSlot reverb;
    EffectTypeSlot chorus;
    // By the mid address of the message: insertion block n uses slot n, and
    // the variation block shares slot 1 with insertion block 2.
    std::array<EffectTypeSlot, BlockCount> blocks;

    // The slot of a block, or nullptr outside 0 to 31.
    EffectTypeSlot* block(uint32_t index) { return index < BlockCount ? &blocks[index] : nullptr; }
    const EffectTypeSlot* block(uint32_t index) const { return index < BlockCount ? &blocks[index] : nullptr; }
};

}  // namespace seqlens
