// The built-in XG effect catalogue: which effect type a type number (MSB, LSB)
// stands for, which sixteen parameters each type has, and how the value of each
// parameter reads. Used by the XG effect decoder whenever no effect definition
// file is in use; the parameter-number mapping also serves those files.
#pragma once

#include <cstdint>
#include <string>

#include "refdata/effect_catalog.h"

namespace seqlens {

// One effect type. Columns: type MSB (128 in the end marker), type LSB, name,
// number of its parameter list (-1 in the end marker).
struct EffectTypeRecord {
    int32_t msb;
    int32_t lsb;
    const char* name;
    int32_t parameterList;
};

// One parameter of a type: its name (empty when the type has no parameter at
// that position) and the value display table its value is shown with.
struct EffectParameterEntry {
    const char* name = "";
    int32_t valueTable = 0;
};

// Parameters 1 to 16 of an effect type.
struct EffectParameterList {
    EffectParameterEntry entries[16];
};

// The three type lists. Insertion effects use the variation list.
enum class EffectTypeList { Reverb, Chorus, Variation };

constexpr int32_t ParameterListSlots = 146;   // list numbers 0 to 145
constexpr int32_t ValueDisplayTableCount = 66;  // table numbers 0 to 65

// The records of a type list in catalogue order; the variation list ends with
// the end marker (MSB 128, "End of List").
struct EffectTypeListView {
    const EffectTypeRecord* records;
    int32_t count;
};
EffectTypeListView effectTypes(EffectTypeList list);

// The record of (msb, lsb) in `list`, or nullptr. The lists are sorted by MSB
// only: the search stops at the first record with a larger MSB, at the end
// marker, or when the records of the wanted MSB have no such LSB.
const EffectTypeRecord* findEffectType(EffectTypeList list, int32_t msb, int32_t lsb);

// The list with that number, or nullptr when the number is outside 0 to 145 or
// its slot is empty.
const EffectParameterList* parameterList(int32_t number);

// Number of entries of value display table `table` (0 for a number outside 0 to 65).
int32_t valueDisplayCount(int32_t table);
// Entry `index` of value display table `table`; empty outside the table.
std::string valueDisplayText(int32_t table, int32_t index);

// Turns the address and data bytes of an effect parameter message into a
// parameter number (1 to 16) and its value. False, with the out-values
// untouched, for any address that is not an effect parameter.
bool mapEffectParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t msb, uint32_t lsb,
                        int32_t& parameter, int32_t& value);

// The text of a parameter change: the parameter's name followed by its value
// text, or `fallback` alone (or after the name) where the catalogue has nothing
// to say. `parameter` and `value` come from mapEffectParameter; a parameter
// outside 1 to 16 counts as not mapped.
std::string describeEffectParameter(int32_t listNumber, int32_t parameter, int32_t value,
                                    const std::string& fallback, EffectBlockKind kind);

}  // namespace seqlens

namespace seqlens {

// The built-in catalogue as the effect decoder asks it: types by
// findEffectType ("Unknown Type " for none), parameters by mapEffectParameter
// and describeEffectParameter with the raw text " Par %2.1x, Data %2.1x "
// (reverb) or without its leading blank as the fallback.
class XgEffectCatalog final : public EffectCatalog {
public:
    EffectTypeAnswer selectType(EffectBlockKind kind, int32_t msb, int32_t lsb, int32_t block,
                                const EffectTypeAnswer& remembered) const override;
    std::string describeParameter(EffectBlockKind kind, uint32_t highAddress, uint32_t lowAddress, uint32_t data1,
                                  uint32_t data2, int32_t listNumber) const override;
};

// The one built-in catalogue (constant; it holds no state).
const EffectCatalog& builtInEffectCatalog();

}  // namespace seqlens
