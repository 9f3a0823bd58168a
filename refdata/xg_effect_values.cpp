// The value display tables of the built-in catalogue: how the value of an
// effect parameter reads. Short tables list their texts; the long numeric
// ones are produced by their rule (decimal comma, one decimal at most unless
// the table's own first entries show more), entry by entry when asked.
#include <cmath>

#include "core/text.h"
#include "refdata/xg_effect_catalog.h"

namespace seqlens {
namespace {

// Maps a display table number and a raw parameter index to the text shown for that index. Each
// kTables row gives its entry count and a ValueRule. valueDisplayText checks the index, returns
// empty for leading blanks and returns a listed text when the index falls among the row's texts.
// Otherwise it passes the full index to ruleEntry, which picks the formatting helper for the rule.
// Rows with both texts and a rule put the texts before the computed entries, except DepthTenths,
// where the texts come after them. All tables are constexpr data, so the functions keep no state
// and can be called in any order.
constexpr const char* kTable3[] = {
    "Thru", "22Hz", "25Hz", "28Hz", "32Hz", "36Hz", "40Hz", "45Hz", "50Hz", "56Hz", "63Hz", "70Hz", "80Hz", "90Hz",
    "100Hz", "110Hz", "125Hz", "140Hz", "160Hz", "180Hz", "200Hz", "225Hz", "250Hz", "280Hz", "315Hz", "355Hz",
    "400Hz", "450Hz", "500Hz", "560Hz", "630Hz", "700Hz", "800Hz", "900Hz", "1,0kHz", "1,1kHz", "1,2kHz", "1,4kHz",
    "1,6kHz", "1,8kHz", "2,0kHz", "2,2kHz", "2,5kHz", "2,8kHz", "3,2kHz", "3,6kHz", "4,0kHz", "4,5kHz", "5,0kHz",
    "5,6kHz", "6,3kHz", "7,0kHz", "8,0kHz", "9,0kHz", "10,0kHz", "11,0kHz", "12,0kHz", "14,0kHz", "16,0kHz",
    "18,0kHz", "Thru",
};
// Shared by tables 4 and 57.
constexpr const char* kTable4[] = {
    "0,3", "0,4", "0,5", "0,6", "0,7", "0,8", "0,9", "1", "1,1", "1,2", "1,3", "1,4", "1,5", "1,6", "1,7", "1,8",
    "1,9", "2", "2,1", "2,2", "2,3", "2,4", "2,5", "2,6", "2,7", "2,8", "2,9", "3", "3,1", "3,2", "3,3", "3,4", "3,5",
    "3,6", "3,7", "3,8", "3,9", "4", "4,1", "4,2", "4,3", "4,4", "4,5", "4,6", "4,7", "4,8", "4,9", "5", "5,5", "6",
    "6,5", "7", "7,5", "8", "8,5", "9", "9,5", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "25",
    "30",
};
constexpr const char* kTable6[] = {
    "0.1", "0.3", "0.4", "0.6", "0.7", "0.9", "1.0", "1.2", "1.4", "1.5", "1.7", "1.8", "2.0", "2.1", "2.3", "2.5",
    "2.6", "2.8", "2.9", "3.1", "3.2", "3.4", "3.5", "3.7", "3.9", "4.0", "4.2", "4.3", "4.5", "4.6", "4.8", "5.0",
    "5.1", "5.3", "5.4", "5.6", "5.7", "5.9", "6.1", "6.2", "6.4", "6.5", "6.7", "6.8", "7.0",
};
constexpr const char* kTable8[] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "14", "16", "18", "20", "23", "26", "30", "35", "40",
};
// Used whole by table 9, and by table 12 after 52 empty entries; table 12's count of 68 is exactly
// 52 plus these 16 texts.
constexpr const char* kTable9[] = {
    "10", "15", "25", "35", "45", "55", "65", "75", "85", "100", "115", "140", "170", "230", "340", "680",
};
constexpr const char* kTable10[] = {
    "1", "1,5", "2", "3", "5", "7", "10", "20",
};
constexpr const char* kTable24[] = {
    "-180", "-158", "-135", "-113", "-90", "-68", "-45", "-23", "0", "23", "45", "68", "90", "113", "135", "158",
    "180",
};
constexpr const char* kTable26[] = {
    "0", "0,1", "0,2", "0,3", "0,4", "0,5", "0,6", "0,7", "0,8", "0,9", "1,0",
};
// Shared by tables 32 and 33.
constexpr const char* kTable32[] = {
    "L", "R", "L&R",
};
constexpr const char* kTable35[] = {
    "Off", "Stack", "Combo", "Tube", "Crunch", "Hi Gain", "British",
};
constexpr const char* kTable36[] = {
    "L<->R", "L->R", "L<-R", "Lturn", "Rturn", "L/R",
};
constexpr const char* kTable37[] = {
    "S-H", "L-H", "Rdm", "Rvs", "Plt", "Spr",
};
constexpr const char* kTable38[] = {
    "Type A", "Type B",
};
constexpr const char* kTable39[] = {
    "1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128",
};
constexpr const char* kTable40[] = {
    "Off", "Wet", "Wet + Dry",
};
constexpr const char* kTable46[] = {
    "normal", "invers",
};
constexpr const char* kTable47[] = {
    "a", "i", "u", "e", "o",
};
constexpr const char* kTable49[] = {
    "Thru", "PowerBass", "Radio", "Tel", "Clean", "Low",
};
constexpr const char* kTable51[] = {
    "Off", "On",
};
constexpr const char* kTable53[] = {
    "Flat", "Stack", "Combo", "Twin", "Radio", "Megaphone",
};
constexpr const char* kTable54[] = {
    "Slow", "Fast",
};
constexpr const char* kTable59[] = {
    "Triangle", "Sine", "Random",
};
constexpr const char* kTable61[] = {
    "Normal", "Low", "Mid", "High", "Low/High", "Low/Mid", "Mid/High", "Full Bit", "Wild", "Attacky", "Low End",
    "Hard", "Basic",
};
constexpr const char* kTable62[] = {
    "LPF 12dB", "LPF 18dB", "LPF 24dB", "HPF", "BPF", "BEF",
};
constexpr const char* kTable63[] = {
    "Up", "Down",
};
constexpr const char* kTable64[] = {
    "Triangle", "Sine",
};
constexpr const char* kTable65[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
};
// Entries 101 to 127 of table 2, after the computed 0.0 to 10.0; the 27 texts make 101 + 27 fill
// its count of 128.
constexpr const char* kTable2Tail[] = {
    "11.1", "12.2", "13.3", "14.4", "15.5", "17.1", "18.6", "20.2", "21.8", "23.3", "24.9", "26.5", "28.0", "29.6",
    "31.2", "32.8", "34.3", "35.9", "37.5", "39.0", "40.6", "42.2", "43.7", "45.3", "46.9", "48.4", "50.0",
};
// Entries 0 to 16 of table 14; from index 17 the NoteLength rule takes over.
constexpr const char* kTable14Head[] = {
    "64th/3", "64th.", "32th", "32th/3", "32th.", "16th", "16th/3", "16th.", "8th", "8th/3", "8th.", "4th", "4th/3",
    "4th.", "2nd", "2nd/3", "2nd.",
};
// Entries 0 to 7 of table 20; the AttackTime formula starts at index 8.
constexpr const char* kTable20Head[] = {"0,3", "0,9", "1,8", "2,7", "3,6", "5,4", "7,2", "9,0"};

// How the entries of a table are made.
enum class ValueRule {
    Texts,             // the listed texts, after `blanks` empty entries
    Steps,             // `first` at index 0 if set; else prefix, (index - blanks) * step + offset
                       // (with "+" on positive values when `plus`), suffix
    Distance,          // "0", then the distance of the index from 64
    Balance,           // `first`, then "X63>Y" down to "X1>Y", "X=Y", "X<Y1" up to "X<Y63"
    Tenths,            // "0,0", "0,1", ...: the index in tenths
    DepthTenths,       // "0.0" to "10.0" with a point, then the listed texts
    LfoFrequency,      // Hz, the step doubling every twelve values above 64
    DelayTime,         // 0,1 + index * range / 127 (range in tenths), one decimal, suffix
    RoomDimension,     // about 0,5 + index * 0,286, widening slowly
    SamplingRate,      // 44,1k / (index + 1)
    NoteLength,        // the listed note lengths, then "4thX4" up to "4thX64"
    AttackTime,        // the listed texts, then whole numbers up to 227
    ReleaseTime,       // 2,6 to 8,6, then 13,0 growing by a constant factor to 2171,4
    CarrierFrequency,  // two thirds of (index + 1) up to 10,0, then growing by a constant factor
                       // to 1000,7 (index 98) and by another to 5002,6
    DelayOffset,       // 0,1 slowly rising to 36,2
    Multiples,         // "0", "0,1", then index * 12,9
};

// Columns: entry count, rule, listed texts with their count, leading empty
// entries, step, offset, plus sign, first entry, prefix, suffix, letters of a
// balance, range of a delay time in tenths.
struct ValueDisplayTable {
    // Number of valid indices: valueDisplayCount reports it, and valueDisplayText returns empty at
    // or above it.
    int32_t count;
    ValueRule rule;
    // For Texts rows the texts start at index `blanks`; for other rules they fill the first
    // indices, except DepthTenths, where they follow index 100.
    const char* const* texts = nullptr;
    int32_t textCount = 0;
    // Indices below this read as empty for every rule; Steps also subtracts it before multiplying.
    int32_t blanks = 0;
    int32_t step = 1;
    int32_t offset = 0;
    bool plus = false;
    // Replaces index 0 in Steps and Balance; every Balance row sets it, since balance returns it
    // as the string for index 0.
    const char* first = nullptr;
    const char* prefix = "";
    const char* suffix = "";
    // Balance reads only the first two characters.
    const char* letters = "";
    int32_t rangeTenths = 0;
};

// Texts row whose count may be larger than its texts, so that `blanks` empty entries come first; N
// is deduced from the array.
template <int32_t N>
constexpr ValueDisplayTable listed(int32_t count, const char* const (&texts)[N], int32_t blanks = 0) {
    return {.count = count, .rule = ValueRule::Texts, .texts = texts, .textCount = N, .blanks = blanks};
}

// The count equals the number of texts, with no blanks.
template <int32_t N>
constexpr ValueDisplayTable listed(const char* const (&texts)[N]) {
    return listed(N, texts);
}

// Row for a rule that mixes listed texts with computed entries; blanks stays 0.
template <int32_t N>
constexpr ValueDisplayTable ruleWithTexts(int32_t count, ValueRule rule, const char* const (&texts)[N]) {
    return {.count = count, .rule = rule, .texts = texts, .textCount = N};
}

// Indexed by the caller's table number; each row names only the columns that differ from the
// defaults. Row 34 leaves indices 0-3 empty, then gives -180 at 4, 0 at 64 and +180 at 124 in
// steps of 3. Row 41 is empty up to 78, then runs from -48dB at 79 to 0dB at 127.
constexpr ValueDisplayTable kTables[ValueDisplayTableCount] = {
    /* 0 */ {.count = 201, .rule = ValueRule::Steps},
    /* 1 */ {.count = 128, .rule = ValueRule::LfoFrequency},
    /* 2 */ ruleWithTexts(128, ValueRule::DepthTenths, kTable2Tail),
    /* 3 */ listed(kTable3),
    /* 4 */ listed(kTable4),
    /* 5 */ {.count = 128, .rule = ValueRule::DelayTime, .suffix = "ms", .rangeTenths = 1999},
    /* 6 */ listed(kTable6),
    /* 7 */ {.count = 128, .rule = ValueRule::DelayTime, .suffix = "ms", .rangeTenths = 3999},
    /* 8 */ listed(kTable8),
    /* 9 */ listed(kTable9),
    /* 10 */ listed(kTable10),
    /* 11 */ {.count = 105, .rule = ValueRule::RoomDimension},
    /* 12 */ listed(68, kTable9, 52),
    /* 13 */ {.count = 128, .rule = ValueRule::SamplingRate},
    /* 14 */ ruleWithTexts(78, ValueRule::NoteLength, kTable14Head),
    /* 15 */ {.count = 128, .rule = ValueRule::Balance, .first = "-----", .letters = "DW"},
    /* 16 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64, .plus = true, .first = "0"},
    /* 17 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64, .plus = true, .first = "0"},
    /* 18 */ {.count = 128, .rule = ValueRule::Steps},
    /* 19 */ {.count = 128, .rule = ValueRule::Steps},
    /* 20 */ ruleWithTexts(128, ValueRule::AttackTime, kTable20Head),
    /* 21 */ {.count = 128, .rule = ValueRule::ReleaseTime},
    /* 22 */ {.count = 128, .rule = ValueRule::CarrierFrequency},
    /* 23 */ {.count = 140, .rule = ValueRule::DelayOffset},
    /* 24 */ listed(kTable24),
    /* 25 */ {.count = 128, .rule = ValueRule::Balance, .first = "0", .letters = "ER"},
    /* 26 */ listed(kTable26),
    /* 27 */ {.count = 128, .rule = ValueRule::Multiples},
    /* 28 */ {.count = 128, .rule = ValueRule::Steps, .first = "0", .prefix = "0,"},
    /* 29 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64, .plus = true, .first = "0", .suffix = "ms"},
    /* 30 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64, .suffix = "dB"},
    /* 31 */ {.count = 121, .rule = ValueRule::Tenths},
    /* 32 */ listed(kTable32),
    /* 33 */ listed(kTable32),
    /* 34 */ {.count = 125, .rule = ValueRule::Steps, .blanks = 4, .step = 3, .offset = -180, .plus = true},
    /* 35 */ listed(kTable35),
    /* 36 */ listed(kTable36),
    /* 37 */ listed(kTable37),
    /* 38 */ listed(kTable38),
    /* 39 */ listed(kTable39),
    /* 40 */ listed(kTable40),
    /* 41 */ {.count = 128, .rule = ValueRule::Steps, .blanks = 79, .offset = -48, .suffix = "dB"},
    /* 42 */ {.count = 61, .rule = ValueRule::Steps, .step = 3, .plus = true},
    /* 43 */ {.count = 128, .rule = ValueRule::Balance, .first = "0", .letters = "LH"},
    /* 44 */ {.count = 61, .rule = ValueRule::Steps, .step = 3, .plus = true},
    /* 45 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64, .plus = true, .first = "0", .suffix = "cent"},
    /* 46 */ listed(kTable46),
    /* 47 */ listed(kTable47),
    /* 48 */ {.count = 43, .rule = ValueRule::Steps, .offset = -6, .suffix = "dB"},
    /* 49 */ listed(kTable49),
    /* 50 */ {.count = 1, .rule = ValueRule::Texts},
    /* 51 */ listed(kTable51),
    /* 52 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64},
    /* 53 */ listed(kTable53),
    /* 54 */ listed(kTable54),
    /* 55 */ {.count = 128, .rule = ValueRule::Steps, .offset = -64},
    /* 56 */ {.count = 128, .rule = ValueRule::Distance},
    /* 57 */ listed(kTable4),
    /* 58 */ {.count = 128, .rule = ValueRule::DelayTime, .rangeTenths = 1999},
    /* 59 */ listed(kTable59),
    /* 60 */ {.count = 201, .rule = ValueRule::Steps, .offset = -100, .plus = true},
    /* 61 */ listed(kTable61),
    /* 62 */ listed(kTable62),
    /* 63 */ listed(kTable63),
    /* 64 */ listed(kTable64),
    /* 65 */ listed(kTable65),
};

// `value` with `decimals` decimals and a decimal comma; with `dropZeros`,
// trailing zeros (and then the comma) are left off.
std::string decimal(double value, int decimals, bool dropZeros) {
    // %.*f rounds to `decimals` places and prints a point, which is then turned into a comma.
    std::string text = strFormat("%.*f", decimals, value);
    size_t point = text.find('.');
    // With zero decimals there is no point, and returning here keeps whole numbers such as 100
    // from losing their zeros.
    if (point == std::string::npos) return text;
    text[point] = ',';
    // Example: 2.50 becomes "2,50", then "2,5"; 3.00 becomes "3,00", then "3," and then "3".
    if (dropZeros) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == ',') text.pop_back();
    }
    return text;
}

