#include "render/protocol_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/line_ends.h"
#include "core/text.h"

namespace seqlens {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes all of `size` bytes; false with errno on failure.
bool writeAll(int fd, const char* at, size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, at, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Writes all of `size` bytes at `offset`; false with errno on failure.
bool writeAllAt(int fd, const char* at, size_t size, long offset) {
    while (size > 0) {
        ssize_t done = ::pwrite(fd, at, size, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += done;
        offset += static_cast<long>(done);
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Reads all of `size` bytes at `offset`; false with errno on failure (EIO at the end of the file).
bool readAllAt(int fd, char* at, size_t size, long offset) {
    while (size > 0) {
        ssize_t done = ::pread(fd, at, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            return false;
        }
        at += done;
        offset += static_cast<long>(done);
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Closing a copy of the descriptor reports what closing the file would
// (file systems that write back on close do it on every close), while the
// file stays open to be rolled back.
// A file system without descriptor copies (node's, in the WebAssembly build)
// refuses the copy of a file that is open all the same: there is nothing a
// copy could report early then, and the close that ends the run still
// reports its own.
bool closeReportsNoError(int fd) {
    int copy = ::dup(fd);
    if (copy < 0) {
        struct stat open;
        return ::fstat(fd, &open) == 0;
    }
    return ::close(copy) == 0;
}

// Takes the exclusive lock, waiting for other writers up to `deadline`.
// 0 when held, otherwise the errno (EWOULDBLOCK when the time ran out).
int lockUntil(int fd, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CProtocolFile::CProtocolFile(const std::string& path, MessageSink& sink, std::chrono::milliseconds wait)
    : path_(path), named_(path), unwinding_(std::uncaught_exceptions()) {
    if (path.empty() || !open(path, sink, wait)) {
        open_ = false;
        path_.clear();
    }
}

// Opens and locks the file. A writer that had to wait may find that the path
// now names another file (a run that cleared it renamed its new text over
// it, or it was removed): it opens the path again and waits for that file.
bool CProtocolFile::open(const std::string& path, MessageSink& sink, std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        created_ = true;
        fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno == EEXIST) {
            created_ = false;
            fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        }
        if (fd_ < 0) {
            int cause = errno;
            sink.message(strFormat("File could not be opened  %i", cause));
            cause_ = cause;
            failure_ = strFormat("%s: File could not be opened  %i (%s)", path.c_str(), cause, std::strerror(cause));
            return false;
        }
        if (int cause = lockUntil(fd_, deadline); cause != 0) {
            closeFiles();
            cause_ = cause;
            if (cause == EWOULDBLOCK) {
                long seconds = static_cast<long>((wait.count() + 999) / 1000);
                failure_ = strFormat("%s: in use by another run; gave up after waiting %li s", path.c_str(), seconds);
                sink.message(failure_);
            } else {
                sink.message(strFormat("File could not be opened  %i", cause));
                failure_ = strFormat("%s: File could not be opened  %i (cannot lock: %s)", path.c_str(), cause,
                                     std::strerror(cause));
            }
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && sameFile(held, named)) {
            regular_ = S_ISREG(held.st_mode);
            startLength_ = regular_ ? static_cast<long>(held.st_size) : 0;
            return true;
        }
        closeFiles();
        if (std::chrono::steady_clock::now() >= deadline) {
            cause_ = ENOENT;
            failure_ = strFormat("%s: File could not be opened  %i (it keeps being replaced)", path.c_str(), cause_);
            sink.message(strFormat("File could not be opened  %i", cause_));
            return false;
        }
    }
}

CProtocolFile::~CProtocolFile() {
    if (std::uncaught_exceptions() > unwinding_) rollback();
    else commit();
}

long CProtocolFile::length() const {
    if (fd_ < 0) return -1;
    long base = tempFd_ >= 0 ? 0 : startLength_;
    return base + written_ + static_cast<long>(pending_.size());
}

bool CProtocolFile::writable() {
    if (fd_ < 0) open_ = false;
    return fd_ >= 0 && !failed();
}

void CProtocolFile::writeLine(const std::string& text) {
    if (!writable()) return;
    // Line feeds become CR LF on the way into the buffer, which goes to the
    // file in large pieces.
    appendCrLf(pending_, text);
    pending_.append("\r\n", 2);
    flushWhenFull();
}

void CProtocolFile::writeBytes(std::string_view bytes) {
    if (!writable()) return;
    // Large pieces go to the file as they are, after what is pending.
    if (bytes.size() < PieceSize) {
        pending_.append(bytes);
        flushWhenFull();
        return;
    }
    if (!flush()) return;
    if (!writeAll(tempFd_ >= 0 ? tempFd_ : fd_, bytes.data(), bytes.size())) {
        fail(errno, "the " + std::string(noun_) + " could not be written");
        return;
    }
    written_ += static_cast<long>(bytes.size());
}

void CProtocolFile::writeLines(std::string_view lines) {
    if (!writable()) return;
    appendCrLf(pending_, lines);
    flushWhenFull();
}

void CProtocolFile::writeCrLfLines(std::string_view lines, std::size_t) {
    if (!writable()) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Without threads (the WebAssembly build) a block was built by this same
    // thread just now: a large one goes to the file as it is, after what is
    // pending, instead of being copied into the buffer first.
    if (lines.size() >= PieceSize) {
        writeBytes(lines);
        return;
    }
#endif
    // Through the buffer, the whole piece at once: the system copies bytes
    // into the file several times faster from memory this thread has just
    // touched than from a block another thread built, and faster in large
    // writes than in small ones.
    pending_.append(lines);
    flushWhenFull();
}

bool CProtocolFile::flush() {
    if (failed()) return false;
    if (pending_.empty()) return true;
    int fd = tempFd_ >= 0 ? tempFd_ : fd_;
    if (!writeAll(fd, pending_.data(), pending_.size())) {
        fail(errno, "the " + std::string(noun_) + " could not be written");
        return false;
    }
    written_ += static_cast<long>(pending_.size());
    pending_.clear();
    return true;
}

void CProtocolFile::fail(int cause, const std::string& what) {
    if (cause_ != 0) return;
    cause_ = cause != 0 ? cause : EIO;
    pending_.clear();
    failure_ = strFormat("%s: %s (%s)", path_.c_str(), what.c_str(), std::strerror(cause_));
}

bool CProtocolFile::isFile(const std::string& other) const {
    if (fd_ < 0 || other.empty()) return false;
    int otherFd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (otherFd < 0) return false;
    struct stat mine {}, theirs {};
    bool same = ::fstat(fd_, &mine) == 0 && ::fstat(otherFd, &theirs) == 0 && sameFile(mine, theirs);
    ::close(otherFd);
    return same;
}

bool CProtocolFile::replace() {
    if (fd_ < 0 || failed()) return false;
    if (tempFd_ >= 0) return true;
    pending_.clear();
    if (!regular_) return true;  // a device or a pipe has no text to replace
    // Beside the file a link points to, so that the rename replaces the file
    // and keeps the link.
    target_ = path_;
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
        target_ = resolved;
        std::free(resolved);
    }
    std::string pattern = directoryOf(target_) + "/." + nameOf(target_) + ".XXXXXX";
    tempFd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (tempFd_ < 0) {
        fail(errno, "cannot make the new " + std::string(noun_) + " beside it");
        return false;
    }
    tempPath_ = pattern;
    written_ = 0;
    return true;
}

bool CProtocolFile::commit() {
    if (fd_ < 0) return !failed();
    if (!flush()) {
        rollback();
        return false;
    }
    if (tempFd_ >= 0) {
        if (published_) {
            if (!closeReportsNoError(tempFd_)) fail(errno, "the " + std::string(noun_) + " could not be written");
        } else if (finishReplacement() && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
            fail(errno, "the new " + std::string(noun_) + " could not replace it");
        }
        if (failed()) {
            rollback();
            return false;
        }
        tempPath_.clear();
    } else if (!closeReportsNoError(fd_)) {
        fail(errno, "the " + std::string(noun_) + " could not be written");
        rollback();
        return false;
    }
    closeFiles();
    return true;
}

bool CProtocolFile::finishReplacement() {
    struct stat old {};
    if (!closeReportsNoError(tempFd_)) fail(errno, "the " + std::string(noun_) + " could not be written");
    else if (::fstat(fd_, &old) != 0 || ::fchmod(tempFd_, old.st_mode & 07777) != 0)
        fail(errno, "the new " + std::string(noun_) + " could not take the file's permissions");
    else if (::fchown(tempFd_, old.st_uid, old.st_gid) != 0) {
        // Only the owner's own runs get here with another owner; the permissions stay.
    }
    return !failed();
}

bool CProtocolFile::commitBeside(const std::string& other) {
    if (fd_ < 0) return false;
    if (tempFd_ < 0 || published_ || !flush()) {
        if (!failed()) fail(EINVAL, "the " + std::string(noun_) + " has no new text to keep");
        rollback();
        return false;
    }
    // A link never replaces a file that is there, as a rename would.
    if (finishReplacement() && ::link(tempPath_.c_str(), other.c_str()) != 0)
        fail(errno, "the new " + std::string(noun_) + " could not be kept as " + other);
    if (failed()) {
        rollback();
        return false;
    }
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    if (created_) ::unlink(path_.c_str());  // made empty by this run: nothing to keep
    closeFiles();
    return true;
}

void CProtocolFile::rollback() {
    if (fd_ < 0) return;
    pending_.clear();
    bool restored = undo();
    if (failed() && regular_) {
        if (!restored) failure_ += "; the file could not be restored";
        else if (published_) failure_ += "; the file is left as it was before that write";
        else failure_ += "; the file is left as it was";
    }
    closeFiles();
}

bool CProtocolFile::publish() {
    if (fd_ < 0 || !flush()) return false;
    if (tempFd_ < 0) return true;  // a device or a pipe: written as it goes
    if (!published_) {
        // Locked before it takes the file's place, so that a run that comes
        // for the file meanwhile waits for this one.
        if (::flock(tempFd_, LOCK_EX | LOCK_NB) != 0) {
            fail(errno, "the new " + std::string(noun_) + " could not be locked");
            return false;
        }
        if (!finishReplacement()) return false;
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
            fail(errno, "the new " + std::string(noun_) + " could not replace it");
            return false;
        }
        tempPath_.clear();
        published_ = true;
    } else if (!closeReportsNoError(tempFd_)) {
        fail(errno, "the " + std::string(noun_) + " could not be written");
        return false;
    }
    publishedLength_ = length();
    overwritten_.clear();
    return true;
}

bool CProtocolFile::writeAt(long offset, std::string_view bytes) {
    if (!writable()) return false;
    if (offset == length()) {
        writeBytes(bytes);
        return !failed();
    }
    if (!flush()) return false;
    if (tempFd_ < 0 || offset < 0 || offset > length()) {
        fail(!regular_ ? ESPIPE : EINVAL, "the " + std::string(noun_) + " could not be written");
        return false;
    }
    // What a failure must put back of the text published.
    if (published_ && offset < publishedLength_) {
        std::string old(std::min(bytes.size(), static_cast<size_t>(publishedLength_ - offset)), '\0');
        if (!readAllAt(tempFd_, old.data(), old.size(), offset)) {
            fail(errno, "the " + std::string(noun_) + " could not be written");
            return false;
        }
        overwritten_.emplace_back(offset, std::move(old));
    }
    if (!writeAllAt(tempFd_, bytes.data(), bytes.size(), offset)) {
        fail(errno, "the " + std::string(noun_) + " could not be written");
        return false;
    }
    written_ = std::max(written_, offset + static_cast<long>(bytes.size()));
    // What is written next goes to the end again.
    if (::lseek(tempFd_, 0, SEEK_END) < 0) {
        fail(errno, "the " + std::string(noun_) + " could not be written");
        return false;
    }
    return true;
}

bool CProtocolFile::undo() {
    if (published_) {
        // The new text is the file now: back to its last whole state.
        bool restored = ::ftruncate(tempFd_, static_cast<off_t>(publishedLength_)) == 0;
        for (auto it = overwritten_.rbegin(); it != overwritten_.rend(); ++it)
            restored = writeAllAt(tempFd_, it->second.data(), it->second.size(), it->first) && restored;
        overwritten_.clear();
        written_ = publishedLength_;
        return restored;
    }
    if (tempFd_ >= 0) {
        ::close(tempFd_);
        tempFd_ = -1;
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
        tempPath_.clear();
        // A file this run created (empty) goes again.
        return !created_ || ::unlink(path_.c_str()) == 0;
    }
    if (!regular_) return false;
    written_ = 0;
    // Nobody else has written since: the lock is still held. A file this run
    // created goes again. A write that failed may have stored part of its
    // bytes, so the length is what counts.
    if (created_) return ::unlink(path_.c_str()) == 0;
    struct stat now {};
    if (::fstat(fd_, &now) == 0 && now.st_size == static_cast<off_t>(startLength_)) return true;
    return ::ftruncate(fd_, static_cast<off_t>(startLength_)) == 0;
}

void CProtocolFile::closeFiles() {
    if (tempFd_ >= 0) ::close(tempFd_);
    tempFd_ = -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

const char* CProtocolFile::stateText(int state) {
    switch (state) {
        case 0: return "PF_OK";
        case 1: return "No ProtFile";
        default: return "NO ERRORTEXT";
    }
}

bool namesSameFile(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    return !first.empty() && !second.empty() && ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           sameFile(a, b);
}

std::string sourceIsProtocolText(const std::string& protocolPath) {
    return protocolPath + ": is the source file itself; its protocol cannot be written into it";
}

}  // namespace seqlens
