#include "core/protocol.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#if __has_include(<sys/file.h>)
#include <sys/file.h>
#define SEQLENS_HAVE_FLOCK 1
#endif

#include "core/source.h"
#include "core/summary.h"
#include "core/text.h"
#include "refdata/instrument_definition.h"

namespace seqlens {

CProtocolFile::CProtocolFile(const std::string& path, MessageSink& sink) : path_(path) {
    if (path.empty()) {
        state_ = 1;
        return;
    }
    errno = 0;
    file_ = std::fopen(path.c_str(), "a+b");
    if (!file_) {
        sink.message(strFormat("File could not be opened  %i", errno));
        state_ = 1;
        path_.clear();
        return;
    }
#ifdef SEQLENS_HAVE_FLOCK
    // Held exclusively while open: a second writer of the same protocol is refused.
    if (flock(fileno(file_), LOCK_EX | LOCK_NB) != 0) {
        int cause = errno;
        std::fclose(file_);
        file_ = nullptr;
        sink.message(strFormat("File could not be opened  %i", cause));
        state_ = 1;
        path_.clear();
        return;
    }
#endif
}

CProtocolFile::~CProtocolFile() { close(); }

void CProtocolFile::close() {
    flush();
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

long CProtocolFile::length() const {
    if (!file_) return -1;
    flush();  // what was written counts
    std::fflush(file_);
    long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

void LineWriter::writeLines(std::string_view lines) {
    while (!lines.empty()) {
        size_t feed = lines.find('\n');
        if (feed == std::string_view::npos) feed = lines.size();
        writeLine(std::string(lines.substr(0, feed)));
        lines.remove_prefix(feed < lines.size() ? feed + 1 : feed);
    }
}

void appendCrLf(std::string& out, std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) {
        out.append(at, feed);
        out.append("\r\n", 2);
        at = feed + 1;
    }
    out.append(at, end);
}

void CProtocolFile::writeLine(const std::string& text) {
    if (!file_) {
        state_ = 1;
        return;
    }
    // Line feeds become CR LF on the way into the buffer, which goes to the
    // file in large pieces.
    appendCrLf(pending_, text);
    pending_.append("\r\n", 2);
    if (pending_.size() >= (size_t{1} << 16)) flush();
}

void CProtocolFile::writeLines(std::string_view lines) {
    if (!file_) {
        state_ = 1;
        return;
    }
    appendCrLf(pending_, lines);
    if (pending_.size() >= (size_t{1} << 16)) flush();
}

void CProtocolFile::flush() const {
    if (file_ && !pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), file_);
    pending_.clear();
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
    options.eventMask = 0x7F | 0x80 | 0x100 | 0x3FFFE00 | EventSwitch::Summary;
    options.channelMask = 0xFFFF | 0x3F0000;
    options.metaMask = 0xFFFF;
    return options;
}

namespace {

// Whether the filters pass `event`; `hex` tells whether its hex dump goes above its line.
bool passes(const CMidiEvent& event, const AnalysisOptions& options, bool& hex) {
    uint32_t category = event.categoryMask();
    if (!(options.eventMask & category)) return false;
    hex = false;
    if (category & Category::ChannelGroup) {
        if ((event.channelBits() & options.channelMask) != event.channelBits()) return false;
        hex = options.eventMask & EventSwitch::HexChannel;
    } else if (category & Category::MetaGroup) {
        if (!(event.metaKind() & options.metaMask)) return false;
        hex = options.eventMask & EventSwitch::HexMeta;
    } else if (category & Category::SysEx) {
        hex = options.eventMask & EventSwitch::HexSysEx;
    }
    return true;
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
// one block into the file while the next is formatted. Started by the first
// full block: small sources never start it. The writer is used by one thread
// at a time: this one from the first block to finish().
class BlockWriter {
public:
    explicit BlockWriter(LineWriter& out) : out_(out) {}
    ~BlockWriter() { finish(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Takes the lines of `block` to write them, leaving it empty (with the
    // capacity of the block written before).
    void hand(std::string& block) {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !full_; });
        writing_.swap(block);
        block.clear();
        block.reserve(writing_.capacity());
        full_ = true;
        lock.unlock();
        wake_.notify_one();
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

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return full_ || stop_; });
            if (!full_) return;
            lock.unlock();
            out_.writeLines(writing_);
            lock.lock();
            full_ = false;
            idle_.notify_one();
        }
    }

