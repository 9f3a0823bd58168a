// SPDX-License-Identifier: MIT
// Line ends of the written protocol: counting lines and turning every line
// feed into carriage return and line feed, a megabyte at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace seqlens {

// The number of line feeds in `text`.
std::size_t countLineFeeds(std::string_view text);

// Appends `text` to `out` with every line feed as carriage return and line feed.
void appendCrLf(std::string& out, std::string_view text);

}  // namespace seqlens
