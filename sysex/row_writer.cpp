// Writing one parameter row: the rule decides which values fill the format,
// or what follows a format that is a label.
#include "sysex/row_writer.h"

#include <string>

#include "events/names.h"
#include "sysex/sysex_decoder.h"
#include "sysex/vocal_harmony_tables.h"

namespace seqlens {
namespace {

constexpr uint32_t LastChannel = 15;
constexpr uint32_t HighestGenderThreshold = 12;
constexpr uint32_t BalancedMic = 64;

std::string receiveChannelText(uint32_t v) {
    v &= 0x7F;
    if (v <= LastChannel) return std::to_string(v + 1);
    return v == 0x7F ? "OFF" : "";
}

const char* offOn(uint32_t v) { return v == 0 ? "OFF" : "ON"; }

}  // namespace

int32_t ruleValue(ValueRule rule, uint32_t data) {
    // Signed from here on: several rules go below zero, and their divisions
    // truncate toward zero.
    int32_t v = static_cast<int32_t>(data);
    switch (rule) {
        case ValueRule::Centred: return v - 64;
        case ValueRule::LowNibble: return v & 0x0F;
        case ValueRule::FilterCents: return v * 19050 / 127 - 9600;
        case ValueRule::AmplitudePercent: return v * 200 / 127 - 100;
        case ValueRule::EqGain: return v * 3 / 16 - 11;
        case ValueRule::EqBassFrequency: return ((v - 4) * 1968 / 6 + 320) / 36;
        case ValueRule::EqTrebleFrequency: return static_cast<int32_t>((v - 28) * 516.6666666666666 + 500);
        default: return v;
    }
}

void appendRow(SysExDecoder& d, const ParameterRow& row, const RowInput& in) {
    const uint32_t v = in.v;
    const int raw = static_cast<int>(v);
    switch (row.rule) {
        case ValueRule::None:
        case ValueRule::ParameterValue:
        case ValueRule::TwoByteValue:
            d.appendText(row.format);
            break;
        case ValueRule::Raw:
        case ValueRule::Centred:
        case ValueRule::LowNibble:
        case ValueRule::FilterCents:
        case ValueRule::AmplitudePercent:
        case ValueRule::EqGain:
        case ValueRule::EqBassFrequency:
        case ValueRule::EqTrebleFrequency:
            d.appendFormat(row.format, ruleValue(row.rule, v));
            break;
        case ValueRule::LowAddress:
            d.appendFormat(row.format, in.address);
            break;
        case ValueRule::Note:
            d.appendFormat(row.format, NoteName(raw).c_str());
            break;
        case ValueRule::ReceiveChannel:
            d.appendFormat(row.format, receiveChannelText(v).c_str());
            break;
        case ValueRule::Choice:
            d.appendFormat(row.format, textOf(*row.choice, v));
            break;
        case ValueRule::OffOn:
            d.appendFormat(row.format, offOn(v));
            break;
        case ValueRule::OffOrNumber:
            d.appendText(row.format);
            if (v == 0)
                d.appendText("Off");
            else
                d.appendFormat("%i", raw);
            break;
        case ValueRule::Channel:
            d.appendText(row.format);
            if (v <= LastChannel)
                d.appendFormat("%i ", raw + 1);
            else
                d.appendText(textOf(*row.choice, v));
            break;
        case ValueRule::HarmonyType:
            d.appendText(row.format);
            if (const char* name = vocal::findVhType(v, in.w))
                d.appendText(name);
            else
                d.appendNotYetDocumented();
            break;
        case ValueRule::GenderThreshold:
            d.appendText(row.format);
            if (v <= HighestGenderThreshold)
                d.appendFormat("%i ", raw);
            else
                d.appendNotYetDocumented();
            break;
        case ValueRule::MicBalance:
            d.appendText(row.format);
            if (v == 0)
                d.appendNotYetDocumented();
            else if (v == BalancedMic)
                d.appendText("L=H ");
            else if (v < BalancedMic)
                d.appendFormat("L%i>H ", 64 - raw);
            else
                d.appendFormat("L<H%i ", raw - 64);
            break;
        case ValueRule::VibratoDepth:
            d.appendText(row.format);
            d.appendFormat("%i cent ", static_cast<int>(raw / 127.0 * 100.0));
            break;
        case ValueRule::VibratoRate:
            d.appendText(row.format);
            d.appendFormat("%.1f Hz ", raw / 127.0 * 12.6 + 0.1);
            break;
        case ValueRule::VibratoDelay:
            d.appendText(row.format);
            d.appendFormat("%.2f sec ", raw / 127.0 * 2.54);
            break;
        case ValueRule::NumberedRaw:
            d.appendFormat(row.format, in.number, raw);
            break;
        case ValueRule::MsbLsb:
            d.appendFormat(row.format, raw, static_cast<int>(in.w));
            break;
        case ValueRule::NumberedMsbLsb:
            d.appendFormat(row.format, in.number, raw, static_cast<int>(in.w));
            break;
        case ValueRule::EffectType:
        case ValueRule::EffectParameter:
            // A format without a placeholder leaves the number unused.
            d.appendFormat(row.format, in.number);
            break;
        case ValueRule::VariationPart:
            d.appendText(row.format);
            if (v <= LastChannel)
                d.appendFormat("%i ", raw + 1);
            else
                d.appendText(v == 64 ? "AD1 " : "OFF ");
            if (v == 9) d.appendText("(default Drum Part) ");
            break;
        case ValueRule::InsertionPart:
            d.appendFormat(row.format, in.number);
            if (v <= LastChannel)
                d.appendFormat("Part  %2.1i ", raw + 1);
            else
                d.appendText(v == 64 ? "AD " : v == 127 ? "OFF " : "unknown ");
            break;
        case ValueRule::PartSwitch:
            d.appendFormat(row.format, in.partName, offOn(v));
            break;
        case ValueRule::PartChoice:
            d.appendFormat(row.format, in.partName, textOf(*row.choice, v));
            break;
        case ValueRule::PartVolume:
            d.appendFormat(row.format, in.partName, raw);
            break;
    }
}

}  // namespace seqlens
