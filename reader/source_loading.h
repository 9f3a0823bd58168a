// Loading a source: the bytes of the file at a path, read only as far as
// the kind of file its name says can be told from the first bytes, and
// within the size file positions can address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/source_context.h"

namespace seqlens {

// The text of a file that is too large to be read.
inline constexpr const char* TooLargeText = "larger than 4 GiB, beyond what file positions can address";

// Reads the source file at `path` into `bytes`. The bytes a source of its
// kind must begin with come first (a MIDI file's 14 header bytes, a SysEx
// bank's F0); when they do not fit, reading stops there and the reader
// refuses the source from them, so an endless device or a large file of
// another kind is never read whole. Returns why the file cannot be read, or
// an empty text.
std::string readSourceFile(const std::string& path, FileKind kind, std::vector<uint8_t>& bytes);

}  // namespace seqlens
