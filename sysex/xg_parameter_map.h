// The XG parameter map: a parameter change F0 43 10 4C hh mm ll v F7 is
// found by its high address hh in a block, and by its low address ll in the
// block's table of parameters. Each row carries its text and the rule that
// turns the data byte v into the value the text shows.
#pragma once

#include <cstdint>
#include <span>

namespace seqlens {

class SysExDecoder;

// A fixed text for one data value.
struct CodeText {
    uint8_t code;
    const char* text;
};

// Texts for data values, and the text of every value not listed.
struct TextChoice {
    std::span<const CodeText> texts;
    const char* otherwise;
};

// The text of `code` in `choice`.
const char* textOf(const TextChoice& choice, uint32_t code);

// How the data byte v becomes the value of a parameter text.
enum class ValueRule : uint8_t {
    None,               // the text alone, appended as is
    Raw,                // v
    Centred,            // v - 64
    LowNibble,          // v & 0F
    FilterCents,        // v * 19050 / 127 - 9600
    AmplitudePercent,   // v * 200 / 127 - 100
    EqGain,             // v * 3 / 16 - 11 [dB]
    EqBassFrequency,    // ((v - 4) * 1968 / 6 + 320) / 36 [Hz]
    EqTrebleFrequency,  // (v - 28) * 516.666... + 500 [Hz], in floating point
    Note,               // the note name of v
    ReceiveChannel,     // v & 7F: 0..15 the channel 1..16, 127 "OFF", else empty
    Choice,             // the text of v in the row's choice
    OffOrNumber,        // the text as is, then "Off" for 0, else v
    LowAddress,         // ll itself (the rows for unknown low addresses)
};

// One parameter of a block: low address, text (printf-style, with the one
// placeholder its rule fills: %s for texts, a number otherwise), value rule.
struct XgParameter {
    uint8_t low;
    const char* format;
    ValueRule rule;
    const TextChoice* choice = nullptr;
};

// The parameter table of one address block, and the row used for every low
// address the table has not.
struct XgBlock {
    std::span<const XgParameter> parameters;
    XgParameter otherwise;
};

// Appends the text of the parameter at the message's low address with the
// value its rule makes of the message's data byte.
void appendXgParameter(SysExDecoder& d, const XgBlock& block);

// The value of `rule` for data byte v, for the rules that give a number.
int32_t xgValue(ValueRule rule, uint32_t v);

// The decoders of the address blocks (high address in brackets).
void decodeXgSystem(SysExDecoder& d);              // 00
void decodeXgMultiPart(SysExDecoder& d);           // 08
void decodeXgOffsetLevelControl(SysExDecoder& d);  // 0A
void decodeXgAdPart(SysExDecoder& d);              // 10
void decodeXgDrumSetup(SysExDecoder& d);           // 30 to 3F
void decodeXgPluginBoard(SysExDecoder& d);         // 70

// Compile-time check of a table: every row's format holds exactly the
// placeholder its rule fills. Keeps the argument types of the formats right.
namespace xgcheck {

// The conversion letter of the one placeholder in `format`; 0 when there is
// none, '!' when there are more than one.
constexpr char placeholderOf(const char* format) {
    char found = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (!*p) return '!';
        if (*p == '%') continue;
        while (*p == '.' || (*p >= '0' && *p <= '9')) ++p;
        if (!*p || found) return '!';
        found = *p;
    }
    return found;
}

constexpr bool fitsRule(const XgParameter& row) {
    char c = placeholderOf(row.format);
    switch (row.rule) {
        case ValueRule::None:
        case ValueRule::OffOrNumber:
            return c == 0;
        case ValueRule::Note:
        case ValueRule::ReceiveChannel:
            return c == 's';
        case ValueRule::Choice:
            return c == 's' && row.choice != nullptr;
        default:
            return c == 'i' || c == 'd' || c == 'x';
    }
}

constexpr bool fitsRules(std::span<const XgParameter> rows) {
    for (const XgParameter& row : rows)
        if (!fitsRule(row)) return false;
    return true;
}

}  // namespace xgcheck
}  // namespace seqlens
