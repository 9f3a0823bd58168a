// SPDX-License-Identifier: MIT
// The event model: one object per item of a source file (channel message,
// system message, meta event, SysEx message, chunk header). An event keeps its
// bytes, its file offset and its musical position; it builds its protocol line
// and hex dump on the first request and keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/event_kinds.h"
#include "core/source_context.h"
#include "core/text.h"

namespace seqlens {

class Arena;

// The time stamp as a field of a line ("%3.3d:%2.2d:%3.3d").
inline LineBuilder& putTime(LineBuilder& line, const TimeStamp& time) {
    line.advance(time.write(line.room(TimeStamp::TextCapacity)));
    return line;
}

// Where an event comes from: its offset in the file, its bytes, whether its
// status byte was in the file (not running status), its tick count with the
// bar offset (frame count) the reader hands on, its kind, and where the body
// of a SysEx or meta event begins in its bytes (after F0 or FF tt and the
// length field; 0 for an event without a body).
struct EventOrigin {
    uint32_t filePosition = 0;
    int32_t ticks = 0;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    bool statusInFile = true;
    int32_t barOffset = 0;
    EventKind kind = EventKind::None;
    int32_t bodyStart = 0;
};

class CMidiEvent {
public:
    // Copies the origin's bytes, stamps the event with its ticks under the
    // context's time base and its bar offset, and moves the context's latest
    // time on.
    CMidiEvent(SourceContext& ctx, const EventOrigin& origin);
    virtual ~CMidiEvent();
    CMidiEvent(const CMidiEvent&) = delete;
    CMidiEvent& operator=(const CMidiEvent&) = delete;

    // Builds the line text once (the hex dump is made from the bytes whenever
    // it is asked for, so it needs no room of its own).
    void format(SourceContext& ctx);
    // Back to the unformatted state: the next request formats again.
    void resetText();
    std::string lineText(SourceContext& ctx);
    std::string hexDump(SourceContext& ctx);
    // The line text, formatting first when needed; `scratch` is work space
    // the caller keeps between events. A text built here is kept in `store`
    // (the source's, which outlives its events) when given. Valid until the
    // next call with the same `scratch`, or resetText.
    std::string_view lineView(SourceContext& ctx, std::string& scratch, Arena* store = nullptr);
    // A one-shot run: builds the line text straight onto the end of `out` and
    // keeps nothing (the event is not marked formatted). Whatever the line
    // records for the summary is recorded as by the first request.
    void appendLine(SourceContext& ctx, std::string& out) { buildLine(ctx, out); }
    // Appends the hex dump (ending with a line feed) to `out`.
    void appendHexDump(std::string& out) const;
    // The stored line text without formatting (empty before the first request).
    std::string storedLine() const;
    bool formatted() const { return flags_.formatted != 0; }

    virtual int16_t keyNumber() const { return 1; }
    virtual bool usesDrumBank() const { return false; }

    // The kind the reader read, and what its row in EventKinds says: the
    // bits the filters choose by, the codes, the channel of a channel message.
    EventKind kind() const { return static_cast<EventKind>(flags_.kind); }
    // The row of the event's kind, or null for an event of no kind.
    const EventKindRecord* kindRow() const { return findKind(kind()); }
    uint32_t categoryMask() const { return row().category; }
    uint32_t channelBits() const {
        const EventKindRecord& r = row();
        return r.channelKind ? ChannelBit(byteAt(0)) | r.channelKind : 0;
    }
    // The one meta-mask bit of a meta event or chunk header; 0 for every other event.
    uint32_t metaKind() const { return row().metaKind; }
    int16_t kindCode() const { return kindCodeOf(kind(), byteAt(0)); }
    // The meta code of a meta event (22 and up); -1 for every other event,
    // the chunk headers too, which share End of Track's bits.
    int16_t metaCode() const { return row().chunkId ? int16_t{-1} : metaCodeOf(row()); }
    // 0..15 for a channel message, else -1.
    int16_t channel() const { return row().channelKind ? static_cast<int16_t>(byteAt(0) & 15) : int16_t{-1}; }

