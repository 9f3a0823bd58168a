// Style section and keyboard control messages (F0 43 7E ...), decoded on
// their own: the manufacturer dispatch writes nothing in front of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/source_context.h"
#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"
#include "tests/decoder_cases.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {


void expectCases(const std::vector<DecoderCase>& cases) { expectDecoded(cases, decodeStyleControl); }

TEST(StyleControl, SectionControlNamesSectionAndSwitch) {
    expectCases({
        {{0xF0, 0x43, 0x7E, /*section*/ 0x00, /*main a*/ 0x08, /*on*/ 0x7F, 0xF7},
         "Style Section Control MAIN A On "},
        {{0xF0, 0x43, 0x7E, 0x00, /*no such section*/ 0x05, /*off*/ 0x00, 0xF7},
         "Style Section Control Unknown Switch Off "},
        {{0xF0, 0x43, 0x7E, 0x00, /*break fill*/ 0x18, /*neither*/ 0x40, 0xF7},
         "Style Section Control FILL IN AB PSR-8000 or BREAK FILL Unknown Switch On/Off "},
        // two codes name the same fill-in
        {{0xF0, 0x43, 0x7E, 0x00, /*fill in*/ 0x11, 0x00, 0xF7}, "Style Section Control FILL IN BB Off "},
        {{0xF0, 0x43, 0x7E, 0x00, /*fill in*/ 0x17, 0x00, 0xF7}, "Style Section Control FILL IN BB Off "},
        {{0xF0, 0x43, 0x7E, 0x00, /*ending*/ 0x27, 0x7F, 0xF7}, "Style Section Control ENDING B PSR-8000 On "},
    });
}

TEST(StyleControl, TempoIsFourSevenBitBytesMostSignificantFirst) {
    expectCases({
        {{0xF0, 0x43, 0x7E, /*tempo*/ 0x01, /*500000*/ 0x00, 0x1E, 0x42, 0x20, 0xF7},
         "Style Tempo Control: 500000 Microsec per Quarter or 120.00 Beats per Minute"},
        {{0xF0, 0x43, 0x7E, 0x01, /*2^28 - 1*/ 0x7F, 0x7F, 0x7F, 0x7F, 0xF7},
         "Style Tempo Control: 268435455 Microsec per Quarter or 0.22 Beats per Minute"},
        {{0xF0, 0x43, 0x7E, 0x01, /*1*/ 0x00, 0x00, 0x00, 0x01, 0xF7},
         "Style Tempo Control: 1 Microsec per Quarter or 60000000.00 Beats per Minute"},
        // a quarter note of no length has no beats per minute to show
        {{0xF0, 0x43, 0x7E, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7},
         "Style Tempo Control: 0 Microsec per Quarter or ? Beats per Minute"},
    });
}

TEST(StyleControl, ChordType1NamesChordAndBassWithinTheTables) {
    expectCases({
        {{0xF0, 0x43, 0x7E, /*chord 1*/ 0x02, /*natural C*/ 0x31, /*major*/ 0x00, /*no bass*/ 0x7F, 0x00, 0xF7},
         "Style CHORD CONTROL type 1, C    "},
        {{0xF0, 0x43, 0x7E, 0x02, /*G sharp*/ 0x45, /*m7*/ 0x0A, /*bass D flat*/ 0x22, /*7*/ 0x13, 0xF7},
         "Style CHORD CONTROL type 1, G# m7 , Bass: Db 7  "},
        {{0xF0, 0x43, 0x7E, 0x02, /*B triple flat*/ 0x07, /*last type*/ 0x22, 0x7F, 0x00, 0xF7},
         "Style CHORD CONTROL type 1, Bbbb cc"},
        {{0xF0, 0x43, 0x7E, 0x02, /*no root*/ 0x60, /*7(b9)*/ 0x19, 0x7F, 0x00, 0xF7},
         "Style CHORD CONTROL type 1, ### 7(b9)"},
        // out of the tables: accidental 7, root 8, type 35 add nothing
        {{0xF0, 0x43, 0x7E, 0x02, /*accidental 7*/ 0x71, 0x00, 0x7F, 0x00, 0xF7}, "Style CHORD CONTROL type 1"},
        {{0xF0, 0x43, 0x7E, 0x02, /*root 8*/ 0x38, 0x00, 0x7F, 0x00, 0xF7}, "Style CHORD CONTROL type 1"},
        {{0xF0, 0x43, 0x7E, 0x02, 0x31, /*type 35*/ 0x23, 0x7F, 0x00, 0xF7}, "Style CHORD CONTROL type 1"},
        // the bass is checked on its own
        {{0xF0, 0x43, 0x7E, 0x02, 0x31, 0x00, /*bass C*/ 0x31, /*type 35*/ 0x23, 0xF7},
         "Style CHORD CONTROL type 1, C    "},
        {{0xF0, 0x43, 0x7E, 0x02, 0x31, /*type 35*/ 0x23, /*bass E*/ 0x33, /*sus4*/ 0x20, 0xF7},
         "Style CHORD CONTROL type 1, Bass: E sus4"},
    });
}

