#include "picture/picture_text.h"

#include <cstdint>
#include <cstring>

namespace seqlens::picture {

std::string cutAtZero(const std::string& text) { return text.substr(0, std::strlen(text.c_str())); }

namespace {

// The length of the UTF-8 sequence at `i`, 0 when none is there.
size_t utf8Length(const std::string& s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t lead = byte(i);
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and values beyond U+10FFFF are not text.
    uint32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string displayText(const std::string& bytes) {
    bool utf8 = true;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = utf8Length(bytes, i);
        if (n == 0) {
            utf8 = false;
            break;
        }
        i += n;
    }
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x20 || b == 0x7F) {
            out.push_back(' ');
        } else if (b < 0x80 || utf8) {
            out.push_back(static_cast<char>(b));
        } else if (b < 0xA0) {
            out.push_back(' ');  // C1 controls of Latin-1
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

}  // namespace seqlens::picture
