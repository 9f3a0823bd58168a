// The style block of a keyboard style file's CASM chunk: the sub-chunks CSEG,
// Sdec, Ctab, Cntt, MHhd and MHtr as readable text.
#pragma once

#include <cstdint>
#include <string>

namespace seqlens {

// Appends the style block of the CASM chunk `chunk` (its 8 header bytes and
// its content, `length` bytes in all) to `out`. Nothing past `length` is read.
void decodeStyleChunks(const uint8_t* chunk, int32_t length, std::string& out);

}  // namespace seqlens
