// The one row type of every SysEx parameter table: XG address blocks, the XG
// effect blocks, the vocal harmony block, the keyboard panel settings and the
// effect parameter address runs. A row covers one address (or code) or a run
// of them in steps, and carries its format, the rule that turns the data bytes
// into the values the format shows, and, for the rules that need one, its
// table of value texts. One lookup finds the row of an address; every row is
// checked while compiling: its format must hold what its rule fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace seqlens {

// A fixed text for one code (a data value, a part number, a section).
struct CodeText {
    uint32_t code;
    const char* text;
};

// The text of `code`, or nullptr when the table has no row for it.
constexpr const char* findCodeText(std::span<const CodeText> table, uint32_t code) {
    for (const CodeText& entry : table)
        if (entry.code == code) return entry.text;
    return nullptr;
}

// The text of `code`, or `fallback` when the table has no row for it.
constexpr const char* codeTextOr(std::span<const CodeText> table, uint32_t code, const char* fallback) {
    const char* text = findCodeText(table, code);
    return text != nullptr ? text : fallback;
}

// Texts for data values, and the text of every value not listed.
struct TextChoice {
    std::span<const CodeText> texts;
    const char* otherwise;
};

// The text of `code` in `choice`.
constexpr const char* textOf(const TextChoice& choice, uint32_t code) {
    return codeTextOr(choice.texts, code, choice.otherwise);
}

// How the data bytes v and w (and the row's number) become what the format
// shows. In brackets the placeholders the format holds, in order: i a number,
// s a text, (i) an optional leading number. "Then" rules append their value
// after the format, which is written as it is.
enum class ValueRule : uint8_t {
    None,               // [] the format alone
    Raw,                // [i] v
    Centred,            // [i] v - 64
    LowNibble,          // [i] v & 0F
    FilterCents,        // [i] v * 19050 / 127 - 9600
    AmplitudePercent,   // [i] v * 200 / 127 - 100
    EqGain,             // [i] v * 3 / 16 - 11 [dB]
    EqBassFrequency,    // [i] ((v - 4) * 1968 / 6 + 320) / 36 [Hz]
    EqTrebleFrequency,  // [i] (v - 28) * 516.666... + 500 [Hz], in floating point
    LowAddress,         // [i] the address itself (rows for unknown addresses)
    Note,               // [s] the note name of v
    ReceiveChannel,     // [s] v & 7F: 0..15 the channel 1..16, 127 "OFF", else empty
    Choice,             // [s] the text of v in the row's choice
    OffOn,              // [s] "OFF" for 0, "ON" otherwise
    OffOrNumber,        // [] then "Off" for 0, else v
    Channel,            // [] then "%i " with v + 1 up to 15, else the text of v in the row's choice
    HarmonyType,        // [] then the vocal harmony type of MSB v and LSB w, or "(not yet documented!)"
    GenderThreshold,    // [] then "%i " with v up to 12, or "(not yet documented!)"
    MicBalance,         // [] then the balance of lead and harmony
    VibratoDepth,       // [] then cents
    VibratoRate,        // [] then Hz
    VibratoDelay,       // [] then seconds
    NumberedRaw,        // [i i] the number, v
    MsbLsb,             // [i i] v, w
    NumberedMsbLsb,     // [i i i] the number, v, w
    EffectType,         // [(i)] the block number; the effect decoder appends the type
    EffectParameter,    // [(i)] the block number; the effect decoder appends the parameter
    VariationPart,      // [] then the part v + 1, "AD1 " or "OFF ", and "(default Drum Part) " for 9
    InsertionPart,      // [(i)] the block number, then the part v + 1, "AD ", "OFF " or "unknown "
    PartSwitch,         // [s s] the part's name, "OFF" for 0 or "ON"
    PartChoice,         // [s s] the part's name, the text of v in the row's choice
    PartVolume,         // [s i] the part's name, v
    ParameterValue,     // [] (effect parameter runs) the value is v
    TwoByteValue,       // [] (effect parameter runs) the value is v * 128 + w
};

// The compile-time check of every row: its format holds exactly the
// placeholders its rule fills, a format without one holds no '%', its run is
// well formed, and it has a choice exactly when its rule names values.
namespace rowcheck {

// The placeholders of a format: their kinds in order ('i' integer, 's' text,
// 'f' floating point), or bad when one cannot be read or there are more than
// three.
struct Placeholders {
    char kinds[4] = {0, 0, 0, 0};
    int count = 0;
    bool percent = false;  // the format holds a '%' at all
    bool bad = false;
};

constexpr Placeholders placeholdersOf(const char* format) {
    Placeholders found;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        found.percent = true;
        ++p;
        if (*p == '%') continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        while (*p == '.' || (*p >= '0' && *p <= '9')) ++p;
        char kind = 0;
        switch (*p) {
            case 'd': case 'i': case 'x': case 'X': kind = 'i'; break;
            case 's': kind = 's'; break;
            case 'f': case 'e': case 'g': kind = 'f'; break;
            default: break;
        }
        if (kind == 0 || found.count == 3) {
            found.bad = true;
            return found;
        }
        found.kinds[found.count++] = kind;
    }
    return found;
}

