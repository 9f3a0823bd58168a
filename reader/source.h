// SPDX-License-Identifier: MIT
// The parsed source file: reads a Standard MIDI File (with XF and keyboard
// style chunks) or a SysEx bank at once into an ordered list of events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <optional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/event.h"
#include "core/file_bytes.h"
#include "core/smf_format.h"
#include "core/source_context.h"

namespace seqlens {

class SysExDecoder;

// Result codes of a reading.
namespace ReadError {
inline constexpr int16_t Ok = 0;
inline constexpr int16_t OpenSource = 2;
inline constexpr int16_t CorruptSyxFile = 6;
inline constexpr int16_t CorruptSource = 7;
inline constexpr int16_t NoMThd = 8;
inline constexpr int16_t NoMTrk = 9;
}  // namespace ReadError

// "MF OK", "OPEN SOURCE", ... for every code.
const char* readErrorText(int code);

// The source kind a path names, from its extension in small letters.
FileKind fileKindOf(const std::string& path);

// How the caller uses a source. Kept: read at once; every event and the line
// texts its runs build stay with the source, for runs that come again (the
// dialog). OneShot: read during the one output pass that follows, each event
// formatted straight into the output and forgotten (the command-line tool).
// Both write the same protocol byte for byte.
enum class SourceUse { Kept, OneShot };

// Takes the events of a one-shot reading in list order, each as soon as it is
// read; returns false to stop the reading (a cancelled run).
class EventConsumer {
public:
    virtual ~EventConsumer() = default;
    virtual bool consume(CMidiEvent& event) = 0;

    // A consumer that formats events after it has had them (on other
    // threads) keeps them: it answers room for an event of `size` bytes,
    // which the reader builds there and hands to keep() in place of
    // consume(); from then on the consumer ends it (calls its destructor).
    // Null (the default): the reader keeps the event and ends it after
    // consume(). Asked only for events nothing else of the reading points to.
    virtual void* roomToKeep(size_t /*size*/, size_t /*alignment*/) { return nullptr; }
    virtual bool keep(CMidiEvent& event) { return consume(event); }
};

// The kind a source's first bytes promise: "MThd" a MIDI file, F0 a SysEx
// bank, a RIFF "RMID" wrapper a MIDI file (whether the wrapper holds one,
// only its chunks tell). The first 12 bytes tell every kind; other content is
// FileKind::Other.
inline constexpr size_t FileKindHeadBytes = 12;
FileKind fileKindFromHead(std::span<const uint8_t> head);

// The kind of a source whose name says none, from its bytes: the kind its
// head promises, a RIFF "RMID" wrapper the MIDI file in its "data" chunk
// (`dataOffset` and `dataLength` say where it lies). A wrapper without one
// and other content stay FileKind::Other.
FileKind fileKindFromContent(std::span<const uint8_t> bytes, size_t& dataOffset, size_t& dataLength);

// How the end of the file cut a source short: a declared length (a chunk's, a
// meta event's, a SysEx message's) that runs past the end of the file, or the
// end of the file inside an item. What was read stays as it is.
struct SourceTruncation {
    int32_t chunk = 0;         // number of the chunk it lies in, as its banner shows it; 0 for none
    bool track = false;        // that banner says "Track" (MTrk, XFIH), else "Chunk"
    std::string item;          // "MTrk chunk", "meta event 01", "SysEx message", "Note On", "delta time", ...
    uint32_t offset = 0;       // where the item begins in the file
    bool lengthKnown = false;  // false when the file ends inside a length field or a delta time
    bool declared = false;     // `length` is a length field's value (the bytes after it), else the whole item's
    uint64_t length = 0;
    uint64_t held = 0;         // of these bytes, the ones the file holds
};

// One line: "truncated: Track 2, meta event 01 at offset 0x01f4 declares 300 bytes, the file holds 12".
std::string truncationText(const SourceTruncation& cut);

// What the reading finds of the file's layout; the reader's own, kept with
// the source for the summary and the writers.
struct SourceLayout {
    int16_t smfFormatCode = SmfFormatCode::Other;
    int64_t trackTickCount = 0;  // ticks of the last chunk read, from its start
    uint32_t dataOffset = 0;     // bytes of the file before the data read (a RIFF wrapper)
};

class CMidiSource {
public:
    // Reads the file at `path` (one-shot: opens and loads it; the output pass reads it).
    explicit CMidiSource(const std::string& path, const AnalysisEnvironment& env = {},
                         SourceUse use = SourceUse::Kept);
    // Reads `bytes` as if they were the file at `path` (the path names the kind).
    CMidiSource(const std::string& path, std::vector<uint8_t> bytes, const AnalysisEnvironment& env = {},
                SourceUse use = SourceUse::Kept);
    ~CMidiSource();
    CMidiSource(const CMidiSource&) = delete;
    CMidiSource& operator=(const CMidiSource&) = delete;

