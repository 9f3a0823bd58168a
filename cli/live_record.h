// What a live run keeps of what it heard: a Standard MIDI File of every
// message (--record) and the SysEx messages as a bank (--syx).
//
// Both go through the protocol file's writer: the file is held as a
// protocol file is (a second run that writes it waits), the text is written
// beside it and takes its place with the first batch that holds a message;
// from then on each batch goes into the file, which is a whole file after
// every batch (the MIDI file's track ends with End of Track and its length
// is set each time). A file that was there stays until something was
// recorded; a failed write takes the file back to its last whole state
// (before the first batch: the file as it was) and says why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reader/live_source.h"
#include "render/protocol_file.h"

namespace seqlens::cli {

// The file a recorder writes.
class Recording {
public:
    // Opens and holds the file at `path`; false with failure(). A recording
    // that `rewrites` bytes it wrote (the track length of a MIDI file as it
    // grows) needs a regular file: a device or a pipe is refused.
    bool open(const std::string& path, bool rewrites = false);
    // Why the file could not be opened or written; empty when nothing failed.
    std::string failure() const;

protected:
    Recording() = default;
    // A run that ends without finishing (it failed before it began) keeps
    // what was published and nothing more.
    ~Recording() {
        if (file_) file_->rollback();
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    // True while the file takes writes.
    bool writable() const { return file_ && file_->isOpen() && !file_->failed(); }
    // Makes what was written the file's whole text; on a failure the file
    // goes back to its last whole state. False when a write failed.
    bool publish();
    // The end of the run: what was written stays.
    bool close();

    std::unique_ptr<CProtocolFile> file_;

private:
    std::string openFailure_;
};

// A format-0 MIDI file with 1000 ticks per quarter at 1,000,000 microseconds
// per quarter: a tick is a millisecond. A silence longer than a delta time
// holds (about 74 hours) is bridged by a Marker "silence" every 74 hours.
class MidiRecorder final : public Recording {
public:
    static constexpr uint16_t TicksPerQuarter = 1000;
    // Takes a message as the stream delivered it (before any filter). Stray
    // bytes and System Reset are not recorded; realtime messages that came
    // inside a SysEx message follow it.
    void take(const LiveItem& item);
    // Writes what was taken since the last batch; false with failure().
    bool flush() { return write(false); }
    // The last batch and the file's end (a run that heard nothing leaves a file without events).
    bool finish();

private:
    void append(const WireMessage& message, int64_t time);
    bool write(bool atEnd);

    bool started_ = false;
    std::vector<uint8_t> pending_;  // events since the last batch
    std::vector<std::pair<std::vector<uint8_t>, int64_t>> inside_;  // realtime that came inside a SysEx
    int64_t lastMillis_ = 0;
    long eventsEnd_ = 0;  // where End of Track stands
};

// The SysEx messages that ended with F7, one after another as sent.
class SysExRecorder final : public Recording {
public:
    void take(const LiveItem& item);
    bool flush();
    bool finish();

private:
    std::vector<uint8_t> pending_;
};

}  // namespace seqlens::cli
