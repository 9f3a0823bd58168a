// Everything one parsed source keeps while it is read and while its protocol
// is written: time base, latest time, summary counters and flags, file kind,
// and the SysEx decoder with its memory. Owned by the CMidiSource, so two
// sources can be analysed side by side.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/message_sink.h"

namespace seqlens {

class InstrumentDefinitionFile;
class EffectDefinitionFile;
class SysExDecoder;

enum class FileKind : int { Other = 0, Midi = 1, Style = 2, SysExBank = 3 };

// The meter the time stamps are counted in.
struct TimeBase {
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t ppqn = 0;
    int32_t barOffset = 0;
};

// Where an event stands: the number of its chunk (0 the file header, 1 the
// first track) and its tick count from the start of that chunk.
struct EventPlace {
    int32_t chunk = 0;
    int32_t ticks = 0;
};

// Bar, beat and tick of a musical position.
struct TimeStamp {
    int32_t bar = 0;
    int32_t beat = 0;
    int32_t tick = 0;

    // "%3.3d:%2.2d:%3.3d"
    std::string text() const;
    // The same text written to `out` (room for TextCapacity characters); returns its length.
    static constexpr size_t TextCapacity = 40;
    size_t write(char* out) const;
    // The position of tick count `ticks` under `base`.
    static TimeStamp fromTicks(int32_t ticks, const TimeBase& base);
    // True when this position lies after `other` (bar, then beat, then tick).
    bool laterThan(const TimeStamp& other) const;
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
    int32_t chordCount = 0;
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
    bool unknownPatches = false;  // instrument definition lookups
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
    // The reader keeps each event's chunk number and tick count in its chunk
    // (for output that lists them; the protocol lines do not need them).
    bool keepPlaces = false;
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
    int16_t smfFormatCode = -1;   // 4 format 0, 5 format 1, -1 other or no header
    int16_t numberOfTracks = 0;
    int32_t trackTickCount = 0;   // ticks of the last chunk read, from its start
    uint32_t dataOffset = 0;      // bytes of the file before the data read (a RIFF wrapper)
    SummaryState summary;
    AnalysisEnvironment env;
    std::unique_ptr<SysExDecoder> decoder;

    // The sink of the environment, or one that drops messages.
    MessageSink& sink();

private:
    NullMessageSink nullSink_;
};

}  // namespace seqlens
