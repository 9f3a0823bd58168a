#include "core/line_ends.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace seqlens {

namespace {

// Room `crLfCopy` may write beyond the converted text.
constexpr std::size_t CopySlack = 16;

#if !defined(__SSE2__)
// Without SSE2 (the WebAssembly build) eight bytes are looked at a time: the
// high bit of each byte of the answer is set where `word` holds a line feed.
// Exact for every byte (no carries between them).
inline std::uint64_t lineFeedBytes(std::uint64_t word) {
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0AULL;
    return ~(((x & Low7) + Low7) | x | Low7);
}

inline std::uint64_t loadWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
#endif

// Copies `text` to `out` with CR LF for every LF and returns the bytes
// written. `out` has room for the text, one more byte per line feed and
// CopySlack bytes: sixteen bytes are stored at a time and the part after a
// line feed is stored again one place further on.
std::size_t crLfCopy(char* out, std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    char* start = out;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    while (end - at >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
        if (mask == 0) {
            at += 16;
            out += 16;
            continue;
        }
        int before = std::countr_zero(mask);
        out[before] = '\r';
        out[before + 1] = '\n';
        out += before + 2;
        at += before + 1;
    }
#else
    static_assert(std::endian::native == std::endian::little);
    while (end - at >= 8) {
        std::uint64_t word = loadWord(at);
        std::memcpy(out, &word, sizeof word);
        std::uint64_t feeds = lineFeedBytes(word);
        if (feeds == 0) {
            at += 8;
            out += 8;
            continue;
        }
        int before = std::countr_zero(feeds) / 8;
        out[before] = '\r';
        out[before + 1] = '\n';
        out += before + 2;
        at += before + 1;
    }
#endif
    for (; at < end; ++at) {
        if (*at == '\n') *out++ = '\r';
        *out++ = *at;
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace

std::size_t countLineFeeds(std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    std::size_t count = 0;
#if defined(__SSE2__)
    // Each byte lane counts its line feeds (up to 255 rounds), then the lanes are summed.
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - at >= 16) {
        __m128i lanes = zero;
        for (int round = 0; round < 255 && end - at >= 16; ++round, at += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feed));
        }
        __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
#else
    for (; end - at >= 8; at += 8) count += static_cast<std::size_t>(std::popcount(lineFeedBytes(loadWord(at))));
#endif
    for (; at < end; ++at) count += *at == '\n' ? 1 : 0;
    return count;
}

void appendCrLf(std::string& out, std::string_view text) {
    std::size_t old = out.size();
    out.resize(old + text.size() + countLineFeeds(text) + CopySlack);
    out.resize(old + crLfCopy(out.data() + old, text));
}

std::size_t endLinesCrLf(std::string& text, std::size_t from) {
    std::size_t size = text.size();
    if (from >= size) return 0;
    const char* bytes = text.data();
#if defined(__SSE2__)
    // The common case, one line of sixteen bytes or more whose only feed is
    // its last byte: sixteen bytes at a time, the last piece ending just
    // before the feed.
    if (size - from > 16 && bytes[size - 1] == '\n') {
        const __m128i feed = _mm_set1_epi8('\n');
        auto feedsIn = [&](std::size_t at) {
            __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(piece, feed));
        };
        std::size_t last = size - 17;
        bool inside = false;
        for (std::size_t at = from; at < last && !inside; at += 16) inside = feedsIn(at) != 0;
        if (!inside && !feedsIn(last)) {
            text.back() = '\r';
            text.push_back('\n');
            return 1;
        }
    }
#endif
    if (size - from <= 16 && bytes[size - 1] == '\n') {
        bool inside = false;
        for (std::size_t at = from; at + 1 < size; ++at) inside = inside || bytes[at] == '\n';
        if (!inside) {
            text.back() = '\r';
            text.push_back('\n');
            return 1;
        }
    }
    // Where the line feeds are (the lines of one event: a few of them).
    constexpr std::size_t Listed = 32;
    std::size_t feedsAt[Listed];
    std::size_t feeds = 0;
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    for (; size - at >= 16; at += 16) {
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), feed)));
        for (; mask && feeds < Listed; mask &= mask - 1)
            feedsAt[feeds++] = at + static_cast<std::size_t>(std::countr_zero(mask));
        if (mask) break;
    }
#endif
    for (; at < size && feeds < Listed; ++at)
        if (bytes[at] == '\n') feedsAt[feeds++] = at;
    if (feeds == Listed && at < size) {
        // Many lines (a long dump): converted through a copy.
        std::string lines(bytes + from, size - from);
        text.resize(from);
        appendCrLf(text, lines);
        return countLineFeeds(lines);
    }
    if (feeds == 0) return 0;
    // From the back: the bytes after the k-th feed go k + 1 places on, and
    // a carriage return goes in front of each feed.
    text.resize(size + feeds);
    char* out = text.data();
    std::size_t end = size;
    for (std::size_t k = feeds; k-- > 0;) {
        std::size_t after = feedsAt[k] + 1;
        std::memmove(out + after + k + 1, out + after, end - after);
        out[feedsAt[k] + k + 1] = '\n';
        out[feedsAt[k] + k] = '\r';
        end = feedsAt[k];
    }
    return feeds;
}

}  // namespace seqlens
