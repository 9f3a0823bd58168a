// seqlens-cli live: the protocol of what a keyboard sends, as it arrives,
// from a pipe, a FIFO, a raw MIDI device or (with ALSA) a sequencer port.
#pragma once

namespace seqlens {

// Runs `seqlens-cli live ...`; argv[0] is the word "live". Returns the exit
// status: 0 the stream ended or was stopped (Ctrl-C, SIGTERM), 1 the device
// went away, 2 wrong usage or output that cannot be written.
int runLiveCommand(int argc, char** argv);

}  // namespace seqlens