    // The bytes as the file holds them (a SysEx or meta event with its length field).
    const uint8_t* data() const { return length_ > InlineBytes ? bytes_.heap : bytes_.inline_; }
    int32_t length() const { return length_; }
    std::span<const uint8_t> bytes() const { return {data(), static_cast<size_t>(length_)}; }
    // The body of a SysEx or meta event: the bytes after F0 or FF tt and the
    // length field, as many as the file holds. Empty for every other event.
    std::span<const uint8_t> body() const {
        int32_t start = bodyStart();
        return start > 0 ? bytes().subspan(static_cast<size_t>(start)) : std::span<const uint8_t>();
    }
    // Byte `i` of the event, 0 past its end.
    uint8_t byteAt(int32_t i) const { return i >= 0 && i < length_ ? data()[i] : 0; }
    uint32_t filePosition() const { return filePosition_; }
    bool statusInFile() const { return flags_.statusInFile != 0; }
    const TimeStamp& time() const { return time_; }
    std::string timeText() const { return time_.text(); }

protected:
    // Builds the line text; the base builds none.
    virtual void buildLine(SourceContext& ctx, std::string& line);
    // Forgets what a derived class worked out while formatting.
    virtual void onReset() {}

private:
    // Channel messages, the bulk of every file, fit in the object.
    static constexpr int32_t InlineBytes = 8;

    // Kept line texts of this many bytes or more carry their length in
    // front of the text (an own allocation) instead of in lineLength.
    static constexpr uint32_t LongLine = (uint32_t{1} << 16) - 1;
    // A body start of this or more (a length field of 60 bytes and more) is
    // kept in the four bytes in front of the event's bytes on the heap.
    static constexpr uint32_t FarBody = (uint32_t{1} << 6) - 1;

    // The row of the event's kind; a row without bits for an event of no kind.
    const EventKindRecord& row() const {
        static constexpr EventKindRecord NoKind{EventKind::None, "", 0, 0, 0, -1, nullptr, {}, nullptr};
        const EventKindRecord* r = kindRow();
        return r ? *r : NoKind;
    }
    int32_t bodyStart() const;

    void formatWith(SourceContext& ctx, std::string& scratch, Arena* store);
    void dropLine();
    // What is kept of the line text (without the time stamp when timeElided).
    std::string_view keptText() const;

    // Every event of a file lives as long as its source: the fields are packed
    // so that a Note Off takes 48 bytes and a Note On 64.
    union ByteStore {
        uint8_t inline_[InlineBytes];
        uint8_t* heap;
    } bytes_{};
    const char* line_ = nullptr;  // the kept text, exactly flags_.lineLength bytes
    // One word of fields, built whole by the constructor (see there).
    struct Flags {
        uint32_t lineLength : 16;
        uint32_t kind : 6;
        uint32_t bodyStart : 6;  // where body() begins (FarBody: kept on the heap)
        // The line text began with the time stamp and a tab: the stamp is not
        // kept twice (the event has its time) but written in front again.
        uint32_t timeElided : 1;
        uint32_t statusInFile : 1;
        uint32_t formatted : 1;
        uint32_t lineOwned : 1;  // line_ is this event's own allocation, not in a store
    };
    static Flags initialFlags(const EventOrigin& origin);
    Flags flags_;
    int32_t length_ = 0;
    uint32_t filePosition_ = 0;
    TimeStamp time_;
};

// With 8-byte pointers; the WebAssembly build's pointers take 4, its events less.
static_assert(sizeof(void*) != 8 || sizeof(CMidiEvent) == 48,
              "an event takes 48 bytes: a Note Off adds nothing to them");

// Base of every meta event (FF tt len data).
class CMetaEvent : public CMidiEvent {
public:
    static constexpr int32_t PayloadLimit = 512;

    CMetaEvent(SourceContext& ctx, const EventOrigin& origin);

    // The type byte tt of FF tt.
    uint8_t metaTypeByte() const { return byteAt(1); }
    // The body, at most 512 bytes of it.
    const uint8_t* payload() const { return body().data(); }
    int32_t payloadLength() const {
        int32_t n = static_cast<int32_t>(body().size());
        return n < PayloadLimit ? n : PayloadLimit;
    }
    // Payload byte `i`, 0 past the payload.
    uint8_t payloadAt(int32_t i) const { return i >= 0 && i < payloadLength() ? payload()[i] : 0; }
    // The payload as text (bytes as they are, cut at 512).
    std::string payloadText() const;
};

// The event's name in machine-readable output ("note_on", "tempo", "mtrk"),
// empty for an event of no kind.
std::string_view jsonKindName(const CMidiEvent& event);

}  // namespace seqlens
