// XG special effect block, high address 04 (F0 43 10 4C 04 mm ll v w F7),
// decoded on its own: in a protocol line the XG model prefix stands before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/source_context.h"
#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"
#include "tests/decoder_cases.h"
#include "sysex/vocal_harmony_tables.h"

namespace seqlens::test {
namespace {

std::string decodeSpecial(const std::vector<uint8_t>& bytes) { return decodeHex(bytes, decodeXgSpecialEffect); }

// A parameter change of the vocal harmony block: mid address 00, low address `ll`.
std::vector<uint8_t> vh(uint8_t ll, uint8_t v, uint8_t w = 0x00) {
    return {0xF0, 0x43, 0x10, 0x4C, /*special effect*/ 0x04, /*mid*/ 0x00, ll, v, w, 0xF7};
}

void expectCases(const std::vector<DecoderCase>& cases) { expectDecoded(cases, decodeXgSpecialEffect); }

TEST(VocalHarmony, OnlyMidAddressZeroIsDecoded) {
    expectCases({
        {{0xF0, 0x43, 0x10, 0x4C, 0x04, /*mid*/ 0x01, /*low*/ 0x00, 0x00, 0xF7}, "(not yet documented!)"},
        {{0xF0, 0x43, 0x10, 0x4C, 0x04, /*mid*/ 0x00, /*harmony mode*/ 0x02, 0x03, 0xF7},
         "(Spec. Eff.) VH Harmony Mode 3 "},
    });
}

TEST(VocalHarmony, TypesByMsbAndLsbKeepTheirTrailingBlanks) {
    expectCases({
        {vh(/*type*/ 0x00, /*msb*/ 0x0C, /*lsb*/ 0x06), "(Spec. Eff.) VH Vocoder"},
        {vh(0x00, 0x0C, 0x00), "(Spec. Eff.) VH StandardDuet "},
        {vh(0x00, 0x0C, 0x05), "(Spec. Eff.) VH Destiny's Pop "},
        {vh(0x00, 0x0C, /*in the gap*/ 0x18), "(Spec. Eff.) VH (not yet documented!)"},
        {vh(0x00, 0x0C, 0x30), "(Spec. Eff.) VH RobotVoice "},
        {vh(0x00, 0x0D, 0x09), "(Spec. Eff.) VH SynthVocoder AmbientFX "},
        {vh(0x00, 0x59, 0x5C), "(Spec. Eff.) VH Vocoder FalsettTrio "},
        {vh(0x00, 0x59, 0x79), "(Spec. Eff.) VH Vocoder Pop Vocal "},
        {vh(0x00, 0x5A, 0x2A), "(Spec. Eff.) VH Chordal 2UnisonoLow "},
        {vh(0x00, 0x5A, 0x5B), "(Spec. Eff.) VH Chordal KaraokePich "},
        {vh(0x00, 0x40, 0x00), "(Spec. Eff.) VH Thru "},
        {vh(0x00, 0x40, 0x01), "(Spec. Eff.) VH (not yet documented!)"},
        {vh(0x00, 0x5B, 0x00), "(Spec. Eff.) VH Detune XG "},
        {vh(0x00, 0x5C, 0x11), "(Spec. Eff.) VH Speedy Mouse "},
        {vh(0x00, /*no such msb*/ 0x0E, 0x00), "(Spec. Eff.) VH (not yet documented!)"},
        // spellings as the keyboards show them, not to be evened out
        {vh(0x00, 0x0C, 0x2F), "(Spec. Eff.) VH BohemianVocod "},
        {vh(0x00, 0x59, 0x16), "(Spec. Eff.) VH Vocoder PichU "},
        {vh(0x00, 0x59, 0x51), "(Spec. Eff.) VH Vocoder Closed GirlDuet "},
        {vh(0x00, 0x59, 0x6A), "(Spec. Eff.) VH Vocoder 2UnisonLow "},
        {vh(0x00, 0x5A, 0x50), "(Spec. Eff.) VH Chordal VocodAutoU "},
        {vh(0x00, 0x5C, 0x09), "(Spec. Eff.) VH Chromat XG "},
    });
}

TEST(VocalHarmony, EveryTypeNameButVocoderEndsInABlank) {
    for (const vocal::VhType& type : vocal::VhTypes) {
        const std::string name = type.name;
        ASSERT_FALSE(name.empty());
        if (type.msb == 0x0C && type.lsb == 0x06) {
            EXPECT_EQ(name, "Vocoder");
        } else {
            EXPECT_EQ(name.back(), ' ') << name;
        }
    }
}

TEST(VocalHarmony, GenderAndCorrectionSettings) {
    expectCases({
        {vh(/*harmony gender*/ 0x03, 0x01), "(Spec. Eff.) VH Harmony Gender Type Auto "},
        {vh(0x03, 0x02), "(Spec. Eff.) VH Harmony Gender Type (not yet documented!)"},
        {vh(/*lead gender*/ 0x04, 0x01), "(Spec. Eff.) VH Lead Gender Type Unisono "},
        {vh(0x04, 0x03), "(Spec. Eff.) VH Lead Gender Type Female "},
        {vh(0x04, 0x04), "(Spec. Eff.) VH Lead Gender Type (not yet documented!)"},
        {vh(/*lead depth*/ 0x05, 0x40), "(Spec. Eff.) VH Lead Gender Depth 0"},
        {vh(/*upper depth*/ 0x09, 0x00), "(Spec. Eff.) VH Upper Gender Depth -64"},
        {vh(/*lower depth*/ 0x0A, 0x7F), "(Spec. Eff.) VH Lower Gender Depth 63"},
        {vh(/*pitch correction*/ 0x06, 0x01), "(Spec. Eff.) VH Lead Pitch Correction Correct "},
        {vh(0x06, 0x02), "(Spec. Eff.) VH Lead Pitch Correction (not yet documented!)"},
        {vh(/*upper threshold*/ 0x07, 0x0C), "(Spec. Eff.) VH Auto Upper Gender Threshold 12 "},
        {vh(0x07, 0x0D), "(Spec. Eff.) VH Auto Upper Gender Threshold (not yet documented!)"},
        {vh(/*lower threshold*/ 0x08, 0x00), "(Spec. Eff.) VH Auto Lower Gender Threshold 0 "},
    });
}

TEST(VocalHarmony, MicBalanceAndSwitches) {
    expectCases({
        {vh(/*mic*/ 0x0B, 0x00), "(Spec. Eff.) Mic Volume/Balance (not yet documented!)"},
        {vh(0x0B, 0x28), "(Spec. Eff.) Mic Volume/Balance L24>H "},
        {vh(0x0B, 0x01), "(Spec. Eff.) Mic Volume/Balance L63>H "},
        {vh(0x0B, 0x40), "(Spec. Eff.) Mic Volume/Balance L=H "},
        {vh(0x0B, 0x41), "(Spec. Eff.) Mic Volume/Balance L<H1 "},
        {vh(0x0B, 0x7F), "(Spec. Eff.) Mic Volume/Balance L<H63 "},
        {vh(/*a/d*/ 0x0C, 0x40), "(Spec. Eff.) VH AD (On) "},
        {vh(0x0C, 0x7F), "(Spec. Eff.) VH Off "},
        {vh(/*effect switch*/ 0x76, 0x00), "(Spec. Eff.) Vocal Effect Switch OFF"},
        {vh(0x76, 0x05), "(Spec. Eff.) Vocal Effect Switch ON"},
    });
}

TEST(VocalHarmony, ControlDepthsAndLevels) {
    expectCases({
        {vh(/*mw*/ 0x0D, 0x7F), "(Spec. Eff.) VH MW Insertion Control Depth 63"},
        {vh(/*bend*/ 0x0E, 0x40), "(Spec. Eff.) VH Bend Insertion Control Depth 0"},
        {vh(/*ac2*/ 0x11, 0x00), "(Spec. Eff.) VH AC2 Insertion Control Depth -64"},
        {vh(/*lead output*/ 0x16, 0x64), "(Spec. Eff.) Lead Output Level, Value 100"},
        {vh(/*harmony send*/ 0x1B, 0x7F), "(Spec. Eff.) Harmony Vocal Effect Send Level, Value 127"},
        {vh(/*harmony 3*/ 0x25, 0x50), "(Spec. Eff.) VH Harmony 3 Volume 80"},
        {vh(/*effect output*/ 0x77, 0x40), "(Spec. Eff.) Vocal Effect Output Level, Value 64"},
    });
}

TEST(VocalHarmony, SongChannels) {
    expectCases({
        {vh(/*harmony channel*/ 0x14, 0x7F), "(Spec. Eff.) VH Song Harmony Channel Off "},
        {vh(0x14, 0x10), "(Spec. Eff.) VH Song Harmony Channel (not yet documented!)"},
        {vh(0x14, 0x0F), "(Spec. Eff.) VH Song Harmony Channel 16 "},
        {vh(/*melody channel*/ 0x15, 0x00), "(Spec. Eff.) VH Song Melody Channel 1 "},
        {vh(0x15, 0x7E), "(Spec. Eff.) VH Song Melody Channel (not yet documented!)"},
    });
}

TEST(VocalHarmony, VibratoInCentsHertzAndSeconds) {
    expectCases({
        {vh(/*depth*/ 0x20, 0x7F), "(Spec. Eff.) VH Vibrato Depth 100 cent "},
        {vh(0x20, 0x40), "(Spec. Eff.) VH Vibrato Depth 50 cent "},  // 50.39 truncated
        {vh(0x20, 0x01), "(Spec. Eff.) VH Vibrato Depth 0 cent "},
        {vh(/*rate*/ 0x21, 0x00), "(Spec. Eff.) VH Vibrato Rate 0.1 Hz "},
        {vh(0x21, 0x7F), "(Spec. Eff.) VH Vibrato Rate 12.7 Hz "},
        {vh(/*delay*/ 0x22, 0x7F), "(Spec. Eff.) VH Vibrato Delay 2.54 sec "},
        {vh(0x22, 0x40), "(Spec. Eff.) VH Vibrato Delay 1.28 sec "},
    });
}

TEST(VocalHarmony, EffectParametersAreNumberedFromTheirAddress) {
    expectCases({
        {vh(/*harmony effect*/ 0x26, 0x05), "(Spec. Eff.) VH Harmony Effect Par. 17, Value 5"},
        {vh(0x45, 0x7F), "(Spec. Eff.) VH Harmony Effect Par. 48, Value 127"},
        {vh(/*vocal effect type*/ 0x60, 0x05, 0x02), "(Spec. Eff.) Vocal Effect Type, MSB 5, LSB 2"},
        {vh(/*vocal effect*/ 0x62, 0x01, 0x02), "(Spec. Eff.) Vocal Effect Par. 1, MSB 1, LSB 2"},
        {vh(0x6A, 0x10, 0x20), "(Spec. Eff.) Vocal Effect Par. 5, MSB 16, LSB 32"},
        {vh(0x74, 0x00, 0x7F), "(Spec. Eff.) Vocal Effect Par. 10, MSB 0, LSB 127"},
        {vh(0x7A, 0x03, 0x04), "(Spec. Eff.) Vocal Effect Par. 11, MSB 3, LSB 4"},
        {vh(0x7F, 0x03, 0x04), "(Spec. Eff.) Vocal Effect Par. 16, MSB 3, LSB 4"},
    });
}

TEST(VocalHarmony, AddressesWithoutAParameterAreNotYetDocumented) {
    for (uint8_t ll : {0x01, 0x12, 0x13, 0x1C, 0x1F, 0x46, 0x5F, 0x61, 0x63, 0x75, 0x78, 0x79}) {
        EXPECT_EQ(decodeSpecial(vh(ll, 0x40, 0x40)), "(Spec. Eff.) (not yet documented!)") << int(ll);
    }
}

TEST(VocalHarmony, ReachedThroughTheXgParameterChange) {
    expectDecoded({
        {"F0 43 10 4C 04 00 00 0C 06 F7", "(XG) (Spec. Eff.) VH Vocoder"},
        {"F0 43 10 4C 04 00 00 0C 18 F7", "(XG) (Spec. Eff.) VH (not yet documented!)"},
        {"F0 43 10 4C 04 01 00 00 F7", "(XG) (not yet documented!)"},
        {"F0 43 10 4C 04 00 0B 28 F7", "(XG) (Spec. Eff.) Mic Volume/Balance L24>H "},
        {"F0 43 10 4C 04 00 14 7F F7", "(XG) (Spec. Eff.) VH Song Harmony Channel Off "},
        {"F0 43 10 4C 04 00 21 00 F7", "(XG) (Spec. Eff.) VH Vibrato Rate 0.1 Hz "},
        {"F0 43 10 4C 04 00 7A 03 04 F7", "(XG) (Spec. Eff.) Vocal Effect Par. 11, MSB 3, LSB 4"},
        // another model is named and decoded by the same map
        {"F0 43 10 49 04 00 00 5C 10 F7", "(unknown Mod. 49) (Spec. Eff.) VH Sing Bass "},
    });
}

}  // namespace
}  // namespace seqlens::test
