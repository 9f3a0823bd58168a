// A live source: the messages of a MIDI stream made into the same events a
// MIDI file's messages become, with their lines. The bank in force and the
// RPN/NRPN groups are kept per channel by the file reader's ChannelStates, SysEx
// messages are built as a MIDI file holds them (with their length field), and
// each line carries the time since the first byte instead of bar:beat:tick.
//
// No clock and no threads: the caller says when the bytes arrived (in
// microseconds of any monotonic clock), feeds them in pieces of any size and
// takes the items as they come.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/source_context.h"
#include "reader/channel_state.h"
#include "reader/midi_stream.h"

namespace seqlens {

class SysExDecoder;

// What one item of a live source is.
enum class LiveItemKind : uint8_t {
    Event,       // a message made into an event (`event`), or an RPN/NRPN group that it completed
    Stray,       // bytes that belong to no message
    Reset,       // System Reset (FF), which a file cannot hold
    ClockTempo,  // the tempo the MIDI clock implies changed (`bpm`)
};

struct LiveItem {
    LiveItemKind kind = LiveItemKind::Event;
    CMidiEvent* event = nullptr;  // Event only; valid during the call
    // The message as it came (an RPN/NRPN group: the controller that completed it).
    WireMessage wire;
    int64_t time = 0;             // microseconds since the first byte of the stream
    double bpm = 0;               // ClockTempo only
    bool group = false;           // an RPN/NRPN group (not a message of its own)
};

class LiveItemSink {
public:
    virtual ~LiveItemSink() = default;
    virtual void item(const LiveItem& item) = 0;
};

// "mm:ss.mmm" of a time in microseconds; "h:mm:ss.mmm" from an hour on.
std::string liveTimeText(int64_t micros);

class LiveSource final : private WireSink, private ParameterGroupKeeper {
public:
    // The environment's instrument and effect definitions name programs,
    // drum keys, parameters and effects, as in a file's lines.
    explicit LiveSource(const AnalysisEnvironment& env = {},
                        size_t sysExBound = MidiStreamDecoder::DefaultSysExBound);
    ~LiveSource() override;
    LiveSource(const LiveSource&) = delete;
    LiveSource& operator=(const LiveSource&) = delete;

    // Decodes `bytes` that arrived at `time` (microseconds), handing each
    // item to `out` as its message ends.
    void feed(std::span<const uint8_t> bytes, int64_t time, LiveItemSink& out);
    // The stream has ended: what is still open comes out.
    void finish(LiveItemSink& out);

    // Appends the protocol line of `item`: an event's line as a file shows
    // it, with the item's time in place of bar:beat:tick; a SysEx message
    // that did not end with F7 says so after its line.
    void appendLine(const LiveItem& item, std::string& out);

    SourceContext& context() { return ctx_; }
    const MidiStreamDecoder& stream() const { return stream_; }

private:
    // A channel's RPN or NRPN group being gathered, with the controllers it links.
    struct HeldGroup {
        std::unique_ptr<CParameterNumberEvent> event;
        std::array<std::unique_ptr<CMidiEvent>, 4> controllers;  // by GroupSlot
    };

    void message(const WireMessage& message) override;
    void channelMessage(const WireMessage& message, uint8_t status);
    HeldGroup& heldGroup(int channel, ParameterGroup group);
    // The groups live on the heap with the controllers they link, until complete.
    CParameterNumberEvent& beginGroup(ParameterGroup group, const CControlChangeEvent& first) override;
    void joined(ParameterGroup group, GroupSlot slot, const CControlChangeEvent& controller) override;
    void completed(ParameterGroup group, CParameterNumberEvent& event) override;
    void systemMessage(const WireMessage& message, uint8_t status);
    void sysExMessage(const WireMessage& message);
    void clock(const WireMessage& message, uint8_t status);
    // An item of `kind` for the message, timed from the first byte of the stream.
    LiveItem itemOf(LiveItemKind kind, const WireMessage& message) const;
    // Gives the sink the item of `event` (a group it completed when `group`).
    void emitEvent(CMidiEvent& event, const WireMessage& message, bool group = false);
    EventOrigin origin(const uint8_t* bytes, size_t length, EventKind kind, int32_t bodyStart = 0) const;

    // The event of class E of these bytes (a SysEx message's body begins at `bodyStart`).
    template <class E>
    E& build(const uint8_t* bytes, size_t length, int32_t bodyStart = 0);
    void dropBuilt();

    SourceContext ctx_;
    std::unique_ptr<SysExDecoder> decoder_;
    MidiStreamDecoder stream_;
    LiveItemSink* out_ = nullptr;
    bool started_ = false;
    int64_t firstTime_ = 0;
    ChannelStates channels_;
    std::unique_ptr<std::array<HeldGroup, 32>> groups_;  // by channel, then ParameterGroup
    // The controller being handed to the channel states, until a group takes it.
    std::unique_ptr<CMidiEvent> joining_;
    const WireMessage* wire_ = nullptr;  // the message being handed on
    std::vector<uint8_t> sysEx_;  // a SysEx message as a MIDI file holds it
    // The event of the message being handed on, when it lives in `room_`.
    CMidiEvent* built_ = nullptr;
    alignas(std::max_align_t) std::byte room_[256];
    // MIDI clock: running after Start or Continue, the times of the last clocks.
    bool clockRunning_ = false;
    std::array<int64_t, 25> clocks_{};
    size_t clockCount_ = 0;
    double reportedBpm_ = 0;
    std::string stamp_;  // the bar:beat:tick text every event carries
    // The time text of the last line and its millisecond.
    int64_t timeMillis_ = -1;
    char timeText_[32] = {};
    size_t timeLength_ = 0;
};

// The simplest use, for a caller that shows every line (a web page's glue):
// feed the bytes with their time, take the lines built since the last take,
// each ending in a line feed.
class LiveLines final : private LiveItemSink {
public:
    explicit LiveLines(const AnalysisEnvironment& env = {}) : source_(env) {}
    void feed(std::span<const uint8_t> bytes, int64_t time) { source_.feed(bytes, time, *this); }
    void finish() { source_.finish(*this); }
    std::string take() {
        std::string lines;
        lines.swap(lines_);
        return lines;
    }
    LiveSource& source() { return source_; }

private:
    void item(const LiveItem& item) override {
        source_.appendLine(item, lines_);
        lines_ += '\n';
    }

    LiveSource source_;
    std::string lines_;
};

}  // namespace seqlens
