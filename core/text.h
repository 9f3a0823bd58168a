// Text building for every protocol line: one printf-style helper.
// Formats are always literals of this program; data from a file is only
// ever an argument, never a format.
#pragma once

#include <string>

namespace seqlens {

#if defined(__GNUC__)
#define SEQLENS_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define SEQLENS_PRINTF(fmtIndex, firstArg)
#endif

// Returns the formatted text.
std::string strFormat(const char* format, ...) SEQLENS_PRINTF(1, 2);

// Appends the formatted text to `out`.
void appendFormat(std::string& out, const char* format, ...) SEQLENS_PRINTF(2, 3);

// Appends the formatted text to `out`, cut to at most `limit` characters
// (the SysEx decoders format into a 256-byte buffer: limit 255).
void appendFormatLimited(std::string& out, std::size_t limit, const char* format, ...) SEQLENS_PRINTF(3, 4);

// Lower-case letters of plain ASCII text (extensions, keys).
std::string asciiLower(std::string text);

}  // namespace seqlens
