#include "render/output_pass.h"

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
#include "render/parallel_pass.h"
#include "render/summary.h"

namespace seqlens {

AnalysisOptions fullProtocolOptions() {
    AnalysisOptions options;
    options.eventMask =
        Category::ChannelGroup | Category::SysEx | Category::System | Category::MetaGroup | EventSwitch::Summary;
    options.channelMask = AllChannelBits | KindBit::All;
    options.metaMask = AllMetaKinds;
    return options;
}

EventShown eventShown(EventKind kind, uint8_t status, const AnalysisOptions& options) {
    const EventKindRecord* row = findKind(kind);
    if (!row) return {};
    uint32_t category = row->category;
    if (!(options.eventMask & category)) return {};
    if (category & Category::ChannelGroup) {
        uint32_t channelBits = row->channelKind ? ChannelBit(status) | row->channelKind : 0;
        if ((channelBits & options.channelMask) != channelBits) return {};
        return {true, (options.eventMask & EventSwitch::HexChannel) != 0};
    }
    if (category & Category::MetaGroup) {
        if (!(row->metaKind & options.metaMask)) return {};
        return {true, (options.eventMask & EventSwitch::HexMeta) != 0};
    }
    if (category & Category::SysEx) return {true, (options.eventMask & EventSwitch::HexSysEx) != 0};
    return {true, false};
}

EventShown eventShown(const CMidiEvent& event, const AnalysisOptions& options) {
    return eventShown(event.kind(), event.byteAt(0), options);
}

ShownByKind::ShownByKind(const AnalysisOptions& options) {
    for (size_t kind = 0; kind < 64; ++kind) {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            EventShown shown = eventShown(static_cast<EventKind>(kind), channel, options);
            shown_[kind * 16 + channel] = static_cast<uint8_t>((shown.shown ? 1 : 0) | (shown.hex ? 2 : 0));
        }
    }
}

size_t OutputFormat::appendCrLf(CMidiEvent& event, const EventPlace& place, SourceContext& ctx, bool hex,
                                std::string& block) const {
    size_t at = block.size();
    append(event, place, ctx, hex, block);
    return endLinesCrLf(block, at);
}

namespace {

// The text protocol as a format of the output pass.
class TextProtocol final : public OutputFormat {
public:
    void writeHeader(const SourceContext& ctx, LineWriter& out) const override {
        out.writeLine("");
        out.writeLine("S E Q L E N S   P R O T O C O L");
        out.writeLine(strFormat("File \"%s\"", ctx.sourcePath.c_str()));
        if (ctx.env.definitionInUse && ctx.env.instruments)
            out.writeLine(strFormat("Ins-File \"%s\"  Ins-Definition \"%s\"", ctx.env.instruments->path().c_str(),
                                    ctx.env.instruments->definitionName().c_str()));
        out.writeLine("");
    }
    void append(CMidiEvent& event, const EventPlace&, SourceContext& ctx, bool hex,
                std::string& block) const override {
        if (hex) event.appendHexDump(block);
        event.appendLine(ctx, block);
        block.push_back('\n');
    }
    // A hex dump is one line of digits. Without an instrument definition a
    // channel message's line is built from the built-in names and numbers:
    // one line too, ended here. Any other line may hold line feeds of the
    // file's texts: it is looked through.
    size_t appendCrLf(CMidiEvent& event, const EventPlace&, SourceContext& ctx, bool hex,
                      std::string& block) const override {
        size_t feeds = 0;
        if (hex) {
            event.appendHexDump(block);
            block.back() = '\r';
            block.push_back('\n');
            feeds = 1;
        }
        size_t at = block.size();
        event.appendLine(ctx, block);
        if (channelMessageKind(event.kind()) && !ctx.env.definitionInUse) {
            block.append("\r\n", 2);
            return feeds + 1;
        }
        block.push_back('\n');
        return feeds + endLinesCrLf(block, at);
    }
    void writeSummary(CMidiSource& source, LineWriter& out) const override { seqlens::writeSummary(source, out); }
};

const TextProtocol TextProtocolFormat;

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

// A WebAssembly build without threads writes each block as it comes.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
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
    explicit BlockWriter(LineWriter& out) : out_(out) {}
    ~BlockWriter() { finish(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Takes the lines of `block` (`feeds` line feeds) to write them, leaving
    // it empty (with the capacity of a block written before).
    void hand(std::string& block, size_t feeds) {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return waiting_.size() < MaxWaiting; });
        size_t capacity = block.capacity();
        waiting_.push_back({std::move(block), feeds});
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
            std::string writing = std::move(waiting_.front().lines);
            size_t feeds = waiting_.front().feeds;
            waiting_.pop_front();
            lock.unlock();
            writeBuiltLines(out_, writing, feeds);
            if (out_.failed()) failed_.store(true, std::memory_order_relaxed);
            writing.clear();
            lock.lock();
            spare_.push_back(std::move(writing));
            idle_.notify_one();
        }
    }

    LineWriter& out_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    struct Lines {
        std::string lines;
        size_t feeds;
    };
    std::deque<Lines> waiting_;
    std::vector<std::string> spare_;
    bool stop_ = false;
    std::atomic<bool> failed_{false};
};
#else
// Without threads (the WebAssembly build: a page gets them only with
// cross-origin isolation, which a plain server or file:// does not give)
// each block is written as it is handed on.
class BlockWriter {
public:
    explicit BlockWriter(LineWriter& out) : out_(out) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void hand(std::string& block, size_t feeds) {
        writeBuiltLines(out_, block, feeds);
        block.clear();
    }
    void finish() {}
    bool failed() const { return out_.failed(); }

private:
    LineWriter& out_;
};
#endif

