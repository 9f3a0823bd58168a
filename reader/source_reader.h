// One reading of a source: a cursor over the file's bytes that never reads
// past their end, the item (the bytes of the event being read), the time
// reached, and the events it makes. The walk over chunks, delta times and
// status bytes is in smf_walk.cpp, the event each status byte or meta type
// makes in event_dispatch.cpp; the bank in force and the RPN/NRPN groups per
// channel in ChannelStates, the events of a one-shot step in OneShotStep.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/event.h"
#include "reader/channel_state.h"
#include "reader/one_shot_step.h"
#include "reader/source.h"

namespace seqlens {

enum class ChunkId { Eof, MTrk, XFIH, XFKM, CASM, OTSc, FNRc, Unknown };

// What a variable-length quantity read: its value, its bytes, and whether a
// byte without the top bit ended it before the file ended.
struct VarLen {
    uint64_t value = 0;
    int bytes = 0;
    bool complete = false;
};

class CMidiSource::Reader final : private ParameterGroupKeeper {
public:
    // With a consumer the reading is one-shot: each event goes to it after
    // the step that read it and is destroyed unless something refers to it.
    Reader(CMidiSource& source, std::span<const uint8_t> bytes, EventConsumer* consumer, MessageSink& sink)
        : src_(source), ctx_(source.ctx_), file_(bytes), sink_(sink) {
        if (consumer) step_.emplace(*consumer);
    }

