// Yamaha keyboard and Clavinova messages (F0 43 73 ...), decoded on their own:
// the manufacturer dispatch writes nothing in front of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/source_context.h"
#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"
#include "tests/decoder_cases.h"

namespace seqlens::test {
namespace {

std::string decodeKeyboard(const std::vector<uint8_t>& bytes) { return decodeHex(bytes, decodeKeyboardMessage); }

void expectCases(const std::vector<DecoderCase>& cases) { expectDecoded(cases, decodeKeyboardMessage); }

TEST(KeyboardMessage, NamesTheClockAndTheModelAndRejectsOtherIds) {
    expectCases({
        {{0xF0, 0x43, 0x73, /*id*/ 0x01, /*clock*/ 0x02, 0xF7}, "Clavinova Internal Clock "},
        {{0xF0, 0x43, 0x73, /*id*/ 0x01, /*clock*/ 0x03, 0xF7}, "Clavinova External Clock "},
        // the model id ends the text whatever follows
        {{0xF0, 0x43, 0x73, /*model*/ 0x45, /*ignored*/ 0x01, 0x02, 0xF7}, "Clavinova CVP-98/96/94/92"},
        {{0xF0, 0x43, 0x73, /*id*/ 0x02, /*clock*/ 0x02, 0xF7}, "Clavinova unknown ID"},
        {{0xF0, 0x43, 0x73, /*id*/ 0x01, /*kind*/ 0x07, 0xF7}, "Clavinova "},
    });
}

TEST(KeyboardMessage, OrganFlutesSpanThreeMoreLinesAndSkipTheThirdFootage) {
    const std::vector<uint8_t> flutes = {
        0xF0, 0x43, 0x73, 0x01, /*organ flutes*/ 0x06,
        /*layout*/ 0x0B, 0x00, 0x00, 0x01, 0x06,
        /*channel*/ 0x02,
        /*1' 1 1/3' (unshown) 2' 2 2/3' 4' 5 1/3' 8' 16'*/ 0x08, 0x07, 0x7F, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
        /*attack 2' 2 2/3' 4'*/ 0x0A, 0x0B, 0x0C,
        /*length response*/ 0x0D, 0x0E,
        /*mode: first*/ 0x01, /*wave: sine*/ 0x00, /*volume*/ 0x64, 0xF7};
    EXPECT_EQ(decodeKeyboard(flutes),
              "Clavinova Organ Flute:\n"
              "\t\t\tChan 3, 1' 8, 1 1/3' 7, 2' 6, 2 2/3' 5, 4' 4, 5 1/3' 3, 8' 2, 16' 1,\n"
              "\t\t\tAttack: 2' 10, 2 2/3' 11, 4' 12, length 13, response 14, mode First,\n"
              "\t\t\twave variation Sine ,volume 100");

    std::vector<uint8_t> eachToneWheel = flutes;
    eachToneWheel[25] = 0x00;  // mode: each
    eachToneWheel[26] = 0x05;  // wave: any other value is the tone wheel
    const std::string text = decodeKeyboard(eachToneWheel);
    EXPECT_NE(text.find("mode Each,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("wave variation Tone Wheel ,volume 100"), std::string::npos) << text;

    // Every field at its largest still fits the line: nothing is cut off.
    std::vector<uint8_t> loud(flutes.begin(), flutes.begin() + 10);
    loud.insert(loud.end(), 18, 0xFF);
    loud.push_back(0xF7);
    EXPECT_EQ(decodeKeyboard(loud),
              "Clavinova Organ Flute:\n"
              "\t\t\tChan 256, 1' 255, 1 1/3' 255, 2' 255, 2 2/3' 255, 4' 255, 5 1/3' 255, 8' 255, 16' 255,\n"
              "\t\t\tAttack: 2' 255, 2 2/3' 255, 4' 255, length 255, response 255, mode First,\n"
              "\t\t\twave variation Tone Wheel ,volume 255");

    std::vector<uint8_t> otherLayout = flutes;
    otherLayout[9] = 0x07;
    EXPECT_EQ(decodeKeyboard(otherLayout), "Clavinova unknown Clavinova SysEx ");
}

TEST(KeyboardMessage, SettingsNameThePartAndTheValue) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x11, /*part*/ 0x00, /*split*/ 0x14, /*key*/ 0x3C, 0xF7},
         "Clavinova Split Key No. 60 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*fingering*/ 0x40, /*fingered*/ 0x02, 0xF7},
         "Clavinova Fingering Fingered  "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*fingering*/ 0x40, /*multi finger*/ 0x07, 0xF7},
         "Clavinova Fingering Multi Finger  "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*fingering*/ 0x40, /*no mode*/ 0x03, 0xF7},
         "Clavinova Fingering  "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, /*bass*/ 0x0A, /*accomp volume*/ 0x42, 0x64, 0xF7},
         "Clavinova Part: Bass  Accomp Volume 100 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, /*rhythm*/ 0x05, /*accomp volume*/ 0x42, 0x00, 0xF7},
         "Clavinova Part: Rythm  Accomp Volume 0 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, /*no part*/ 0x01, /*accomp volume*/ 0x42, 0x7F, 0xF7},
         "Clavinova Part:  Accomp Volume 127 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, /*part 3*/ 0x02, /*dual detune*/ 0x43, 0x46, 0xF7},
         "Clavinova Part   3 Dual Detune 6 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, /*part 16*/ 0x0F, /*dual detune*/ 0x43, 0x00, 0xF7},
         "Clavinova Part  16 Dual Detune -64 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*realtime control off*/ 0x45, 0x01, 0xF7},
         "Clavinova Part   1 Volume and Expression Realtime Control Off: off:  "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*realtime control off*/ 0x45, 0x00, 0xF7},
         "Clavinova Part   1 Volume and Expression Realtime Control Off: on  "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*no such setting*/ 0x41, 0x00, 0xF7}, "Clavinova "},
    });
}

