// Style section and keyboard control messages, F0 43 7E b3 ...: which style
// section plays, the style tempo, and the chord the accompaniment follows.
#include <cstdint>
#include <iterator>

#include "events/names.h"
#include "sysex/decoders.h"
#include "refdata/gm_names.h"
#include "sysex/keyboard_style_tables.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

namespace {

using namespace keyboard;

// b3 = 00: a section switched on or off.
void decodeSectionControl(SysExDecoder& d) {
    d.appendText("Section Control ");
    d.appendFormat("%s %s ", codeTextOr(StyleSections, d.byte(4), UnknownStyleSection),
                   codeTextOr(SectionSwitches, d.byte(5), UnknownSectionSwitch));
}

// b3 = 01: the tempo in microseconds per quarter note, four 7-bit bytes,
// most significant first.
void decodeTempoControl(SysExDecoder& d) {
    int32_t tempo = 0;
    for (int32_t n = 4; n <= 7; ++n) tempo = tempo * 128 + d.byte(n);
    if (tempo == 0) {
        // No quarter note lasts no time: say so instead of dividing by zero.
        d.appendFormat("Tempo Control: %i Microsec per Quarter or ? Beats per Minute", tempo);
        return;
    }
    d.appendFormat("Tempo Control: %i Microsec per Quarter or %4.2f Beats per Minute", tempo,
                   60000000.0 / tempo);
}

// The chord of a root byte and a chord type byte after `lead`; nothing when
// a part of it lies outside the name tables.
void appendStyleChord(SysExDecoder& d, const char* lead, uint32_t root, uint32_t type) {
    const int accidental = static_cast<int>(root / 16);
    const int tone = static_cast<int>(root & 0x0F);
    const int chord = static_cast<int>(type);
    if (accidental >= StyleChordAccidentalCount || tone >= StyleChordRootCount || chord >= StyleChordTypeCount) return;
    d.appendText(lead);
    d.appendFormat("%s%s %s", styleChordRootName(tone), styleChordAccidental(accidental), styleChordTypeName(chord));
}

// b3 = 02: chord and, unless b6 is 7F, its bass.
void decodeChordType1(SysExDecoder& d) {
    constexpr uint32_t NoBass = 0x7F;
    d.appendText("CHORD CONTROL type 1");
    appendStyleChord(d, ", ", d.byte(4), d.byte(5));
    if (d.byte(6) != NoBass) appendStyleChord(d, ", Bass: ", d.byte(6), d.byte(7));
}

// b3 = 03: the chord as a list of notes, every note byte before F7.
void decodeChordType2(SysExDecoder& d) {
    d.appendText("CHORD CONTROL type 2, ");
    for (int32_t i = 1; i <= MaxChordNotes && i <= d.length() - 4; ++i) {
        d.appendFormat("n(%i)=%s ", i, NoteName(d.byte(3 + i)).c_str());
    }
}

}  // namespace

void decodeStyleControl(SysExDecoder& d) {
    d.appendText("Style ");
    switch (d.byte(3)) {
    case 0x00:
        decodeSectionControl(d);
        break;
    case 0x01:
        decodeTempoControl(d);
        break;
    case 0x02:
        decodeChordType1(d);
        break;
    case 0x03:
        decodeChordType2(d);
        break;
    default:
        d.appendUnknownValue();
        break;
    }
}

}  // namespace seqlens
