// SPDX-License-Identifier: MIT
// The bytes of a source file for a one-shot reading. A regular file of 1 MiB
// or more is mapped into memory: nothing is copied, and its pages are read as
// the reader comes to them; a smaller one is read whole (cheaper than mapping
// it). A pipe, or a file that cannot be mapped, is read by the caller into a
// buffer handed in with assign().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace seqlens {

class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes() { release(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Maps (or, when small, reads) the regular file at `path`; false when it
    // is none, is empty or cannot be read so.
    bool map(const std::string& path);
    // Holds `bytes` instead (bytes handed in by the caller).
    void assign(std::vector<uint8_t> bytes);
    std::span<const uint8_t> bytes() const;

private:
    void release();

    void* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace seqlens
