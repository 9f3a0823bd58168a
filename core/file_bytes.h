// The bytes of a source file for a one-shot reading. A regular file is mapped
// into memory: nothing is copied, and its pages are read as the reader comes
// to them. A pipe, or a file that cannot be mapped, is read into one buffer.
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

    // Maps or reads the file at `path`; false when it cannot be opened (a folder cannot).
    bool open(const std::string& path);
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