TEST(KeyboardMessage, VocalHarmonyRoutingAndGuide) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, /*vocal harmony*/ 0x50, /*pitch to note*/ 0x00, /*on*/ 0x05, 0xF7},
         "Clavinova Vocal Harmony Pitch to Note On "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, 0x50, /*pitch to note*/ 0x00, /*off*/ 0x00, 0xF7},
         "Clavinova Vocal Harmony Pitch to Note Off "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, 0x50, /*pitch to note part*/ 0x01, /*right3*/ 0x03, 0xF7},
         "Clavinova Vocal Harmony Pitch to Note Part Right3 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, 0x50, /*pitch to note part*/ 0x01, 0x05, 0xF7},
         "Clavinova Vocal Harmony Pitch to Note Part unknown "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, 0x50, /*vocoder part*/ 0x10, /*lower*/ 0x02, 0xF7},
         "Clavinova Vocal Harmony Vocoder Part Lower "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, 0x50, /*vocoder part*/ 0x10, 0x03, 0xF7},
         "Clavinova Vocal Harmony Vocoder Part unknown "},
        {{0xF0, 0x43, 0x73, 0x01, 0x11, 0x00, 0x50, /*other*/ 0x02, 0x00, 0xF7},
         "Clavinova Vocal Harmony unknown VH"},
        {{0xF0, 0x43, 0x73, 0x01, /*guide*/ 0x1F, 0x00, /*left only*/ 0x02, /*vocal cue*/ 0x04, 0xF7},
         "Clavinova Guide RightCh=On, LeftCh=Off, Vocal Cue Time "},
        {{0xF0, 0x43, 0x73, 0x01, /*guide*/ 0x1F, 0x00, /*neither*/ 0x03, /*off*/ 0x00, 0xF7},
         "Clavinova Guide RightCh=Off, LeftCh=Off, Guide Off "},
        {{0xF0, 0x43, 0x73, 0x01, /*guide*/ 0x1F, 0x00, 0x04, 0x05, 0xF7},
         "Clavinova Guide Part unknown  Mode unknown "},
    });
}

