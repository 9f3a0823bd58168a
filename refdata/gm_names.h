// General MIDI and controller name tables.
#pragma once

namespace seqlens {

// The General MIDI program name of program 0..127 ("" outside).
const char* gmProgramName(int program);
// The General MIDI percussion name of a note ("" for note 0 and above 127).
const char* gmPercussionName(int note);

}  // namespace seqlens
