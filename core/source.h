// The parsed source file: reads a Standard MIDI File (with XF and keyboard
// style chunks) or a SysEx bank at once into an ordered list of events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/event.h"
#include "core/file_bytes.h"
#include "core/source_context.h"

namespace seqlens {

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
    size_t eventCount() const { return events_.size(); }
    CMidiEvent& event(size_t index) { return *events_[index]; }
    const CMidiEvent& event(size_t index) const { return *events_[index]; }
    // Bytes of memory the events take beside their texts (for measurements).
    size_t eventStorageBytes() const { return arena_.reserved() + events_.size() * sizeof(CMidiEvent*); }
    size_t textStorageBytes() const { return texts_.reserved(); }

    SourceContext& context() { return ctx_; }
    const SourceContext& context() const { return ctx_; }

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
    static void load(const std::string& path, std::vector<uint8_t>& bytes, bool& opened);
    void destroyEvents();

    // Each event is constructed in the arena and destroyed by ~CMidiSource.
    template <class E, class... Args>
    E* create(Args&&... args) {
        return new (arena_.allocate(sizeof(E), alignof(E))) E(std::forward<Args>(args)...);
    }

    SourceContext ctx_;
    Arena arena_;  // the events
    Arena texts_;  // line texts built by the output pass
    std::vector<CMidiEvent*> events_;
    // RPN and NRPN groups still incomplete when reading ended: never listed,
    // still counted, kept with the source.
    std::vector<CMidiEvent*> pending_;
    int16_t readError_ = ReadError::Ok;
    SourceUse use_ = SourceUse::Kept;
    // One-shot: the file's bytes until the output pass reads them, and the
    // events that outlived their turn (groups and the controllers they link).
    FileBytes bytes_;
    std::vector<CMidiEvent*> retained_;
    bool readOnce_ = false;
    std::function<void()> readEnd_;
    size_t fileSize_ = 0;
};

}  // namespace seqlens
