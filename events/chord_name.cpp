#include "core/text.h"
#include "events/names.h"

namespace seqlens {

namespace {

// Root names by the root index (the root byte - 0x30 after the accidentals are
// taken off): natural letters for XF chords, twelve semitones for style tables.
constexpr const char* NaturalRoots[16] = {"?", "C", "D", "E", "F", "G", "A", "B",
                                          "?", "?", "?", "?", "?", "?", "?", "?"};
constexpr const char* ChromaticRoots[16] = {"?", "C", "C#", "D", "Eb", "E", "F", "F#",
                                            "G", "Ab", "A", "Bb", "B", "?", "?", "?"};

// Chord types by the type byte; major has no name.
constexpr const char* ChordTypes[38] = {
    "",      "6",     "M7",    "M7(#11)", "9",     "M7(9)", "6(9)",   "aug",   "m",    "m6",
    "m7",    "m7b5",  "m(9)",  "m7(9)",   "m7_11", "mM7",   "mM7_9",  "dim",   "dim7", "7",
    "7sus4", "7b5",   "7(9)",  "7(#11)",  "7(13)", "7(b9)", "7(b13)", "7(#9)", "M7aug", "7aug",
    "1+8",   "1+5",   "sus4",  "1+2+5",   "---",   "M7b5",  "(b5)",   "mM7b5",
};

constexpr int ChordTypeCount = static_cast<int>(sizeof ChordTypes / sizeof ChordTypes[0]);

}  // namespace

std::string ChordName(uint8_t root, uint8_t type, bool chromatic) {
    if (root == 0x7F) return std::string();  // no chord
    // The high nibble counts accidentals around 3 (natural): 2, 1, 0 are one
    // to three flats, 4, 5, 6 one to three sharps.
    int index = root - 0x30;
    std::string accidentals;
    if (index < 0) {
        int flats = (15 - index) / 16;
        accidentals.append(static_cast<size_t>(flats), 'b');
        index += 16 * flats;
    }
    if (index >= 16) {
        int sharps = index / 16;
        accidentals.append(static_cast<size_t>(sharps), '#');
        index -= 16 * sharps;
    }
    const char* rootName = chromatic ? ChromaticRoots[index] : NaturalRoots[index];
    const char* typeName = type < ChordTypeCount ? ChordTypes[type] : "??";
    return strFormat("chord %s%s%s ", rootName, accidentals.c_str(), typeName);
}

}  // namespace seqlens
