#include "core/arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#if defined(MADV_HUGEPAGE)
#define SEQLENS_HAVE_MADVISE 1
#endif
#endif

namespace seqlens {

void* Arena::allocate(std::size_t size, std::size_t alignment) {
    std::size_t pad = (alignment - reinterpret_cast<std::uintptr_t>(next_) % alignment) % alignment;
    if (!next_ || pad + size > left_) {
        // Blocks grow with the file: small files stay small, large ones get
        // few large blocks, which the system may back with huge pages.
        std::size_t block = std::min(MaxBlock, MinBlock << std::min<std::size_t>(blocks_.size(), 16));
        if (block < size + alignment) block = size + alignment;
        std::size_t blockAlignment = block >= HugePage ? HugePage : MinBlock;
        block = (block + blockAlignment - 1) / blockAlignment * blockAlignment;
        void* memory = std::aligned_alloc(blockAlignment, block);
        if (!memory) throw std::bad_alloc();
#ifdef SEQLENS_HAVE_MADVISE
        if (block >= HugePage) madvise(memory, block, MADV_HUGEPAGE);
#endif
        blocks_.push_back(static_cast<std::byte*>(memory));
        next_ = blocks_.back();
        left_ = block;
        reserved_ += block;
        pad = 0;
    }
    std::byte* at = next_ + pad;
    next_ = at + size;
    left_ -= pad + size;
    return at;
}

const char* Arena::keep(std::string_view text) {
    if (text.empty()) return "";
    char* copy = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

void Arena::clear() {
    for (std::byte* block : blocks_) std::free(block);
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
    reserved_ = 0;
}

}  // namespace seqlens
