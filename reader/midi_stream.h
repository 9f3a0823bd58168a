// The MIDI wire: bytes as a cable, a raw MIDI device or a pipe delivers them,
// in pieces of any size, made into whole messages. No clock of its own: the
// caller says when each piece arrived.
//
// The wire's rules differ from a file's: running status holds for channel
// messages only until a System Common message or a SysEx message; realtime
// bytes (F8-FF) may come between any two bytes, also inside a SysEx message,
// and leave everything as it was; any other status byte inside a SysEx
// message ends it, cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace seqlens {

// How a message came to its end.
enum class WireEnd : uint8_t {
    Complete,    // a whole message (a SysEx message with its F7)
    CutShort,    // a SysEx message ended by another status byte, or by the end of the stream
    CutAtBound,  // a SysEx message that ran past the decoder's bound: its first bytes
    Stray,       // bytes that belong to no message (data without running status, a lone F7, F4, F5, FD)
};

struct WireMessage {
    std::span<const uint8_t> bytes;  // the message as it was sent (status byte written out); valid during the call
    int64_t time = 0;                // the arrival time of its first byte, as the caller gave it
    WireEnd end = WireEnd::Complete;
    bool insideSysEx = false;        // a realtime message that came between the bytes of a SysEx message
};

// Takes the messages of a stream, in the order they end.
class WireSink {
public:
    virtual ~WireSink() = default;
    virtual void message(const WireMessage& message) = 0;
};

class MidiStreamDecoder {
public:
    // The SysEx messages that devices send (bulk dumps, sample dumps) stay
    // below this; a message that goes on beyond it is handed out cut there,
    // and the rest of it is dropped (and counted) until its end.
    static constexpr size_t DefaultSysExBound = size_t{1} << 20;
    // Stray bytes in a row come out together, at most this many at a time.
    static constexpr size_t StrayRun = 16;

    explicit MidiStreamDecoder(size_t sysExBound = DefaultSysExBound);

    // Decodes `bytes`, which arrived at `time`, handing each message that
    // ends to `sink`. A message still open waits for the next piece; stray
    // bytes held back come out at the end of the piece.
    void feed(std::span<const uint8_t> bytes, int64_t time, WireSink& sink);
    // The stream has ended: a SysEx message still open comes out cut short;
    // the data bytes of a channel message still open come out as stray.
    void finish(WireSink& sink);

    // True while a SysEx message is open.
    bool inSysEx() const { return state_ == State::SysEx; }
    // Stray bytes handed out so far.
    uint64_t strayBytes() const { return strayBytes_; }
    // Bytes of SysEx messages dropped beyond the bound.
    uint64_t droppedBytes() const { return droppedBytes_; }

private:
    enum class State : uint8_t { Idle, Channel, SysEx, Beyond };

    // A whole channel message or SysEx message that begins at `at` and lies
    // before `end`, handed out at once; the byte after it, or null (nothing
    // done) when the message is not whole here.
    const uint8_t* wholeMessage(const uint8_t* at, const uint8_t* end, int64_t time, WireSink& sink);
    // The data bytes from `at` on of the open SysEx message, up to its bound;
    // returns the first byte that is not a data byte.
    const uint8_t* sysExRun(const uint8_t* at, const uint8_t* end, WireSink& sink);
    void statusByte(uint8_t b, int64_t time, WireSink& sink);
    void dataByte(uint8_t b, int64_t time, WireSink& sink);
    // Hands out the message in `message_`.
    void emit(WireEnd end, WireSink& sink);
    void emitOne(uint8_t b, int64_t time, bool insideSysEx, WireSink& sink);
    void addStray(uint8_t b, int64_t time, WireSink& sink);
    void flushStray(WireSink& sink);
    // A channel or System Common message still waiting for data bytes is
    // given up: its bytes are stray.
    void dropOpenMessage(WireSink& sink);

    size_t bound_;
    State state_ = State::Idle;
    uint8_t runningStatus_ = 0;  // 0: none
    size_t needed_ = 0;          // data bytes the open message still waits for
    bool statusSent_ = false;    // the open message's status byte came on the wire (not running status)
    std::vector<uint8_t> message_;
    int64_t messageTime_ = 0;
    std::vector<uint8_t> stray_;
    int64_t strayTime_ = 0;
    uint64_t strayBytes_ = 0;
    uint64_t droppedBytes_ = 0;
};

}  // namespace seqlens
