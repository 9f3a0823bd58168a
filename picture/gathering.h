// What the events tell the picture, gathered in one walk over them in list
// order: the facts the layout needs (keys, lanes with content, meters) and
// every note, controller value, SysEx message and text placed on the time
// axis. Columns and rows are not known before the walk has ended (the song's
// length and its keys set them), so positions are kept in quarter notes (or
// seconds) until the layout turns them into pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/time_axis.h"
#include "reader/source.h"

namespace seqlens::picture {

// The controllers of the three controller lanes, in lane order.
inline constexpr uint8_t LaneControllers[3] = {7, 11, 10};

// What the layout needs to know before anything is placed.
struct Survey {
    std::vector<MeterSegment> meterChanges;
    int lowKey = 128, highKey = -1;
    std::array<bool, 128> drumKeys{};
    bool tempo = false, programs = false, sysex = false, texts = false, lyrics = false;
    std::array<bool, 3> controllers{};
    bool casm = false;
    std::string songName;
    int firstTempo = -1;  // microseconds per quarter
};

// A note from its start to its end, in quarters (seconds).
struct NoteSpan {
    double start;
    double end;
    uint8_t channel;
    uint8_t key;
    uint8_t velocity;
    bool drum;
};

// The notes of one key, in the order they ended: in pieces that grow up to
// a fixed size, so that neither a long list is copied nor a piece asked for
// every few notes.
class NoteStore {
public:
    void push(const NoteSpan& note) {
        if (filled_ == capacity_) grow();
        chunks_.back()[filled_++] = note;
        ++size_;
    }
    size_t size() const { return size_; }
    template <typename F>
    void forEach(F&& f) const {
        for (size_t i = 0; i < chunks_.size(); ++i) {
            const size_t n = i + 1 < chunks_.size() ? sizes_[i] : filled_;
            const NoteSpan* chunk = chunks_[i].get();
            for (size_t j = 0; j < n; ++j) f(chunk[j]);
        }
    }

private:
    void grow() {
        if (!chunks_.empty()) sizes_.push_back(filled_);
        capacity_ = capacity_ == 0 ? 64 : std::min<size_t>(capacity_ * 2, 8192);
        chunks_.push_back(std::make_unique<NoteSpan[]>(capacity_));
        filled_ = 0;
    }

    std::vector<std::unique_ptr<NoteSpan[]>> chunks_;
    std::vector<size_t> sizes_;  // of every chunk but the last
    size_t filled_ = 0, capacity_ = 0, size_ = 0;
};

// The store of a note: its key, the drum keys after the 128 keys.
inline size_t noteStoreOf(uint8_t key, bool drum) { return (drum ? 128u : 0u) + (key & 0x7Fu); }

struct ControllerValue {
    double unit;
    uint8_t lane;  // index into LaneControllers
    uint8_t channel;
    int8_t value;
};

struct SysExMark {
    double unit;
    SysExGroup group;
};

// Everything placed, in quarters (seconds); marks of every position (the
// range shown is chosen later).
struct Placed {
    // Every ended note, by key (noteStoreOf).
    std::array<NoteStore, 256> notes;
    // Notes still sounding when the events ran out: they end at `latest`.
    std::vector<NoteSpan> unended;
    std::vector<ControllerValue> controllers;
    std::vector<SysExMark> sysex;
    std::vector<double> lyrics;
    std::vector<Step> tempo;
    std::vector<Mark> programs;
    // Every marker with a text; in a style file (known only when its CASM
    // chunk has been read) most of them name sections.
    std::vector<Mark> markers;
    std::vector<Mark> chords;
    double latest = -1e300;  // the latest position of any event
    // Per channel: the first program's name, whether it plays, on a drum bank.
    std::array<std::string, 16> firstProgram;
    std::array<bool, 16> plays{};
    std::array<bool, 16> drums{};
    std::map<int, std::string> drumNames;
};

// The time axis the walk places events on: quarters through the meter map,
// or seconds on an SMPTE clock.
struct Axis {
    bool seconds = false;
    TimeBase base;
    MeterMap meters{0};
};

// Gathers from the events as they come (an EventConsumer for a one-shot
// reading; kept events are handed in one by one).
//
// The meter map grows with the time signatures as they come: that places
// every event where the map of all signatures would as long as no signature
// moves a bar something stands in already (in a format 1 file the meters
// are in the first track). When one does, `placedRight()` is false and the
// walk is made again on the whole map (`Gathering(axis)`).
class Gathering final : public EventConsumer {
public:
    // The axis of the source's context as the first event finds it, the map
    // growing with the walk.
    explicit Gathering(SourceContext& ctx);
    // The given axis, its map whole.
    Gathering(SourceContext& ctx, Axis axis);
    Gathering(Gathering&&) noexcept;
    ~Gathering() override;

