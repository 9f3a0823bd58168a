// Note and chord texts shared by the event lines, the style block and the
// SysEx decoders.
#pragma once

#include <cstdint>
#include <string>

namespace seqlens {

// Note 60 is "C3 " (two-character names get one blank), 0 "C-2", 61 "C#3".
std::string NoteName(int note);

// The same name as the arguments of "%s%i%s" (pitch class, octave, the blank
// of a two-character name), so a line holding a note name is one format.
struct NoteNameParts {
    const char* pitchClass;
    int octave;
    const char* pad;
};
NoteNameParts noteNameParts(int note);

// The chord symbol of an XF chord root byte and type byte. With `chromatic`
// set (style channel tables) the root byte is 0x31 + 0..11 and the roots read
// C, C#, D, Eb, E, F, F#, G, Ab, A, Bb, B.
std::string ChordName(uint8_t root, uint8_t type, bool chromatic);

// The section ("Intro", "Ending", "Fill-In", "A" .. "M") and variation ("",
// "A" .. "G") of an XF rehearsal mark byte.
const char* rehearsalSectionName(uint8_t mark);
const char* rehearsalVariationName(uint8_t mark);

}  // namespace seqlens
