// seqlens-cli catalog: one row per MIDI file, style file and SysEx bank
// found under the given files and folders, as CSV or JSON lines.
#pragma once

namespace seqlens {

// Runs `seqlens-cli catalog ...`; argv[0] is the word "catalog". Returns the
// exit status: 0 every file read cleanly, 1 some did not, 2 wrong usage or
// output that cannot be written or is one of the files read, or two files
// whose protocols would share a path, 130 stopped by an interrupt.
int runCatalogCommand(int argc, char** argv);

}  // namespace seqlens
