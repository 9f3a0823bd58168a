// XG special effect block, high address 04: the vocal harmony processor and
// the vocal effect of keyboards with a microphone input. The caller has
// already written the model ("(XG) " or the unknown model's number).
#include <cstdint>

#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"
#include "sysex/vocal_harmony_tables.h"

namespace seqlens {

namespace {

using namespace vocal;

const VhRow* findRow(uint32_t lowAddress) {
    for (const VhRow& row : VhRows) {
        if (lowAddress >= row.first && lowAddress <= row.last && (lowAddress - row.first) % row.step == 0) {
            return &row;
        }
    }
    return nullptr;
}

void appendRow(SysExDecoder& d, const VhRow& row) {
    const uint32_t v = d.data1();
    const uint32_t w = d.data2();
    const int raw = static_cast<int>(v);
    const int number = row.number + static_cast<int>((d.lowAddress() - row.first) / row.step);
    switch (row.value) {
    case VhValue::HarmonyType:
        d.appendText(row.text);
        if (const char* name = findVhType(v, w)) {
            d.appendText(name);
        } else {
            d.appendNotYetDocumented();
        }
        break;
    case VhValue::Raw:
        d.appendFormat(row.text, raw);
        break;
    case VhValue::Centred:
        d.appendFormat(row.text, raw - 64);
        break;
    case VhValue::Named:
        d.appendText(row.text);
        if (const char* name = findCodedText(row.names, v)) {
            d.appendText(name);
        } else {
            d.appendNotYetDocumented();
        }
        break;
    case VhValue::GenderThreshold:
        d.appendText(row.text);
        if (v <= HighestGenderThreshold) {
            d.appendFormat("%i ", raw);
        } else {
            d.appendNotYetDocumented();
        }
        break;
    case VhValue::MicBalance:
        d.appendText(row.text);
        if (v == 0) {
            d.appendNotYetDocumented();
        } else if (v == BalancedMic) {
            d.appendText("L=H ");
        } else if (v < BalancedMic) {
            d.appendFormat("L%i>H ", 64 - raw);
        } else {
            d.appendFormat("L<H%i ", raw - 64);
        }
        break;
    case VhValue::AdSwitch:
        d.appendText(row.text);
        d.appendText(v == AdOn ? "AD (On) " : "Off ");
        break;
    case VhValue::Channel:
        d.appendText(row.text);
        if (v <= LastChannel) {
            d.appendFormat("%i ", raw + 1);
        } else if (v == ChannelOff) {
            d.appendText("Off ");
        } else {
            d.appendNotYetDocumented();
        }
        break;
    case VhValue::VibratoDepth:
        d.appendText(row.text);
        d.appendFormat("%i cent ", static_cast<int>(raw / 127.0 * 100.0));
        break;
    case VhValue::VibratoRate:
        d.appendText(row.text);
        d.appendFormat("%.1f Hz ", raw / 127.0 * 12.6 + 0.1);
        break;
    case VhValue::VibratoDelay:
        d.appendText(row.text);
        d.appendFormat("%.2f sec ", raw / 127.0 * 2.54);
        break;
    case VhValue::NumberedRaw:
        d.appendFormat(row.text, number, raw);
        break;
    case VhValue::MsbLsb:
        d.appendFormat(row.text, raw, static_cast<int>(w));
        break;
    case VhValue::NumberedMsbLsb:
        d.appendFormat(row.text, number, raw, static_cast<int>(w));
        break;
    case VhValue::OffOn:
        d.appendFormat(row.text, v == 0 ? "OFF" : "ON");
        break;
    }
}

}  // namespace

void decodeXgSpecialEffect(SysExDecoder& d) {
    if (d.midAddress() != 0x00) {
        d.appendNotYetDocumented();
        return;
    }
    d.appendText("(Spec. Eff.) ");
    if (const VhRow* row = findRow(d.lowAddress())) {
        appendRow(d, *row);
    } else {
        d.appendNotYetDocumented();
    }
}

}  // namespace seqlens
