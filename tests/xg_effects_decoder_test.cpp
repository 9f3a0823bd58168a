#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/source_context.h"
#include "refdata/effect_definition.h"
#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"
#include "tests/sysex_bytes.h"
#include "tests/temp_dir.h"
#include "tests/test_helpers.h"

namespace seqlens {
namespace {

// A message and the text the effect decoder gives it (after the "(XG) " that
// the parameter change decoder writes first).
struct Step {
    std::vector<uint8_t> bytes;
    const char* text;
};

// One source: the decoder keeps its effect memory from message to message.
class XgEffectDecoder : public testing::Test {
protected:
    std::string decode(const std::vector<uint8_t>& bytes) {
        decoder.load(bytes.data(), static_cast<int32_t>(bytes.size()), ctx);
        decodeXgEffect(decoder);
        return decoder.result();
    }
    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            std::string hex;
            for (uint8_t b : step.bytes) hex += strHex(b);
            EXPECT_EQ(decode(step.bytes), step.text) << hex;
        }
    }
    static std::string strHex(uint8_t b) {
        const char* digits = "0123456789abcdef";
        return {digits[b >> 4], digits[b & 15], ' '};
    }

    SourceContext ctx;
    SysExDecoder decoder;
};

TEST_F(XgEffectDecoder, ReverbAndChorusParametersFollowTheLastType) {
    run({
        // F0 43 10 4C | hh mm ll | data | F7
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x45, 0xF7}, " Par  2, Data 45 "},  // no type yet
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7}, "Reverb Type Hall 1"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x45, 0xF7}, "Reverb Time 30"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x46, 0xF7}, "Reverb Time Par  2, Data 46 "},  // past table 4
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x04, 0x40, 0xF7}, "Initial Delay 100,8ms"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x07, 0x40, 0xF7}, " Par  7, Data 40 "},  // Hall 1 has no parameter 6
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x14, 0x41, 0xF7}, "Feedback Level +1"},  // parameter 15
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x0C, 0x40, 0xF7}, "Reverb Return 64 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x0D, 0x40, 0xF7}, "Reverb Pan 64"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x04, 0xF7}, "Reverb Type Unknown Type "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x45, 0xF7}, " Par  2, Data 45 "},  // forgotten with it
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x20, 0x41, 0x02, 0xF7}, "Chorus Type Chorus 5"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x22, 0x18, 0xF7}, "LFO Frequency 1,01"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x26, 0x18, 0xF7}, "Par 26, Data 18 "},  // chorus: no leading blank
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x34, 0x00, 0xF7}, "Input Mode L"},      // parameter 15
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x2C, 0x40, 0xF7}, "Chorus Return 64 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x2D, 0x00, 0xF7}, "Chorus Pan -64 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x2E, 0x7F, 0xF7}, "Send Chorus to Reverb 7f "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x01, 0x00, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x0E, 0x00, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x36, 0x00, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x02, 0x00, 0x01, 0x00, 0xF7}, "(not yet documented!)"},
    });
}

TEST_F(XgEffectDecoder, VariationRowsAndTheMultiEq) {
    run({
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x05, 0x00, 0xF7}, "Variation Type Delay LCR 2"},
        // parameter 1 in two bytes: 04 67 = 615, a time in tenths of a millisecond
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x42, 0x04, 0x67, 0xF7}, "Lch Delay 61.5ms"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x42, 0x00, 0x05, 0xF7}, "Lch Delay  0.5ms"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x54, 0x00, 0x40, 0xF7}, "Dry/Wet D=W"},   // parameter 10
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x75, 0x40, 0xF7}, "EQ High Gain 0dB"},   // parameter 16
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x70, 0x40, 0xF7}, "Par 70, Data 40 "},   // parameter 11: none
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x43, 0x00, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x56, 0x40, 0xF7}, "Variation Return 64 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x57, 0x40, 0xF7}, "Variation Pan 64 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x58, 0x01, 0xF7}, "Send Variation to Reverb 1 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x59, 0x02, 0xF7}, "Send Variation to Chorus 2 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5A, 0x00, 0xF7}, "Variation Connection: Insertion "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5A, 0x01, 0xF7}, "Variation Connection: System "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5A, 0x02, 0xF7}, "Variation Connection:  "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5B, 0x09, 0xF7}, "Variation Part 10 (default Drum Part) "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5B, 0x0F, 0xF7}, "Variation Part 16 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5B, 0x40, 0xF7}, "Variation Part AD1 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5B, 0x10, 0xF7}, "Variation Part OFF "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5C, 0x05, 0xF7}, "MW Var. Ctrl Depth 5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x5F, 0x05, 0xF7}, "AC1 Var. Crtl Depth 5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x60, 0x05, 0xF7}, "AC2 Var. Crtl Depth 5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x61, 0x05, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x7F, 0x00, 0xF7}, "Variation Type Unknown Type "},
        // 02 40: multi EQ
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x00, 0x03, 0xF7}, "EQ Type ROCK "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x00, 0x04, 0xF7}, "EQ Type CLASSIC "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x00, 0x05, 0xF7}, "EQ Type unknown Type "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x01, 0x4a, 0xF7}, "EQ Gain 1, 4a "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x03, 0x07, 0xF7}, "EQ Q1, 07 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x14, 0x01, 0xF7}, "EQ Shape 5, 01 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x08, 0x01, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x10, 0x01, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x40, 0x15, 0x01, 0xF7}, "(not yet documented!)"},
    });
}

