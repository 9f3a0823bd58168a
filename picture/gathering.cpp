#include "picture/gathering.h"

#include <algorithm>
#include <cstring>
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define SEQLENS_PICTURE_THREADS 1
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#endif

#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/names.h"
#include "picture/picture_text.h"
#include "refdata/gm_names.h"
#include "refdata/instrument_definition.h"
#include "sysex/sysex_family.h"

namespace seqlens::picture {

namespace {

uint32_t categoryOf(EventKind kind) {
    const EventKindRecord* row = findKind(kind);
    return row ? row->category : 0;
}

bool isChunkHeader(const CMidiEvent& event) {
    const EventKindRecord* row = event.kindRow();
    return row && row->chunkId;
}

// The name the protocol would give a program, without formatting the event.
std::string programName(SourceContext& ctx, const BankProgram& bank) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names;
        NullMessageSink quiet;
        definition->LookupPatchNames(bank.bankNumber(), bank.program, -1, names, quiet);
        if (!names.patch.empty()) return names.patch;
    }
    if (bank.isPercussion()) return strFormat("Drum kit %i", bank.program + 1);
    const char* name = gmProgramName(bank.program);
    return *name ? name : strFormat("Program %i", bank.program + 1);
}

std::string drumKeyName(SourceContext& ctx, int key, const BankProgram& bank) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names;
        NullMessageSink quiet;
        definition->LookupPatchNames(bank.bankNumber(), bank.program, key, names, quiet);
        if (!names.note.empty()) return names.note;
    }
    return gmPercussionName(key);
}

}  // namespace

// The placing thread: it takes the digests of the reading thread in blocks,
// in list order, and places them one by one as the one-thread walk does.
class Gathering::Beside {
public:
    static constexpr size_t BlockDigests = BesideBlock;
    static constexpr size_t MaxBlocks = 6;         // in use at once: the reading stays a few blocks ahead

    struct Block {
        std::vector<Digest> digests;
        std::vector<Extra> extras;
    };

#ifdef SEQLENS_PICTURE_THREADS
    explicit Beside(Gathering& gathering) : gathering_(gathering) {
        filling_ = freshBlock();
        placer_ = std::thread([this] { placeBlocks(); });
    }
    ~Beside() { end(); }

    // The reading thread's.
    void add(CMidiEvent& event) {
        Digest& d = filling_->digests.emplace_back();
        try {
            gathering_.digest(event, d, filling_->extras);
        } catch (...) {
            // Not placed half made (it may promise an Extra that was not
            // added) when the block is placed at the end.
            filling_->digests.pop_back();
            throw;
        }
        if (filling_->digests.size() >= BlockDigests) submit();
    }
    // Places what is left and ends the thread; false when the placing ran
    // out of memory.
    bool end() {
        if (!placer_.joinable()) return !ranOut_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (filling_ && !filling_->digests.empty() && !ranOut_) waiting_.push_back(std::move(filling_));
            ended_ = true;
            if (sleeping_) changed_.notify_all();
        }
        placer_.join();
        return !ranOut_;
    }

private:
    template <typename Ready>
    void await(std::unique_lock<std::mutex>& lock, Ready ready) {
        if (ready()) return;
        ++sleeping_;
        changed_.wait(lock, ready);
        --sleeping_;
    }
    std::unique_ptr<Block> freshBlock() {
        std::unique_lock<std::mutex> lock(mutex_);
        await(lock, [this] { return !spare_.empty() || made_ < MaxBlocks || ranOut_; });
        if (ranOut_) throw std::bad_alloc();  // the placing thread's memory ran out: so the reading's
        if (spare_.empty()) {
            ++made_;
            auto block = std::make_unique<Block>();
            block->digests.reserve(BlockDigests);
            return block;
        }
        std::unique_ptr<Block> block = std::move(spare_.back());
        spare_.pop_back();
        return block;
    }
    void submit() {
        if (filling_->digests.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(std::move(filling_));
            if (sleeping_) changed_.notify_all();
        }
        filling_ = freshBlock();
    }
    void placeBlocks() {
        try {
            placeEach();
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> lock(mutex_);
            ranOut_ = true;
            if (sleeping_) changed_.notify_all();
        }
    }
    void placeEach() {
        for (;;) {
            std::unique_ptr<Block> block;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                await(lock, [this] { return !waiting_.empty() || ended_; });
                if (waiting_.empty()) return;
                block = std::move(waiting_.front());
                waiting_.erase(waiting_.begin());
            }
            size_t next = 0;  // the Extras go with the digests that have one, in order
            for (const Digest& d : block->digests)
                gathering_.take(d, (d.flags & Digest::HasExtra) ? &block->extras[next++] : nullptr);
            block->digests.clear();
            block->extras.clear();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                spare_.push_back(std::move(block));
                if (sleeping_) changed_.notify_all();
            }
        }
    }

    Gathering& gathering_;
    std::unique_ptr<Block> filling_;  // the reading thread's
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Block>> waiting_, spare_;
    size_t made_ = 0;
    int sleeping_ = 0;  // threads waiting on `changed_`
    bool ended_ = false;
    bool ranOut_ = false;  // the placing thread ran out of memory
    std::thread placer_;