    int16_t readSysExBank();
    int16_t readSmf();
    // One-shot: hands the events of the step just read to the consumer;
    // false once it has stopped the reading.
    bool handStepToConsumer() { return !step_ || step_->handToConsumer(src_.handedOn_); }
    // The consumer stopped the reading.
    bool stoppedByConsumer() const { return step_ && step_->stopped(); }
    const ChannelStates& channels() const { return channels_; }

private:
    size_t size() const { return file_.size(); }
    bool atEnd() const { return pos_ >= file_.size(); }
    // Reads one byte; false at the end of the file.
    bool next(uint8_t& b) {
        if (atEnd()) return false;
        b = file_[pos_++];
        return true;
    }
    // The item begins anew with its status byte (clear and push_back: the
    // general assign is not inlined here, and this runs once per event).
    void startItem(uint8_t status) {
        item_.clear();
        item_.push_back(status);
    }
    // Appends up to `count` bytes of the file to the item; stops at the end.
    // Returns the bytes appended.
    uint64_t readIntoItem(uint64_t count) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, size() - pos_));
        if (n <= 2) {
            // The data bytes of a channel message: the general insert costs more than they do.
            for (size_t i = 0; i < n; ++i) item_.push_back(file_[pos_ + i]);
        } else {
            item_.insert(item_.end(), file_.begin() + static_cast<std::ptrdiff_t>(pos_),
                         file_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        }
        pos_ += n;
        return n;
    }
    // The `count` data bytes of a system message at `p`.
    void readDataBytes(uint32_t p, uint64_t count);
    // A channel message: its status byte and the data bytes the file holds
    // of it. Read apart from the item (the bulk of every file: three bytes
    // need no vector).
    struct ChannelBytes {
        std::array<uint8_t, 3> bytes{};
        int32_t length = 1;
    };
    // The status byte `status` and its `count` data bytes of the channel
    // message at `p`, into `message`; what the end of the file cut is
    // recorded. Byte by byte into the caller's message, not returned: the
    // event's constructor reads them byte by byte, and a wider load of
    // bytes just stored apart would wait for the stores.
    void readChannelBytes(uint32_t p, uint8_t status, uint64_t count, ChannelBytes& message) {
        message.bytes[0] = status;
        if (size() - pos_ >= count) {
            message.bytes[1] = file_[pos_];
            if (count == 2) message.bytes[2] = file_[pos_ + 1];
            pos_ += count;
            message.length = 1 + static_cast<int32_t>(count);
            return;
        }
        channelBytesCut(p, message, count);
    }
    // The end of the file cut the channel message: what it holds of it.
    void channelBytesCut(uint32_t p, ChannelBytes& message, uint64_t count);
    // The event of the channel message at `p` whose status byte (or running status) is `status`.
    void dispatchChannel(uint32_t p, uint8_t status);
    // A variable-length quantity, its bytes appended to the item when `keep`.
    VarLen varLen(bool keep);
    // The delta time before an event; false when reading ends at it. Most
    // are one byte (the notes of a chord, a run): read here, inline.
    bool deltaTime() {
        if (pos_ < size() && file_[pos_] < 0x80) {
            int64_t delta = file_[pos_++];
            ticks_ += delta;
            src_.layout_.trackTickCount += delta;
            foldTicks();
            return true;
        }
        return longDeltaTime();
    }
    // A delta time of more bytes, or one the end of the file cuts.
    bool longDeltaTime();
    // The status of the last event and the running status, from one stretch
    // of events to the next.
    struct Statuses {
        uint8_t last = 0;
        uint8_t running = 0;
    };
    static constexpr unsigned EventsPerCall = 1u << 16;
    // Reads up to `count` events of the tracks; false when the reading ends
    // (the file's end, an error, a stop). Kept a function of its own (see readSmf).
    [[gnu::noinline]] bool readEvents(Statuses& statuses, unsigned count);
    // Tells the progress callback how far reading is, every ProgressStep
    // bytes; false when it asks to stop (the source is then marked cancelled).
    // A one-shot reading leaves that to the output pass, which tells it per event.
    bool progressGoesOn() {
        if (step_ || pos_ < nextReport_ || !ctx_.env.progress) return true;
        nextReport_ = pos_ + ProgressStep;
        if ((*ctx_.env.progress)(pos_, size())) return true;
        src_.cancelled_ = true;
        return false;
    }
    ChunkId readChunkHeader();
    // Checks the declared length of the chunk whose header event was just
    // created from the header at `at`, and makes it the chunk items lie in.
    void chunkBegins(size_t at, ChunkId id);
    // Records that the end of the file cut the item at `offset` (see SourceTruncation).
    void recordTruncation(std::string item, size_t offset, bool lengthKnown = false, bool declared = false,
                          uint64_t length = 0, uint64_t held = 0);
    // Moves whole bars (frames) out of a tick count grown large, so that the
    // count handed to the events fits their 32 bits.
    void foldTicks() {
        if (ticks_ >= (int64_t{1} << 30)) foldLargeTicks();
    }
    void foldLargeTicks();
    // After an End of Track: lists the chunk headers that follow, reading a
    // CASM chunk whole and stepping into an OTSc chunk, up to the next chunk
    // read as a track (MTrk, XFIH, XFKM), the end of the file, an FNRc or an
    // unknown chunk.
    void readToNextTrack(uint32_t p);
    // The event of the system message, SysEx or meta event at `p` whose
    // status byte is `status` (F0 and up), with the bytes it takes after it.
    void dispatch(uint32_t p, uint8_t status);
    // The meta event at `p`, after its FF.
    void dispatchMeta(uint32_t p);

    // The file's groups: made in the source's arena, listed when complete.
    CParameterNumberEvent& beginGroup(ParameterGroup group, const CControlChangeEvent& first) override;
    void joined(ParameterGroup, GroupSlot, const CControlChangeEvent&) override {}
    void completed(ParameterGroup group, CParameterNumberEvent& event) override;

    // An event of class E (of kind E::Kind) from the item read at `p`; the
    // body of a SysEx or meta event begins at `bodyStart` in the item.
    template <class E>
    E& add(uint32_t p, int32_t bodyStart = 0) {
        return add<E>(p, item_.data(), static_cast<int32_t>(item_.size()), bodyStart);
    }
    // An event of class E of a channel message.
    template <class E>
    E& add(uint32_t p, const ChannelBytes& message) {
        return add<E>(p, message.bytes.data(), message.length, 0);
    }
    // An event of class E of these bytes.
    template <class E>
    E& add(uint32_t p, const uint8_t* bytes, int32_t length, int32_t bodyStart) {
        void* room = nullptr;
        EventHolder holder = EventHolder::Source;
        if (step_ && !outlivesItsTurn<E>(bytes, length)) {
            if ((room = step_->consumerRoom(sizeof(E), alignof(E)))) holder = EventHolder::Consumer;
            else if ((room = step_->transientRoom(sizeof(E), alignof(E)))) holder = EventHolder::Step;
        }
        if (!room) room = src_.arena_.allocate(sizeof(E), alignof(E));
        EventOrigin from = origin(p, bytes, length, statusInFile_);
        from.kind = E::Kind;
        from.bodyStart = bodyStart;
        E* event = new (room) E(ctx_, from);
        listEvent(event, holder, placeNow());
        return *event;
    }
    // An event at `p` of these bytes, at the time reading has reached.
    EventOrigin origin(uint32_t p, const uint8_t* bytes, int32_t length, bool statusInFile) const {
        return {p, static_cast<int32_t>(ticks_), bytes, length, statusInFile, eventBarOffset()};
    }
    // The chunk being read and its tick count so far.
    EventPlace placeNow() const { return {ctx_.summary.chunkCount, src_.layout_.trackTickCount}; }
    // The bar offset (frame count) the events take: the meter's and the folded bars (frames).
    int32_t eventBarOffset() const {
        return static_cast<int32_t>(std::min<int64_t>(barOffset_ + folded_, std::numeric_limits<int32_t>::max()));
    }

    // One-shot: controllers that an RPN or NRPN group may link stay until the
    // source goes; every other event only until the consumer has had it.
    template <class E>
    bool outlivesItsTurn([[maybe_unused]] const uint8_t* bytes, [[maybe_unused]] int32_t length) const {
        if constexpr (std::is_same_v<E, CControlChangeEvent>) {
            return joinsParameterGroup(length > 1 ? bytes[1] : 0);
        } else {
            return false;
        }
    }
    // Adds the event to the source's list, or (one-shot) to the events of this
    // step; one that outlives its turn stays with the source.
    void listEvent(CMidiEvent* event, EventHolder holder, const EventPlace& place) {
        if (step_ && holder != EventHolder::Source) step_->add(event, holder, place);  // inline: nearly every event
        else listEventToKeep(event, holder, place);
    }
    // An event the source keeps (every event of a kept reading).
    void listEventToKeep(CMidiEvent* event, EventHolder holder, const EventPlace& place);

    CMidiSource& src_;
    SourceContext& ctx_;
    const std::span<const uint8_t> file_;
    MessageSink& sink_;  // messages of the reading
    size_t pos_ = 0;
    static constexpr size_t ProgressStep = size_t{1} << 16;
    size_t nextReport_ = 0;
    std::vector<uint8_t> item_;
    bool statusInFile_ = true;
    int64_t ticks_ = 0;       // since chunk start or the last time signature, less the folded bars
    int64_t folded_ = 0;      // bars (frames) moved out of ticks_
    int32_t barOffset_ = 0;
    int32_t chunkNumber_ = 0;  // of the chunk being read, as its banner shows it
    bool chunkIsTrack_ = false;
    bool stop_ = false;
    bool endOfReading_ = false;
    int16_t error_ = ReadError::Ok;
    ChannelStates channels_;
    // Where each open group began, by channel and ParameterGroup.
    std::array<std::array<EventPlace, 2>, 16> groupPlaces_{};
    std::optional<OneShotStep> step_;  // one-shot only
};

}  // namespace seqlens
