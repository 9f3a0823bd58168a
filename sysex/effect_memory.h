// What the XG effect decoder remembers per source: the effect type last
// selected per effect block.
#pragma once

#include <cstdint>

namespace seqlens {

struct EffectTypeMemory {};

}  // namespace seqlens