#else
    // Without threads the one-thread walk runs (placeBeside() starts none).
    explicit Beside(Gathering&) {}
    void add(CMidiEvent&) {}
    bool end() { return true; }
#endif
};

Gathering::Gathering(SourceContext& ctx) : ctx_(ctx), open_(16 * 128) {}

Gathering::Gathering(SourceContext& ctx, Axis axis)
    : ctx_(ctx), started_(true), growing_(false), axis_(std::move(axis)), open_(16 * 128) {}

Gathering::Gathering(Gathering&&) noexcept = default;

Gathering::~Gathering() {
    if (beside_) beside_->end();
}

void Gathering::placeBeside() {
#ifdef SEQLENS_PICTURE_THREADS
    try {
        beside_ = std::make_unique<Beside>(*this);
    } catch (const std::system_error&) {
        beside_.reset();  // no thread to be had: the reading thread places as it reads
    }
#endif
}

void Gathering::start() {
    // The header has been read when the first event comes: the clock is known.
    started_ = true;
    axis_.seconds = ctx_.timeBase.smpte();
    axis_.base = ctx_.timeBase;
    axis_.meters = MeterMap(ctx_.timeBase.ppqn);
}

Axis Gathering::wholeAxis() const {
    Axis whole = axis_;
    whole.meters = MeterMap(survey_.meterChanges, axis_.base.ppqn);
    return whole;
}

bool Gathering::consume(CMidiEvent& event) {
    // The clock is read on the reading thread, before anything is placed.
    if (!started_) start();
    if (beside_) {
        beside_->add(event);
    } else {
        extras_.clear();
        Digest d;
        digest(event, d, extras_);
        take(d, extras_.empty() ? nullptr : &extras_.front());
    }
    return true;
}

static_assert(sizeof(Gathering::Digest) == 16, "a digest fills a quarter of a cache line");

void Gathering::digest(CMidiEvent& event, Digest& d, std::vector<Extra>& extras) {
    d = Digest{event.time(), event.kind(), event.byteAt(1), event.byteAt(2),
               static_cast<uint8_t>(event.byteAt(0) & 15)};
    if (event.length() >= 3) d.flags |= Digest::ThreeBytes;
    auto extra = [&d, &extras]() -> Extra& {
        d.flags |= Digest::HasExtra;
        return extras.emplace_back();
    };
    auto text = [&extra](std::string t) { extra().text = std::move(t); };
    const uint32_t category = event.categoryMask();
    if (category & Category::NoteOn) {
        if (event.usesDrumBank()) {
            d.flags |= Digest::Drum;
            size_t key = event.byteAt(1) & 0x7F;
            if (!drumNamed_[key]) {
                drumNamed_[key] = true;
                text(drumKeyName(ctx_, static_cast<int>(key), static_cast<const CNoteOnEvent&>(event).bank));
            }
        }
    } else if (category & Category::ProgramChange) {
        auto& change = static_cast<CProgramChangeEvent&>(event);
        text(programName(ctx_, change.bank));
        extras.back().value = change.channel();
    } else if (category & Category::SysEx) {
        extra().value = static_cast<int32_t>(sysExGroupOf(sysExFamily(event.body())));
    }
    if ((category & Category::EndOfTrack) && isChunkHeader(event)) d.flags |= Digest::ChunkHeader;
    if (!(category & Category::MetaGroup)) return;
    switch (event.kind()) {
        case EventKind::TimeSignature: {
            const auto& signature = static_cast<const CTimeSignatureEvent&>(event);
            Extra& e = extra();
            e.value = signature.newNumerator();
            e.denominator = signature.newDenominator();
            break;
        }
        case EventKind::Tempo: extra().value = static_cast<const CTempoEvent&>(event).microsecondsPerQuarter(); break;
        case EventKind::Marker: text(cutAtZero(static_cast<const CMetaEvent&>(event).payloadText())); break;
        case EventKind::SequencerSpecific: {
            // A chord or a section's name (an Extra marks it).
            const auto& meta = static_cast<const CMetaEvent&>(event);
            if (meta.payloadAt(0) != 0x43 || meta.payloadAt(1) != 0x7B) break;
            if (meta.payloadAt(2) == 0x01)
                text(ChordName(meta.payloadAt(3), meta.payloadAt(4), false));
            else if (meta.payloadAt(2) == 0x02)
                text(std::string("[") + rehearsalSectionName(meta.payloadAt(3)) + " " +
                     rehearsalVariationName(meta.payloadAt(3)) + "]");
            break;
        }
        case EventKind::TrackName:
            if (static_cast<const CTrackNameEvent&>(event).chunkNumber() == 1)
                text(cutAtZero(static_cast<const CMetaEvent&>(event).payloadText()));
            break;
        default: break;
    }
}

