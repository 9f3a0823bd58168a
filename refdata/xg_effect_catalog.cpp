// The parameter-number mapping of XG effect messages and the built-in
// parameter display.
#include "refdata/xg_effect_catalog.h"

#include "core/text.h"

namespace seqlens {
namespace {

// Which low addresses of a high address carry which parameters, in decimal.
// Columns: high address, first and last low address, step between addresses,
// parameter number of the first address, two-byte value (msb * 128 + lsb).
struct ParameterAddressRun {
    uint32_t highAddress;
    uint32_t first, last, step;
    int32_t firstParameter;
    bool twoBytes;
};

constexpr ParameterAddressRun kParameterAddresses[] = {
    {2, 2, 11, 1, 1, false},     // reverb 1 to 10
    {2, 34, 43, 1, 1, false},    // chorus 1 to 10
    {2, 16, 21, 1, 11, false},   // reverb 11 to 16
    {2, 48, 53, 1, 11, false},   // chorus 11 to 16
    {2, 112, 117, 1, 11, false}, // variation 11 to 16
    {2, 66, 84, 2, 1, true},     // variation 1 to 10
    {3, 2, 11, 1, 1, false},     // insertion 1 to 10
    {3, 32, 37, 1, 11, false},   // insertion 11 to 16
    {3, 48, 66, 2, 1, true},     // insertion 1 to 10, two bytes
};

bool isMillisecondTable(int32_t table) {
    return table == 50 || table == 51 || table == 52 || table == 53 || table == 59;
}

}  // namespace

bool mapEffectParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t msb, uint32_t lsb,
                        int32_t& parameter, int32_t& value) {
    for (const ParameterAddressRun& run : kParameterAddresses) {
        if (run.highAddress != highAddress || lowAddress < run.first || lowAddress > run.last) continue;
        if ((lowAddress - run.first) % run.step != 0) continue;
        parameter = run.firstParameter + static_cast<int32_t>((lowAddress - run.first) / run.step);
        value = static_cast<int32_t>(run.twoBytes ? msb * 128 + lsb : msb);
        return true;
    }
    return false;
}

std::string describeEffectParameter(int32_t listNumber, int32_t parameter, int32_t value,
                                    const std::string& fallback, EffectBlockKind kind) {
    const EffectParameterList* list = parameterList(listNumber);
    if (!list || parameter < 1 || parameter > 16) return fallback;
    const EffectParameterEntry& entry = list->entries[parameter - 1];
    if (!entry.name || entry.name[0] == '\0') return fallback;
    std::string text = entry.name;
    int32_t table = entry.valueTable;
    if (isMillisecondTable(table)) {
        if (kind == EffectBlockKind::VariationInsertion)
            appendFormat(text, " %4.1fms", value * 0.1);
        else
            appendFormat(text, " %f ms", value * 0.1);
    } else if (table >= 0 && table < ValueDisplayTableCount) {
        if (value >= 0 && value < valueDisplayCount(table))
            text += " " + valueDisplayText(table, value);
        else
            text += fallback;
    } else if (table == -1 && kind == EffectBlockKind::Reverb) {
        appendFormat(text, " %i", value);
    } else {
        text += fallback;
    }
    return text;
}

}  // namespace seqlens
