// XG effect blocks: high address 02 (reverb, chorus, variation, multi EQ) and
// 03 (insertion effect blocks). Type messages are remembered per block, and
// later parameter messages are named by the type last selected there, by the
// effect catalogue in use: the effect definition file when one is loaded, else
// the built-in catalogue.
#include "core/source_context.h"
#include "refdata/effect_definition.h"
#include "refdata/parameter_row.h"
#include "refdata/xg_effect_catalog.h"
#include "sysex/decoders.h"
#include "sysex/row_writer.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {
namespace {

constexpr CodeText ConnectionTexts[] = {{0, "Insertion"}, {1, "System"}};
constexpr TextChoice Connections{ConnectionTexts, ""};

// 02 01 ll: reverb (ll 00 to 1F), chorus (20 to 3F) and variation (40 up).
constexpr ParameterRow kEffect1Rows[] = {
    row(0x00, "Reverb Type ", ValueRule::EffectType),
    {0x02, 0x0B, 1, "", ValueRule::EffectParameter},
    row(0x0C, "Reverb Return %i ", ValueRule::Raw),
    row(0x0D, "Reverb Pan %i", ValueRule::Raw),
    {0x10, 0x15, 1, "", ValueRule::EffectParameter},
    row(0x20, "Chorus Type ", ValueRule::EffectType),
    {0x22, 0x2B, 1, "", ValueRule::EffectParameter},
    row(0x2C, "Chorus Return %i ", ValueRule::Raw),
    row(0x2D, "Chorus Pan %i ", ValueRule::Centred),
    row(0x2E, "Send Chorus to Reverb %2.2x ", ValueRule::Raw),
    {0x30, 0x35, 1, "", ValueRule::EffectParameter},
    row(0x40, "Variation Type ", ValueRule::EffectType),
    {0x42, 0x54, 2, "", ValueRule::EffectParameter},
    row(0x56, "Variation Return %i ", ValueRule::Raw),
    row(0x57, "Variation Pan %i ", ValueRule::Raw),
    row(0x58, "Send Variation to Reverb %i ", ValueRule::Raw),
    row(0x59, "Send Variation to Chorus %i ", ValueRule::Raw),
    row(0x5A, "Variation Connection: %s ", ValueRule::Choice, &Connections),
    row(0x5B, "Variation Part ", ValueRule::VariationPart),
    row(0x5C, "MW Var. Ctrl Depth %i ", ValueRule::Raw),
    row(0x5D, "PB Var. Ctrl Depth %i ", ValueRule::Raw),
    row(0x5E, "CAT Var. Ctrl Depth %i ", ValueRule::Raw),
    row(0x5F, "AC1 Var. Crtl Depth %i ", ValueRule::Raw),
    row(0x60, "AC2 Var. Crtl Depth %i ", ValueRule::Raw),
    {0x70, 0x75, 1, "", ValueRule::EffectParameter},
};

constexpr CodeText EqTypeTexts[] = {{0, "FLAT"}, {1, "JAZZ"}, {2, "POPS"}, {3, "ROCK"}, {4, "CLASSIC"}};
constexpr TextChoice EqTypes{EqTypeTexts, "unknown Type"};

// 02 40 ll: multi EQ.
constexpr ParameterRow kMultiEqRows[] = {
    row(0x00, "EQ Type %s ", ValueRule::Choice, &EqTypes),
    row(0x01, "EQ Gain 1, %2.2x ", ValueRule::Raw),
    row(0x02, "EQ Frequency 1, %2.2x ", ValueRule::Raw),
    row(0x03, "EQ Q1, %2.2x ", ValueRule::Raw),
    row(0x04, "EQ Shape 1, %2.2x ", ValueRule::Raw),
    row(0x05, "EQ Gain 2, %2.2x ", ValueRule::Raw),
    row(0x06, "EQ Frequency 2, %2.2x ", ValueRule::Raw),
    row(0x07, "EQ Q2, %2.2x ", ValueRule::Raw),
    row(0x09, "EQ Gain 3, %2.2x ", ValueRule::Raw),
    row(0x0A, "EQ Frequency 3, %2.2x ", ValueRule::Raw),
    row(0x0B, "EQ Q3, %2.2x ", ValueRule::Raw),
    row(0x0D, "EQ Gain 4, %2.2x ", ValueRule::Raw),
    row(0x0E, "EQ Frequency 4, %2.2x ", ValueRule::Raw),
    row(0x0F, "EQ Q4, %2.2x ", ValueRule::Raw),
    row(0x11, "EQ Gain 5, %2.2x ", ValueRule::Raw),
    row(0x12, "EQ Frequency 5, %2.2x ", ValueRule::Raw),
    row(0x13, "EQ Q5, %2.2x ", ValueRule::Raw),
    row(0x14, "EQ Shape 5, %2.2x ", ValueRule::Raw),
};

// 03 mm ll: insertion effect block mm, shown as block mm + 1 (the number the
// formats show first).
constexpr ParameterRow kEffect2Rows[] = {
    row(0x00, "Insertion Type, Eff. Block %i, ", ValueRule::EffectType),
    {0x02, 0x0B, 1, "Insertion Eff. Block %i, ", ValueRule::EffectParameter},
    row(0x0C, "Insertion Part, Eff. Block %i, ", ValueRule::InsertionPart),
    row(0x0D, "MW Insertion Control Depth, Eff. Block %i, Data %i ", ValueRule::NumberedRaw),
    row(0x0E, "Bend Insertion Control Depth, Eff. Block %i, Data %i ", ValueRule::NumberedRaw),
    row(0x0F, "Cat Insertion Control Depth, Eff. Block %i, Data %i ", ValueRule::NumberedRaw),
    row(0x10, "AC1 Insertion Control Depth, Eff. Block %i, Data %i ", ValueRule::NumberedRaw),
    row(0x11, "AC2 Insertion Control Depth, Eff. Block %i, Data %i ", ValueRule::NumberedRaw),
    {0x20, 0x25, 1, "Insertion Eff. Block %i, ", ValueRule::EffectParameter},
    {0x30, 0x42, 2, "Insertion Eff. Block %i, ", ValueRule::EffectParameter},
};

// The block of a message: on 02 01 by the low address, on 03 always the
// variation and insertion kind.
EffectBlockKind blockOf(uint32_t hh, uint32_t ll) {
    if (hh == 0x03 || ll >= 0x40) return EffectBlockKind::VariationInsertion;
    return ll >= 0x20 ? EffectBlockKind::Chorus : EffectBlockKind::Reverb;
}

// The remembered type of a block; nullptr for a block slot outside 0 to 31.
EffectTypeSlot* slotOf(SysExDecoder& d, EffectBlockKind kind) {
    switch (kind) {
        case EffectBlockKind::Reverb: return &d.effects.reverb;
        case EffectBlockKind::Chorus: return &d.effects.chorus;
        case EffectBlockKind::VariationInsertion: break;
    }
    return d.effects.block(d.midAddress());
}

// The names in use: the effect definition file when one is loaded.
const EffectCatalog& catalogInUse(const SysExDecoder& d) {
    if (const EffectDefinitionFile* file = d.context().env.effects) return *file;
    return builtInEffectCatalog();
}

// A type message: v = MSB, w = LSB. Appends the type's name and remembers it.
void typeMessage(SysExDecoder& d, EffectBlockKind kind) {
    EffectTypeSlot* slot = slotOf(d, kind);
    EffectTypeAnswer remembered;
    if (slot) remembered = {slot->parameterList, slot->msb, slot->lsb, ""};
    const EffectTypeAnswer answer =
        catalogInUse(d).selectType(kind, static_cast<int32_t>(d.data1()), static_cast<int32_t>(d.data2()),
                                   static_cast<int32_t>(d.midAddress()), remembered);
    d.appendText(answer.name.c_str());
    if (slot) *slot = {answer.msb, answer.lsb, answer.parameterList};
}

// A parameter message, named by the block's remembered type.
void parameterMessage(SysExDecoder& d, EffectBlockKind kind) {
    const EffectTypeSlot* slot = slotOf(d, kind);
    const int32_t list = slot ? slot->parameterList : -1;
    d.appendText(catalogInUse(d)
                     .describeParameter(kind, d.highAddress(), d.lowAddress(), d.data1(), d.data2(), list)
                     .c_str());
}

void walk(SysExDecoder& d, std::span<const ParameterRow> rows) {
    const uint32_t ll = d.lowAddress();
    const ParameterRow* row = findRow(rows, ll);
    if (!row) {
        d.appendNotYetDocumented();
        return;
    }
    appendRow(d, *row, {.address = ll, .v = d.data1(), .w = d.data2(), .number = static_cast<int32_t>(d.midAddress()) + 1});
    if (row->rule == ValueRule::EffectType) typeMessage(d, blockOf(d.highAddress(), ll));
    if (row->rule == ValueRule::EffectParameter) parameterMessage(d, blockOf(d.highAddress(), ll));
}

}  // namespace

void decodeXgEffect(SysExDecoder& d) {
    const uint32_t hh = d.highAddress(), mm = d.midAddress();
    if (hh == 0x02 && mm == 0x01)
        walk(d, kEffect1Rows);
    else if (hh == 0x02 && mm == 0x40)
        walk(d, kMultiEqRows);
    else if (hh == 0x03)
        walk(d, kEffect2Rows);
    else
        d.appendNotYetDocumented();
}

}  // namespace seqlens
