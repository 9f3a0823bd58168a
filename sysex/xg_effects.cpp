// XG effect blocks: high address 02 (reverb, chorus, variation, multi EQ) and
// 03 (insertion effect blocks). Type messages are remembered per block, and
// later parameter messages are named by the type last selected there, from
// the effect definition file when one is in use, else from the built-in
// catalogue.
#include "core/source_context.h"
#include "core/text.h"
#include "refdata/effect_definition.h"
#include "refdata/xg_effect_catalog.h"
#include "sysex/decoders.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {
namespace {

// Which remembered type a message belongs to.
enum class Block { Reverb, Chorus, VariationInsertion };

enum class Action {
    Type,          // the text (with the block number on insertion blocks), then the type name
    Parameter,     // (the block text on insertion blocks,) then the parameter's name and value
    Value,         // the format with v
    Centred,       // the format with v - 64
    Connection,    // "Insertion", "System" or nothing
    VariationPart,
    InsertionPart,
    ControlDepth,  // the block text, then "Data %i "
    EqType,
};

// A run of low addresses: first, last, step between them, what they do, the
// block they name, the text or format.
struct EffectRow {
    uint32_t first, last, step;
    Action action;
    Block block;
    const char* text;
};

constexpr Block R = Block::Reverb;
constexpr Block C = Block::Chorus;
constexpr Block V = Block::VariationInsertion;

// 02 01 ll: reverb, chorus and variation.
constexpr EffectRow kEffect1Rows[] = {
    {0x00, 0x00, 1, Action::Type, R, "Reverb Type "},
    {0x02, 0x0B, 1, Action::Parameter, R, ""},
    {0x0C, 0x0C, 1, Action::Value, R, "Reverb Return %i "},
    {0x0D, 0x0D, 1, Action::Value, R, "Reverb Pan %i"},
    {0x10, 0x15, 1, Action::Parameter, R, ""},
    {0x20, 0x20, 1, Action::Type, C, "Chorus Type "},
    {0x22, 0x2B, 1, Action::Parameter, C, ""},
    {0x2C, 0x2C, 1, Action::Value, C, "Chorus Return %i "},
    {0x2D, 0x2D, 1, Action::Centred, C, "Chorus Pan %i "},
    {0x2E, 0x2E, 1, Action::Value, C, "Send Chorus to Reverb %2.2x "},
    {0x30, 0x35, 1, Action::Parameter, C, ""},
    {0x40, 0x40, 1, Action::Type, V, "Variation Type "},
    {0x42, 0x54, 2, Action::Parameter, V, ""},
    {0x56, 0x56, 1, Action::Value, V, "Variation Return %i "},
    {0x57, 0x57, 1, Action::Value, V, "Variation Pan %i "},
    {0x58, 0x58, 1, Action::Value, V, "Send Variation to Reverb %i "},
    {0x59, 0x59, 1, Action::Value, V, "Send Variation to Chorus %i "},
    {0x5A, 0x5A, 1, Action::Connection, V, "Variation Connection: %s "},
    {0x5B, 0x5B, 1, Action::VariationPart, V, "Variation Part "},
    {0x5C, 0x5C, 1, Action::Value, V, "MW Var. Ctrl Depth %i "},
    {0x5D, 0x5D, 1, Action::Value, V, "PB Var. Ctrl Depth %i "},
    {0x5E, 0x5E, 1, Action::Value, V, "CAT Var. Ctrl Depth %i "},
    {0x5F, 0x5F, 1, Action::Value, V, "AC1 Var. Crtl Depth %i "},
    {0x60, 0x60, 1, Action::Value, V, "AC2 Var. Crtl Depth %i "},
    {0x70, 0x75, 1, Action::Parameter, V, ""},
};

// 02 40 ll: multi EQ.
constexpr EffectRow kMultiEqRows[] = {
    {0x00, 0x00, 1, Action::EqType, V, "EQ Type %s "},
    {0x01, 0x01, 1, Action::Value, V, "EQ Gain 1, %2.2x "},
    {0x02, 0x02, 1, Action::Value, V, "EQ Frequency 1, %2.2x "},
    {0x03, 0x03, 1, Action::Value, V, "EQ Q1, %2.2x "},
    {0x04, 0x04, 1, Action::Value, V, "EQ Shape 1, %2.2x "},
    {0x05, 0x05, 1, Action::Value, V, "EQ Gain 2, %2.2x "},
    {0x06, 0x06, 1, Action::Value, V, "EQ Frequency 2, %2.2x "},
    {0x07, 0x07, 1, Action::Value, V, "EQ Q2, %2.2x "},
    {0x09, 0x09, 1, Action::Value, V, "EQ Gain 3, %2.2x "},
    {0x0A, 0x0A, 1, Action::Value, V, "EQ Frequency 3, %2.2x "},
    {0x0B, 0x0B, 1, Action::Value, V, "EQ Q3, %2.2x "},
    {0x0D, 0x0D, 1, Action::Value, V, "EQ Gain 4, %2.2x "},
    {0x0E, 0x0E, 1, Action::Value, V, "EQ Frequency 4, %2.2x "},
    {0x0F, 0x0F, 1, Action::Value, V, "EQ Q4, %2.2x "},
    {0x11, 0x11, 1, Action::Value, V, "EQ Gain 5, %2.2x "},
    {0x12, 0x12, 1, Action::Value, V, "EQ Frequency 5, %2.2x "},
    {0x13, 0x13, 1, Action::Value, V, "EQ Q5, %2.2x "},
    {0x14, 0x14, 1, Action::Value, V, "EQ Shape 5, %2.2x "},
};

constexpr const char* kEqTypes[] = {"FLAT", "JAZZ", "POPS", "ROCK", "CLASSIC"};

// 03 mm ll: insertion effect block mm, shown as block mm + 1.
constexpr EffectRow kEffect2Rows[] = {
    {0x00, 0x00, 1, Action::Type, V, "Insertion Type, Eff. Block %i, "},
    {0x02, 0x0B, 1, Action::Parameter, V, "Insertion Eff. Block %i, "},
    {0x0C, 0x0C, 1, Action::InsertionPart, V, "Insertion Part, Eff. Block %i, "},
    {0x0D, 0x0D, 1, Action::ControlDepth, V, "MW Insertion Control Depth, Eff. Block %i, "},
    {0x0E, 0x0E, 1, Action::ControlDepth, V, "Bend Insertion Control Depth, Eff. Block %i, "},
    {0x0F, 0x0F, 1, Action::ControlDepth, V, "Cat Insertion Control Depth, Eff. Block %i, "},
    {0x10, 0x10, 1, Action::ControlDepth, V, "AC1 Insertion Control Depth, Eff. Block %i, "},
    {0x11, 0x11, 1, Action::ControlDepth, V, "AC2 Insertion Control Depth, Eff. Block %i, "},
    {0x20, 0x25, 1, Action::Parameter, V, "Insertion Eff. Block %i, "},
    {0x30, 0x42, 2, Action::Parameter, V, "Insertion Eff. Block %i, "},
};

template <size_t N>
const EffectRow* findRow(const EffectRow (&rows)[N], uint32_t ll) {
    for (const EffectRow& row : rows)
        if (ll >= row.first && ll <= row.last && (ll - row.first) % row.step == 0) return &row;
    return nullptr;
}

// The remembered type of a block; nullptr for a block slot outside 0 to 31.
EffectTypeSlot* slotOf(SysExDecoder& d, Block block) {
    switch (block) {
        case Block::Reverb: return &d.effects.reverb;
        case Block::Chorus: return &d.effects.chorus;
        case Block::VariationInsertion: break;
    }
    return d.effects.block(d.midAddress());
}

// A type message: v = MSB, w = LSB. Appends the type's name and remembers it.
void typeMessage(SysExDecoder& d, Block block) {
    const int32_t msb = static_cast<int32_t>(d.data1());
    const int32_t lsb = static_cast<int32_t>(d.data2());
    EffectTypeSlot* slot = slotOf(d, block);
    if (const EffectDefinitionFile* file = d.context().env.effects) {
        EffectTypeAnswer answer;
        if (slot) answer = {slot->parameterList, slot->msb, slot->lsb, ""};
        switch (block) {
            case Block::Reverb: file->findReverbType(msb, lsb, answer); break;
            case Block::Chorus: file->findChorusType(msb, lsb, answer); break;
            case Block::VariationInsertion:
                file->findVariationType(msb, lsb, static_cast<int32_t>(d.midAddress()), answer);
                break;
        }
        d.appendText(answer.name.c_str());
        if (slot) *slot = {answer.msb, answer.lsb, answer.parameterList};
        return;
    }
    const EffectTypeList list = block == Block::Reverb   ? EffectTypeList::Reverb
                                : block == Block::Chorus ? EffectTypeList::Chorus
                                                         : EffectTypeList::Variation;
    const EffectTypeRecord* record = findEffectType(list, msb, lsb);
    d.appendText(record ? record->name : "Unknown Type ");
    if (slot) *slot = {msb, lsb, record ? record->parameterList : -1};
}

// A parameter message, named by the block's remembered type.
void parameterMessage(SysExDecoder& d, Block block) {
    const EffectTypeSlot* slot = slotOf(d, block);
    const int32_t list = slot ? slot->parameterList : -1;
    const uint32_t hh = d.highAddress(), ll = d.lowAddress(), v = d.data1(), w = d.data2();
    if (const EffectDefinitionFile* file = d.context().env.effects) {
        std::string text = block == Block::Reverb   ? file->describeReverbParameter(hh, ll, v, w, list)
                           : block == Block::Chorus ? file->describeChorusParameter(hh, ll, v, w, list)
                                                    : file->describeVariationParameter(hh, ll, v, w, list);
        d.appendText(text.c_str());
        return;
    }
    const std::string fallback = block == Block::Reverb ? strFormat(" Par %2.1x, Data %2.1x ", ll, v)
                                                        : strFormat("Par %2.1x, Data %2.1x ", ll, v);
    const EffectBlockKind kind = block == Block::Reverb   ? EffectBlockKind::Reverb
                                 : block == Block::Chorus ? EffectBlockKind::Chorus
                                                          : EffectBlockKind::VariationInsertion;
    int32_t parameter = 0, value = 0;  // parameter 0: not mapped
    mapEffectParameter(hh, ll, v, w, parameter, value);
    d.appendText(describeEffectParameter(list, parameter, value, fallback, kind).c_str());
}

// Runs one row. Texts of insertion blocks carry the block as shown (mm + 1);
// the texts of effect 1 are appended as they are.
void runRow(SysExDecoder& d, const EffectRow& row, bool insertion) {
    const int v = static_cast<int>(d.data1());
    const int blockNumber = static_cast<int>(d.midAddress()) + 1;
    auto header = [&] {
        if (insertion)
            d.appendFormat(row.text, blockNumber);
        else
            d.appendText(row.text);
    };
    switch (row.action) {
        case Action::Type:
            header();
            typeMessage(d, row.block);
            break;
        case Action::Parameter:
            if (insertion) header();
            parameterMessage(d, row.block);
            break;
        case Action::Value: d.appendFormat(row.text, v); break;
        case Action::Centred: d.appendFormat(row.text, v - 64); break;
        case Action::Connection: d.appendFormat(row.text, v == 0 ? "Insertion" : v == 1 ? "System" : ""); break;
        case Action::VariationPart:
            d.appendText(row.text);
            if (v < 16)
                d.appendFormat("%i ", v + 1);
            else
                d.appendText(v == 64 ? "AD1 " : "OFF ");
            if (v == 9) d.appendText("(default Drum Part) ");
            break;
        case Action::InsertionPart:
            header();
            if (v < 16)
                d.appendFormat("Part  %2.1i ", v + 1);
            else
                d.appendText(v == 64 ? "AD " : v == 127 ? "OFF " : "unknown ");
            break;
        case Action::ControlDepth:
            header();
            d.appendFormat("Data %i ", v);
            break;
        case Action::EqType: d.appendFormat(row.text, v < 5 ? kEqTypes[v] : "unknown Type"); break;
    }
}

template <size_t N>
void walk(SysExDecoder& d, const EffectRow (&rows)[N], bool insertion) {
    if (const EffectRow* row = findRow(rows, d.lowAddress()))
        runRow(d, *row, insertion);
    else
        d.appendNotYetDocumented();
}

}  // namespace

void decodeXgEffect(SysExDecoder& d) {
    const uint32_t hh = d.highAddress(), mm = d.midAddress();
    if (hh == 0x02 && mm == 0x01)
        walk(d, kEffect1Rows, false);
    else if (hh == 0x02 && mm == 0x40)
        walk(d, kMultiEqRows, false);
    else if (hh == 0x03)
        walk(d, kEffect2Rows, true);
    else
        d.appendNotYetDocumented();
}

}  // namespace seqlens
