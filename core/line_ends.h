// SPDX-License-Identifier: MIT
// Line ends of the written protocol: counting lines and turning every line
// feed into carriage return and line feed, a megabyte at a time or each
// event's lines as they are built.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace seqlens {

// The number of line feeds in `text`.
std::size_t countLineFeeds(std::string_view text);

// Appends `text` to `out` with every line feed as carriage return and line feed.
void appendCrLf(std::string& out, std::string_view text);

// Turns every line feed of `text` from `from` on into carriage return and
// line feed, in place: the lines of one event as they are built, usually a
// single line whose only feed is its last byte. Returns the line feeds.
std::size_t endLinesCrLf(std::string& text, std::size_t from);

}  // namespace seqlens
