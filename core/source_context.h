// SPDX-License-Identifier: MIT
// Everything one parsed source keeps while it is read and while its protocol
// is written: time base, latest time, summary counters and flags, file kind,
// and the SysEx decoder its lines use. Owned by the CMidiSource, so two
// sources can be analysed side by side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "core/message_sink.h"

namespace seqlens {

class InstrumentDefinitionFile;
class EffectDefinitionFile;
struct SourceContext;

enum class FileKind : int { Other = 0, Midi = 1, Style = 2, SysExBank = 3 };

// The meter the time stamps are counted in, or the SMPTE clock of a file
// whose header gives frames per second instead of PPQN.
struct TimeBase {
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t ppqn = 0;
    int32_t framesPerSecond = 0;  // 0 for musical time; 29 stands for 29.97 drop frame
    int32_t ticksPerFrame = 0;
    // Last: the stamp cache compares the fields before it as one piece of memory.
    int32_t barOffset = 0;  // on an SMPTE clock: frames before the tick count

    // From the header's division bytes: PPQN, or an SMPTE clock when the top
    // bit of the high byte is set (the high byte is then minus the frame rate).
    static TimeBase fromDivision(uint8_t high, uint8_t low);
    bool smpte() const { return framesPerSecond > 0; }
    // "SMPTE 25 fps, 40 ticks per frame" ("SMPTE 29.97 fps drop frame, ...").
    std::string smpteText() const;
    // Ticks per second of the SMPTE clock (rounded toward zero).
    int32_t smpteClocksPerSecond() const;
    bool operator==(const TimeBase&) const = default;
};

// Where an event stands: the number of its chunk (0 the file header, 1 the
// first track) and its tick count from the start of that chunk.
struct EventPlace {
    int32_t chunk = 0;
    int64_t ticks = 0;
};

// Bar, beat and tick of a musical position. On an SMPTE clock the same three
// fields hold seconds, frame and the tick within the frame, marked by
// ClockTime in `tick` (and DropFrame for 29.97 frames per second).
struct TimeStamp {
    int32_t bar = 0;
    int32_t beat = 0;
    int32_t tick = 0;

    static constexpr int32_t ClockTime = int32_t{1} << 30;
    static constexpr int32_t DropFrame = int32_t{1} << 29;
    static constexpr int32_t SubFrameMask = DropFrame - 1;

    // "%3.3d:%2.2d:%3.3d"; on an SMPTE clock "hh:mm:ss:ff.ttt" (";" before
    // the frame when drop frame), ttt the tick within the frame.
    std::string text() const;
    // The same text written to `out` (room for TextCapacity characters); returns its length.
    static constexpr size_t TextCapacity = 40;
    size_t write(char* out) const;
    // The position of tick count `ticks` under `base`. Positions beyond the
    // largest bar (frame) stay at the last position there is, so time never
    // runs backwards.
    static TimeStamp fromTicks(int32_t ticks, const TimeBase& base);
    // The part of tick count `ticks` that `fromTicks` needs when whole
    // `units` of the stamp (bars, or frames on an SMPTE clock) are added to the
    // bar offset instead: the reader keeps the counts it hands to events small.
    static int64_t foldTicks(int64_t ticks, const TimeBase& base, int64_t& units);
    // True when this position lies after `other` (bar, then beat, then tick).
    bool laterThan(const TimeStamp& other) const;
};

// The stamps of the events of one reading. Events mostly come a few ticks
// after the one before, within the same beat: then the stamp moves on from the
// last one instead of being worked out afresh with its divisions.
class StampCache {
public:
    TimeStamp at(int32_t ticks, const TimeBase& base) { return at(ticks, base, base.barOffset); }
    // The stamp under `base` with the bar offset `barOffset` in place of its own.
    // Inline: every event is stamped, and most move on within their beat.
    TimeStamp at(int32_t ticks, const TimeBase& base, int32_t barOffset) {
        // The meter and clock, every field before the bar offset, as a few wide compares.
        static_assert(offsetof(TimeBase, barOffset) + sizeof(int32_t) == sizeof(TimeBase), "the bar offset comes last");
        if (ticks_ >= 0 && ticks >= ticks_ && ticks - ticks_ < perBeat_ && barOffset == base_.barOffset &&
            std::memcmp(&base, &base_, offsetof(TimeBase, barOffset)) == 0) {
            // Less than a beat later: at most one beat (and bar) is carried.
            int32_t tick = stamp_.tick + (ticks - ticks_);
            if (tick < perBeat_) {
                stamp_.tick = tick;
                ticks_ = ticks;
                return stamp_;
            }
            if (stamp_.bar < std::numeric_limits<int32_t>::max() - 1) return carried(ticks, tick - perBeat_);
        }
        TimeBase offset = base;
        offset.barOffset = barOffset;
        return afresh(ticks, offset);
    }

private:
    // Moves on into the next beat, at `tick` in it.
    TimeStamp carried(int32_t ticks, int32_t tick);
    // Works the stamp out with its divisions and keeps it to move on from.
    TimeStamp afresh(int32_t ticks, const TimeBase& base);

