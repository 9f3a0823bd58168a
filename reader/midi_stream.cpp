#include "reader/midi_stream.h"

namespace seqlens {

namespace {

// Data bytes after a status byte of a channel or System Common message.
size_t dataBytesOf(uint8_t status) {
    switch (status >> 4) {
        case 0xC:
        case 0xD: return 1;
        case 0xF: return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
        default: return 2;
    }
}

}  // namespace

MidiStreamDecoder::MidiStreamDecoder(size_t sysExBound) : bound_(sysExBound < 2 ? 2 : sysExBound) {
    message_.reserve(256);
    stray_.reserve(StrayRun);
}

void MidiStreamDecoder::feed(std::span<const uint8_t> bytes, int64_t time, WireSink& sink) {
    const uint8_t* at = bytes.data();
    const uint8_t* const end = at + bytes.size();
    while (at < end) {
        // The common cases in bulk: a whole message that lies in this piece
        // is handed out from the piece itself, the data bytes of an open
        // SysEx message are taken as a run. Anything else (a message split
        // between pieces, realtime inside a message, the bound) goes byte by
        // byte below, with the same result.
        if (state_ == State::Idle && stray_.empty()) {
            if (const uint8_t* next = wholeMessage(at, end, time, sink)) {
                at = next;
                continue;
            }
        } else if ((state_ == State::SysEx || state_ == State::Beyond) && *at < 0x80) {
            at = sysExRun(at, end, sink);
            continue;
        }
        uint8_t b = *at++;
        if (b < 0x80) {
            dataByte(b, time, sink);
        } else if (b < 0xF8) {
            statusByte(b, time, sink);
        } else if (b == 0xFD) {
            // Undefined realtime: stray, and like any realtime byte it leaves
            // the message around it open (and comes out before it).
            addStray(b, time, sink);
            if (state_ == State::SysEx || state_ == State::Beyond) flushStray(sink);
        } else {
            flushStray(sink);
            emitOne(b, time, state_ == State::SysEx || state_ == State::Beyond, sink);
        }
    }
    flushStray(sink);
}

const uint8_t* MidiStreamDecoder::wholeMessage(const uint8_t* at, const uint8_t* end, int64_t time,
                                                WireSink& sink) {
    uint8_t b = *at;
    WireMessage message;
    message.time = time;
    if (b == 0xF0) {
        // F0, data bytes, F7, all here and within the bound.
        const uint8_t* last = at + 1;
        while (last < end && *last < 0x80) ++last;
        if (last == end || *last != 0xF7 || static_cast<size_t>(last - at) > bound_) return nullptr;
        runningStatus_ = 0;
        message.bytes = std::span<const uint8_t>(at, last + 1);
        sink.message(message);
        return last + 1;
    }
    const uint8_t* data = at;
    uint8_t status = runningStatus_;
    if (b >= 0x80) {
        if (b >= 0xF0) return nullptr;  // System Common and realtime: byte by byte
        status = b;
        ++data;
    } else if (status == 0) {
        return nullptr;  // stray
    }
    size_t needed = dataBytesOf(status);
    if (static_cast<size_t>(end - data) < needed || data[0] >= 0x80 || (needed == 2 && data[1] >= 0x80))
        return nullptr;
    runningStatus_ = status;
    const uint8_t* next = data + needed;
    if (data == at) {
        // Running status: the status byte was not sent, the message has it.
        message_.assign(1, status);
        message_.insert(message_.end(), data, next);
        message.bytes = message_;
        sink.message(message);
        message_.clear();
    } else {
        message.bytes = std::span<const uint8_t>(at, next);
        sink.message(message);
    }
    return next;
}

const uint8_t* MidiStreamDecoder::sysExRun(const uint8_t* at, const uint8_t* end, WireSink& sink) {
    const uint8_t* run = at;
    while (run < end && *run < 0x80) ++run;
    auto n = static_cast<size_t>(run - at);
    if (state_ == State::Beyond) {
        droppedBytes_ += n;
        return run;
    }
    size_t room = bound_ - message_.size();
    if (n <= room) {
        message_.insert(message_.end(), at, run);
        return run;
    }
    message_.insert(message_.end(), at, at + room);
    emit(WireEnd::CutAtBound, sink);
    state_ = State::Beyond;
    droppedBytes_ += n - room;
    return run;
}

void MidiStreamDecoder::finish(WireSink& sink) {
    if (state_ == State::SysEx) emit(WireEnd::CutShort, sink);
    else if (state_ == State::Channel) dropOpenMessage(sink);
    state_ = State::Idle;
    runningStatus_ = 0;
    flushStray(sink);
}

void MidiStreamDecoder::statusByte(uint8_t b, int64_t time, WireSink& sink) {
    switch (state_) {
        case State::SysEx:
            if (b == 0xF7) {
                message_.push_back(b);
                emit(WireEnd::Complete, sink);
                state_ = State::Idle;
                return;
            }
            emit(WireEnd::CutShort, sink);
            break;
        case State::Beyond:
            state_ = State::Idle;
            if (b == 0xF7) return;  // the end of the message cut at the bound
            break;
        case State::Channel:
            dropOpenMessage(sink);
            break;
        case State::Idle:
            break;
    }
    state_ = State::Idle;
    if (b < 0xF0) {
        runningStatus_ = b;
    } else {
        // System Common and SysEx end running status on the wire.
        runningStatus_ = 0;
        if (b == 0xF4 || b == 0xF5 || b == 0xF7) {
            addStray(b, time, sink);
            return;
        }
    }
    flushStray(sink);
    message_.assign(1, b);
    messageTime_ = time;
    statusSent_ = true;
    if (b == 0xF0) {
        state_ = State::SysEx;
        return;
    }
    needed_ = dataBytesOf(b);
    if (needed_ == 0) emit(WireEnd::Complete, sink);  // F6
    else state_ = State::Channel;
}

void MidiStreamDecoder::dataByte(uint8_t b, int64_t time, WireSink& sink) {
    switch (state_) {
        case State::SysEx:
            if (message_.size() < bound_) {
                message_.push_back(b);
                return;
            }
            emit(WireEnd::CutAtBound, sink);
            state_ = State::Beyond;
            ++droppedBytes_;
            return;
        case State::Beyond:
            ++droppedBytes_;
            return;
        case State::Channel:
            message_.push_back(b);
            if (--needed_ == 0) {
                emit(WireEnd::Complete, sink);
                state_ = State::Idle;
            }
            return;
        case State::Idle:
            if (runningStatus_ == 0) {
                addStray(b, time, sink);
                return;
            }
            flushStray(sink);
            message_.assign(1, runningStatus_);
            message_.push_back(b);
            messageTime_ = time;
            statusSent_ = false;
            needed_ = dataBytesOf(runningStatus_) - 1;
            if (needed_ == 0) emit(WireEnd::Complete, sink);
            else state_ = State::Channel;
            return;
    }
}

void MidiStreamDecoder::emit(WireEnd end, WireSink& sink) {
    WireMessage message;
    message.bytes = message_;
    message.time = messageTime_;
    message.end = end;
    sink.message(message);
    message_.clear();
}

void MidiStreamDecoder::emitOne(uint8_t b, int64_t time, bool insideSysEx, WireSink& sink) {
    WireMessage message;
    message.bytes = std::span<const uint8_t>(&b, 1);
    message.time = time;
    message.insideSysEx = insideSysEx;
    sink.message(message);
}

void MidiStreamDecoder::addStray(uint8_t b, int64_t time, WireSink& sink) {
    if (stray_.empty()) strayTime_ = time;
    stray_.push_back(b);
    ++strayBytes_;
    if (stray_.size() >= StrayRun) flushStray(sink);
}

void MidiStreamDecoder::flushStray(WireSink& sink) {
    if (stray_.empty()) return;
    WireMessage message;
    message.bytes = stray_;
    message.time = strayTime_;
    message.end = WireEnd::Stray;
    message.insideSysEx = state_ == State::SysEx || state_ == State::Beyond;
    sink.message(message);
    stray_.clear();
}

void MidiStreamDecoder::dropOpenMessage(WireSink& sink) {
    std::vector<uint8_t> open;
    open.swap(message_);
    int64_t time = messageTime_;
    state_ = State::Idle;
    // A status byte that running status supplied was never sent.
    for (size_t i = statusSent_ ? 0 : 1; i < open.size(); ++i) addStray(open[i], time, sink);
    open.clear();
    message_.swap(open);
}

}  // namespace seqlens
