#include "render/parallel_pass.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/line_ends.h"
#include "refdata/instrument_definition.h"
#include "render/summary.h"

namespace seqlens {

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)

namespace {

bool instrumentFileInUse(const AnalysisEnvironment& env) {
    return env.definitionInUse && env.instruments && !env.instruments->builtIn();
}

// Channel messages build their lines from the event alone (its time, channel
// and data bytes, the bank in force the reader gave it) and the built-in
// names: they may be built on any thread, in any order. Every other line may
// use or record what runs in list order (the SysEx decoder's effect types,
// the facts and messages of the summary, RPN names) and is built on the
// reading thread, in list order.
bool buildsAnywhere(EventKind kind) { return channelMessageKind(kind); }

// Messages of one block, passed on in list order.
class BlockMessages final : public MessageSink {
public:
    void message(const std::string& text) override { said.push_back(text); }
    std::vector<std::string> said;
};

// Where the events of a block are built that are kept for their formatting:
// pieces of 64 KiB, used again by the next filling of the block.
class EventRooms {
public:
    void* take(size_t size, size_t alignment) {
        if (alignment > alignof(std::max_align_t) || size > PieceSize) return nullptr;
        size_t at = (used_ + alignment - 1) & ~(alignment - 1);  // alignments are powers of two
        if (!current_ || at + size > PieceSize) {
            nextPiece();
            at = 0;
        }
        used_ = at + size;
        return current_ + at;
    }
    void clear() {
        current_ = nullptr;
        next_ = 0;
        used_ = 0;
    }

private:
    static constexpr size_t PieceSize = size_t{1} << 16;
    struct Piece {
        alignas(std::max_align_t) std::byte bytes[PieceSize];
    };
    // Out of line: take() runs for every event, a new piece once in a thousand.
    [[gnu::noinline]] void nextPiece() {
        if (next_ == pieces_.size()) pieces_.push_back(std::unique_ptr<Piece>(new Piece));
        current_ = pieces_[next_++]->bytes;
    }
    std::vector<std::unique_ptr<Piece>> pieces_;
    size_t next_ = 0;  // the piece after the current one
    std::byte* current_ = nullptr;
    size_t used_ = 0;
};

// One stretch of the list: the events whose lines a formatting thread builds,
// between them the lines the reading thread built already.
struct Block {
    // An event to format with its place, or (event null) the early lines up
    // to `earlyEnd()`. Built in place, field by field: the reading thread
    // makes one per event.
    struct Entry {
        Entry(CMidiEvent* e, const EventPlace& p, bool h) : event(e), chunk(p.chunk), hex(h), at(p.ticks) {}
        explicit Entry(size_t end) : event(nullptr), at(static_cast<int64_t>(end)) {}
        EventPlace place() const { return {chunk, at}; }
        size_t earlyEnd() const { return static_cast<size_t>(at); }
        CMidiEvent* event;
        int32_t chunk = 0;
        bool hex = false;
        int64_t at;  // the place's ticks, or the end of the early lines
    };
    std::vector<Entry> entries;
    std::string early;  // lines built on the reading thread
    size_t earlyFeeds = 0;  // their line feeds, with CR LF
    EventRooms rooms;
    size_t kept = 0;    // events built in `rooms`
    // Filled in by the formatting thread.
    std::string text;   // the block's lines in list order
    size_t feeds = 0;   // their line feeds, with CR LF
    std::vector<std::string> messages;
    bool unknownName = false;
    bool built = false;

    void clear() {
        entries.clear();
        early.clear();
        earlyFeeds = 0;
        rooms.clear();
        kept = 0;
        text.clear();
        feeds = 0;
        messages.clear();
        unknownName = false;
        built = false;
    }
    // Ends the events not formatted (a stopped run).
    void dropEvents() {
        for (Entry& entry : entries)
            if (entry.event) entry.event->~CMidiEvent();
        entries.clear();
    }
};

// Early lines (SysEx dumps, texts) a block holds at most.
constexpr size_t EarlyLimit = size_t{1} << 20;

}  // namespace

class ParallelPass::Work {
public:
    Work(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, const OutputFormat& format,
         size_t blockEvents)
        : source_(source), out_(out), options_(options), format_(format), env_(source.context().env),
          progress_(source.context().env.progress), blockEvents_(blockEvents ? blockEvents : 1),
          builderCount_(options.jobs > 2 ? options.jobs - 1 : 1), maxBlocks_(builderCount_ + 9),
          crlf_(out.storesCrLf()),
          shownByKind_(options) {}

