#include "cli/live_record.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/text.h"

namespace seqlens::cli {

namespace {

void appendVarLen(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

std::string_view bytesOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void appendBigEndian32(std::vector<uint8_t>& out, uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// MThd: format 0, one track, 1000 ticks per quarter; then the MTrk header
// (its length follows it) and the tempo that makes a tick a millisecond.
constexpr uint8_t FileHeader[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                  MidiRecorder::TicksPerQuarter >> 8, MidiRecorder::TicksPerQuarter & 0xFF,
                                  'M', 'T', 'r', 'k'};
constexpr uint8_t Tempo[] = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
constexpr long TrackStart = static_cast<long>(sizeof FileHeader) + 4;  // where the track's events begin
constexpr uint8_t EndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
// A delta time holds at most 28 bits (four bytes): about 74 hours and 33
// minutes of milliseconds. A longer silence is bridged by markers that say
// so, each at most that long after the event before, so that every later
// event keeps its time.
constexpr uint64_t LongestDelta = 0x0FFFFFFF;
constexpr uint8_t SilenceMarker[] = {0xFF, 0x06, 0x07, 's', 'i', 'l', 'e', 'n', 'c', 'e'};

}  // namespace

bool Recording::open(const std::string& path, bool rewrites) {
    NullMessageSink quiet;  // the failure says it in one line
    file_ = std::make_unique<CProtocolFile>(path, quiet);
    file_->nameText("recording");
    if (file_->isOpen() && rewrites && !file_->isRegularFile()) {
        // Its track length is written again after every batch, which a
        // device or a pipe cannot take: refused before anything is written.
        openFailure_ = path + ": a MIDI recording needs a regular file (its track length is rewritten as it grows)";
        file_->rollback();
        return false;
    }
    if (file_->isOpen() && file_->replace()) return true;
    // Held by another run: the writer's words; otherwise why the file cannot be had.
    if (file_->cause() == EWOULDBLOCK) openFailure_ = file_->failure();
    else openFailure_ = strFormat("%s: cannot be written (%s)", path.c_str(), std::strerror(file_->cause()));
    file_->rollback();
    return false;
}

std::string Recording::failure() const {
    if (!openFailure_.empty()) return openFailure_;
    return file_ ? file_->failure() : std::string();
}

bool Recording::publish() {
    if (file_->publish()) return true;
    file_->rollback();
    return false;
}

bool Recording::close() { return file_ && file_->commit(); }

void MidiRecorder::append(const WireMessage& message, int64_t time) {
    int64_t millis = time / 1000;
    auto delta = static_cast<uint64_t>(millis > lastMillis_ ? millis - lastMillis_ : 0);
    if (millis > lastMillis_) lastMillis_ = millis;
    for (; delta > LongestDelta; delta -= LongestDelta) {
        appendVarLen(pending_, LongestDelta);
        pending_.insert(pending_.end(), std::begin(SilenceMarker), std::end(SilenceMarker));
    }
    appendVarLen(pending_, delta);
    if (message.bytes[0] == 0xF0) {
        // As a MIDI file holds it: F0, the length of what follows, the rest.
        pending_.push_back(0xF0);
        appendVarLen(pending_, message.bytes.size() - 1);
        pending_.insert(pending_.end(), message.bytes.begin() + 1, message.bytes.end());
    } else {
        pending_.insert(pending_.end(), message.bytes.begin(), message.bytes.end());
    }
}

void MidiRecorder::take(const LiveItem& item) {
    if (item.group || item.kind == LiveItemKind::Stray || item.kind == LiveItemKind::Reset ||
        item.kind == LiveItemKind::ClockTempo)
        return;
    if (item.wire.insideSysEx) {
        inside_.emplace_back(std::vector<uint8_t>(item.wire.bytes.begin(), item.wire.bytes.end()), item.time);
        return;
    }
    append(item.wire, item.time);
    for (auto& [bytes, time] : inside_) {
        WireMessage realtime;
        realtime.bytes = bytes;
        append(realtime, time);
    }
    inside_.clear();
}

bool MidiRecorder::write(bool atEnd) {
    if (!writable()) return false;
    if (pending_.empty() && (started_ || !atEnd)) return true;
    // The new events go over the End of Track, which follows them again.
    const long at = started_ ? eventsEnd_ : 0;
    const long eventsEnd = (started_ ? eventsEnd_ : TrackStart + static_cast<long>(sizeof Tempo)) +
                           static_cast<long>(pending_.size());
    std::vector<uint8_t> length;
    appendBigEndian32(length, static_cast<uint64_t>(eventsEnd + static_cast<long>(sizeof EndOfTrack) - TrackStart));
    std::vector<uint8_t> out;
    if (!started_) {
        out.assign(std::begin(FileHeader), std::end(FileHeader));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), std::begin(Tempo), std::end(Tempo));
    }
    out.insert(out.end(), pending_.begin(), pending_.end());
    out.insert(out.end(), std::begin(EndOfTrack), std::end(EndOfTrack));
    // Later batches set the track's length anew.
    if (!file_->writeAt(at, bytesOf(out)) || (started_ && !file_->writeAt(TrackStart - 4, bytesOf(length))) ||
        !publish()) {
        file_->rollback();
        return false;
    }
    started_ = true;
    eventsEnd_ = eventsEnd;
    pending_.clear();
    return true;
}

bool MidiRecorder::finish() {
    // Realtime still waiting for its SysEx message goes in after all.
    for (auto& [bytes, time] : inside_) {
        WireMessage realtime;
        realtime.bytes = bytes;
        append(realtime, time);
    }
    inside_.clear();
    return write(true) && close();
}

void SysExRecorder::take(const LiveItem& item) {
    if (item.group || item.kind != LiveItemKind::Event || item.wire.end != WireEnd::Complete) return;
    if (item.wire.bytes.empty() || item.wire.bytes[0] != 0xF0) return;
    pending_.insert(pending_.end(), item.wire.bytes.begin(), item.wire.bytes.end());
}

bool SysExRecorder::flush() {
    if (!writable()) return false;
    if (pending_.empty()) return true;
    file_->writeBytes(bytesOf(pending_));
    pending_.clear();
    return publish();
}

bool SysExRecorder::finish() {
    // A run that heard no SysEx message leaves an empty bank.
    return flush() && publish() && close();
}

}  // namespace seqlens::cli