void Gathering::take(const Digest& d, Extra* extra) {
    surveyEvent(d, extra);
    place(d, extra);
}

void Gathering::surveyEvent(const Digest& d, const Extra* extra) {
    Survey& s = survey_;
    uint32_t category = categoryOf(d.kind);
    if (category & Category::NoteOn) {
        int key = d.key & 0x7F;
        if (d.flags & Digest::Drum) {
            s.drumKeys[static_cast<size_t>(key)] = true;
        } else {
            s.lowKey = std::min(s.lowKey, key);
            s.highKey = std::max(s.highKey, key);
        }
    } else if (category & Category::ControlChange) {
        for (size_t lane = 0; lane < 3; ++lane)
            if ((d.flags & Digest::ThreeBytes) && d.key == LaneControllers[lane]) s.controllers[lane] = true;
    } else if (category & Category::ProgramChange) {
        s.programs = true;
    } else if (category & Category::SysEx) {
        s.sysex = true;
    } else if (category & Category::MetaGroup) {
        switch (d.kind) {
            case EventKind::TimeSignature:
                s.meterChanges.push_back({int64_t{d.time.bar}, extra->value, extra->denominator, 0});
                break;
            case EventKind::Tempo:
                s.tempo = true;
                if (s.firstTempo < 0) s.firstTempo = extra->value;
                break;
            case EventKind::Marker: s.texts = true; break;
            case EventKind::Lyric: s.lyrics = true; break;
            case EventKind::SequencerSpecific:
                if (extra) s.texts = true;
                break;
            case EventKind::CASM: s.casm = true; break;
            case EventKind::TrackName:
                if (s.songName.empty() && extra) s.songName = extra->text;
                break;
            default: break;
        }
    }
}

double Gathering::unitOf(const TimeStamp& t) {
    if (axis_.seconds) return secondsOf(t, axis_.base);
    lowBar_ = std::min(lowBar_, int64_t{t.bar});
    highBar_ = std::max(highBar_, int64_t{t.bar});
    // Most events stand in the bar of the one before.
    if (!cached_ || cachedBar_ != t.bar) {
        cachedBar_ = t.bar;
        cachedStart_ = axis_.meters.barStart(t.bar);
        cached_ = true;
    }
    return cachedStart_ + axis_.meters.withinBar(t, denominator_);
}

void Gathering::takeMeter(const MeterSegment& change) {
    if (!growing_) return;
    MeterMap::Unmoved unmoved = axis_.meters.add(change);
    cached_ = false;
    if (lowBar_ <= highBar_ && (lowBar_ < unmoved.from || highBar_ > unmoved.to)) placedRight_ = false;
}

void Gathering::closeAll(double at) {
    for (size_t i = 0; i < open_.size(); ++i) {
        for (const OpenNote& note : open_[i])
            placed_.notes[noteStoreOf(static_cast<uint8_t>(i % 128), note.drum)].push(
                {note.start, at, static_cast<uint8_t>(i / 128), static_cast<uint8_t>(i % 128), note.velocity, note.drum});
        open_[i].clear();
    }
}

