// Helpers of the fuzz targets of the definition and settings readers.
//
// An input of those targets is a block of parameter bytes (which lookups to
// make, with which numbers) followed by the text of the file. An input
// shorter than the block is all parameters (the missing ones read as zero)
// and an empty file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace seqlens::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size, size_t parameterBytes)
        : data_(data), count_(size < parameterBytes ? size : parameterBytes) {
        if (size > parameterBytes)
            text_ = std::string_view(reinterpret_cast<const char*>(data + parameterBytes), size - parameterBytes);
    }
    // The next parameter byte; zero once they are used up.
    uint8_t byte() { return next_ < count_ ? data_[next_++] : 0; }
    int32_t signedByte() { return static_cast<int8_t>(byte()); }
    // Four bytes, most significant first.
    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }
    std::string_view text() const { return text_; }

private:
    const uint8_t* data_;
    size_t count_;
    size_t next_ = 0;
    std::string_view text_;
};

// A folder of its own for the files a target writes, removed when the run ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = "/tmp";
        path_ = base / ("seqlens-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_, error);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `content` to the file `name` in the folder and gives its path.
    std::string write(const std::string& name, std::string_view content) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) fail("cannot write the scratch file");
        return file.string();
    }
    std::string pathOf(const std::string& name) const { return (path_ / name).string(); }

    static void fail(const char* what) {
        std::fprintf(stderr, "fuzz target: %s\n", what);
        std::abort();
    }

private:
    std::filesystem::path path_;
};

// A promise of the reader that the input broke: reported like a crash.
inline void require(bool holds, const char* what) {
    if (!holds) ScratchFolder::fail(what);
}

}  // namespace seqlens::fuzz