    LineWriter& out_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::string writing_;
    bool full_ = false;
    bool stop_ = false;
};

// The output pass of a one-shot source: each event is formatted straight onto
// the end of one large block of lines as the reader hands it on, and the
// block is written whenever it has grown to a megabyte.
class OneShotPass final : public EventConsumer {
public:
    OneShotPass(CMidiSource& source, LineWriter& out, const AnalysisOptions& options)
        : source_(source), out_(out), writer_(out), options_(options), progress_(source.context().env.progress) {
        block_.reserve(BlockSize + (size_t{1} << 16));
    }

    bool consume(CMidiEvent& event) override {
        SourceContext& ctx = source_.context();
        // Told in bytes of the file: the number of events is not known before the end.
        if (progress_ && counted_++ % 4096 == 0 && !(*progress_)(event.filePosition(), source_.fileSize()))
            return false;
        recordSystemOn(event, ctx);
        bool hex = false;
        if (!passes(event, options_, hex)) return true;
        if (hex) event.appendHexDump(block_);
        event.appendLine(ctx, block_);
        block_.push_back('\n');
        if (block_.size() >= BlockSize) writer_.hand(block_);
        return true;
    }

    // Writes what is still to be written; the lines of a cancelled run that
    // were not handed on yet are dropped.
    void finish(bool cancelled) {
        writer_.finish();
        if (!cancelled && !block_.empty()) out_.writeLines(block_);
        block_.clear();
    }

private:
    static constexpr size_t BlockSize = size_t{1} << 20;

    CMidiSource& source_;
    LineWriter& out_;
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
    return true;
}

}  // namespace

bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options) {
    if (source.use() == SourceUse::OneShot) return runOneShot(source, out, options);
    if (options.eventMask == 0) return true;
    SourceContext& ctx = source.context();
    const ProgressCallback* progress = ctx.env.progress;
    writeHeader(ctx, out);

    std::string line;     // reused for every line: no allocation per event
    std::string scratch;  // work space of the line texts being built
    for (size_t i = 0; i < source.eventCount(); ++i) {
        if (progress && i % 4096 == 0 && !(*progress)(i, source.eventCount())) return false;
        CMidiEvent& event = source.event(i);
        bool hex = false;
        if (!passes(event, options, hex)) continue;
        line.clear();
        // Formats first (before the hex dump, as a request for the dump would).
        std::string_view text = event.lineView(ctx, scratch, &source.textStore());
        if (hex) event.appendHexDump(line);
        line.append(text);
        out.writeLine(line);
    }

    if (options.eventMask & EventSwitch::Summary) writeSummary(source, out);
    return true;
}

bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks) {
    NullMessageSink quiet;
    MessageSink& sink = hooks.sink ? *hooks.sink : quiet;
    if (!sourceChosen || !source) {
        sink.message("Select source first");
        return false;
    }
    if (protocolPath.empty()) {
        sink.message("Select protocol file first");
        return false;
    }
    {
        CProtocolFile probe(protocolPath, sink);
        long length = probe.length();
        if (length == -1) {
            sink.message("Error open Protfile");
            protocolPath.clear();
            return false;
        }
        if (length > 0) {
            AppendChoice choice = hooks.askAppend ? hooks.askAppend() : AppendChoice::Append;
            if (choice == AppendChoice::Cancel) return false;
            if (choice == AppendChoice::Clear) {
                probe.close();
                std::remove(protocolPath.c_str());
            }
        }
    }
    CProtocolFile protocol(protocolPath, sink);
    if (protocol.state() != 0) {
        sink.message(CProtocolFile::stateText(protocol.state()));
        return false;
    }
    if (hooks.busy) hooks.busy(true);
    runAnalysis(*source, protocol, options);
    if (hooks.busy) hooks.busy(false);
    return true;
}

}  // namespace seqlens
