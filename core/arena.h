// SPDX-License-Identifier: MIT
// Memory for many small objects of one source: events and their line texts
// live side by side in large blocks instead of one heap allocation each, so
// millions of them cost little more than their own size.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace seqlens {

class Arena {
public:
    Arena() = default;
    ~Arena() { clear(); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Room for `size` bytes aligned to `alignment` (a power of two), valid until clear().
    void* allocate(std::size_t size, std::size_t alignment);
    // A copy of `text` (no terminator), valid until clear().
    const char* keep(std::string_view text);
    // Gives every block back; what was allocated must not be used any more.
    void clear();
    // Bytes taken from the system.
    std::size_t reserved() const { return reserved_; }

private:
    static constexpr std::size_t MinBlock = std::size_t{64} << 10;
    static constexpr std::size_t HugePage = std::size_t{2} << 20;
    static constexpr std::size_t MaxBlock = std::size_t{16} << 20;

    std::vector<std::byte*> blocks_;  // from std::aligned_alloc
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace seqlens