// Tenths as "whole,tenth".
std::string tenths(int32_t value) { return strFormat("%d,%d", value / 10, value % 10); }

// LFO frequency: 64 steps of one unit, then twelve (thirteen from 88) of
// 2, 4, 8, 16, 32 units, and two of 64 units: 944 units are 39,7 Hz.
std::string lfoFrequency(int32_t index) {
    struct Segment {
        int32_t end, unitsPerStep;
    };
    constexpr Segment segments[] = {{64, 1}, {76, 2}, {88, 4}, {101, 8}, {113, 16}, {125, 32}, {127, 64}};
    int32_t units = 0, at = 0;
    // Adds up the units of each segment as far as index reaches, stopping at the first segment
    // that index does not pass. Example, index 80: 64 + 12*2 + 4*4 = 104 units, and 104 * 39.7 /
    // 944 = 4.37, shown as "4,37".
    for (const Segment& s : segments) {
        int32_t steps = (index < s.end ? index : s.end) - at;
        if (steps <= 0) break;
        units += steps * s.unitsPerStep;
        at += steps;
    }
    double hz = units * 39.7 / 944.0;
    // Below 10 Hz it uses two decimals, otherwise one; dropping zeros makes index 0 read "0".
    return decimal(hz, hz < 10.0 ? 2 : 1, true);
}

