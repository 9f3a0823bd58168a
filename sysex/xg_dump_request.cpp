// XG dump requests (43 20 4C hh mm ll): which block is asked for.
#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"
#include "sysex/sysex_routes.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

constexpr const char* NotYetDocumented = "Not yet documented ";

// Effect 1 (hh 02, mm 01): the block by low address.
constexpr CodeText EffectOneTexts[] = {
    {0x00, "Reverb; no 1"},    {0x10, "Reverb; no 2"},    {0x20, "Chorus; no 1"},
    {0x30, "Chorus; no 2"},    {0x40, "Variation; no 1"}, {0x70, "Variation; no 2"},
};
constexpr TextChoice EffectOne{EffectOneTexts, "? "};

constexpr CodeText InsertionTexts[] = {{0x00, "1 "}, {0x20, "2 "}, {0x30, "3 "}};
constexpr TextChoice Insertion{InsertionTexts, "? "};

constexpr CodeText VocalHarmonyTexts[] = {{0x00, "1 "}, {0x14, "2 "}, {0x20, "3 "}};
constexpr TextChoice VocalHarmony{VocalHarmonyTexts, "? "};

constexpr CodeText MultiPartTexts[] = {{0x00, "1 "}, {0x30, "2 "}};
constexpr TextChoice MultiPart{MultiPartTexts, "? "};

void requestEffectOne(SysExDecoder& d) {
    if (d.midAddress() == 0x01)
        d.appendText(textOf(EffectOne, d.lowAddress()));
    else if (d.midAddress() == 0x40 && d.lowAddress() == 0x00)
        d.appendText("Multi EQ ");
    else
        d.appendText("? ");
}

void requestEffectTwo(SysExDecoder& d) {
    if (d.midAddress() == 0xFE) {
        d.appendText("Insertion Efx ");
    } else if (d.midAddress() < 16) {
        d.appendFormat("Insertion, Part %i; no ", static_cast<int>(d.midAddress()) + 1);
    } else {
        d.appendText(NotYetDocumented);
        return;
    }
    d.appendText(textOf(Insertion, d.lowAddress()));
}

void requestVocalHarmony(SysExDecoder& d) {
    d.appendText("Vocal Harmony; no ");
    d.appendText(textOf(VocalHarmony, d.lowAddress()));
}

void requestMultiPart(SysExDecoder& d) {
    d.appendText("Multi Part, Part ");
    d.appendFormat("%i; no ", static_cast<int>(d.midAddress()) + 1);
    d.appendText(textOf(MultiPart, d.lowAddress()));
}

// High address (byte 4) of the requested block.
constexpr SysExRoute RequestedBlocks[] = {
    {0x02, requestEffectOne},
    {0x03, requestEffectTwo},
    {0x04, requestVocalHarmony},
    {0x08, requestMultiPart},
};

}  // namespace

void decodeXgDumpRequest(SysExDecoder& d) {
    if (d.byte(3) != 0x4C) {
        d.appendText("SysEx not yet documented ");
        return;
    }
    d.appendText("Dump Request ");
    if (!routeOn(d, 4, RequestedBlocks)) d.appendText(NotYetDocumented);
}

}  // namespace seqlens