// The placeholders a rule fills; '?' stands for an optional leading number.
constexpr const char* placeholdersOf(ValueRule rule) {
    switch (rule) {
        case ValueRule::Raw:
        case ValueRule::Centred:
        case ValueRule::LowNibble:
        case ValueRule::FilterCents:
        case ValueRule::AmplitudePercent:
        case ValueRule::EqGain:
        case ValueRule::EqBassFrequency:
        case ValueRule::EqTrebleFrequency:
        case ValueRule::LowAddress:
            return "i";
        case ValueRule::Note:
        case ValueRule::ReceiveChannel:
        case ValueRule::Choice:
        case ValueRule::OffOn:
            return "s";
        case ValueRule::NumberedRaw:
        case ValueRule::MsbLsb:
            return "ii";
        case ValueRule::NumberedMsbLsb:
            return "iii";
        case ValueRule::EffectType:
        case ValueRule::EffectParameter:
        case ValueRule::InsertionPart:
            return "?";
        case ValueRule::PartSwitch:
        case ValueRule::PartChoice:
            return "ss";
        case ValueRule::PartVolume:
            return "si";
        default:
            return "";
    }
}

constexpr bool needsChoice(ValueRule rule) {
    return rule == ValueRule::Choice || rule == ValueRule::Channel || rule == ValueRule::PartChoice;
}

constexpr bool sameKinds(const Placeholders& found, const char* wanted) {
    int n = 0;
    for (; wanted[n]; ++n)
        if (n >= found.count || found.kinds[n] != wanted[n]) return false;
    return n == found.count;
}

// `hasChoice`: the row names a choice table. (Told apart by the row's
// constructor, not by comparing the table's address with null: builds that
// keep null checks cannot compare an object's address while compiling.)
constexpr bool fits(uint32_t first, uint32_t last, uint32_t step, const char* format, ValueRule rule, bool hasChoice) {
    if (format == nullptr || step == 0 || last < first) return false;
    if (needsChoice(rule) != hasChoice) return false;
    const Placeholders found = placeholdersOf(format);
    if (found.bad || (found.count == 0 && found.percent)) return false;
    const char* wanted = placeholdersOf(rule);
    if (wanted[0] == '?') return found.count == 0 || sameKinds(found, "i");
    return sameKinds(found, wanted);
}

}  // namespace rowcheck

// One row: the addresses from `first` to `last` in steps of `step`, the
// format (printf-style, with the placeholders its rule fills; a label when it
// has none, then free of '%'), the value rule, the choice of the rules that
// name values, and the number of the row's first address for numbered rows.
// Rows are built while compiling, and only when they pass the check above:
// a table with a row whose format does not fit its rule does not compile.
struct ParameterRow {
    uint32_t first;
    uint32_t last;
    uint32_t step;
    const char* format;
    ValueRule rule;
    const TextChoice* choice;
    int32_t number;

    // A row without a choice table.
    consteval ParameterRow(uint32_t firstAddress, uint32_t lastAddress, uint32_t addressStep, const char* text,
                           ValueRule valueRule, std::nullptr_t = nullptr, int32_t firstNumber = 0)
        : ParameterRow(firstAddress, lastAddress, addressStep, text, valueRule, nullptr, false, firstNumber) {}
    // A row that names its values from `valueChoice`.
    consteval ParameterRow(uint32_t firstAddress, uint32_t lastAddress, uint32_t addressStep, const char* text,
                           ValueRule valueRule, const TextChoice* valueChoice, int32_t firstNumber = 0)
        : ParameterRow(firstAddress, lastAddress, addressStep, text, valueRule, valueChoice, true, firstNumber) {}

private:
    consteval ParameterRow(uint32_t firstAddress, uint32_t lastAddress, uint32_t addressStep, const char* text,
                           ValueRule valueRule, const TextChoice* valueChoice, bool hasChoice, int32_t firstNumber)
        : first(firstAddress),
          last(lastAddress),
          step(addressStep),
          format(text),
          rule(valueRule),
          choice(valueChoice),
          number(firstNumber) {
        if (!rowcheck::fits(first, last, step, format, rule, hasChoice))
            throw "the row's format does not hold the placeholders its value rule fills";
    }
};

// A row of one address.
consteval ParameterRow row(uint32_t address, const char* format, ValueRule rule) {
    return ParameterRow(address, address, 1, format, rule);
}
consteval ParameterRow row(uint32_t address, const char* format, ValueRule rule, const TextChoice* choice) {
    return ParameterRow(address, address, 1, format, rule, choice);
}

// The row whose addresses hold `address`, or nullptr.
constexpr const ParameterRow* findRow(std::span<const ParameterRow> rows, uint32_t address) {
    for (const ParameterRow& r : rows)
        if (address >= r.first && address <= r.last && (address - r.first) % r.step == 0) return &r;
    return nullptr;
}

// The number a numbered row gives `address`: the row's number counted on by
// one for every step.
constexpr int32_t numberAt(const ParameterRow& r, uint32_t address) {
    return r.number + static_cast<int32_t>((address - r.first) / r.step);
}

}  // namespace seqlens
