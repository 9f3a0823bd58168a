#include "core/file_bytes.h"

#include <cerrno>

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
    // Anything but a regular file is left to the caller unopened (opening a
    // FIFO would meet its writer).
    struct stat named {};
    if (path.empty() || ::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        auto size = static_cast<std::size_t>(info.st_size);
        constexpr std::size_t MapFrom = std::size_t{1} << 20;  // files of this size and more are mapped
        if (size < MapFrom) {
            // A small file costs less to read than to map (and unmap, which
            // every thread of the process feels).
            buffer_.resize(size);
            std::size_t have = 0;
            while (have < size) {
                ssize_t got = ::read(fd, buffer_.data() + have, size - have);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                have += static_cast<std::size_t>(got);
            }
            if (have < size) buffer_.clear();
            ::close(fd);
            return !buffer_.empty();
        }
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            ::madvise(at, size, MADV_SEQUENTIAL);
            mapped_ = at;
            mappedSize_ = size;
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
