// What a live run keeps of what it heard: a Standard MIDI File of every
// message (--record) and the SysEx messages as a bank (--syx).
//
// Both are written beside their target under a temporary name and put in its
// place by the first batch that reaches the disk; from then on each batch
// goes into the file, which is a whole file after every batch (the MIDI
// file's track ends with End of Track and its length is set each time). A
// file that was there stays until something was recorded; a failed write
// cuts the file back to the last whole state and says why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/live_source.h"

namespace seqlens::cli {

class GrowingFile {
public:
    GrowingFile() = default;
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Makes the temporary file beside `path`; false with failure().
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    // Writes `bytes` at `offset` (the end when -1); false with failure() once a write failed.
    bool write(const std::vector<uint8_t>& bytes, int64_t offset = -1);
    // Cuts the file to `length` bytes.
    bool truncate(int64_t length);
    // After a batch: the first one puts the file in place of the target.
    bool publish();
    // Closes the file; an unpublished file is removed.
    void close();
    int64_t length() const { return length_; }
    const std::string& path() const { return path_; }
    const std::string& failure() const { return failure_; }
    bool failed() const { return !failure_.empty(); }

private:
    void fail(const char* what, int cause);

    std::string path_, temp_;
    int fd_ = -1;
    int64_t length_ = 0;
    bool published_ = false;
    std::string failure_;
};

// A format-0 MIDI file with 1000 ticks per quarter at 1,000,000 microseconds
// per quarter: a tick is a millisecond.
class MidiRecorder {
public:
    static constexpr uint16_t TicksPerQuarter = 1000;
    bool open(const std::string& path) { return file_.open(path); }
    // Takes a message as the stream delivered it (before any filter). Stray
    // bytes and System Reset are not recorded; realtime messages that came
    // inside a SysEx message follow it.
    void take(const LiveItem& item);
    // Writes what was taken since the last batch; false with failure().
    bool flush();
    // The last batch and the file's end.
    bool finish();
    const GrowingFile& file() const { return file_; }

private:
    void append(const WireMessage& message, int64_t time);

    GrowingFile file_;
    bool started_ = false;
    std::vector<uint8_t> pending_;  // events since the last batch
    std::vector<std::pair<std::vector<uint8_t>, int64_t>> inside_;  // realtime that came inside a SysEx
    int64_t lastMillis_ = 0;
    int64_t trackStart_ = 0;  // where the track's events begin
    int64_t eventsEnd_ = 0;   // where End of Track stands
    uint64_t recorded_ = 0;
};

// The SysEx messages that ended with F7, one after another as sent.
class SysExRecorder {
public:
    bool open(const std::string& path) { return file_.open(path); }
    void take(const LiveItem& item);
    bool flush();
    bool finish();
    const GrowingFile& file() const { return file_; }

private:
    GrowingFile file_;
    std::vector<uint8_t> pending_;
    bool any_ = false;
};

}  // namespace seqlens::cli
