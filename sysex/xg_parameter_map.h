// The XG parameter map: a parameter change F0 43 10 4C hh mm ll v F7 is
// found by its high address hh in a block, and by its low address ll in the
// block's table of parameter rows. Each row carries its text and the rule that
// turns the data byte v into the value the text shows.
#pragma once

#include <cstdint>
#include <span>

#include "refdata/parameter_row.h"

namespace seqlens {

class SysExDecoder;

// The parameter table of one address block, and the row used for every low
// address the table has not.
struct XgBlock {
    std::span<const ParameterRow> parameters;
    ParameterRow otherwise;
};

// Appends the text of the parameter at the message's low address with the
// value its rule makes of the message's data byte.
void appendXgParameter(SysExDecoder& d, const XgBlock& block);

// The decoders of the address blocks (high address in brackets).
void decodeXgSystem(SysExDecoder& d);              // 00
void decodeXgDisplayLetters(SysExDecoder& d);     // 06
void decodeXgDisplayBitmap(SysExDecoder& d);      // 07
void decodeXgMultiPart(SysExDecoder& d);           // 08
void decodeXgOffsetLevelControl(SysExDecoder& d);  // 0A
void decodeXgAdPart(SysExDecoder& d);              // 10
void decodeXgDrumSetup(SysExDecoder& d);           // 30 to 3F
void decodeXgPluginBoard(SysExDecoder& d);         // 70

}  // namespace seqlens
