/*
 * Turns the wire messages of a MidiStreamDecoder into the same event objects a file's messages
 * become, and hands each one to the caller's sink as a LiveItem. feed and finish set out_ only for
 * the length of the decoder call, and message() dispatches each message by its status byte to the
 * channel, system or SysEx handler. Most events are built by placement new into room_ and
 * destroyed by dropBuilt as soon as the sink returns. Controllers that may join an RPN/NRPN group
 * go on the heap instead and stay in a HeldGroup until the group completes. appendLine formats any
 * item, putting the live time where an event's line would show bar:beat:tick.
 */
#include "reader/live_source.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/rpn_events.h"
#include "sysex/sysex_decoder.h"
#include "sysex/sysex_event.h"

namespace seqlens {

namespace {

// Writes `value` with at least `width` digits, leading zeros; returns the end.
char* putDigits(char* out, int64_t value, int width) {
    // Digits are collected least significant first, then written out reversed. The do-while makes
    // zero come out as "0". Example: value 7 with width 3 gives '7','0','0', written as "007".
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// "mm:ss.mmm" or "h:mm:ss.mmm" into `out` (room for 32 characters); returns its length.
size_t writeLiveTime(char* out, int64_t micros) {
    // Negative times show as zero. Example: 3,725,123,456 µs gives millis 3,725,123 and minutes
    // 62, so the hour field appears and the text is "1:02:05.123".
    if (micros < 0) micros = 0;
    int64_t millis = micros / 1000;
    int64_t minutes = millis / 60000;
    char* at = out;
    if (minutes >= 60) {
        at = putDigits(at, minutes / 60, 1);
        *at++ = ':';
    }
    at = putDigits(at, minutes % 60, 2);
    *at++ = ':';
    at = putDigits(at, millis / 1000 % 60, 2);
    *at++ = '.';
    at = putDigits(at, millis % 1000, 3);
    return static_cast<size_t>(at - out);
}

}  // namespace

std::string liveTimeText(int64_t micros) {
    char text[32];
    return std::string(text, writeLiveTime(text, micros));
}

LiveSource::LiveSource(const AnalysisEnvironment& env, size_t sysExBound)
    : decoder_(std::make_unique<SysExDecoder>()),
      stream_(sysExBound),
      groups_(std::make_unique<std::array<HeldGroup, 32>>()) {
    ctx_.env = env;
    ctx_.sourcePath = "live";
    // SysEx messages are shown as a MIDI file's; every event stands at the
    // start of the first bar, its line takes the live time instead.
    ctx_.fileKind = FileKind::Midi;
    ctx_.timeBase = TimeBase::fromDivision(0x03, 0xE8);
    ctx_.decoder = decoder_.get();
    sysEx_.reserve(256);
}

// An event still in room_ needs its destructor run, because room_ is raw bytes.
LiveSource::~LiveSource() { dropBuilt(); }

void LiveSource::feed(std::span<const uint8_t> bytes, int64_t time, LiveItemSink& out) {
    if (bytes.empty()) return;
    // Only the first non-empty piece sets firstTime_; every item time is measured from it.
    if (!started_) {
        started_ = true;
        firstTime_ = time;
    }
    // The handlers below write through out_, so out_ is valid only while stream_ is calling back.
    out_ = &out;
    stream_.feed(bytes, time, *this);
    out_ = nullptr;
}

void LiveSource::finish(LiveItemSink& out) {
    out_ = &out;
    stream_.finish(*this);
    out_ = nullptr;
}

EventOrigin LiveSource::origin(const uint8_t* bytes, size_t length, EventKind kind, int32_t bodyStart) const {
    return {0, 0, bytes, static_cast<int32_t>(length), true, 0, kind, bodyStart};
}

template <class E>
E& LiveSource::build(const uint8_t* bytes, size_t length, int32_t bodyStart) {
    static_assert(sizeof(E) <= sizeof room_ && alignof(E) <= alignof(std::max_align_t));
    // Only one event lives in room_ at a time. build does not destroy the previous one, so every
    // handler calls dropBuilt after emitting.
    E* event = new (room_) E(ctx_, origin(bytes, length, E::Kind, bodyStart));
    built_ = event;
    return *event;
}

void LiveSource::dropBuilt() {
    if (built_) built_->~CMidiEvent();
    built_ = nullptr;
}

LiveItem LiveSource::itemOf(LiveItemKind kind, const WireMessage& message) const {
    LiveItem item;
    item.kind = kind;
    item.wire = message;
    item.time = message.time - firstTime_;
    return item;
}

void LiveSource::emitEvent(CMidiEvent& event, const WireMessage& message, bool group) {
    LiveItem item = itemOf(LiveItemKind::Event, message);
    item.event = &event;
    item.group = group;
    out_->item(item);
}

void LiveSource::message(const WireMessage& message) {
    if (message.end == WireEnd::Stray) {
        out_->item(itemOf(LiveItemKind::Stray, message));
        return;
    }
    uint8_t status = message.bytes[0];
    if (status == 0xF0) sysExMessage(message);
    else if (status < 0xF0) channelMessage(message, status);
    else systemMessage(message, status);
}

void LiveSource::channelMessage(const WireMessage& message, uint8_t status) {
    const uint8_t* bytes = message.bytes.data();
    size_t length = message.bytes.size();
    int channel = status & 15;
    switch (status >> 4) {
        case 0x8: emitEvent(build<CNoteOffEvent>(bytes, length), message); break;
        case 0x9:
            // A note-on with velocity 0 is built as a note-off.
            if (bytes[2] == 0) {
                emitEvent(build<CNoteOffEvent>(bytes, length), message);
            } else {
                auto& note = build<CNoteOnEvent>(bytes, length);
                // The note carries the bank that the channel state recorded with its last program
                // change, if there is one.
                if (const auto& last = channels_.lastProgram(channel)) note.bank = *last;
                emitEvent(note, message);
            }
            break;
        case 0xA: {
            auto& touch = build<CAftertouchEvent>(bytes, length);
            if (const auto& last = channels_.lastProgram(channel)) touch.bank = *last;
            emitEvent(touch, message);
            break;
        }
        case 0xB: {
            // The controllers that an RPN or NRPN group links live as long as the group.
            CControlChangeEvent* event = nullptr;
            // controlChange may hand this controller to a group through joined(), which moves
            // joining_ into the HeldGroup. wire_ lets completed() emit the group with the message
            // that finished it. When no group takes the controller, the reset below frees it.
            if (joinsParameterGroup(bytes[1])) {
                auto* made = new CControlChangeEvent(ctx_, origin(bytes, length, CControlChangeEvent::Kind));
                joining_.reset(made);
                event = made;
            } else {
                event = &build<CControlChangeEvent>(bytes, length);
            }
            emitEvent(*event, message);
            wire_ = &message;
            channels_.controlChange(*event, *this);
            wire_ = nullptr;
            joining_.reset();  // taken by no group
            break;
        }
        case 0xC: {
            auto& change = build<CProgramChangeEvent>(bytes, length);
            // The channel state records the program and returns the bank in force, which the event
            // keeps.
            change.bank = channels_.programChange(channel, change.byteAt(1));
            emitEvent(change, message);
            break;
        }
        case 0xD: emitEvent(build<CChannelPressureEvent>(bytes, length), message); break;
        default: emitEvent(build<CPitchWheelEvent>(bytes, length), message); break;
    }
    // For a heap-built controller built_ is null, so this does nothing.
    dropBuilt();
}

LiveSource::HeldGroup& LiveSource::heldGroup(int channel, ParameterGroup group) {
    // There are 16 channels × 2 group kinds = 32 slots; channel 3's NRPN is slot 3*2 + the Nrpn
    // value.
    return (*groups_)[static_cast<size_t>(channel & 15) * 2 + static_cast<size_t>(group)];
}

CParameterNumberEvent& LiveSource::beginGroup(ParameterGroup group, const CControlChangeEvent& first) {
    std::unique_ptr<CParameterNumberEvent>& held = heldGroup(first.channel(), group).event;
    // The group event's origin is the first byte of its first controller, with a length of 1.
    if (group == ParameterGroup::Nrpn)
        held = std::make_unique<CNrpnEvent>(ctx_, origin(first.data(), 1, CNrpnEvent::Kind));
    else
        held = std::make_unique<CRpnEvent>(ctx_, origin(first.data(), 1, CRpnEvent::Kind));
    return *held;
}

void LiveSource::joined(ParameterGroup group, GroupSlot slot, const CControlChangeEvent& controller) {
    // A later controller of the same number replaces the earlier one, which goes.
    heldGroup(controller.channel(), group).controllers[static_cast<size_t>(slot)] = std::move(joining_);
}

void LiveSource::completed(ParameterGroup group, CParameterNumberEvent& event) {
    // The group goes out with the completing controller's message and group set. The held event
    // and its controllers are then freed, because the item is valid only during this call.
    emitEvent(event, *wire_, true);
    HeldGroup& held = heldGroup(event.channel(), group);
    held.event.reset();
    for (auto& controller : held.controllers) controller.reset();
}

void LiveSource::systemMessage(const WireMessage& message, uint8_t status) {
    if (status == 0xFF) {
        // System Reset: a file's FF begins a meta event, so no event class has it.
        out_->item(itemOf(LiveItemKind::Reset, message));
        return;
    }
    emitEvent(build<CSystemEvent>(message.bytes.data(), message.bytes.size()), message);
    dropBuilt();
    // Clock messages are still emitted as events before they feed the tempo estimate.
    clock(message, status);
}

void LiveSource::clock(const WireMessage& message, uint8_t status) {
    // Start and Continue clear the history and the last reported tempo, so the first tempo after
    // them is always reported.
    if (status == 0xFA || status == 0xFB) {
        clockRunning_ = true;
        clockCount_ = 0;
        reportedBpm_ = 0;
        return;
    }
    if (status == 0xFC) {
        clockRunning_ = false;
        return;
    }
    if (status != 0xF8 || !clockRunning_) return;
    // clocks_ is a ring of 25 times. Once it is full, the slot at clockCount_ % 25 holds the clock
    // 24 intervals before this one.
    clocks_[clockCount_ % clocks_.size()] = message.time;
    ++clockCount_;
    // 24 clocks to the quarter note: the tempo of the last 24 of them.
    if (clockCount_ < clocks_.size()) return;
    int64_t first = clocks_[clockCount_ % clocks_.size()];
    int64_t span = message.time - first;
    // A span of zero or less happens when those clocks share one piece's time; it would divide by
    // zero.
    if (span <= 0) return;
    // Example: 24 intervals spanning 500,000 µs give 60e6 / 500,000 = 120 BPM.
    double bpm = 60.0e6 / static_cast<double>(span);
    // Changes of less than 0.5 BPM are not reported again.
    if (reportedBpm_ != 0 && std::fabs(bpm - reportedBpm_) < 0.5) return;
    reportedBpm_ = bpm;
    LiveItem item = itemOf(LiveItemKind::ClockTempo, message);
    item.bpm = bpm;
    out_->item(item);
}

void LiveSource::sysExMessage(const WireMessage& message) {
    // As a MIDI file holds it: F0, the length of what follows, the rest.
    size_t rest = message.bytes.size() - 1;
    uint8_t field[10];
    int n = 0;
    uint64_t value = rest;
    // The length is written as a variable-length quantity: 7 bits per byte, most significant group
    // first, with the high bit set on all but the last byte. Example: rest 200 gives the field
    // bytes 0x81 0x48, and bodyStart 3.
    do {
        field[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    // sysEx_ is reused for each SysEx message, so the event's bytes stay valid only until the next
    // one.
    sysEx_.resize(1 + static_cast<size_t>(n) + rest);
    uint8_t* at = sysEx_.data();
    *at++ = 0xF0;
    while (n > 0) {
        --n;
        *at++ = static_cast<uint8_t>(field[n] | (n > 0 ? 0x80 : 0));
    }
    auto bodyStart = static_cast<int32_t>(at - sysEx_.data());
    if (rest > 0) std::memcpy(at, message.bytes.data() + 1, rest);
    emitEvent(build<SysExEvent>(sysEx_.data(), sysEx_.size(), bodyStart), message);
    dropBuilt();
}

void LiveSource::appendLine(const LiveItem& item, std::string& out) {
    // The messages of one read share their arrival time: the text of the
    // last millisecond is kept.
    int64_t millis = item.time < 0 ? 0 : item.time / 1000;
    // The time text is rebuilt only when the millisecond changes.
    if (millis != timeMillis_) {
        timeMillis_ = millis;
        timeLength_ = writeLiveTime(timeText_, item.time);
    }
    std::string_view time(timeText_, timeLength_);
    switch (item.kind) {
        case LiveItemKind::Event: {
            size_t start = out.size();
            item.event->appendLine(ctx_, out);
            // The first event's timeText plus a tab becomes the stamp; the code expects every
            // event line to begin with it.
            if (stamp_.empty()) stamp_ = item.event->timeText() + '\t';
            // The stamp without its tab is replaced by the live time, and the tab stays. A line
            // that does not begin with the stamp is left as it is.
            if (out.size() - start >= stamp_.size() &&
                std::memcmp(out.data() + start, stamp_.data(), stamp_.size()) == 0)
                out.replace(start, stamp_.size() - 1, time);
            if (item.wire.end == WireEnd::CutShort) out += "\t(cut short)";
            else if (item.wire.end == WireEnd::CutAtBound)
                appendFormat(out, "\t(cut at %zu bytes)", item.wire.bytes.size());
            return;
        }
        case LiveItemKind::Stray:
            out += time;
            out += "\tStray bytes\t";
            // The stray bytes are written as two-digit uppercase hex, separated by spaces.
            for (size_t i = 0; i < item.wire.bytes.size(); ++i) {
                if (i > 0) out += ' ';
                appendFormat(out, "%2.2X", item.wire.bytes[i]);
            }
            return;
        case LiveItemKind::Reset:
            out += time;
            out += "\t\"SystemReset\"\t";
            return;
        case LiveItemKind::ClockTempo:
            out += time;
            appendFormat(out, "\tClock tempo\t%.1f BPM", item.bpm);
            return;
    }
}

}  // namespace seqlens