    ~Work() {
        NullMessageSink quiet;
        destroying_ = true;
        finish(true, quiet);
    }

    // An event the reading thread hands on; `kept` when it lies in a block's rooms.
    bool take(CMidiEvent& event, bool kept) {
        if (kept) --pendingKept_;
        SourceContext& ctx = source_.context();
        // Progress is told in bytes of the file: the number of events is not
        // known before the end. A failed write ends the reading too.
        if (counted_++ % 4096 == 0) {
            bool goOn = (!progress_ || (*progress_)(event.filePosition(), source_.fileSize())) &&
                        !failed_.load(std::memory_order_relaxed);
            if (!goOn) {
                if (kept) event.~CMidiEvent();
                return false;
            }
        }
        EventKind kind = event.kind();
        recordSystemOn(event, ctx);
        if (options_.watcher) options_.watcher->consume(event);
        EventShown shown = shownByKind_(kind, event.byteAt(0));
        Block& block = filling();
        if (shown.shown && kept && buildsAnywhere(kind)) {
            block.entries.emplace_back(&event, source_.placeHandedOn(), shown.hex);
        } else {
            if (shown.shown) {
                const EventPlace& place = source_.placeHandedOn();
                if (crlf_) block.earlyFeeds += format_.appendCrLf(event, place, ctx, shown.hex, block.early);
                else format_.append(event, place, ctx, shown.hex, block.early);
                if (!block.entries.empty() && !block.entries.back().event)
                    block.entries.back().at = static_cast<int64_t>(block.early.size());
                else
                    block.entries.emplace_back(block.early.size());
            }
            if (kept) event.~CMidiEvent();
        }
        if (block.entries.size() >= blockEvents_ || block.kept >= blockEvents_ || block.early.size() >= EarlyLimit) {
            // A block is cut between the reader's steps: while events of a
            // step wait to be handed on, they lie in the rooms of this block.
            if (pendingKept_ == 0) submitOrStop();
            else cutWanted_ = true;
        }
        return true;
    }

    void* roomToKeep(size_t size, size_t alignment) {
        if (cutWanted_ && pendingKept_ == 0) {
            cutWanted_ = false;
            submitOrStop();
        }
        Block& block = filling();
        void* room = block.rooms.take(size, alignment);
        if (room) {
            ++block.kept;
            ++pendingKept_;
        }
        return room;
    }

    void finish(bool stopped, MessageSink& held) {
        if (finished_) return;
        finished_ = true;
        if (!started_) {
            // A source of one block: its lines are built here, no thread started.
            if (filling_) {
                if (stopped) {
                    filling_->dropEvents();
                } else {
                    SourceContext ctx;
                    prepare(ctx);
                    buildLines(*filling_, ctx);
                    writeBuiltLines(out_, filling_->text, filling_->feeds);
                    gather(*filling_);
                }
                filling_->clear();
            }
        } else {
            if (filling_) {
                if (stopped) {
                    filling_->dropEvents();
                    filling_->clear();
                } else {
                    submit();
                }
            }
            {
                std::lock_guard lock(mutex_);
                ending_ = true;
                if (stopped) dropping_ = true;
            }
            toBuild_.notify_all();
            built_.notify_all();
            for (std::thread& builder : builders_) builder.join();
            writer_.join();
        }
        for (const std::string& text : messages_) held.message(text);
        messages_.clear();
        if (unknownName_) source_.context().lineFacts.unknownName();
        if (ranOut_ && !destroying_) throw std::bad_alloc();
    }

private:
    Block& filling() {
        if (filling_) return *filling_;
        return nextFilling();
    }
    Block& nextFilling() {
        std::unique_lock lock(mutex_);
        if (spare_.empty() && blocks_.size() < maxBlocks_) {
            blocks_.push_back(std::make_unique<Block>());
            spare_.push_back(blocks_.back().get());
        }
        free_.wait(lock, [this] { return !spare_.empty() || ranOut_; });
        if (ranOut_) throw std::bad_alloc();
        filling_ = spare_.back();
        spare_.pop_back();
        return *filling_;
    }

