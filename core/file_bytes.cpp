#include "core/file_bytes.h"

#include <filesystem>
#include <fstream>

#if __has_include(<sys/mman.h>) && __has_include(<sys/stat.h>) && __has_include(<fcntl.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define SEQLENS_HAVE_MMAP 1
#endif

namespace seqlens {

namespace {

// Reads everything the stream gives, in one piece when the size is known.
void readAll(std::ifstream& in, std::size_t sizeHint, std::vector<uint8_t>& bytes) {
    if (sizeHint > 0) {
        bytes.resize(sizeHint);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(sizeHint));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    char chunk[1 << 14];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.insert(bytes.end(), chunk, chunk + in.gcount());
}

}  // namespace

bool FileBytes::open(const std::string& path) {
    release();
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
#ifdef SEQLENS_HAVE_MMAP
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            ::madvise(at, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
            mapped_ = at;
            mappedSize_ = static_cast<std::size_t>(info.st_size);
            ::close(fd);
            return true;
        }
    }
    ::close(fd);
#endif
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::size_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    readAll(in, ec ? 0 : size, buffer_);
    return true;
}

void FileBytes::assign(std::vector<uint8_t> bytes) {
    release();
    buffer_ = std::move(bytes);
}

std::span<const uint8_t> FileBytes::bytes() const {
    if (mapped_) return {static_cast<const uint8_t*>(mapped_), mappedSize_};
    return {buffer_.data(), buffer_.size()};
}

void FileBytes::release() {
#ifdef SEQLENS_HAVE_MMAP
    if (mapped_) ::munmap(mapped_, mappedSize_);
#endif
    mapped_ = nullptr;
    mappedSize_ = 0;
    buffer_.clear();
}

}  // namespace seqlens
