// What seqlens-cli says about the source it read.
#pragma once

#include <string>

namespace seqlens {
class CMidiSource;
}

// Writes one line to standard error, naming `path`, when the source could not
// be read whole: its read error with the cause, or what the end of the file
// cut short. Returns the exit status that gives: 0 read whole, 1 otherwise.
int reportSource(const seqlens::CMidiSource& source, const std::string& path);
