// seqlens-cli live in the WebAssembly build: node's build has no MIDI devices,
// no ALSA and no signals to stop a run with; the page's Live tab reads Web MIDI
// through the same stream decoder instead.
#include <cstdio>

#include "cli/live_command.h"

namespace seqlens {

int runLiveCommand(int, char**) {
    std::fputs("seqlens-cli: live: not in this build (it reads MIDI devices): use the native seqlens-cli or the page's Live tab\n",
               stderr);
    return 2;
}

}  // namespace seqlens
