#include "core/file_bytes.h"

#include <filesystem>

#if __has_include(<sys/mman.h>) && __has_include(<sys/stat.h>) && __has_include(<fcntl.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define SEQLENS_HAVE_MMAP 1
#endif

namespace seqlens {

bool FileBytes::map(const std::string& path) {
    release();
#ifdef SEQLENS_HAVE_MMAP
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            ::madvise(at, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
            mapped_ = at;
            mappedSize_ = static_cast<std::size_t>(info.st_size);
        }
    }
    ::close(fd);
    return mapped_ != nullptr;
#else
    (void)path;
    return false;
#endif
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