TEST(KeyboardMessage, HarmonyEchoSwitchTypeAndSettings) {
    expectCases({
        // the short form is the switch
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*echo*/ 0x04, 0x00, 0x00, /*on*/ 0x01, 0xF7}, "Clavinova Harmony Echo ON"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, 0x00, /*off*/ 0x00, 0xF7}, "Clavinova Harmony Echo OFF"},
        // the type: the panel text and the type's name follow each other without a separator
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, 0x00, /*type*/ 0x02, /*trio*/ 0x01, 0x00, 0xF7},
         "Clavinova Harmony Echo Type: cc 1, dd 0Harmony Echo Standard Trio"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, 0x00, 0x02, /*trio, no third*/ 0x01, 0x02, 0xF7},
         "Clavinova Harmony Echo Type: cc 1, dd 2Harmony Echo Unknown SysEx"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, 0x00, 0x02, /*past trill*/ 0x0D, 0x00, 0xF7},
         "Clavinova Harmony Echo Type: cc 13, dd 0Harmony Echo "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, 0x00, /*neither*/ 0x03, 0x05, 0xF7},
         "Clavinova Unknown SysEx"},
        // b4 = 51 gives the type's name alone
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x04, 0x00, 0x00, 0x02, /*4-way close*/ 0x04, 0x01, 0xF7},
         "Clavinova Harmony Echo 4-Way Close2"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x04, 0x00, 0x00, 0x02, /*trill*/ 0x0C, 0x00, 0xF7},
         "Clavinova Harmony Echo Trill"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, /*assign*/ 0x02, /*multi*/ 0x11, 0xF7},
         "Clavinova Harmony Echo Assign Multi"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, /*assign*/ 0x02, 0x04, 0xF7},
         "Clavinova Harmony Echo Assign Unknown"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, /*chord note only*/ 0x03, 0x00, 0xF7},
         "Clavinova Chord Note Only: OFF"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, /*touch limit*/ 0x04, 0x7F, 0xF7}, "Clavinova Touch Limit: 127"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, /*volume*/ 0x05, 0x64, 0xF7},
         "Clavinova Harmony Echo Volume: 100"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, 0x00, /*other*/ 0x06, 0x00, 0xF7},
         "Clavinova Unknown Harmony Echo SysEx"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x04, /*not 0*/ 0x01, 0x05, 0x64, 0xF7}, "Clavinova Unknown SysEx"},
    });
}

TEST(KeyboardMessage, MultiPadKeepsItsSpelling) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*multi pad*/ 0x07, 0x00, 0x00, /*volume*/ 0x50, 0xF7},
         "Clavinova Multi-Pad Volume: 80"},
        // only both b6 and b7 set reject the message at once
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x07, 0x01, 0x00, /*volume*/ 0x40, 0xF7}, "Clavinova Multi-Pad Volume: 64"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x07, 0x01, 0x02, 0x40, 0xF7}, "Clavinova Unknowm Multi-Pad SysEx"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x07, 0x00, 0x00, /*number*/ 0x02, 0x03, 0x01, 0xF7},
         "Clavinova Multi-Pad Number: cc 3, dd 1"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x07, 0x00, 0x00, /*neither*/ 0x05, 0x03, 0x01, 0xF7},
         "Clavinova Unknowm Multi-Pad SysEx"},
    });
}

TEST(KeyboardMessage, PartSwitches) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*parts*/ 0x08, /*right1*/ 0x00, /*part*/ 0x00, /*on*/ 0x01, 0xF7},
         "Clavinova Part Right1 ON "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*right3*/ 0x02, /*dsp variation*/ 0x01, 0x00, 0xF7},
         "Clavinova DSP Variation Right3 OFF "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*left*/ 0x03, /*left hold*/ 0x02, 0x7F, 0xF7},
         "Clavinova Left Hold ON "},
        // left hold of any other part says nothing
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*right1*/ 0x00, /*left hold*/ 0x02, 0x7F, 0xF7}, "Clavinova "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*right2*/ 0x01, /*octave*/ 0x03, /*-1*/ 0x3F, 0xF7},
         "Clavinova Octave Right2 -1 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*right2*/ 0x01, /*octave*/ 0x03, 0x43, 0xF7},
         "Clavinova Octave Right2 error "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*left*/ 0x03, /*voice set volume*/ 0x04, 0x50, 0xF7},
         "Clavinova Voice Set Volume Left: 80"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, /*no part*/ 0x05, /*dsp*/ 0x08, 0x01, 0xF7},
         "Clavinova DSP Unknown ON "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x08, 0x00, /*other*/ 0x05, 0x01, 0xF7}, "Clavinova Unknown SysEx"},
    });
}