    // One-shot: OpenSource when the file could not be loaded, else Ok until a
    // run has read it.
    int16_t readError() const { return readError_; }
    SourceUse use() const { return use_; }
    // One-shot: reads the file, handing each event that the kept reading would
    // list to `consumer` in the same order; every event not needed later
    // (RPN/NRPN groups and their controllers are) is destroyed after it.
    // Starts from a fresh context each time (a second run reads again).
    // Messages of the reading go to `readMessages` when given, else to the
    // environment's sink. Returns false when the consumer stopped it.
    bool readOneShot(EventConsumer& consumer, MessageSink* readMessages = nullptr);
    // One-shot: called when a reading has ended, before the output pass
    // passes on the messages of the formatting it held back (a kept source
    // has told everything about its reading before the first run).
    void onReadEnd(std::function<void()> hook) { readEnd_ = std::move(hook); }
    // Bytes of the source file (one-shot: kept until the output pass reads them).
    size_t fileSize() const { return fileSize_; }
    // True when the progress callback stopped the reading before the end.
    bool cancelled() const { return cancelled_; }
    // Why the file could not be read (with ReadError::OpenSource): "is a
    // directory", the system's text, a size beyond MaxSourceBytes; else empty.
    const std::string& openFailure() const { return openFailure_; }
    // Where the end of the file cut the source short; none when it did not.
    const std::optional<SourceTruncation>& truncation() const { return truncation_; }

    // File positions are 32 bits wide: no source may be larger.
    static constexpr uint64_t MaxSourceBytes = uint64_t{1} << 32;
    size_t eventCount() const { return events_.size(); }
    CMidiEvent& event(size_t index) { return *events_[index]; }
    const CMidiEvent& event(size_t index) const { return *events_[index]; }
    // Bytes of memory the events take beside their texts (for measurements).
    size_t eventStorageBytes() const { return arena_.reserved() + events_.size() * sizeof(CMidiEvent*); }
    size_t textStorageBytes() const { return texts_.reserved(); }

    // Chunk and tick count of event `index`; null unless the environment
    // asked the reader to keep them.
    const EventPlace* place(size_t index) const { return index < places_.size() ? &places_[index] : nullptr; }
    // One-shot: the chunk and tick count of the event being handed to the
    // consumer, whatever the environment asked (asked while it consumes;
    // nothing is kept per event).
    const EventPlace& placeHandedOn() const { return handedOn_; }

    // The decoder the SysEx lines of this source use (null before a reading):
    // after a line is built it tells the parameter the message set.
    const SysExDecoder* sysExDecoder() const { return decoder_.get(); }

    SourceContext& context() { return ctx_; }
    const SourceContext& context() const { return ctx_; }
    // How the file is laid out, as the reading found it (the events do not need it).
    const SourceLayout& layout() const { return layout_; }

    // Hands in what the user chose (instrument definition, effect definition,
    // message sink). Texts already built stay until resetTexts.
    void setEnvironment(const AnalysisEnvironment& env) { ctx_.env = env; }
    // Every event formats again on its next request (after a new instrument definition).
    void resetTexts();
    // Where the output pass keeps the line texts of this source's events.
    Arena& textStore() { return texts_; }

private:
    class Reader;
    // Reads `bytes`; one-shot when a consumer is given. False when it stopped the reading.
    bool read(std::span<const uint8_t> bytes, bool opened, EventConsumer* consumer, MessageSink* readMessages);
    void destroyEvents();

    // Each event is constructed in the arena and destroyed by ~CMidiSource.
    template <class E, class... Args>
    E* create(Args&&... args) {
        return new (arena_.allocate(sizeof(E), alignof(E))) E(std::forward<Args>(args)...);
    }

    SourceContext ctx_;
    std::unique_ptr<SysExDecoder> decoder_;  // ctx_.decoder
    Arena arena_;  // the events
    Arena texts_;  // line texts built by the output pass
    std::vector<CMidiEvent*> events_;
    // RPN and NRPN groups still incomplete when reading ended: never listed,
    // still counted, kept with the source.
    std::vector<CMidiEvent*> pending_;
    std::vector<EventPlace> places_;  // beside events_, when kept
    EventPlace handedOn_;             // one-shot: of the event the consumer has
    int16_t readError_ = ReadError::Ok;
    SourceUse use_ = SourceUse::Kept;
    SourceLayout layout_;
    // One-shot: the file's bytes until the output pass reads them, and the
    // events that outlived their turn (groups and the controllers they link).
    FileBytes bytes_;
    std::vector<CMidiEvent*> retained_;
    bool readOnce_ = false;
    std::function<void()> readEnd_;
    size_t fileSize_ = 0;
    bool cancelled_ = false;
    std::string openFailure_;
    std::optional<SourceTruncation> truncation_;
};

}  // namespace seqlens
