// SPDX-License-Identifier: MIT
// Text building for every protocol line: one printf-style helper.
// Formats are always literals of this program; data from a file is only
// ever an argument, never a format.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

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

// Field writers for the lines a file holds by the million: a LineBuilder
// gathers a line's fields in a buffer of its own and appends them to `out` in
// one piece (when it is flushed or goes out of scope). Each field writes
// exactly what the printf conversion named beside it would; data from a file
// is only ever a field, never a format.
class LineBuilder {
public:
    explicit LineBuilder(std::string& out) : out_(out) {}
    // The append may run out of memory: that leaves the destructor as any
    // other std::bad_alloc would, not through std::terminate; while another
    // exception leaves the scope, the line is given up.
    ~LineBuilder() noexcept(false) {
        try {
            flush();
        } catch (...) {
            if (std::uncaught_exceptions() == 0) throw;
        }
    }
    LineBuilder(const LineBuilder&) = delete;
    LineBuilder& operator=(const LineBuilder&) = delete;

    // "%s" (any length).
    LineBuilder& text(std::string_view s) {
        if (s.size() > static_cast<std::size_t>(buffer_ + Capacity - at_)) return longText(s);
        std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
        return *this;
    }
    // "%s" of a short C string (names of a few letters).
    LineBuilder& cstr(const char* s) {
        while (*s) ch(*s++);
        return *this;
    }
    LineBuilder& ch(char c) {
        ensure(1);
        *at_++ = c;
        return *this;
    }
    // "%i"
    LineBuilder& decimal(int64_t value) { return padded(value, 0, 1); }
    // "%<digits>.<digits>d": at least `digits` digits, leading zeros (and a minus sign in front).
    LineBuilder& zeroPadded(int64_t value, int digits) { return padded(value, 0, digits); }
    // "%<width>.<digits>d": at least `digits` digits, then blanks in front up to `width` characters.
    LineBuilder& padded(int64_t value, int width, int digits) {
        // Bytes of a file (0..999, up to four wide) are the common case.
        if (value >= 0 && value < 1000 && width <= 4 && digits <= 4 && at_ + 4 <= buffer_ + Capacity) {
            int v = static_cast<int>(value);
            int n = v >= 100 ? 3 : v >= 10 ? 2 : 1;
            int length = digits > n ? digits : n;
            for (int i = length; i < width; ++i) *at_++ = ' ';
            for (int i = n; i < length; ++i) *at_++ = '0';
            if (n == 3) *at_++ = static_cast<char>('0' + v / 100);
            if (n >= 2) *at_++ = static_cast<char>('0' + v / 10 % 10);
            *at_++ = static_cast<char>('0' + v % 10);
            return *this;
        }
        return paddedAnyValue(value, width, digits);
    }
    // "%<digits>.<digits>x": lower-case hexadecimal digits, at least `digits` of them.
    LineBuilder& hex(uint64_t value, int digits);
    // Room for `n` characters (at most Capacity) written directly, then advance() by what was written.
    char* room(std::size_t n) {
        ensure(n);
        return at_;
    }
    void advance(std::size_t n) { at_ += n; }
    // Appends what was gathered to the output.
    void flush() {
        out_.append(buffer_, static_cast<std::size_t>(at_ - buffer_));
        at_ = buffer_;
    }

    static constexpr std::size_t Capacity = 192;

private:
    LineBuilder& longText(std::string_view s);
    LineBuilder& paddedAnyValue(int64_t value, int width, int digits);
    void ensure(std::size_t n) {
        if (static_cast<std::size_t>(buffer_ + Capacity - at_) < n) flush();
    }

    std::string& out_;
    char* at_ = buffer_;
    char buffer_[Capacity];
};

// Lower-case letters of plain ASCII text (extensions, keys).
std::string asciiLower(std::string text);

}  // namespace seqlens