std::string samplingRate(int32_t index) {
    // Index 0 gives "44,1k". Index 21 gives 2004.5 Hz, shown as "2k", and index 22 gives 1917.4
    // Hz, shown as "1,92k". From index 44 (980 Hz) on, the result is whole hertz.
    double hz = 44100.0 / (index + 1);
    if (hz >= 2000.0) return decimal(hz / 1000.0, 1, true) + "k";
    if (hz >= 1000.0) return decimal(hz / 1000.0, 2, true) + "k";
    return strFormat("%.0f", hz);
}

std::string balance(const ValueDisplayTable& t, int32_t index) {
    // Index 1 gives X63>Y, 63 gives X1>Y, 64 gives X=Y, 65 gives X<Y1 and 127 gives X<Y63; for
    // table 15 that runs from "D63>W" to "D<W63".
    char x = t.letters[0], y = t.letters[1];
    if (index == 0) return t.first;
    if (index < 64) return strFormat("%c%d>%c", x, 64 - index, y);
    if (index == 64) return strFormat("%c=%c", x, y);
    return strFormat("%c<%c%d", x, y, index - 64);
}

std::string steps(const ValueDisplayTable& t, int32_t index) {
    // `first` is checked only at index 0; blanks were already handled by valueDisplayText, so
    // index >= blanks here.
    if (index == 0 && t.first) return t.first;
    int32_t value = (index - t.blanks) * t.step + t.offset;
    // The plus sign goes only on values above zero, so 0 stays bare; table 16, for example, gives
    // -63 at 1, 0 at 64 and +63 at 127.
    return strFormat("%s%s%d%s", t.prefix, t.plus && value > 0 ? "+" : "", value, t.suffix);
}

