// XG display block: letters (high address 06) and the 16 x 16 dot picture
// (high address 07) that songs for XG modules put on the module's display.
#include "sysex/message_text.h"
#include "sysex/sysex_decoder.h"
#include "sysex/xg_parameter_map.h"

namespace seqlens {
namespace {

// F0 43 1n 4C hh mm ll: the data bytes follow the low address.
constexpr int32_t FirstDataByte = 7;

// The picture is 16 rows of 16 dots, sent as three strips of columns (1-7,
// 8-14 and 15-16), each strip as 16 bytes, one per row from the top. In a
// byte, bit 6 is the strip's leftmost dot (Yamaha VL70-m owner's manual,
// "Bitmap Window"; the MU-series tables name the block "Display Bitmap").
constexpr int BitmapRows = 16;
constexpr int BitmapColumns = 16;
constexpr int StripWidth = 7;
constexpr int BitmapBytes = 48;
constexpr char DotOn = '#';
constexpr char DotOff = '.';
// Each row stands on a line of its own under the message's text.
constexpr const char* RowIndent = "\n\t\t\t";

bool dotAt(const SysExDecoder& d, const DataRun& run, int row, int column) {
    const int strip = column / StripWidth;
    const int32_t n = run.first + strip * BitmapRows + row;
    const int bit = StripWidth - 1 - column % StripWidth;
    return n <= run.last && ((d.byte(n) >> bit) & 1) != 0;
}

// The display block is XG's (model 4C); other models keep the text of a block
// the map does not know.
bool isXgModel(SysExDecoder& d) {
    if (d.byte(3) == 0x4C) return true;
    d.appendFormat("High Adress %2.2x unknown ", d.highAddress());
    return false;
}

}  // namespace

void decodeXgDisplayLetters(SysExDecoder& d) {
    if (!isXgModel(d)) return;
    if (d.midAddress() != 0) {
        d.appendFormat("Unknown Mid Address %2.2x ", d.midAddress());
        return;
    }
    // The low address is the place of the first letter, 00 the display's first.
    const DataRun run = dataRun(d, FirstDataByte);
    const std::string letters = quotedBytes(d, run.first, run.last);
    d.appendFormat("Display Letters, position %i: ", static_cast<int>(d.lowAddress()) + 1);
    d.appendText(letters.c_str());
    if (run.cut) d.appendText(" ...");
    d.noteParameter("Display Letters", letters);
}

void decodeXgDisplayBitmap(SysExDecoder& d) {
    if (!isXgModel(d)) return;
    if (d.midAddress() != 0) {
        d.appendFormat("Unknown Mid Address %2.2x ", d.midAddress());
        return;
    }
    if (d.lowAddress() != 0) {
        d.appendFormat("Unknown Low Address %2.2x ", d.lowAddress());
        return;
    }
    const DataRun run = dataRun(d, FirstDataByte);
    d.appendText("Display Bitmap");
    // Missing bytes show as empty dots; the count says that the picture is not whole.
    if (run.count() != BitmapBytes) d.appendFormat(", %i data bytes", run.count());
    for (int row = 0; row < BitmapRows; ++row) {
        char dots[BitmapColumns + 1] = {};
        for (int column = 0; column < BitmapColumns; ++column)
            dots[column] = dotAt(d, run, row, column) ? DotOn : DotOff;
        d.appendText(RowIndent);
        d.appendText(dots);
    }
}

}  // namespace seqlens
