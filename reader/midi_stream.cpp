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
    for (uint8_t b : bytes) {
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
