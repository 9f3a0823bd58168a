// FF 7F 43 ...: XF events (43 7B) and Yamaha keyboard items (43 73); a
// 130-byte event is a SysEx message stored as a meta event.
#include <algorithm>

#include "core/text.h"
#include "events/meta_events.h"
#include "events/names.h"

namespace seqlens {

namespace {

constexpr uint8_t Yamaha = 0x43;
constexpr uint8_t XfItem = 0x7B;
constexpr uint8_t KeyboardItem = 0x73;
constexpr int32_t SysExMetaLength = 130;

// Phrase mark: hand and on/off by the byte / 32. Bytes of 128 and more have
// no phrase name and read "?".
constexpr const char* PhraseNames[4] = {"Right On", "Right Off", "Left On", "Left Off"};

// XF items whose detail is a fixed text.
struct FixedXfItem {
    uint8_t id;
    const char* text;
};

constexpr FixedXfItem FixedXfItems[] = {
    {0x05, "fingering number "},
    {0x10, "Guitar Information Flags "},
    {0x12, "Short Voicing for Guitar "},
    {0x21, "Lyrics Bitmap "},
};

// Keyboard items 43 73 0A xx nn: by the byte nn.
struct KeyboardSetupItem {
    uint8_t id;
    const char* text;
};

constexpr KeyboardSetupItem KeyboardSetupItems[] = {
    {0x04, "Quickstart "},
    {0x05, "Score Layout "},
};

}  // namespace

// Rehearsal mark: section by the low nibble, variation by bits 4 to 6.
const char* rehearsalSectionName(uint8_t mark) {
    static constexpr const char* SectionNames[16] = {"Intro", "Ending", "Fill-In", "A", "B", "C", "D", "E",
                                                     "F",     "G",      "H",       "I", "J", "K", "L", "M"};
    return SectionNames[mark & 15];
}

const char* rehearsalVariationName(uint8_t mark) {
    static constexpr const char* VariationNames[8] = {"", "A", "B", "C", "D", "E", "F", "G"};
    return VariationNames[(mark >> 4) & 7];
}

void CSequencerSpecificEvent::buildLine(SourceContext& ctx, std::string& line) {
    std::string detail;
    if (payloadLength() == SysExMetaLength) {
        detail = sysExDump();
    } else if (payloadAt(0) != Yamaha) {
        appendFormat(line, "%s\t\"unknown Meta\"\t", timeText().c_str());
        return;
    } else if (payloadAt(1) == XfItem) {
        detail = xfDetail(ctx);
    } else if (payloadAt(1) == KeyboardItem) {
        detail = keyboardDetail();
    } else {
        detail = "unknown ";
    }
    appendFormat(line, "%s\t\"XF Meta\"\t%s", timeText().c_str(), detail.c_str());
}

std::string CSequencerSpecificEvent::sysExDump() const {
    // Bytes 0 .. b[0]; a count reaching past the payload shows only the bytes
    // the event has.
    std::string dump = " SysEx-Meta f0 ";
    int32_t last = std::min<int32_t>(payloadAt(0), payloadLength() - 1);
    for (int32_t i = 0; i <= last; ++i) appendFormat(dump, "%2.2x ", payloadAt(i));
    dump += "f7";
    return dump;
}

std::string CSequencerSpecificEvent::xfDetail(SourceContext& ctx) const {
    const int32_t n = payloadLength();
    const uint8_t item = payloadAt(2);
    for (const FixedXfItem& fixed : FixedXfItems)
        if (fixed.id == item) return fixed.text;

    std::string detail;
    switch (item) {
        case 0x00: {
            if (payloadAt(3) != 'X' || payloadAt(4) != 'F') return "Unknown XF Meta ";
            detail = "Format XF version ";
            for (int32_t i = 5; i <= n - 3; ++i) detail.push_back(static_cast<char>(payloadAt(i)));
            uint8_t flags = payloadAt(n - 1);
            detail += flags & 0x10 ? " + Karaoke Message " : " + Karaoke Chunk ";
            if (flags & 0x08) detail += "+ Lyric Meta-Event ";
            if (flags & 0x02) detail += "+ Style Message ";
            detail += flags & 0x01 ? "+ Information Header " : "+ Information Header Chunk ";
            ctx.lineFacts.xfVersion();
            return detail;
        }
        case 0x01:
            ctx.lineFacts.xfChord();
            return ChordName(payloadAt(3), payloadAt(4), false);  // the bass bytes are not shown
        case 0x02: {
            uint8_t mark = payloadAt(3);
            return strFormat("Rehearsal Mark %s %s", rehearsalSectionName(mark), rehearsalVariationName(mark));
        }
        case 0x03: {
            uint8_t phrase = payloadAt(3);
            const char* name = phrase / 32 < 4 ? PhraseNames[phrase / 32] : "?";
            return strFormat("Phrase: %s Channel %i Level %i", name, phrase % 16 + 1, payloadAt(4));
        }
        case 0x04: return strFormat("Max. Phrase Mark %i ", payloadAt(3));
        case 0x0C:
            detail = "Guide Track Flag: RightCh ";
            detail += payloadAt(3) ? strFormat("%i, ", payloadAt(3)) : "Off, ";
            detail += "LeftCh ";
            detail += payloadAt(4) ? strFormat("%i ", payloadAt(4)) : "Off ";
            return detail;
        case 0x7F:
            detail = "Data: ";
            for (int32_t i = 3; i < n; ++i) appendFormat(detail, "%x", payloadAt(i));
            return detail;
        default: return detail;
    }
}

std::string CSequencerSpecificEvent::keyboardDetail() const {
    switch (payloadAt(2)) {
        case 0x0A: {
            uint8_t id = payloadAt(4);
            for (const KeyboardSetupItem& setup : KeyboardSetupItems)
                if (setup.id == id) return setup.text;
            if (id == 0x07) return strFormat("Score start bar, measure %i", payloadAt(5));
            return "unknown ";
        }
        case 0x0D: return "Keyboard voice ";
        default: return "unknown ";
    }
}

}  // namespace seqlens