// Receives the full index, not the index minus blanks or texts; each rule subtracts what it needs
// itself.
std::string ruleEntry(const ValueDisplayTable& t, int32_t index) {
    switch (t.rule) {
        // Texts rows reach this only for indices past their texts, as in table 50 (count 1, no
        // texts), so those indices read empty.
        case ValueRule::Texts: return "";
        case ValueRule::Steps: return steps(t, index);
        // Indices 0 and 64 both give 0; indices 1 and 127 give 63.
        case ValueRule::Distance: return strFormat("%d", index == 0 ? 0 : std::abs(index - 64));
        case ValueRule::Balance: return balance(t, index);
        case ValueRule::Tenths: return tenths(index);
        case ValueRule::DepthTenths:
            if (index <= 100) return strFormat("%d.%d", index / 10, index % 10);
            // The tail texts start at index 101, which is why valueDisplayText skips its head-text
            // shortcut for DepthTenths rows.
            return index - 101 < t.textCount ? t.texts[index - 101] : "";
        case ValueRule::LfoFrequency: return lfoFrequency(index);
        // Adding 63 before dividing by 127 rounds to the nearest tenth. For table 5: index 0 gives
        // "0,1ms", index 64 gives 1 + 127999/127 = 1008, shown as "100,8ms", and index 127 gives
        // "200,0ms".
        case ValueRule::DelayTime: return tenths(1 + (index * t.rangeTenths + 63) / 127) + t.suffix;
        case ValueRule::RoomDimension:
            // 10816 is 104 squared, so the last index, 104, gives 0,5 + 27,04 + 2,66 = 30,2; index
            // 0 gives 0,5.
            return decimal(0.5 + 0.26 * index + 2.66 / 10816.0 * index * index, 1, false);
        case ValueRule::SamplingRate: return samplingRate(index);
        // Index 17, the first past table 14's seventeen head texts, gives "4thX4"; index 77 gives
        // "4thX64".
        case ValueRule::NoteLength: return strFormat("4thX%d", index - t.textCount + 4);
        // The 8 matches the eight head texts of table 20, and adding 119 (half of 238) rounds the
        // result. Index 8 gives 10, index 9 gives 10 + 553/238 = 12, and index 127 gives 10 +
        // 51765/238 = 227.
        case ValueRule::AttackTime: return strFormat("%d", 10 + ((index - 8) * 434 + 119) / 238);
        case ValueRule::ReleaseTime:
            // 196 is 14 squared, so index 14 gives 2,6 + 5,6 + 0,4 = 8,6. From index 15 the curve
            // starts at 13,0 and reaches 2171,4 at index 127.
            if (index <= 14) return decimal(2.6 + 0.4 * index + 0.4 / 196.0 * index * index, 1, false);
            return decimal(13.0 * std::pow(2171.4 / 13.0, (index - 15) / 112.0), 1, false);
        case ValueRule::CarrierFrequency:
            // Index 14 gives 15 * 2 / 3 = 10,0, where the next curve starts, so the two pieces
            // join. The last curve likewise starts at 1000,7 at index 98 and ends at 5002,6 at
            // index 127.
            if (index <= 14) return decimal((index + 1) * 2.0 / 3.0, 1, false);
            if (index <= 98) return decimal(10.0 * std::pow(1000.7 / 10.0, (index - 14) / 84.0), 1, false);
            return decimal(1000.7 * std::pow(5002.6 / 1000.7, (index - 98) / 29.0), 1, false);
        case ValueRule::DelayOffset:
            // 19321 is 139 squared, the last of table 23's 140 indices, so that index gives 0,1 +
            // 2,085 + 34,015 = 36,2.
            return decimal(0.1 + 0.015 * index + 34.015 / 19321.0 * index * index, 1, false);
        case ValueRule::Multiples: {
            if (index == 0) return "0";
            // The value is in tenths: index 1 gives "0,1", index 2 gives 258, shown as "25,8", and
            // index 10 gives 1290, a whole number, shown as "129".
            int32_t value = index == 1 ? 1 : index * 129;
            return value % 10 == 0 ? strFormat("%d", value / 10) : tenths(value);
        }
    }
    return "";
}

}  // namespace

int32_t valueDisplayCount(int32_t table) {
    // Table numbers outside the array report zero entries, which also makes valueDisplayText
    // return empty for them.
    return table >= 0 && table < ValueDisplayTableCount ? kTables[table].count : 0;
}

std::string valueDisplayText(int32_t table, int32_t index) {
    // This check also rejects unknown tables before kTables is indexed.
    if (index < 0 || index >= valueDisplayCount(table)) return "";
    const ValueDisplayTable& t = kTables[table];
    if (index < t.blanks) return "";
    int32_t listedIndex = index - t.blanks;
    // For rows other than DepthTenths the listed texts come first; indices past them go to the
    // rule with the full index. For table 12, index 52 gives "10" and index 67 gives "680".
    if (t.rule != ValueRule::DepthTenths && listedIndex < t.textCount) return t.texts[listedIndex];
    return ruleEntry(t, index);
}

}  // namespace seqlens
