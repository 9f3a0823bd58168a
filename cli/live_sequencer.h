// The ALSA sequencer as a source of MIDI bytes for a live run: a port named
// "seqlens" that other programs and keyboards connect to, or that connects
// itself to a port given as CLIENT:PORT. Its events are turned back into the
// bytes of the wire (status bytes written out). Built without ALSA, the
// sequencer is never available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace seqlens::cli {

class SequencerInput {
public:
    virtual ~SequencerInput() = default;
    // What the lines name as the source ("ALSA sequencer port 128:0 ...").
    virtual const std::string& name() const = 0;
    // A descriptor that poll reports readable when events wait.
    virtual int pollDescriptor() const = 0;
    // Bytes of the events waiting, up to `size`; 0 when none; -1 (with
    // `why`) when the port subscribed to went away.
    virtual ssize_t read(uint8_t* out, size_t size, std::string& why) = 0;
    // More than 0 when more bytes wait at once.
    virtual int pending() = 0;
};

// True when this build has ALSA and the machine a sequencer (/dev/snd/seq).
bool sequencerAvailable();
// "CLIENT:PORT  client name: port name" of each port that can be read from.
std::vector<std::string> sequencerPorts();
// Opens the "seqlens" port, connected from `port` (CLIENT:PORT, or empty
// for none); null with `why` when that fails.
std::unique_ptr<SequencerInput> openSequencer(const std::string& port, std::string& why);

}  // namespace seqlens::cli
