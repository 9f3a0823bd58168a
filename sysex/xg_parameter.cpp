// XG parameter changes (43 10), bulk dumps (43 00): the model, the block of
// the high address, and the walk of a block's parameter table.
#include <string>
#include <string_view>

#include "sysex/decoders.h"
#include "sysex/row_writer.h"
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

// High addresses and their blocks; hh of the first and last address.
struct XgBlockRoute {
    uint8_t first;
    uint8_t last;
    void (*decode)(SysExDecoder&);
};

constexpr XgBlockRoute XgBlocks[] = {
    {0x00, 0x00, decodeXgSystem},
    {0x02, 0x03, decodeXgEffect},  // effect 1 (reverb, chorus, variation, multi EQ) and 2 (insertion)
    {0x04, 0x04, decodeXgSpecialEffect},
    {0x06, 0x06, decodeXgDisplayLetters},
    {0x07, 0x07, decodeXgDisplayBitmap},
    {0x08, 0x08, decodeXgMultiPart},
    {0x0A, 0x0A, decodeXgOffsetLevelControl},
    {0x10, 0x10, decodeXgAdPart},
    {0x30, 0x3F, decodeXgDrumSetup},
    {0x70, 0x70, decodeXgPluginBoard},
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The row's text up to its placeholder names the parameter; what the decoder
// wrote from there on is its value.
void noteRowParameter(SysExDecoder& d, const ParameterRow& row, size_t start) {
    std::string_view format(row.format);
    std::string prefix;  // as printed: "%%" is one "%"
    bool placeholder = row.rule == ValueRule::OffOrNumber;  // its value follows the text
    for (size_t i = 0; i < format.size() && !placeholder; ++i) {
        if (format[i] == '%') {
            if (i + 1 < format.size() && format[i + 1] == '%') ++i;
            else placeholder = true;
        }
        if (!placeholder) prefix.push_back(format[i]);
    }
    std::string_view written = std::string_view(d.result()).substr(start);
    std::string_view name = trimmed(prefix);
    if (!placeholder || name.empty() || written.substr(0, prefix.size()) != prefix) return;
    std::string_view value = trimmed(written.substr(prefix.size()));
    if (!value.empty()) d.noteParameter(std::string(name), std::string(value));
}

}  // namespace

void appendXgParameter(SysExDecoder& d, const XgBlock& block) {
    const ParameterRow* found = findRow(block.parameters, d.lowAddress());
    const ParameterRow& row = found ? *found : block.otherwise;
    size_t start = d.result().size();
    appendRow(d, row, {.address = d.lowAddress(), .v = d.data1()});
    // Rows without a value, and the rows of unknown addresses, name no parameter.
    if (row.rule != ValueRule::None && row.rule != ValueRule::LowAddress) noteRowParameter(d, row, start);
}

void decodeXgParameterChange(SysExDecoder& d) {
    // Another model is named and then read by the XG map all the same.
    if (d.byte(3) == 0x4C)
        d.appendText("(XG) ");
    else
        d.appendFormat("(unknown Mod. %2.2x) ", d.byte(3));
    uint32_t hh = d.highAddress();
    for (const XgBlockRoute& block : XgBlocks) {
        if (hh >= block.first && hh <= block.last) {
            block.decode(d);
            return;
        }
    }
    d.appendFormat("High Adress %2.2x unknown ", hh);
}

void decodeXgPluginBoard(SysExDecoder& d) {
    d.appendFormat("Assign Plugin Board, Type  = hex %2.2x, Part = %i", d.midAddress(), static_cast<int>(d.data1()) + 1);
}

void decodeXgBulkDump(SysExDecoder& d) {
    // Byte count (MSB, LSB) and start address; the data are not shown.
    if (d.byte(3) == 0x4C)
        d.appendFormat("Bulk Dump: Bytecount %i, Adress %2.2x %2.2x %2.2x, Data ...", d.byte(4) * 128 + d.byte(5),
                       d.byte(6), d.byte(7), d.byte(8));
    else
        d.appendFormat("Adress %2.2x %2.2x %2.2x not yet documented", 0, d.byte(3), d.byte(4));
}

}  // namespace seqlens
