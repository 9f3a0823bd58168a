#include <cstring>

#include "core/text.h"
#include "events/names.h"
#include "refdata/gm_names.h"

namespace seqlens {

NoteNameParts noteNameParts(int note) {
    int pitch = note % 12;
    if (pitch < 0) pitch += 12;
    NoteNameParts parts{pitchClassName(pitch), note / 12 - 2, ""};
    // The note column stays three wide: only a one-letter pitch class with a
    // one-digit octave makes a two-character name.
    if (parts.pitchClass[0] != '\0' && parts.pitchClass[1] == '\0' && parts.octave >= 0 && parts.octave <= 9) parts.pad = " ";
    return parts;
}

std::string NoteName(int note) {
    NoteNameParts parts = noteNameParts(note);
    return strFormat("%s%i%s", parts.pitchClass, parts.octave, parts.pad);
}

}  // namespace seqlens
