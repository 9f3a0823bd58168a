// The parameter-number mapping of XG effect messages and the built-in
// parameter display.
#include "refdata/xg_effect_catalog.h"

#include <span>

#include "core/text.h"
#include "refdata/parameter_row.h"

namespace seqlens {
namespace {

// Which low addresses carry which parameters (in decimal), per high address:
// the row's number is the parameter number of its first address, its rule
// says whether the value is one byte or two (msb * 128 + lsb).
constexpr ParameterRow kEffect1Parameters[] = {  // high address 2
    {2, 11, 1, "reverb 1 to 10", ValueRule::ParameterValue, nullptr, 1},
    {34, 43, 1, "chorus 1 to 10", ValueRule::ParameterValue, nullptr, 1},
    {16, 21, 1, "reverb 11 to 16", ValueRule::ParameterValue, nullptr, 11},
    {48, 53, 1, "chorus 11 to 16", ValueRule::ParameterValue, nullptr, 11},
    {112, 117, 1, "variation 11 to 16", ValueRule::ParameterValue, nullptr, 11},
    {66, 84, 2, "variation 1 to 10", ValueRule::TwoByteValue, nullptr, 1},
};

constexpr ParameterRow kEffect2Parameters[] = {  // high address 3
    {2, 11, 1, "insertion 1 to 10", ValueRule::ParameterValue, nullptr, 1},
    {32, 37, 1, "insertion 11 to 16", ValueRule::ParameterValue, nullptr, 11},
    {48, 66, 2, "insertion 1 to 10, two bytes", ValueRule::TwoByteValue, nullptr, 1},
};

bool isMillisecondTable(int32_t table) {
    return table == 50 || table == 51 || table == 52 || table == 53 || table == 59;
}

}  // namespace

bool mapEffectParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t msb, uint32_t lsb,
                        int32_t& parameter, int32_t& value) {
    const std::span<const ParameterRow> rows = highAddress == 2   ? std::span<const ParameterRow>(kEffect1Parameters)
                                               : highAddress == 3 ? std::span<const ParameterRow>(kEffect2Parameters)
                                                                  : std::span<const ParameterRow>();
    const ParameterRow* row = findRow(rows, lowAddress);
    if (!row) return false;
    parameter = numberAt(*row, lowAddress);
    value = static_cast<int32_t>(row->rule == ValueRule::TwoByteValue ? msb * 128 + lsb : msb);
    return true;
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

EffectTypeAnswer XgEffectCatalog::selectType(EffectBlockKind kind, int32_t msb, int32_t lsb, int32_t,
                                             const EffectTypeAnswer&) const {
    const EffectTypeList list = kind == EffectBlockKind::Reverb   ? EffectTypeList::Reverb
                                : kind == EffectBlockKind::Chorus ? EffectTypeList::Chorus
                                                                  : EffectTypeList::Variation;
    const EffectTypeRecord* record = findEffectType(list, msb, lsb);
    if (!record) return {-1, msb, lsb, "Unknown Type "};
    return {record->parameterList, msb, lsb, record->name};
}

std::string XgEffectCatalog::describeParameter(EffectBlockKind kind, uint32_t highAddress, uint32_t lowAddress,
                                               uint32_t data1, uint32_t data2, int32_t listNumber) const {
    const std::string fallback = kind == EffectBlockKind::Reverb ? strFormat(" Par %2.1x, Data %2.1x ", lowAddress, data1)
                                                                 : strFormat("Par %2.1x, Data %2.1x ", lowAddress, data1);
    int32_t parameter = 0, value = 0;  // parameter 0: not mapped
    mapEffectParameter(highAddress, lowAddress, data1, data2, parameter, value);
    return describeEffectParameter(listNumber, parameter, value, fallback, kind);
}

const EffectCatalog& builtInEffectCatalog() {
    static const XgEffectCatalog catalog;
    return catalog;
}

}  // namespace seqlens