    // Places on a second thread what the reading thread tells of each event
    // (where the build has threads): from here to finish(), consume() only
    // takes what the placing needs from the event.
    void placeBeside();
    bool consume(CMidiEvent& event) override;
    // Ends the walk: notes still sounding end at the latest position.
    void finish();

    bool placedRight() const { return placedRight_; }
    // The axis of the walk, with the map of every signature.
    Axis wholeAxis() const;

    const Survey& survey() const { return survey_; }
    const Placed& placed() const { return placed_; }

    // What the placing needs of an event, taken on the reading thread: 16
    // bytes for most events; the few that need more (names, texts, meters,
    // tempos, SysEx groups) have an Extra, in a list beside, in list order.
    struct Digest {
        TimeStamp time;
        EventKind kind;
        uint8_t key;       // the second byte
        uint8_t velocity;  // the third byte
        uint8_t flags;     // the channel (low four bits), Digest::Drum ...
        static constexpr uint8_t Drum = 0x10, ThreeBytes = 0x20, ChunkHeader = 0x40, HasExtra = 0x80;
    };
    struct Extra {
        int32_t value = 0;        // tempo, SysEx group, the meter's numerator
        int32_t denominator = 0;  // the meter's
        std::string text;         // a name, marker, chord or song name
    };
    class Beside;
    // The events the reading thread hands over at a time. Large blocks: the
    // reading thread has written a block out of its own cache before the
    // placing thread reads it, and the threads seldom wait.
    static constexpr size_t BesideBlock = 65536;  // 2 MiB of digests

private:
    struct OpenNote {
        double start;
        uint8_t velocity;
        bool drum;
    };

    void start();
    // The reading thread's part: what the event says, into `d`, with the
    // names it needs the context for (`extras` gets the event's Extra, if it
    // has one). Written where it is kept: a digest returned by value would be
    // read back whole right after its bytes were stored one by one, and that
    // read waits for every one of them.
    void digest(CMidiEvent& event, Digest& d, std::vector<Extra>& extras);
    void take(const Digest& d, Extra* extra);
    void surveyEvent(const Digest& d, const Extra* extra);
    void place(const Digest& d, Extra* extra);
    double unitOf(const TimeStamp& t);
    void takeMeter(const MeterSegment& change);
    // Notes a track leaves sounding end with it.
    void closeAll(double at);

    // The reading thread's (the placing thread writes what follows them for
    // every event: they lie apart, not to share the cache's lines).
    SourceContext& ctx_;
    std::unique_ptr<Beside> beside_;
    bool started_ = false;
    std::array<bool, 128> drumNamed_{};  // the drum keys named so far
    std::vector<Extra> extras_;          // of the event placed on the reading thread

    // The placing thread's while there is one.
    alignas(128) bool growing_ = true;  // the map takes the signatures as they come
    bool placedRight_ = true;
    Axis axis_;
    Survey survey_;
    Placed placed_;
    // The bars of the stamps placed so far (lowest, highest).
    int64_t lowBar_ = std::numeric_limits<int64_t>::max(), highBar_ = std::numeric_limits<int64_t>::min();
    // The start of the bar asked last, while the map stays as it is.
    int64_t cachedBar_ = 0;
    double cachedStart_ = 0;
    bool cached_ = false;
    int32_t denominator_ = 4;  // the meter the stamps are made in, as the reader had it
    std::vector<std::vector<OpenNote>> open_;
};

// Walks the events of `source`: a kept source's list, or a one-shot reading
// (messages of a second reading are not told again), placing them beside
// the walk where the build has threads.
Gathering gather(CMidiSource& source);

}  // namespace seqlens::picture