// The output pass of a one-shot source: each event is formatted straight onto
// the end of one large block of lines as the reader hands it on (with CR LF
// ends when the writer stores them), and the block is written whenever it
// has grown to a megabyte.
class OneShotPass final : public EventConsumer {
public:
    OneShotPass(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, const OutputFormat& format)
        : source_(source), out_(out), writer_(out), options_(options), shownByKind_(options),
          format_(format), progress_(source.context().env.progress), crlf_(out.storesCrLf()) {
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
        EventShown shown = shownByKind_(event.kind(), event.byteAt(0));
        if (!shown.shown) return true;
        if (crlf_) feeds_ += format_.appendCrLf(event, source_.placeHandedOn(), ctx, shown.hex, block_);
        else format_.append(event, source_.placeHandedOn(), ctx, shown.hex, block_);
        if (block_.size() >= BlockSize) {
            writer_.hand(block_, feeds_);
            feeds_ = 0;
        }
        return true;
    }

    // Writes what is still to be written; the lines of a stopped run that
    // were not handed on yet are dropped.
    void finish(bool stopped, MessageSink&) {
        writer_.finish();
        if (!stopped && !block_.empty()) writeBuiltLines(out_, block_, feeds_);
        block_.clear();
    }

private:
    static constexpr size_t BlockSize = size_t{1} << 20;

    CMidiSource& source_;
    LineWriter& out_;
    BlockWriter writer_;
    const AnalysisOptions& options_;
    const ShownByKind shownByKind_;
    const OutputFormat& format_;
    const ProgressCallback* progress_;
    const bool crlf_;  // the lines are built with the CR LF the writer stores
    uint64_t counted_ = 0;
    std::string block_;
    size_t feeds_ = 0;  // of block_, with CR LF
};

// Reads the source with `pass` consuming its events; the messages of the
// formatting are held back until the reading has ended.
template <class Pass>
bool readWith(CMidiSource& source, Pass& pass) {
    SourceContext& ctx = source.context();
    MessageSink* sink = ctx.env.sink;
    NullMessageSink quiet;
    HeldMessages held;
    ctx.env.sink = &held;
    bool done = source.readOneShot(pass, sink ? sink : &quiet);
    ctx.env.sink = sink;
    pass.finish(!done, held);
    held.passOn(ctx.sink());
    return done;
}

bool runOneShot(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, const OutputFormat& format,
                size_t blockEvents) {
    SourceContext& ctx = source.context();
    if (options.eventMask != 0) format.writeHeader(ctx, out);
    // With no event mask nothing is shown, but the file is read all the same.
    bool done = false;
    if (options.jobs > 1 && options.eventMask != 0 && ParallelPass::possible(ctx)) {
        ParallelPass pass(source, out, options, format, blockEvents);
        done = readWith(source, pass);
    } else {
        OneShotPass pass(source, out, options, format);
        done = readWith(source, pass);
    }
    if (!done) return false;
    if (options.eventMask & EventSwitch::Summary) format.writeSummary(source, out);
    return !out.failed();
}

// A format other than the text protocol over a kept source: its text is
// built afresh, in blocks as on the one-shot path.
bool runKept(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, const OutputFormat& format) {
    SourceContext& ctx = source.context();
    const ProgressCallback* progress = ctx.env.progress;
    format.writeHeader(ctx, out);
    std::string block;
    auto write = [&] {
        out.writeLines(block);
        block.clear();
    };
    for (size_t i = 0; i < source.eventCount(); ++i) {
        if (i % 4096 == 0 && ((progress && !(*progress)(i, source.eventCount())) || out.failed())) return false;
        CMidiEvent& event = source.event(i);
        EventShown shown = eventShown(event, options);
        if (!shown.shown) continue;
        const EventPlace* place = source.place(i);
        format.append(event, place ? *place : EventPlace{}, ctx, shown.hex, block);
        if (block.size() >= (size_t{1} << 20)) write();
    }
    if (!block.empty()) write();
    if (options.eventMask & EventSwitch::Summary) format.writeSummary(source, out);
    return !out.failed();
}

}  // namespace

const OutputFormat& textProtocol() { return TextProtocolFormat; }

namespace detail {
bool runAnalysisInBlocks(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, size_t blockEvents) {
    if (source.use() == SourceUse::OneShot) return runOneShot(source, out, options, textProtocol(), blockEvents);
    return runAnalysis(source, out, options);
}
}  // namespace detail

bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, const OutputFormat* format) {
    if (source.use() == SourceUse::OneShot)
        return runOneShot(source, out, options, format ? *format : textProtocol(), ParallelPass::BlockEvents);
    if (options.watcher)
        for (size_t i = 0; i < source.eventCount(); ++i) options.watcher->consume(source.event(i));
    if (options.eventMask == 0) return true;
    if (format) return runKept(source, out, options, *format);
    SourceContext& ctx = source.context();
    const ProgressCallback* progress = ctx.env.progress;
    TextProtocolFormat.writeHeader(ctx, out);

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

}  // namespace seqlens