TEST_F(XgEffectDecoder, InsertionBlockTwoSharesTheVariationSlot) {
    run({
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x05, 0x00, 0xF7}, "Variation Type Delay LCR 2"},
        // 03 01: insertion block 2 selects ER 1, and the variation parameters follow it
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x00, 0x09, 0x00, 0xF7}, "Insertion Type, Eff. Block 2, ER 1"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x42, 0x00, 0x01, 0xF7}, "Type L-H"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x02, 0x01, 0xF7}, "Insertion Eff. Block 2, Type L-H"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x30, 0x00, 0x02, 0xF7}, "Insertion Eff. Block 2, Type Rdm"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x20, 0x11, 0xF7}, "Insertion Eff. Block 2, Liveness 17"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x31, 0x00, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x00, 0x02, 0x01, 0xF7}, "Insertion Eff. Block 1, Par  2, Data  1 "},
        // block 38 is named but not remembered
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x25, 0x00, 0x05, 0x00, 0xF7}, "Insertion Type, Eff. Block 38, Delay LCR 2"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x25, 0x02, 0x05, 0xF7}, "Insertion Eff. Block 38, Par  2, Data  5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x02, 0x00, 0x7F, 0x00, 0xF7}, "Insertion Type, Eff. Block 3, Unknown Type "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x02, 0x02, 0x01, 0xF7}, "Insertion Eff. Block 3, Par  2, Data  1 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0C, 0x00, 0xF7}, "Insertion Part, Eff. Block 2, Part   1 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0C, 0x09, 0xF7}, "Insertion Part, Eff. Block 2, Part  10 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0C, 0x40, 0xF7}, "Insertion Part, Eff. Block 2, AD "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0C, 0x7F, 0xF7}, "Insertion Part, Eff. Block 2, OFF "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0C, 0x20, 0xF7}, "Insertion Part, Eff. Block 2, unknown "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0D, 0x05, 0xF7}, "MW Insertion Control Depth, Eff. Block 2, Data 5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x0E, 0x05, 0xF7}, "Bend Insertion Control Depth, Eff. Block 2, Data 5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x11, 0x05, 0xF7}, "AC2 Insertion Control Depth, Eff. Block 2, Data 5 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x01, 0x05, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x12, 0x05, 0xF7}, "(not yet documented!)"},
    });
}

// Two models of one file name the same type numbers differently.
const char* const TwoModels =
    "[Instrumente]\n"
    "XG Module;Keyboard;\n"
    "[EndInstrumente]\n"
    "[XG Module]\n"
    "[DataReverb]\n"
    "1;Concert Hall;x;1;0;1\n"
    "[EndDataReverb]\n"
    "[DataChorus]\n"
    "1;Chorus A;x;65;0;2\n"
    "[EndDataChorus]\n"
    "[DataDSPs]\n"
    "1;Echo Left;x;5;0;2\n"
    "[EndDataDSPs]\n"
    "[DataDSP1]\n"
    "[EndDataDSPs]\n"
    "[EndXG Module]\n"
    "[Keyboard]\n"
    "[DataReverb]\n"
    "1;Arena;x;1;0;3\n"
    "[EndDataReverb]\n"
    "[DataChorus]\n"
    "[EndDataChorus]\n"
    "[DataDSPs]\n"
    "1;Slap Back;x;5;0;3\n"
    "[EndDataDSPs]\n"
    "[DataDSP1]\n"
    "[EndDataDSPs]\n"
    "[EndKeyboard]\n"
    "[ParameterListen]\n"
    "[ParameterTabelle1]\n"
    "1;Time;0;0;0;0\n2;-1;0;0;0;0\n3;-1;0;0;0;0\n4;-1;0;0;0;0\n5;-1;0;0;0;0\n6;-1;0;0;0;0\n7;-1;0;0;0;0\n"
    "8;-1;0;0;0;0\n9;-1;0;0;0;0\n10;-1;0;0;0;0\n11;-1;0;0;0;0\n12;-1;0;0;0;0\n13;-1;0;0;0;0\n14;-1;0;0;0;0\n"
    "15;-1;0;0;0;0\n16;Sixteenth;0;0;0;-1\n"
    "[EndParameter1]\n"
    "[ParameterTabelle2]\n"
    "1;Delay;0;0;0;50\n"
    "[EndParameter2]\n"
    "[ParameterTabelle3]\n"
    "1;Length;0;0;0;0\n"
    "[EndParameter3]\n"
    "[TableListen]\n"
    "[Table0]\n"
    "short;medium;long\n"
    "[EndTable0]\n"
    "[Table51]\n"                 // tables up to 51 in use: times show as milliseconds
    "Off;On\n"
    "[EndTable51]\n"
    "[EndTableListen]\n";