    TimeBase base_;
    TimeStamp stamp_;
    int32_t ticks_ = -1;  // -1: nothing to move on from
    int32_t perBeat_ = 0;
};

// Counters and facts the summary prints. Counters are raised as events are
// created; facts marked "formatting" are recorded when an event builds its
// text, so they come only from events that a run has shown.
struct SummaryState {
    int32_t noteOnTotal = 0;
    std::array<int32_t, 16> noteOn{};
    int32_t noteOffTotal = 0;
    std::array<int32_t, 16> noteOff{};
    int32_t polyphonyMax = 0;
    std::string polyphonyTime;
    int32_t controlChange = 0;
    int32_t rpn = 0;
    int32_t nrpn = 0;
    int32_t aftertouch = 0;
    int32_t channelPressure = 0;
    int32_t pitchWheel = 0;
    int32_t programChange = 0;
    int32_t metaEvents = 0;
    int32_t sysEx = 0;
    int32_t chunkCount = 0;       // MTrk, XFIH, XFKM, CASM, OTSc, FNRc headers read
    int32_t styleMarkers = 0;     // formatting: markers "SFF1"/"SInt"
    std::string songName;         // formatting: track name of the first track
    std::string copyright;        // formatting
    bool xf = false;              // formatting: XF version event
    bool xg = false;
    bool gs = false;
    bool gm = false;
    bool gm2 = false;
    bool lyrics = false;          // formatting: cue point "$Lyrc"
    bool chords = false;          // formatting: XF chord event
    bool ots = false;             // reader: OTSc chunk
    bool musicFinder = false;     // reader: FNRc chunk
    bool unknownPatches = false;  // formatting: a name the instrument definition does not know
};

// Raises a counter of the summary by one. At its top it stays there instead
// of wrapping: a file cannot get there, a live session that runs for days can.
inline void countOne(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// Told by each event, as it builds its line, the facts that line shows (the
// facts marked "formatting" above), so that they come only from lines a run
// has built.
class LineFacts {
public:
    virtual ~LineFacts() = default;
    // The track name of chunk `chunk` (1 the first track).
    virtual void trackName(int32_t chunk, const std::string& name) = 0;
    virtual void copyright(const std::string& text) = 0;
    // A marker "SFF1" or "SInt".
    virtual void styleMarker() = 0;
    // A cue point "$Lyrc".
    virtual void lyricsCue() = 0;
    virtual void xfVersion() = 0;
    virtual void xfChord() = 0;
    // A name the instrument definition in use does not know.
    virtual void unknownName() = 0;
};

// The summary's observer of the lines: keeps their facts in a SummaryState.
class SummaryFacts final : public LineFacts {
public:
    explicit SummaryFacts(SummaryState& summary) : summary_(summary) {}
    void trackName(int32_t chunk, const std::string& name) override {
        if (chunk == 1) summary_.songName = name;
    }
    void copyright(const std::string& text) override { summary_.copyright = text; }
    void styleMarker() override { ++summary_.styleMarkers; }
    void lyricsCue() override { summary_.lyrics = true; }
    void xfVersion() override { summary_.xf = true; }
    void xfChord() override { summary_.chords = true; }
    void unknownName() override { summary_.unknownPatches = true; }

private:
    SummaryState& summary_;
};

// Told now and then by the reader (bytes read of the file's bytes) and the
// output pass (events passed of the list's events) how far the work is;
// answering false cancels it.
using ProgressCallback = std::function<bool(uint64_t done, uint64_t total)>;

// What the user chose, handed in by the caller: the instrument definition
// (with `definitionInUse`), the effect definition and where messages go.
struct AnalysisEnvironment {
    InstrumentDefinitionFile* instruments = nullptr;
    bool definitionInUse = false;
    const EffectDefinitionFile* effects = nullptr;
    MessageSink* sink = nullptr;
    // Progress and cancel; none when null.
    const ProgressCallback* progress = nullptr;
    // A kept reading keeps each event's chunk number and tick count in its
    // chunk (for output that lists them; the protocol lines do not need
    // them). A one-shot reading tells each event's place as it hands it on.
    bool keepPlaces = false;
};

// What a SysEx decoder made of a message: the text of its line, and the one
// parameter the message sets as its table row names it, with the value as
// the text shows it (both empty when the decoder named none).
struct SysExDescription {
    std::string text;
    std::string parameter;
    std::string value;
};

// Describes a SysEx message for its line. The SysEx decoders implement it;
// the source that is read owns the one its lines use, which remembers from
// message to message what the decoders need (the effect types chosen).
class SysExDescriber {
public:
    virtual ~SysExDescriber() = default;
    // `body`: the bytes of the message after F0.
    virtual SysExDescription describe(std::span<const uint8_t> body, SourceContext& ctx) = 0;
};

struct SourceContext {
    SourceContext();
    ~SourceContext();
    SourceContext(const SourceContext&) = delete;
    SourceContext& operator=(const SourceContext&) = delete;

    FileKind fileKind = FileKind::Other;
    std::string sourcePath;
    TimeBase timeBase;
    int32_t clocksPerSecond = -1;
    TimeStamp latestTime;
    StampCache stamps;
    int16_t numberOfTracks = 0;
    SummaryState summary;
    // Told the facts of every line as it is built: the summary's observer.
    SummaryFacts lineFacts{summary};
    AnalysisEnvironment env;
    // The source's SysEx decoder; without one (a context of no source) each
    // message is described on its own.
    SysExDescriber* decoder = nullptr;

    // The sink of the environment, or one that drops messages.
    MessageSink& sink();

private:
    NullMessageSink nullSink_;
};

}  // namespace seqlens
