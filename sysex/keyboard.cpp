// Yamaha keyboard and Clavinova messages, F0 43 73 b3 b4 ...: clock source,
// organ flutes, settings, the guide and the panel messages that digital
// pianos and arranger keyboards record into their songs.
#include "sysex/decoders.h"
#include "sysex/keyboard_tables.h"
#include "sysex/message_text.h"
#include "sysex/row_writer.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

namespace {

using namespace keyboard;

constexpr uint32_t EndOfExclusive = 0xF7;

// On/Off of a switch byte: anything but 0 is on.
const char* onOff(uint32_t value) { return value != 0 ? "ON" : "OFF"; }

// b4 = 06: the organ flute registration, only in its one known layout.
void decodeOrganFlutes(SysExDecoder& d) {
    if (d.byte(5) != 0x0B || d.byte(6) != 0x00 || d.byte(7) != 0x00 || d.byte(8) != 0x01 || d.byte(9) != 0x06) {
        d.appendText("unknown Clavinova SysEx ");
        return;
    }
    // b13 carries no footage that the panel shows.
    d.appendFormat(
        "Organ Flute:\n"
        "\t\t\tChan %i, 1' %i, 1 1/3' %i, 2' %i, 2 2/3' %i, 4' %i, 5 1/3' %i, 8' %i, 16' %i,\n"
        "\t\t\tAttack: 2' %i, 2 2/3' %i, 4' %i, length %i, response %i, mode %s,\n"
        "\t\t\twave variation %s ,volume %i",
        d.byte(10) + 1, d.byte(11), d.byte(12), d.byte(14), d.byte(15), d.byte(16), d.byte(17), d.byte(18),
        d.byte(19), d.byte(20), d.byte(21), d.byte(22), d.byte(23), d.byte(24), d.byte(25) != 0 ? "First" : "Each",
        d.byte(26) != 0 ? "Tone Wheel" : "Sine", d.byte(27));
}

// b4 = 11, b6 = 50: where the vocal harmony takes its notes from.
void decodeVocalHarmonyRouting(SysExDecoder& d) {
    const uint32_t b8 = d.byte(8);
    d.appendText("Vocal Harmony ");
    switch (d.byte(7)) {
    case 0x00:
        d.appendText("Pitch to Note ");
        d.appendText(b8 != 0 ? "On " : "Off ");
        break;
    case 0x01:
        d.appendText("Pitch to Note Part ");
        d.appendText(codeTextOr(PitchToNoteParts, b8, "unknown "));
        break;
    case 0x10:
        d.appendText("Vocoder Part ");
        d.appendText(codeTextOr(VocoderParts, b8, "unknown "));
        break;
    default:
        d.appendText("unknown VH");
        break;
    }
}

// b4 = 11: one setting, chosen by b6; the part is b5, the value b7.
void decodeSetting(SysExDecoder& d) {
    const int part = d.byte(5);
    const int value = d.byte(7);
    switch (d.byte(6)) {
    case 0x14:
        d.appendFormat("Split Key No. %i ", value);
        break;
    case 0x40:
        d.appendText("Fingering ");
        d.appendFormat("%s ", codeTextOr(FingeringModes, static_cast<uint32_t>(value), ""));
        break;
    case 0x42:
        d.appendFormat("Part: %s ", codeTextOr(AccompanimentParts, static_cast<uint32_t>(part), ""));
        d.appendFormat("Accomp Volume %i ", value);
        break;
    case 0x43:
        d.appendFormat("Part  %2.1i ", part + 1);
        d.appendFormat("Dual Detune %i ", value - 64);
        break;
    case 0x45:
        d.appendFormat("Part  %2.1i ", part + 1);
        d.appendFormat("Volume and Expression Realtime Control Off: %s ", value != 0 ? "off: " : "on ");
        break;
    case 0x50:
        decodeVocalHarmonyRouting(d);
        break;
    default:
        break;
    }
}

// b4 = 1F: the lesson guide, hands by b6 and mode by b7.
void decodeGuide(SysExDecoder& d) {
    d.appendText("Guide ");
    d.appendText(codeTextOr(GuideChannels, d.byte(6), "Part unknown "));
    d.appendText(codeTextOr(GuideModes, d.byte(7), " Mode unknown "));
}

// Panel b5 = 04: harmony echo switch, type and settings.
void decodeHarmonyEcho(SysExDecoder& d) {
    if (d.byte(6) != 0) {
        d.appendText("Unknown SysEx");
        return;
    }
    const uint32_t setting = d.byte(7);
    const uint32_t value = d.byte(8);
    if (setting == 0x00) {
        // The short form is the switch; the long one names the type in b9 b10.
        if (d.byte(9) == EndOfExclusive) {
            d.appendText("Harmony Echo ");
            d.appendText(onOff(value));
        } else if (value != 0x02) {
            d.appendText("Unknown SysEx");
        } else {
            d.appendText("Harmony Echo Type: ");
            d.appendFormat("cc %i, dd %i", d.byte(9), d.byte(10));
        }
        return;
    }
    if (const ParameterRow* row = findRow(EchoSettings, setting)) {
        appendRow(d, *row, {.address = setting, .v = value});
        return;
    }
    d.appendText("Unknown Harmony Echo SysEx");
}

// Panel b5 = 07: multi pad volume or number.
void decodeMultiPad(SysExDecoder& d) {
    if (d.byte(6) != 0 && d.byte(7) != 0) {
        d.appendText("Unknowm Multi-Pad SysEx");
    } else if (d.byte(9) == EndOfExclusive) {
        d.appendText("Multi-Pad Volume: ");
        d.appendFormat("%i", d.byte(8));
    } else if (d.byte(8) != 0x02) {
        d.appendText("Unknowm Multi-Pad SysEx");
    } else {
        d.appendText("Multi-Pad Number: ");
        d.appendFormat("cc %i, dd %i", d.byte(9), d.byte(10));
    }
}

// Panel b5 = 08: part switches, part by b6, switch kind by b7, value b8.
void decodePartSwitch(SysExDecoder& d) {
    const uint32_t partCode = d.byte(6);
    const uint32_t value = d.byte(8);
    const ParameterRow* row = findRow(PartSwitches, d.byte(7));
    if (!row) {
        d.appendText("Unknown SysEx");
        return;
    }
    if (row->first == LeftHold && partCode != LeftHoldPart) return;
    appendRow(d, *row, {.address = d.byte(7), .v = value, .partName = codeTextOr(PanelParts, partCode, "Unknown")});
}

// Panel b5 = 12: score and lesson display, setting by b7, value b8.
void decodeScoreDisplay(SysExDecoder& d) {
    if (d.byte(6) != 0) {
        d.appendText("Unknown SysEx");
        return;
    }
    if (const ParameterRow* row = findRow(ScoreSettings, d.byte(7))) {
        appendRow(d, *row, {.address = d.byte(7), .v = d.byte(8)});
        return;
    }
    d.appendText("Unknown SysEx");
}

// Panel b5 = 19: song transport.
void decodeSongControl(SysExDecoder& d) {
    if (d.byte(7) != 0) {
        d.appendText("Unknown SysEx");
        return;
    }
    d.appendText(codeTextOr(SongControls, d.byte(8), "Unknown SysEx "));
}

// b4 = 50: the panel messages, by b5.
void decodePanel(SysExDecoder& d) {
    switch (d.byte(5)) {
    case 0x04:
        decodeHarmonyEcho(d);
        break;
    case 0x07:
        decodeMultiPad(d);
        break;
    case 0x08:
        decodePartSwitch(d);
        break;
    case 0x12:
        decodeScoreDisplay(d);
        break;
    case 0x19:
        decodeSongControl(d);
        break;
    default:
        d.appendText("Unknown SysEx");
        break;
    }
}

// The checks that b4 = 50 (after its panel text) and b4 = 51 share: the
// harmony echo type and the keyboard display actions.
void decodeSharedChecks(SysExDecoder& d) {
    const uint32_t b5 = d.byte(5), b6 = d.byte(6), b7 = d.byte(7), b8 = d.byte(8), b9 = d.byte(9);
    if (b5 == 0x04 && b6 == 0x00 && b7 == 0x00 && b8 == 0x02) {
        d.appendText("Harmony Echo ");
        if (b9 <= LastEchoType) {
            const char* name = "Unknown SysEx";
            for (const EchoType& row : EchoTypes) {
                if (row.type == b9 && row.variation == d.byte(10)) name = row.name;
            }
            d.appendText(name);
        }
    }
    if (b5 == 0x09 && b6 == 0x00) {
        d.appendText("Keyboard Display");
        for (const DisplayAction& row : DisplayActions) {
            if (row.b7 == b7 && row.b8 == b8 && (row.b9 == AnyMedium || row.b9 == b9)) {
                d.appendText(row.text);
                break;
            }
        }
    }
}

// The kind of a b4 = 52 message in the table of name messages; null for
// every other.
const NameMessage* findNameMessage(const SysExDecoder& d) {
    for (const NameMessage& kind : NameMessages) {
        bool match = true;
        for (int i = 0; i < NamePrefixBytes && match; ++i) match = d.byte(4 + i) == kind.prefix[i];
        if (match) return &kind;
    }
    return nullptr;
}

// b4 = 52: the file name after the bytes of its kind, for the kinds of the
// table only; any other b4 = 52 message adds nothing.
void decodeFileName(SysExDecoder& d) {
    const NameMessage* kind = findNameMessage(d);
    if (!kind) return;
    const DataRun run = dataRun(d, FirstNameByte);
    // The name ends before its 00, or with the message.
    int32_t last = run.first - 1;
    while (last < run.last && d.byte(last + 1) != 0x00) ++last;
    const bool ended = last < run.last;
    const std::string name = quotedBytes(d, run.first, last);
    d.appendText(kind->text);
    d.appendText(name.c_str());
    if (run.cut && !ended) d.appendText(" ...");
    d.noteParameter(kind->parameter, name);
}

}  // namespace

void decodeKeyboardMessage(SysExDecoder& d) {
    d.appendText("Clavinova ");
    if (d.byte(3) == 0x45) {
        d.appendText("CVP-98/96/94/92");
        return;
    }
    if (d.byte(3) != 0x01) {
        d.appendText("unknown ID");
        return;
    }
    switch (d.byte(4)) {
    case 0x02:
        d.appendText("Internal Clock ");
        break;
    case 0x03:
        d.appendText("External Clock ");
        break;
    case 0x06:
        decodeOrganFlutes(d);
        break;
    case 0x11:
        decodeSetting(d);
        break;
    case 0x1F:
        decodeGuide(d);
        break;
    case 0x50:
        decodePanel(d);
        decodeSharedChecks(d);
        break;
    case 0x51:
        decodeSharedChecks(d);
        break;
    case 0x52:
        decodeFileName(d);
        break;
    default:
        break;
    }
}

}  // namespace seqlens