TEST(StyleControl, ChordType2ListsEveryNoteBeforeTheEnd) {
    expectCases({
        {{0xF0, 0x43, 0x7E, /*chord 2*/ 0x03, /*C3 E3 G3*/ 0x3C, 0x40, 0x43, 0xF7},
         "Style CHORD CONTROL type 2, n(1)=C3  n(2)=E3  n(3)=G3  "},
        {{0xF0, 0x43, 0x7E, 0x03, 0xF7}, "Style CHORD CONTROL type 2, "},
        // ten notes at most
        {{0xF0, 0x43, 0x7E, 0x03, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, /*eleventh*/ 0x3A, 0xF7},
         "Style CHORD CONTROL type 2, n(1)=C2  n(2)=C#2 n(3)=D2  n(4)=D#2 n(5)=E2  n(6)=F2  n(7)=F#2 n(8)=G2  "
         "n(9)=G#2 n(10)=A2  "},
    });
}

TEST(StyleControl, OtherKindsKeepTheUnknownSpelling) {
    expectCases({
        {{0xF0, 0x43, 0x7E, /*no such kind*/ 0x05, 0xF7}, "Style (unkown!) "},
    });
}

TEST(StyleControl, ReachedThroughTheYamahaDispatch) {
    expectDecoded({
        {"F0 43 7E 00 08 7F F7", "Style Section Control MAIN A On "},
        {"F0 43 7E 00 05 00 F7", "Style Section Control Unknown Switch Off "},
        {"F0 43 7E 01 00 1E 42 20 F7", "Style Tempo Control: 500000 Microsec per Quarter or 120.00 Beats per Minute"},
        {"F0 43 7E 02 31 00 7F 00 F7", "Style CHORD CONTROL type 1, C    "},
        {"F0 43 7E 03 3C 40 43 F7", "Style CHORD CONTROL type 2, n(1)=C3  n(2)=E3  n(3)=G3  "},
        {"F0 43 7E 05 F7", "Style (unkown!) "},
    });
}

TEST(StyleControl, ChordNotesOfAMidiFileStopBeforeF7) {
    // In a MIDI file the length field after F0 is not a note byte, and the
    // note count follows the message's length without it.
    SmfBuilder smf(0, 1, 96);
    smf.track(Track()
                  .sysex(0, hexBytes("43 7E 03 3C 40 43 F7"))
                  .sysex(96, hexBytes("43 7E 00 20 7F F7"))
                  .end());
    auto source = parse(smf.bytes());
    ASSERT_EQ(source->readError(), ReadError::Ok);
    EXPECT_EQ(eventLines(*source, Category::SysEx),
              (std::vector<std::string>{"001:01:000\tSysEx\tStyle CHORD CONTROL type 2, n(1)=C3  n(2)=E3  n(3)=G3  ",
                                        "001:02:000\tSysEx\tStyle Section Control ENDING A On "}));
}

}  // namespace
}  // namespace seqlens::test