class XgEffectDecoderWithFile : public XgEffectDecoder {
protected:
    void SetUp() override {
        path = test::testTempDir() + "two_models.4xg";
        std::ofstream(path, std::ios::binary) << TwoModels;
        ListMessageSink sink;
        ASSERT_TRUE(module.readModelList(path, sink));
        ASSERT_TRUE(keyboard.readModelList(path, sink));
        ASSERT_TRUE(module.loadModel(0, sink));
        ASSERT_TRUE(keyboard.loadModel(1, sink));
    }
    std::string path;
    EffectDefinitionFile module, keyboard;
};

TEST_F(XgEffectDecoderWithFile, TheChosenModelNamesTypesAndParameters) {
    ctx.env.effects = &module;
    run({
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7}, "Reverb Type Concert Hall"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x01, 0xF7}, "Time medium"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x15, 0x07, 0xF7}, "Sixteenth 7"},  // parameter 16
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x03, 0x01, 0xF7}, " Par  3, Data  1 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x20, 0x41, 0x00, 0xF7}, "Chorus Type Chorus A"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x22, 0x7B, 0xF7}, "Delay 12.300000 ms"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x05, 0x00, 0xF7}, "Variation Type Echo Left"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x42, 0x00, 0x7B, 0xF7}, "Delay 12.3ms"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x01, 0x02, 0x7B, 0xF7}, "Insertion Eff. Block 2, Delay 12.3ms"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x25, 0x00, 0x05, 0x00, 0xF7}, "Insertion Type, Eff. Block 38, Echo Left"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x03, 0x25, 0x02, 0x7B, 0xF7}, "Insertion Eff. Block 38, Par  2, Data 7b "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x01, 0xF7}, "Reverb Type Unknown Type"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x01, 0xF7}, " Par  2, Data  1 "},
        {{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x20, 0x41, 0x01, 0xF7}, "Chorus Type Unknown Type "},
    });

    SourceContext other;
    SysExDecoder second;
    other.env.effects = &keyboard;
    const std::vector<uint8_t> type = {0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7};
    const std::vector<uint8_t> time = {0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x01, 0xF7};
    second.load(type.data(), static_cast<int32_t>(type.size()), other);
    decodeXgEffect(second);
    EXPECT_EQ(second.result(), "Reverb Type Arena");
    second.load(time.data(), static_cast<int32_t>(time.size()), other);
    decodeXgEffect(second);
    EXPECT_EQ(second.result(), "Length medium");
}

TEST_F(XgEffectDecoderWithFile, RememberedListNumbersSurviveAChangeOfNames) {
    // Selected under the built-in catalogue: Hall 1, list 101.
    run({{{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7}, "Reverb Type Hall 1"}});
    ctx.env.effects = &module;  // the file has no list 101
    run({{{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x02, 0x45, 0xF7}, " Par  2, Data 45 "}});
    // Selected under the file: Echo Left, its list 2; read back by the catalogue's list 2.
    run({{{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x05, 0x00, 0xF7}, "Variation Type Echo Left"}});
    ctx.env.effects = nullptr;
    run({{{0xF0, 0x43, 0x10, 0x4C, 0x02, 0x01, 0x42, 0x00, 0x45, 0xF7}, "Reverb Time 30"}});
}

