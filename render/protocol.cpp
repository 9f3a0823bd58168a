#include "render/protocol.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/line_ends.h"
#include "core/text.h"
#include "reader/source.h"
#include "refdata/instrument_definition.h"
#include "render/summary.h"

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

// Closing a copy of the descriptor reports what closing the file would
// (file systems that write back on close do it on every close), while the
// file stays open to be rolled back.
bool closeReportsNoError(int fd) {
    int copy = ::dup(fd);
    if (copy < 0) return false;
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

void LineWriter::writeLines(std::string_view lines) {
    while (!lines.empty()) {
        size_t feed = lines.find('\n');
        if (feed == std::string_view::npos) feed = lines.size();
        writeLine(std::string(lines.substr(0, feed)));
        lines.remove_prefix(feed < lines.size() ? feed + 1 : feed);
    }
}

void LineWriter::writeCrLfLines(std::string_view lines) {
    // Only a writer that stores CR LF is handed these; any other takes them
    // back to plain line feeds.
    std::string plain;
    plain.reserve(lines.size());
    for (size_t at = 0; at < lines.size(); ++at) {
        if (lines[at] == '\r' && at + 1 < lines.size() && lines[at + 1] == '\n') continue;
        plain += lines[at];
    }
    writeLines(plain);
}

void CProtocolFile::writeCrLfLines(std::string_view lines) { writeBytes(lines); }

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
        if (finishReplacement() && ::rename(tempPath_.c_str(), target_.c_str()) != 0)
            fail(errno, "the new " + std::string(noun_) + " could not replace it");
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
    if (tempFd_ < 0 || !flush()) {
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
        failure_ += restored ? "; the file is left as it was" : "; the file could not be restored";
    }
    closeFiles();
}

bool CProtocolFile::undo() {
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

AnalysisOptions fullProtocolOptions() {
    AnalysisOptions options;
    options.eventMask =
        Category::ChannelGroup | Category::SysEx | Category::System | Category::MetaGroup | EventSwitch::Summary;
    options.channelMask = AllChannelBits | KindBit::All;
    options.metaMask = AllMetaKinds;
    return options;
}

EventShown eventShown(const CMidiEvent& event, const AnalysisOptions& options) {
    uint32_t category = event.categoryMask();
    if (!(options.eventMask & category)) return {};
    if (category & Category::ChannelGroup) {
        if ((event.channelBits() & options.channelMask) != event.channelBits()) return {};
        return {true, (options.eventMask & EventSwitch::HexChannel) != 0};
    }
    if (category & Category::MetaGroup) {
        if (!(event.metaKind() & options.metaMask)) return {};
        return {true, (options.eventMask & EventSwitch::HexMeta) != 0};
    }
    if (category & Category::SysEx) return {true, (options.eventMask & EventSwitch::HexSysEx) != 0};
    return {true, false};
}

namespace {

// Whether the filters pass `event`; `hex` tells whether its hex dump goes above its line.
bool passes(const CMidiEvent& event, const AnalysisOptions& options, bool& hex) {
    EventShown shown = eventShown(event, options);
    hex = shown.hex;
    return shown.shown;
}

void writeHeader(const SourceContext& ctx, LineWriter& out) {
    out.writeLine("");
    out.writeLine("S E Q L E N S   P R O T O C O L");
    out.writeLine(strFormat("File \"%s\"", ctx.sourcePath.c_str()));
    if (ctx.env.definitionInUse && ctx.env.instruments)
        out.writeLine(strFormat("Ins-File \"%s\"  Ins-Definition \"%s\"", ctx.env.instruments->path().c_str(),
                                ctx.env.instruments->definitionName().c_str()));
    out.writeLine("");
}

// Messages kept until they can be passed on in the order a kept reading gives.
class HeldMessages final : public MessageSink {
public:
    void message(const std::string& text) override { held_.push_back(text); }
    void passOn(MessageSink& sink) {
        for (const std::string& text : held_) sink.message(text);
        held_.clear();
    }

private:
    std::vector<std::string> held_;
};

// Writes blocks of lines on a thread of its own, so that the system copies
// blocks into the file while the next are formatted. Started by the first
// full block: small sources never start it. The writer is used by one thread
// at a time: this one from the first block to finish().
//
// A few blocks may wait: the time the system takes to copy a block varies a
// lot (pages of the file's cache come slowly now and then), and the
// formatting should not wait for each slow one. Written blocks come back for
// reuse, so their memory is touched once.
class BlockWriter {
public:
    // With `crlf` the blocks' lines end in CR LF already (LineWriter::storesCrLf).
    BlockWriter(LineWriter& out, bool crlf) : out_(out), crlf_(crlf) {}
    ~BlockWriter() { finish(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Takes the lines of `block` to write them, leaving it empty (with the
    // capacity of a block written before).
    void hand(std::string& block) {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return waiting_.size() < MaxWaiting; });
        size_t capacity = block.capacity();
        waiting_.push_back(std::move(block));
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        } else {
            block = std::string();
        }
        lock.unlock();
        wake_.notify_one();
        block.clear();
        block.reserve(capacity);
    }
    // Returns when every block handed on is written.
    void finish() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // A write of the writer failed (asked while the thread runs).
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    static constexpr size_t MaxWaiting = 8;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty() || stop_; });
            if (waiting_.empty()) return;
            std::string writing = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            if (crlf_) out_.writeCrLfLines(writing);
            else out_.writeLines(writing);
            if (out_.failed()) failed_.store(true, std::memory_order_relaxed);
            writing.clear();
            lock.lock();
            spare_.push_back(std::move(writing));
            idle_.notify_one();
        }
    }

    LineWriter& out_;
    const bool crlf_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> waiting_;
    std::vector<std::string> spare_;
    bool stop_ = false;
    std::atomic<bool> failed_{false};
};

