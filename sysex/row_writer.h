// Writes a parameter row: its format with the values its rule makes of the
// message, appended to the decoder's result.
#pragma once

#include <cstdint>

#include "refdata/parameter_row.h"

namespace seqlens {

class SysExDecoder;

// What a row is written with: the address it was found by, the data bytes,
// the row's number (numberAt, or the block number of an insertion block) and
// the name of the part a keyboard panel row sets.
struct RowInput {
    uint32_t address = 0;
    uint32_t v = 0;
    uint32_t w = 0;
    int32_t number = 0;
    const char* partName = "";
};

// Appends the row. The effect rules write their block text only; the effect
// decoder appends the type or parameter after it.
void appendRow(SysExDecoder& d, const ParameterRow& row, const RowInput& in);

// The value of `rule` for data byte v, for the rules that give one number.
int32_t ruleValue(ValueRule rule, uint32_t v);

}  // namespace seqlens
