// Texts from a file made fit for drawing.
#pragma once

#include <string>

namespace seqlens::picture {

// The text up to its first zero byte, as the protocol shows it.
std::string cutAtZero(const std::string& text);

// Valid UTF-8 stays as it is; any other text is read as Latin-1. Control
// characters become blanks, so a file's bytes never upset the drawing.
std::string displayText(const std::string& bytes);

}  // namespace seqlens::picture
