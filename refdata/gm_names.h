// General MIDI and controller name tables, and the names the style chord
// messages build their chord texts from. Every lookup answers the empty text
// for an index outside its table.
#pragma once

namespace seqlens {

// Program number + 1, a blank and the General MIDI name of program 0..127
// ("1 Acoustic Grand" .. "128 Gunshot").
const char* gmProgramName(int program);
// The General MIDI percussion name of key `note` ("Acoustic Snare" for 38;
// keys without a sound answer "1?" .. "34?", "82?" .. "127?"). Note 0 and
// notes above 127 answer the empty text.
const char* gmPercussionName(int note);
// Controller number in three digits, a blank and the name ("007 Main Volume").
const char* controllerName(int controller);
// Banks (MSB x 128 + LSB, -256 for channel 10 without a bank select) whose
// programs are drum kits: MSB 64, 126 or 127 with LSB 0, and General MIDI
// percussion.
constexpr bool isPercussionBank(int bankNumber) {
    return bankNumber == 64 * 128 || bankNumber == 126 * 128 || bankNumber == 127 * 128 || bankNumber == -256;
}
// "C", "C#" .. "B" for a note number modulo 12.
const char* pitchClassName(int pitchClass);

// Style chord messages: root by the low nibble of the root byte (0..7, 0 is
// the empty text), accidental by its high nibble (0..6: "bbb" .. "###", 3 is
// natural), chord type by the type byte (0..34; some names end in blanks).
inline constexpr int StyleChordRootCount = 8;
inline constexpr int StyleChordAccidentalCount = 7;
inline constexpr int StyleChordTypeCount = 35;
const char* styleChordRootName(int lowNibble);
const char* styleChordAccidental(int highNibble);
const char* styleChordTypeName(int type);

}  // namespace seqlens