    // Hands the filling block to the formatting threads (starting them with
    // the first block).
    // False when a thread ran out of memory: the block is dropped.
    bool submit() {
        Block* block = filling_;
        if (!block) return true;
        if (block->entries.empty()) {  // nothing shown: the block fills again
            block->clear();
            return true;
        }
        filling_ = nullptr;
        try {
            if (!started_) start();
        } catch (...) {
            block->dropEvents();
            block->clear();
            throw;
        }
        bool ranOut = false;
        bool ownBlock = false;
        {
            std::lock_guard lock(mutex_);
            ranOut = ranOut_;
            if (!ranOut) {
                // A block cut before waits still: the formatting threads are
                // behind, and this block is formatted here, while the events
                // just built are still in this core's cache.
                ownBlock = !waiting_.empty();
                if (!ownBlock) waiting_.push_back(block);
                order_.push_back(block);
            }
        }
        if (ranOut) {  // no thread has seen the block
            block->dropEvents();
            block->clear();
            return false;
        }
        if (!ownBlock) {
            toBuild_.notify_one();
            return true;
        }
        buildOwnBlock(*block);
        return true;
    }
    // The reading thread formats a block (already in the writing order).
    void buildOwnBlock(Block& block) {
        try {
            if (!ownContext_) {
                ownContext_ = std::make_unique<SourceContext>();
                prepare(*ownContext_);
            }
            buildLines(block, *ownContext_);
        } catch (const std::bad_alloc&) {
            // As a formatting thread's: every thread ends, the run stops.
            block.dropEvents();
            ranOut();
            throw;
        }
        {
            std::lock_guard lock(mutex_);
            block.built = true;
        }
        built_.notify_all();
    }
    // While reading: a thread that ran out of memory stops the run as the
    // reading thread's own would.
    void submitOrStop() {
        if (!submit()) throw std::bad_alloc();
    }
    // A formatting or writing thread ran out of memory: every thread ends,
    // and the reading thread stops the run.
    void ranOut() {
        {
            std::lock_guard lock(mutex_);
            ranOut_ = true;
            ending_ = true;
            dropping_ = true;
        }
        toBuild_.notify_all();
        built_.notify_all();
        free_.notify_all();
    }

    void start() {
        started_ = true;
        try {
            writer_ = std::thread([this] {
                try {
                    writeBlocks();
                } catch (const std::bad_alloc&) {
                    ranOut();
                }
            });
            for (unsigned i = 0; i < builderCount_; ++i)
                builders_.emplace_back([this] {
                    try {
                        SourceContext ctx;
                        prepare(ctx);
                        buildBlocks(ctx);
                    } catch (const std::bad_alloc&) {
                        ranOut();
                    }
                });
        } catch (const std::system_error&) {
            // The system gives no more threads (its memory or process limit):
            // the lines are built on those that started. With none to build
            // or write them, the run stops as when memory runs out.
            if (writer_.joinable() && !builders_.empty()) return;
            {
                std::lock_guard lock(mutex_);
                ending_ = true;
                dropping_ = true;
            }
            built_.notify_all();
            if (writer_.joinable()) writer_.join();
            started_ = false;
            throw std::bad_alloc();
        }
    }

    // The context of a formatting thread: what the user chose, nothing of the list.
    void prepare(SourceContext& ctx) const {
        ctx.env = env_;
        ctx.env.progress = nullptr;
    }

    void buildBlocks(SourceContext& ctx) {
        std::unique_lock lock(mutex_);
        for (;;) {
            toBuild_.wait(lock, [this] { return !waiting_.empty() || ending_; });
            if (waiting_.empty()) return;
            Block* block = waiting_.front();
            waiting_.pop_front();
            bool drop = dropping_;
            lock.unlock();
            if (drop) block->dropEvents();
            else buildLines(*block, ctx);
            lock.lock();
            block->built = true;
            built_.notify_all();
        }
    }

    void buildLines(Block& block, SourceContext& ctx) const {
        BlockMessages messages;
        ctx.env.sink = &messages;
        ctx.summary.unknownPatches = false;
        block.text.clear();
        size_t earlyAt = 0;
        // Read once: the members beside it change with every event the reading thread takes.
        const bool crlf = crlf_;
        const OutputFormat& format = format_;
        size_t feeds = block.earlyFeeds;
        for (Block::Entry& entry : block.entries) {
            if (entry.event) {
                if (crlf) feeds += format.appendCrLf(*entry.event, entry.place(), ctx, entry.hex, block.text);
                else format.append(*entry.event, entry.place(), ctx, entry.hex, block.text);
                entry.event->~CMidiEvent();
                entry.event = nullptr;
            } else {
                block.text.append(block.early, earlyAt, entry.earlyEnd() - earlyAt);
                earlyAt = entry.earlyEnd();
            }
        }
        block.entries.clear();
        block.feeds = feeds;
        ctx.env.sink = nullptr;
        block.messages = std::move(messages.said);
        block.unknownName = ctx.summary.unknownPatches;
    }