TEST(KeyboardMessage, ScoreAndLessonDisplay) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*score*/ 0x12, 0x00, /*left part*/ 0x00, 0x7F, 0xF7},
         "Clavinova Left Part ON"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*lyrics*/ 0x02, /*neither*/ 0x40, 0xF7},
         "Clavinova Lyrics Part Score ?"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*note colour*/ 0x0B, 0x00, 0xF7}, "Clavinova Note colour OFF"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*size*/ 0x05, 0x03, 0xF7},
         "Clavinova Score representation very large "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*size*/ 0x05, 0x04, 0xF7}, "Clavinova Score representation ?"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*left channel*/ 0x06, 0x0F, 0xF7}, "Clavinova Left channel 16 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*left channel*/ 0x06, 0x10, 0xF7}, "Clavinova Left channel ?"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*right channel*/ 0x07, 0x7E, 0xF7},
         "Clavinova Right channel OFF "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*right channel*/ 0x07, 0x7F, 0xF7},
         "Clavinova Right channel AUTO "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*quantize*/ 0x09, 0x02, 0xF7}, "Clavinova Quantize 1/16 "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*note names*/ 0x0A, 0x01, 0xF7}, "Clavinova Note Names Fixed Do "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*note names*/ 0x0A, 0x03, 0xF7}, "Clavinova Note Names ?"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, 0x00, /*other*/ 0x0C, 0x00, 0xF7}, "Clavinova Unknown SysEx"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x12, /*not 0*/ 0x01, 0x00, 0x7F, 0xF7}, "Clavinova Unknown SysEx"},
    });
}

TEST(KeyboardMessage, SongControlAndOtherPanels) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*song*/ 0x19, 0x00, 0x00, /*start*/ 0x00, 0xF7}, "Clavinova Play Start "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x19, 0x00, 0x00, /*pause*/ 0x02, 0xF7}, "Clavinova Play Pause "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x19, 0x00, 0x00, 0x03, 0xF7}, "Clavinova Unknown SysEx "},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, 0x19, 0x00, /*not 0*/ 0x01, 0x00, 0xF7}, "Clavinova Unknown SysEx"},
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*no such panel*/ 0x20, 0x00, 0x00, 0x00, 0xF7}, "Clavinova Unknown SysEx"},
    });
}

TEST(KeyboardMessage, KeyboardDisplayFollowsThePanelText) {
    expectCases({
        {{0xF0, 0x43, 0x73, 0x01, 0x51, /*display*/ 0x09, 0x00, /*copy*/ 0x00, 0x00, 0xF7},
         "Clavinova Keyboard Display Copy"},
        // b4 = 50 has no panel 09: its complaint comes first
        {{0xF0, 0x43, 0x73, 0x01, 0x50, /*display*/ 0x09, 0x00, /*copy*/ 0x00, 0x00, 0xF7},
         "Clavinova Unknown SysExKeyboard Display Copy"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x09, 0x00, /*save fd*/ 0x01, 0x00, 0xF7}, "Clavinova Keyboard Display Save FD"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x09, 0x00, /*save*/ 0x02, 0x01, /*hd*/ 0x02, 0xF7},
         "Clavinova Keyboard Display Save HD"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x09, 0x00, /*save*/ 0x02, 0x01, /*card or usb*/ 0x03, 0xF7},
         "Clavinova Keyboard Display Save Smart Media or USB"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x09, 0x00, /*save*/ 0x02, 0x01, /*usb*/ 0x04, 0xF7},
         "Clavinova Keyboard Display Save USB Device"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x09, 0x00, /*save*/ 0x02, 0x01, /*no medium*/ 0x05, 0xF7},
         "Clavinova Keyboard Display"},
        {{0xF0, 0x43, 0x73, 0x01, 0x51, 0x09, /*not 0*/ 0x01, 0x00, 0x00, 0xF7}, "Clavinova "},
    });
}

TEST(KeyboardMessage, ReachedThroughTheYamahaDispatch) {
    expectDecoded({
        {"F0 43 73 01 02 F7", "Clavinova Internal Clock "},
        {"F0 43 73 45 01 02 F7", "Clavinova CVP-98/96/94/92"},
        {"F0 43 73 01 11 0A 42 64 F7", "Clavinova Part: Bass  Accomp Volume 100 "},
        {"F0 43 73 01 50 19 00 00 00 F7", "Clavinova Play Start "},
        {"F0 43 73 01 50 04 00 00 02 01 00 F7", "Clavinova Harmony Echo Type: cc 1, dd 0Harmony Echo Standard Trio"},
        {"F0 43 73 01 50 09 00 00 00 F7", "Clavinova Unknown SysExKeyboard Display Copy"},
        {"F0 43 73 01 50 07 01 02 40 F7", "Clavinova Unknowm Multi-Pad SysEx"},
        // a device number in the low nibble is not this decoder's
        {"F0 43 74 01 02 F7", "Type 74 not yet documented"},
    });
}