// The output pass of a one-shot source: each event is formatted straight onto
// the end of one large block of lines as the reader hands it on, and the
// block is written whenever it has grown to a megabyte.
class OneShotPass final : public EventConsumer {
public:
    OneShotPass(CMidiSource& source, LineWriter& out, const AnalysisOptions& options)
        : source_(source), out_(out), crlf_(out.storesCrLf()), writer_(out, crlf_), options_(options),
          progress_(source.context().env.progress) {
        block_.reserve(BlockSize + (size_t{1} << 16));
    }

    bool consume(CMidiEvent& event) override {
        SourceContext& ctx = source_.context();
        // Progress is told in bytes of the file: the number of events is not
        // known before the end. A failed write ends the reading too.
        if (counted_++ % 4096 == 0) {
            if (progress_ && !(*progress_)(event.filePosition(), source_.fileSize())) return false;
            if (writer_.failed()) return false;
        }
        recordSystemOn(event, ctx);
        if (options_.watcher) options_.watcher->consume(event);
        bool hex = false;
        if (!passes(event, options_, hex)) return true;
        if (hex) {
            event.appendHexDump(block_);
            if (crlf_) {  // the dump ends in its one line feed
                block_.back() = '\r';
                block_.push_back('\n');
            }
        }
        size_t lineStart = block_.size();
        event.appendLine(ctx, block_);
        if (crlf_) {
            // Texts from the file may hold line feeds of their own: rare, but they get CR LF too.
            if (std::memchr(block_.data() + lineStart, '\n', block_.size() - lineStart)) {
                std::string line = block_.substr(lineStart);
                block_.resize(lineStart);
                appendCrLf(block_, line);
            }
            block_.append("\r\n", 2);
        } else {
            block_.push_back('\n');
        }
        if (block_.size() >= BlockSize) writer_.hand(block_);
        return true;
    }

    // Writes what is still to be written; the lines of a stopped run that
    // were not handed on yet are dropped.
    void finish(bool stopped) {
        writer_.finish();
        if (!stopped && !block_.empty()) {
            if (crlf_) out_.writeCrLfLines(block_);
            else out_.writeLines(block_);
        }
        block_.clear();
    }

private:
    static constexpr size_t BlockSize = size_t{1} << 20;

    CMidiSource& source_;
    LineWriter& out_;
    const bool crlf_;  // lines end in CR LF as the writer stores them
    BlockWriter writer_;
    const AnalysisOptions& options_;
    const ProgressCallback* progress_;
    uint64_t counted_ = 0;
    std::string block_;
};

bool runOneShot(CMidiSource& source, LineWriter& out, const AnalysisOptions& options) {
    SourceContext& ctx = source.context();
    if (options.eventMask != 0) writeHeader(ctx, out);
    // With no event mask nothing is shown, but the file is read all the same.
    OneShotPass pass(source, out, options);
    MessageSink* sink = ctx.env.sink;
    NullMessageSink quiet;
    HeldMessages held;
    ctx.env.sink = &held;
    bool done = source.readOneShot(pass, sink ? sink : &quiet);
    ctx.env.sink = sink;
    pass.finish(!done);
    held.passOn(ctx.sink());
    if (!done) return false;
    if (options.eventMask & EventSwitch::Summary) writeSummary(source, out);
    return !out.failed();
}

}  // namespace

bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options) {
    if (source.use() == SourceUse::OneShot) return runOneShot(source, out, options);
    if (options.watcher)
        for (size_t i = 0; i < source.eventCount(); ++i) options.watcher->consume(source.event(i));
    if (options.eventMask == 0) return true;
    SourceContext& ctx = source.context();
    const ProgressCallback* progress = ctx.env.progress;
    writeHeader(ctx, out);

    std::string line;     // reused for every line: no allocation per event
    std::string scratch;  // work space of the line texts being built
    for (size_t i = 0; i < source.eventCount(); ++i) {
        if (i % 4096 == 0 && ((progress && !(*progress)(i, source.eventCount())) || out.failed())) return false;
        CMidiEvent& event = source.event(i);
        EventShown shown = eventShown(event, options);
        if (!shown.shown) continue;
        line.clear();
        // Formats first (before the hex dump, as a request for the dump would).
        std::string_view text = event.lineView(ctx, scratch, &source.textStore());
        if (shown.hex) event.appendHexDump(line);
        line.append(text);
        out.writeLine(line);
    }

    if (options.eventMask & EventSwitch::Summary) writeSummary(source, out);
    return !out.failed();
}

bool namesSameFile(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    return !first.empty() && !second.empty() && ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           sameFile(a, b);
}

std::string sourceIsProtocolText(const std::string& protocolPath) {
    return protocolPath + ": is the source file itself; its protocol cannot be written into it";
}

namespace {

// Counts the text lines that pass on to the protocol.
class CountingWriter final : public LineWriter {
public:
    explicit CountingWriter(LineWriter& out) : out_(out) {}
    void writeLine(const std::string& text) override {
        lines += 1 + countLineFeeds(text);
        out_.writeLine(text);
    }
    void writeLines(std::string_view text) override {
        lines += countLineFeeds(text);
        out_.writeLines(text);
    }
    bool storesCrLf() const override { return out_.storesCrLf(); }
    void writeCrLfLines(std::string_view text) override {
        lines += countLineFeeds(text);
        out_.writeCrLfLines(text);
    }
    bool failed() const override { return out_.failed(); }
    uint64_t lines = 0;

private:
    LineWriter& out_;
};

}  // namespace

bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks) {
    NullMessageSink quiet;
    MessageSink& sink = hooks.sink ? *hooks.sink : quiet;
    hooks.failure.clear();
    hooks.cause = 0;
    hooks.outcome = {};
    if (!sourceChosen || !source) {
        sink.message("Select source first");
        return false;
    }
    if (protocolPath.empty()) {
        sink.message("Select protocol file first");
        return false;
    }
    // One object from the question to the end of the run: the file stays
    // locked, so no other run writes between the answer and this run's text.
    CProtocolFile protocol(protocolPath, sink, hooks.wait);
    long length = protocol.length();
    if (length == -1) {
        sink.message("Error open Protfile");
        hooks.failure = protocol.failure();
        hooks.cause = protocol.cause();
        protocolPath.clear();
        return false;
    }
    if (protocol.isFile(source->context().sourcePath)) {
        hooks.failure = sourceIsProtocolText(protocolPath);
        sink.message(hooks.failure);
        protocol.rollback();
        return false;
    }
    if (length > 0) {
        AppendChoice choice = hooks.askAppend ? hooks.askAppend() : AppendChoice::Append;
        if (choice == AppendChoice::Cancel) return false;
        if (choice == AppendChoice::Clear && !protocol.replace()) {
            protocol.rollback();
            hooks.failure = protocol.failure();
            hooks.cause = protocol.cause();
            sink.message(hooks.failure);
            return false;
        }
        hooks.outcome.cleared = choice == AppendChoice::Clear;
    }
    if (hooks.busy) hooks.busy(true);
    CountingWriter counted(protocol);
    auto pass = [&] { return hooks.write ? hooks.write(protocol) : runAnalysis(*source, counted, options); };
    bool complete = hooks.runPass ? hooks.runPass(pass) : pass();
    hooks.outcome.lines = counted.lines;
    if (hooks.busy) hooks.busy(false);
    if (complete && protocol.commit()) return true;
    hooks.outcome.cancelled = !protocol.failed();
    protocol.rollback();
    // A cancelled run says nothing: the user asked for it.
    if (protocol.failed()) {
        hooks.failure = protocol.failure();
        hooks.cause = protocol.cause();
        sink.message(hooks.failure);
    }
    return false;
}

}  // namespace seqlens