    // Writes the blocks in list order as they are built.
    void writeBlocks() {
        std::unique_lock lock(mutex_);
        for (;;) {
            built_.wait(lock, [this] {
                return (!order_.empty() && order_.front()->built) || (ending_ && order_.empty()) || ranOut_;
            });
            if (order_.empty() || ranOut_) return;
            Block* block = order_.front();
            order_.pop_front();
            bool drop = dropping_;
            lock.unlock();
            if (!drop && !failed_.load(std::memory_order_relaxed)) {
                writeBuiltLines(out_, block->text, block->feeds);
                if (out_.failed()) failed_.store(true, std::memory_order_relaxed);
            }
            gather(*block);
            block->clear();
            lock.lock();
            spare_.push_back(block);
            free_.notify_one();
        }
    }

    // The messages and facts of a block's lines, in list order (writing thread).
    void gather(Block& block) {
        for (std::string& text : block.messages) messages_.push_back(std::move(text));
        unknownName_ = unknownName_ || block.unknownName;
    }

    CMidiSource& source_;
    LineWriter& out_;
    const AnalysisOptions& options_;
    const OutputFormat& format_;
    const AnalysisEnvironment env_;
    const ProgressCallback* progress_;
    const size_t blockEvents_;
    const unsigned builderCount_;  // formatting threads beside the reading thread
    // Blocks in use at most: one filling, the others formatted or written.
    // Enough that the reading thread rarely waits for the writing thread.
    const size_t maxBlocks_;
    const bool crlf_;         // the lines are built with the CR LF the writer stores
    const ShownByKind shownByKind_;

    // The reading thread's, on cache lines of their own: the formatting
    // threads read the members above for every event.
    alignas(64) uint64_t counted_ = 0;
    Block* filling_ = nullptr;
    size_t pendingKept_ = 0;  // rooms given whose events were not handed on yet
    bool cutWanted_ = false;
    std::unique_ptr<SourceContext> ownContext_;  // of the blocks formatted here
    bool started_ = false;
    bool finished_ = false;

    alignas(64) std::mutex mutex_;
    std::condition_variable toBuild_, built_, free_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<Block*> spare_;
    std::deque<Block*> waiting_;  // to be formatted
    std::deque<Block*> order_;    // handed on and not yet written, in list order
    bool ending_ = false;
    bool dropping_ = false;
    bool ranOut_ = false;      // a formatting or writing thread ran out of memory
    bool destroying_ = false;  // finish() from the destructor throws nothing
    std::atomic<bool> failed_{false};
    std::vector<std::thread> builders_;
    std::thread writer_;

    // The writing thread's until the threads are joined.
    std::vector<std::string> messages_;
    bool unknownName_ = false;
};

bool ParallelPass::possible(const SourceContext& ctx) { return !instrumentFileInUse(ctx.env); }

ParallelPass::ParallelPass(CMidiSource& source, LineWriter& out, const AnalysisOptions& options,
                           const OutputFormat& format, size_t blockEvents)
    : work_(std::make_unique<Work>(source, out, options, format, blockEvents)) {}

ParallelPass::~ParallelPass() = default;

bool ParallelPass::consume(CMidiEvent& event) { return work_->take(event, false); }

void* ParallelPass::roomToKeep(size_t size, size_t alignment) { return work_->roomToKeep(size, alignment); }

bool ParallelPass::keep(CMidiEvent& event) { return work_->take(event, true); }

void ParallelPass::finish(bool stopped, MessageSink& held) { work_->finish(stopped, held); }

#else

// Without threads (the WebAssembly build) the one-thread pass runs.
class ParallelPass::Work {};

bool ParallelPass::possible(const SourceContext&) { return false; }
ParallelPass::ParallelPass(CMidiSource&, LineWriter&, const AnalysisOptions&, const OutputFormat&, size_t) {}
ParallelPass::~ParallelPass() = default;
bool ParallelPass::consume(CMidiEvent&) { return false; }
void* ParallelPass::roomToKeep(size_t, size_t) { return nullptr; }
bool ParallelPass::keep(CMidiEvent&) { return false; }
void ParallelPass::finish(bool, MessageSink&) {}

#endif

}  // namespace seqlens
