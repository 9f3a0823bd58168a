/*
 * Holds the printf-style helpers and the slow paths of LineBuilder. strFormat and appendFormat
 * both hand their arguments to appendV. LineBuilder's inline writers call in here for text longer
 * than the buffer's free room, numbers outside their fast case, and hexadecimal.
 */
#include "core/text.h"

#include <cstdarg>
#include <cstdio>

namespace seqlens {
namespace {

void appendV(std::string& out, const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    // Formats from a copy, because `args` is needed again when 256 bytes are too few; an error or
    // empty text appends nothing.
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed <= 0) return;
    std::size_t n = static_cast<std::size_t>(needed);
    if (n < sizeof small) {
        out.append(small, n);
        return;
    }
    // One more byte for vsnprintf's terminating zero, which is not appended.
    std::string big(n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    out.append(big.data(), n);
}

}  // namespace

std::string strFormat(const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    appendV(out, format, args);
    va_end(args);
    return out;
}

void appendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendV(out, format, args);
    va_end(args);
}

LineBuilder& LineBuilder::longText(std::string_view s) {
    flush();
    // After the flush the whole buffer is free, so only text longer than Capacity must bypass it.
    if (s.size() > Capacity) {
        out_.append(s);
        return *this;
    }
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
    return *this;
}

LineBuilder& LineBuilder::paddedAnyValue(int64_t value, int width, int digits) {
    // 20 digits hold every 64-bit magnitude; widths and digit counts are the
    // program's own and small, but are held to the buffer all the same.
    char reversed[20];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t exact, whose magnitude int64_t
    // cannot hold.
    uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int zeros = digits > n ? digits - n : 0;
    int length = n + zeros + (value < 0 ? 1 : 0);
    int blanks = width > length ? width - length : 0;
    // Padding that would not fit the buffer is dropped, so ensure is never asked for more than
    // Capacity.
    if (blanks + length > static_cast<int>(Capacity)) blanks = zeros = 0;
    ensure(static_cast<std::size_t>(blanks + length));
    for (int i = 0; i < blanks; ++i) *at_++ = ' ';
    if (value < 0) *at_++ = '-';
    for (int i = 0; i < zeros; ++i) *at_++ = '0';
    while (n) *at_++ = reversed[--n];
    return *this;
}

LineBuilder& LineBuilder::hex(uint64_t value, int digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    char reversed[16];
    int n = 0;
    do {
        reversed[n++] = Digits[value & 15];
        value >>= 4;
    } while (value);
    int zeros = digits > n ? digits - n : 0;
    if (zeros > static_cast<int>(Capacity) - n) zeros = 0;
    ensure(static_cast<std::size_t>(zeros + n));
    for (int i = 0; i < zeros; ++i) *at_++ = '0';
    while (n) *at_++ = reversed[--n];
    return *this;
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace seqlens