TEST_F(XgEffectDecoderWithFile, AMidiFileIsNamedByTheModelInItsEnvironment) {
    test::SmfBuilder smf(0, 1, 96);
    smf.track(test::Track()
                  .sysex(0, test::hexBytes("43 10 4C 02 01 00 01 00 F7"))
                  .sysex(0, test::hexBytes("43 10 4C 02 01 02 01 F7"))
                  .end());
    AnalysisEnvironment env;
    env.effects = &keyboard;
    auto midi = test::parse(smf.bytes(), "test.mid", env);
    EXPECT_EQ(test::eventLines(*midi, Category::SysEx),
              (std::vector<std::string>{"001:01:000\tSysEx\t(XG) Reverb Type Arena",
                                        "001:01:000\tSysEx\t(XG) Length medium"}));
}

TEST(XgEffectLine, TheWholeDispatchWritesTheModelPrefixThenTheEffectText) {
    struct Case {
        const char* message;
        const char* text;
    } cases[] = {
        {"F0 43 10 4C 02 01 00 01 00 F7", "(XG) Reverb Type Hall 1"},
        {"F0 43 10 4C 02 01 02 45 F7", "(XG)  Par  2, Data 45 "},  // a fresh source knows no type yet
        {"F0 43 10 49 02 01 20 41 02 F7", "(unknown Mod. 49) Chorus Type Chorus 5"},
        {"F0 43 10 4C 02 40 00 03 F7", "(XG) EQ Type ROCK "},
        {"F0 43 10 4C 02 01 5B 09 F7", "(XG) Variation Part 10 (default Drum Part) "},
        {"F0 43 10 4C 03 25 00 05 00 F7", "(XG) Insertion Type, Eff. Block 38, Delay LCR 2"},
        {"F0 43 10 4C 02 05 00 00 F7", "(XG) (not yet documented!)"},
    };
    for (const Case& c : cases) EXPECT_EQ(test::decodeHex(c.message), c.text) << c.message;
}

TEST(XgEffectLine, AMidiFileRemembersItsTypesAcrossTracks) {
    using test::hexBytes;
    test::SmfBuilder smf(1, 2, 96);
    smf.track(test::Track()
                  .sysex(0, hexBytes("43 10 4C 02 01 00 01 00 F7"))   // reverb Hall 1
                  .sysex(0, hexBytes("43 10 4C 03 01 00 09 00 F7"))   // insertion block 2: ER 1
                  .end());
    smf.track(test::Track()
                  .sysex(96, hexBytes("43 10 4C 02 01 02 45 F7"))     // reverb parameter 1
                  .sysex(0, hexBytes("43 10 4C 02 01 42 00 01 F7"))   // variation parameter 1, shared slot
                  .end());
    auto midi = test::parse(smf.bytes());
    ASSERT_EQ(midi->readError(), ReadError::Ok);
    EXPECT_EQ(test::eventLines(*midi, Category::SysEx),
              (std::vector<std::string>{"001:01:000\tSysEx\t(XG) Reverb Type Hall 1",
                                        "001:01:000\tSysEx\t(XG) Insertion Type, Eff. Block 2, ER 1",
                                        "001:02:000\tSysEx\t(XG) Reverb Time 30",
                                        "001:02:000\tSysEx\t(XG) Type L-H"}));

    // Another source of the same bytes starts without remembered types.
    auto alone = test::parse(test::SmfBuilder(0, 1, 96)
                                 .track(test::Track().sysex(0, hexBytes("43 10 4C 02 01 02 45 F7")).end())
                                 .bytes());
    EXPECT_EQ(test::eventLines(*alone, Category::SysEx),
              (std::vector<std::string>{"001:01:000\tSysEx\t(XG)  Par  2, Data 45 "}));
}

TEST(XgEffectLine, LinesBuiltAgainNameEachParameterByTheTypesBeforeIt) {
    using test::hexBytes;
    test::SmfBuilder smf(0, 1, 96);
    smf.track(test::Track()
                  .sysex(0, hexBytes("43 10 4C 02 01 02 45 F7"))      // reverb parameter before any type
                  .sysex(0, hexBytes("43 10 4C 02 01 00 01 00 F7"))   // reverb Hall 1
                  .end());
    auto midi = test::parse(smf.bytes());
    const std::vector<std::string> expected{"001:01:000\tSysEx\t(XG)  Par  2, Data 45 ",
                                            "001:01:000\tSysEx\t(XG) Reverb Type Hall 1"};
    EXPECT_EQ(test::eventLines(*midi, Category::SysEx), expected);
    // A new instrument definition builds every line again, from the start of the file.
    midi->resetTexts();
    EXPECT_EQ(test::eventLines(*midi, Category::SysEx), expected);
}

}  // namespace
}  // namespace seqlens
