// Coded texts: a byte value of a keyboard or vocal harmony message and the
// text the protocol shows for it. Lookups never index raw: a code without a
// row answers "not found" or the fallback text the caller names.
#pragma once

#include <cstdint>
#include <span>

namespace seqlens {

struct CodedText {
    uint32_t code;
    const char* text;
};

// The text of `code`, or nullptr when the table has no row for it.
constexpr const char* findCodedText(std::span<const CodedText> table, uint32_t code) {
    for (const CodedText& row : table) {
        if (row.code == code) return row.text;
    }
    return nullptr;
}

// The text of `code`, or `fallback` when the table has no row for it.
constexpr const char* codedTextOr(std::span<const CodedText> table, uint32_t code, const char* fallback) {
    const char* text = findCodedText(table, code);
    return text != nullptr ? text : fallback;
}

}  // namespace seqlens