// The head in hex, the name's bytes, the tail in hex.
std::vector<uint8_t> withName(const char* head, const std::string& name, const char* tail = "00 F7") {
    std::vector<uint8_t> bytes = hexBytes(head);
    bytes.insert(bytes.end(), name.begin(), name.end());
    std::vector<uint8_t> end = hexBytes(tail);
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

constexpr const char* LoadRegistration = "F0 43 73 01 | 52 26 03 00 00 00";

TEST(KeyboardMessage, ARegistrationLoadShowsItsFileNameQuoted) {
    expectCases({
        {withName(LoadRegistration, "USB:/Gigs/Song/X.T556.rgt"),
         "Clavinova Load Registration Bank \"USB:/Gigs/Song/X.T556.rgt\""},
        // The name ends at its 00; what follows it is not the name's.
        {withName(LoadRegistration, "User:/A.rgt", "00 41 42 F7"), "Clavinova Load Registration Bank \"User:/A.rgt\""},
        // Without its 00 the name runs to the F7.
        {withName(LoadRegistration, "Preset:/B.rgt", "F7"), "Clavinova Load Registration Bank \"Preset:/B.rgt\""},
        {withName(LoadRegistration, "", "00 F7"), "Clavinova Load Registration Bank \"\""},
        // Quote, backslash and bytes that are not printable as \xNN.
        {withName(LoadRegistration, "a\"b\\c\x01", "00 F7"),
         "Clavinova Load Registration Bank \"a\\x22b\\x5Cc\\x01\""},
    });
    DecoderRun run;
    const SysExDescription answer = run.describe(withName(LoadRegistration, "USB:/X.rgt"));
    EXPECT_EQ(answer.parameter, "Registration Bank");
    EXPECT_EQ(answer.value, "\"USB:/X.rgt\"");
}

TEST(KeyboardMessage, DataBytesOfOtherKindsAreNeverShownAsText) {
    // Printable data bytes ("AB", "Song") in kinds that carry numbers, and in
    // b4 = 52 kinds the name table does not list: no quote, no letters.
    const std::vector<std::vector<uint8_t>> numbers = {
        withName("F0 43 73 01 | 51 05 00 03 04 00 00", "AB", "F7"),  // a style chosen by number
        withName("F0 43 73 01 | 52 26 04 00 00 00", "Song.mid"),     // another kind of the same family
        withName("F0 43 73 01 | 52 27 03 00 00 00", "Song.mid"),
        withName("F0 43 73 01 | 52", "USB:/X.rgt"),
        withName("F0 43 73 01 | 50 08 00 00", "A", "F7"),            // a part switch
    };
    for (const std::vector<uint8_t>& message : numbers) {
        std::string text = decodeKeyboard(message);
        EXPECT_EQ(text.find('"'), std::string::npos) << text;
        EXPECT_EQ(text.find("AB"), std::string::npos) << text;
        EXPECT_EQ(text.find("Song"), std::string::npos) << text;
        EXPECT_EQ(text.find("USB"), std::string::npos) << text;
    }
    EXPECT_EQ(decodeKeyboard(numbers[0]), "Clavinova ");
    EXPECT_EQ(decodeKeyboard(numbers[1]), "Clavinova ");
    EXPECT_EQ(decodeKeyboard(numbers[4]), "Clavinova Part Right1 ON ");
}

TEST(KeyboardMessage, ANameLongerThanTheBufferIsToldAsCut) {
    std::string path = "USB:/" + std::string(600, 'd');
    std::string text = decodeKeyboard(withName(LoadRegistration, path));
    // The buffer holds the bytes after F0: 43 73 01 and the six of the kind first.
    const std::string seen = path.substr(0, SysExDecoder::BufferSize - 9);
    EXPECT_EQ(text, "Clavinova Load Registration Bank \"" + seen + "\" ...");
}

}  // namespace
}  // namespace seqlens::test
