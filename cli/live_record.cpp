#include "cli/live_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

constexpr int64_t HeaderBytes = 22;  // MThd with its six bytes, the MTrk header
constexpr uint8_t EndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};

}  // namespace

GrowingFile::~GrowingFile() { close(); }

bool GrowingFile::open(const std::string& path) {
    path_ = path;
    temp_ = path + ".XXXXXX";
    std::vector<char> name(temp_.begin(), temp_.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        fail("cannot be written", errno);
        return false;
    }
    temp_ = name.data();
    // What the user's other files get: read and write for whom the umask lets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

void GrowingFile::fail(const char* what, int cause) {
    if (failure_.empty()) failure_ = strFormat("%s: %s (%s)", path_.c_str(), what, std::strerror(cause != 0 ? cause : EIO));
}

bool GrowingFile::write(const std::vector<uint8_t>& bytes, int64_t offset) {
    if (fd_ < 0 || failed()) return false;
    int64_t at = offset < 0 ? length_ : offset;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("the recording could not be written", errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (at + static_cast<int64_t>(done) > length_) length_ = at + static_cast<int64_t>(done);
    return true;
}

bool GrowingFile::truncate(int64_t length) {
    if (fd_ < 0) return false;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return false;
    length_ = length;
    return true;
}

bool GrowingFile::publish() {
    if (fd_ < 0 || failed()) return false;
    if (published_) return true;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        fail("the recording could not be put in place", errno);
        return false;
    }
    published_ = true;
    return true;
}

void GrowingFile::close() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0) fail("the recording could not be written", errno);
    fd_ = -1;
    if (!published_) ::unlink(temp_.c_str());
}

void MidiRecorder::append(const WireMessage& message, int64_t time) {
    int64_t millis = time / 1000;
    appendVarLen(pending_, static_cast<uint64_t>(millis > lastMillis_ ? millis - lastMillis_ : 0));
    if (millis > lastMillis_) lastMillis_ = millis;
    if (message.bytes[0] == 0xF0) {
        // As a MIDI file holds it: F0, the length of what follows, the rest.
        pending_.push_back(0xF0);
        appendVarLen(pending_, message.bytes.size() - 1);
        pending_.insert(pending_.end(), message.bytes.begin() + 1, message.bytes.end());
    } else {
        pending_.insert(pending_.end(), message.bytes.begin(), message.bytes.end());
    }
    ++recorded_;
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

bool MidiRecorder::flush() {
    if (!file_.isOpen() || file_.failed()) return false;
    std::vector<uint8_t> out;
    if (!started_) {
        // MThd: format 0, one track, 1000 ticks per quarter; the tempo makes a tick a millisecond.
        out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, TicksPerQuarter >> 8, TicksPerQuarter & 0xFF,
               'M', 'T', 'r', 'k', 0, 0, 0, 0, 0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
        trackStart_ = HeaderBytes;
        eventsEnd_ = static_cast<int64_t>(out.size());
        started_ = true;
        out.insert(out.end(), pending_.begin(), pending_.end());
        if (!file_.write(out, 0)) return false;
    } else if (pending_.empty()) {
        return true;
    } else if (!file_.write(pending_, eventsEnd_)) {
        file_.truncate(eventsEnd_);
        file_.write(std::vector<uint8_t>(std::begin(EndOfTrack), std::end(EndOfTrack)), eventsEnd_);
        return false;
    }
    if (!out.empty()) eventsEnd_ = static_cast<int64_t>(out.size());
    else eventsEnd_ += static_cast<int64_t>(pending_.size());
    pending_.clear();
    uint64_t trackLength = static_cast<uint64_t>(eventsEnd_ + 4 - trackStart_);
    std::vector<uint8_t> length{static_cast<uint8_t>(trackLength >> 24), static_cast<uint8_t>(trackLength >> 16),
                                static_cast<uint8_t>(trackLength >> 8), static_cast<uint8_t>(trackLength)};
    return file_.write(std::vector<uint8_t>(std::begin(EndOfTrack), std::end(EndOfTrack)), eventsEnd_) &&
           file_.write(length, trackStart_ - 4) && file_.publish();
}

bool MidiRecorder::finish() {
    // Realtime still waiting for its SysEx message goes in after all.
    for (auto& [bytes, time] : inside_) {
        WireMessage realtime;
        realtime.bytes = bytes;
        append(realtime, time);
    }
    inside_.clear();
    bool done = flush();
    file_.close();
    return done && !file_.failed();
}

void SysExRecorder::take(const LiveItem& item) {
    if (item.group || item.kind != LiveItemKind::Event || item.wire.end != WireEnd::Complete) return;
    if (item.wire.bytes.empty() || item.wire.bytes[0] != 0xF0) return;
    pending_.insert(pending_.end(), item.wire.bytes.begin(), item.wire.bytes.end());
    any_ = true;
}

bool SysExRecorder::flush() {
    if (!file_.isOpen() || file_.failed()) return false;
    if (pending_.empty()) return true;
    int64_t before = file_.length();
    if (!file_.write(pending_)) {
        file_.truncate(before);
        return false;
    }
    pending_.clear();
    return file_.publish();
}

bool SysExRecorder::finish() {
    bool done = flush() && file_.publish();
    file_.close();
    return done && !file_.failed();
}

}  // namespace seqlens::cli