void Gathering::finish() {
    if (beside_) {
        bool placed = beside_->end();
        beside_.reset();
        if (!placed) throw std::bad_alloc();
    }
    if (!started_) start();  // no events: the clock of the header, if any
    for (size_t i = 0; i < open_.size(); ++i) {
        for (const OpenNote& note : open_[i])
            placed_.unended.push_back({note.start, note.start, static_cast<uint8_t>(i / 128),
                                       static_cast<uint8_t>(i % 128), note.velocity, note.drum});
        open_[i].clear();
    }
}

void Gathering::place(const Digest& d, Extra* extra) {
    Placed& p = placed_;
    uint32_t category = categoryOf(d.kind);
    if (d.flags & Digest::ChunkHeader) return;  // stamped before the file's resolution is known
    const double unit = unitOf(d.time);
    p.latest = std::max(p.latest, unit);
    const int channel = d.flags & 15;
    if (category & (Category::NoteOn | Category::NoteOff)) {
        int key = d.key & 0x7F;
        auto& notes = open_[static_cast<size_t>(channel) * 128 + static_cast<size_t>(key)];
        if (category & Category::NoteOn) {
            bool drum = d.flags & Digest::Drum;
            notes.push_back({unit, d.velocity, drum});
            p.plays[static_cast<size_t>(channel)] = true;
            if (drum) {
                p.drums[static_cast<size_t>(channel)] = true;
                if (extra && !p.drumNames.count(key)) p.drumNames[key] = std::move(extra->text);
            }
        } else if (!notes.empty()) {
            // The earliest sounding note of the key ends.
            const OpenNote& note = notes.front();
            p.notes[noteStoreOf(static_cast<uint8_t>(key), note.drum)].push(
                {note.start, unit, static_cast<uint8_t>(channel), static_cast<uint8_t>(key), note.velocity, note.drum});
            notes.erase(notes.begin());
        }
        return;
    }
    if (category & Category::ControlChange) {
        for (size_t lane = 0; lane < 3; ++lane) {
            if (!(d.flags & Digest::ThreeBytes) || d.key != LaneControllers[lane]) continue;
            p.controllers.push_back({unit, static_cast<uint8_t>(lane), static_cast<uint8_t>(channel),
                                     static_cast<int8_t>(d.velocity & 0x7F)});
        }
        return;
    }
    if (category & Category::ProgramChange) {
        const int programChannel = extra->value;
        std::string& name = extra->text;
        if (p.firstProgram[static_cast<size_t>(programChannel)].empty())
            p.firstProgram[static_cast<size_t>(programChannel)] = name;
        p.programs.push_back({unit, programChannel, std::move(name)});
        return;
    }
    if (category & Category::SysEx) {
        p.sysex.push_back({unit, static_cast<SysExGroup>(extra->value)});
        return;
    }
    if (!(category & Category::MetaGroup)) return;
    switch (d.kind) {
        case EventKind::TimeSignature:
            denominator_ = extra->denominator;
            takeMeter(survey_.meterChanges.back());
            break;
        case EventKind::Tempo:
            if (extra->value > 0) p.tempo.push_back({unit, 60e6 / extra->value});
            break;
        case EventKind::Marker:
            if (!extra->text.empty()) p.markers.push_back({unit, -1, std::move(extra->text)});
            break;
        case EventKind::Lyric: p.lyrics.push_back(unit); break;
        case EventKind::SequencerSpecific:
            if (extra) p.chords.push_back({unit, -1, std::move(extra->text)});
            break;
        case EventKind::EndOfTrack: closeAll(unit); break;
        default: break;
    }
}

Gathering gather(CMidiSource& source) {
    SourceContext& ctx = source.context();
    auto walk = [&source](Gathering& gathering, bool again) {
        gathering.placeBeside();
        if (source.use() == SourceUse::OneShot) {
            NullMessageSink quiet;
            // A second reading has told its messages the first time.
            source.readOneShot(gathering, again ? &quiet : nullptr);
        } else {
            for (size_t i = 0; i < source.eventCount(); ++i) gathering.consume(source.event(i));
        }
        gathering.finish();
    };
    Gathering first(ctx);
    walk(first, false);
    if (first.placedRight()) return first;
    Gathering again(ctx, first.wholeAxis());
    walk(again, true);
    return again;
}

}  // namespace seqlens::picture
