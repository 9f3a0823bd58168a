#include "core/text.h"

#include <cstdarg>
#include <cstdio>

namespace seqlens {
namespace {

void appendV(std::string& out, std::size_t limit, const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed <= 0) return;
    std::size_t n = static_cast<std::size_t>(needed);
    if (n < sizeof small) {
        out.append(small, n < limit ? n : limit);
        return;
    }
    std::string big(n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    out.append(big.data(), n < limit ? n : limit);
}

}  // namespace

std::string strFormat(const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    appendV(out, std::string::npos, format, args);
    va_end(args);
    return out;
}

void appendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendV(out, std::string::npos, format, args);
    va_end(args);
}

void appendFormatLimited(std::string& out, std::size_t limit, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendV(out, limit, format, args);
    va_end(args);
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace seqlens
