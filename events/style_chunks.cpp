#include "events/style_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/text.h"
#include "events/names.h"

namespace seqlens {
namespace {

// Walks the sub-chunks of one CASM chunk. A take that would run past the
// chunk's data fails and consumes nothing.
class StyleChunkCursor {
public:
    static constexpr int32_t WorkSize = 256;

    StyleChunkCursor(const uint8_t* chunk, int32_t length) : chunk_(chunk), length_(length < 0 ? 0 : length) {}

    // The next 8 bytes as a sub-chunk header.
    bool takeHeader() {
        if (!fits(8)) return false;
        std::memcpy(header_.data(), chunk_ + cursor_, header_.size());
        cursor_ += 8;
        return true;
    }

    // The content of the current sub-chunk into the work area: its first 256
    // bytes are kept, the cursor moves past all of it. Bytes not taken read 0.
    void takeContent() {
        work_.fill(0);
        kept_ = 0;
        int32_t n = contentLength();
        if (!fits(n)) return;
        kept_ = std::min(n, WorkSize);
        std::memcpy(work_.data(), chunk_ + cursor_, static_cast<size_t>(kept_));
        cursor_ += n;
    }

    bool idIs(const char* id) const { return std::memcmp(header_.data(), id, 4) == 0; }
    uint8_t headerByte(int i) const { return header_[static_cast<size_t>(i)]; }
    // Sub-chunks are never longer than 64 KB: the length is header bytes 6 and 7.
    int32_t contentLength() const { return header_[6] * 256 + header_[7]; }
    // Content byte `i`; 0 where the content has none.
    uint8_t at(int32_t i) const { return i >= 0 && i < WorkSize ? work_[static_cast<size_t>(i)] : 0; }
    int32_t kept() const { return kept_; }

private:
    bool fits(int32_t n) const { return n <= length_ - cursor_; }

    const uint8_t* chunk_;
    int32_t length_;
    int32_t cursor_ = 8;  // after the CASM header
    std::array<uint8_t, 8> header_{};
    std::array<uint8_t, WorkSize> work_{};
    int32_t kept_ = 0;
};

// What the block shows of a sub-chunk's content.
enum class ContentRule {
    Nested,        // CSEG: the sub-chunks inside follow as the next headers
    Characters,    // Sdec: the section names as characters
    ChannelTable,  // Ctab: the channel table fields
    HexBytes,      // Cntt: every byte in hexadecimal
    Hidden,        // MHhd: taken, not shown; the next text continues the line
    Closing,       // MHtr: its line ends the block
};

// Sub-chunk ID, the title of its line, its content rule.
struct SubChunkKind {
    const char* id;
    const char* title;
    ContentRule rule;
};

constexpr SubChunkKind SubChunkKinds[] = {
    {"CSEG", "Style Chunk CSEG: ", ContentRule::Nested},
    {"Sdec", "Style Chunk SDec: ", ContentRule::Characters},
    {"Ctab", "Style Chunk Ctab: ", ContentRule::ChannelTable},
    {"Cntt", "Style Chunk Cntt: ", ContentRule::HexBytes},
    {"MHhd", "Style Chunk MHhd: ", ContentRule::Hidden},
    {"MHtr", "Style Chunk MHtr: ", ContentRule::Closing},
};

const SubChunkKind* findSubChunkKind(const StyleChunkCursor& cursor) {
    for (const SubChunkKind& kind : SubChunkKinds)
        if (cursor.idIs(kind.id)) return &kind;
    return nullptr;
}

// Note transposition table (NTT) by its byte.
constexpr const char* TranspositionTableNames[] = {
    "Bypass", "Melody", "Chord", "Bass", "Melodic Minor", "Harmonic Minor",
};

// Retrigger rule (RTR) by its byte.
constexpr const char* RetriggerRuleNames[] = {
    "Stop", "Pitch Shift", "Pitch Shift To Root", "Retrigger", "Retrigger To Root", "Note Generator",
};

// The name of `value` in `names`, or "unknown (xx)" beyond the list.
template <size_t N>
std::string nameOf(const char* const (&names)[N], uint8_t value) {
    if (value < N) return names[value];
    return strFormat("unknown (%2.2x)", value);
}

// A character of the file as it is; a 0 byte never enters the text.
void appendCharacter(std::string& out, uint8_t c) {
    if (c != 0) out.push_back(static_cast<char>(c));
}

void appendLengthBytes(const StyleChunkCursor& cursor, std::string& out) {
    for (int i = 4; i < 8; ++i) appendFormat(out, "%2.2x ", cursor.headerByte(i));
}

void appendChannelTable(const StyleChunkCursor& cursor, std::string& out) {
    auto c = [&](int32_t n) { return cursor.at(n); };
    appendFormat(out, "  Source Chan.:    %i\n", c(0) + 1);
    out += "  Voice Name:      ";
    for (int32_t n = 1; n <= 8; ++n) appendCharacter(out, c(n));
    out += "\n";
    appendFormat(out, "  Dest. Chan.:     %i\n", c(9) + 1);
    appendFormat(out, "  Editable Chan.:  %s\n", c(10) != 0 ? "yes" : "no");
    appendFormat(out, "  Note Mute:       %2.2x %2.2x\n", c(11), c(12));
    appendFormat(out, "  Chord Mute:      %2.2x %2.2x %2.2x %2.2x %2.2x\n", c(13), c(14), c(15), c(16), c(17));
    // The source chord's root counts chromatically from C.
    appendFormat(out, "  Source Chord:    %s\n",
                 ChordName(static_cast<uint8_t>(c(18) + 0x31), c(19), true).c_str());
    appendFormat(out, "  NTR:             %s\n", c(20) != 0 ? "Root Fixed" : "Root Trans");
    appendFormat(out, "  NTT:             %s\n", nameOf(TranspositionTableNames, c(21)).c_str());
    appendFormat(out, "  High Key:        %s\n", NoteName(c(22)).c_str());
    appendFormat(out, "  Note Low Limit:  %s\n", NoteName(c(23)).c_str());
    appendFormat(out, "  Note High Limit: %s\n", NoteName(c(24)).c_str());
    appendFormat(out, "  RTR:             %s\n", nameOf(RetriggerRuleNames, c(25)).c_str());
}

// Appends the text of the sub-chunk under the cursor; false once the block
// is closed.
bool appendSubChunk(StyleChunkCursor& cursor, std::string& out) {
    const SubChunkKind* kind = findSubChunkKind(cursor);
    if (!kind) {
        out += "unexpected CASM Chunk Header ";
        for (int i = 0; i < 4; ++i) appendCharacter(out, cursor.headerByte(i));
        out += "\n";
    }
    if (!kind || kind->rule == ContentRule::Closing) {
        out += "Style Chunk MHtr: ";
        appendLengthBytes(cursor, out);
        out += "\n";
        return false;
    }

    out += kind->title;
    appendLengthBytes(cursor, out);
    switch (kind->rule) {
        case ContentRule::Nested:
            out += "\n";
            break;
        case ContentRule::Characters:
            out += "\n";
            cursor.takeContent();
            for (int32_t i = 0; i < cursor.kept(); ++i) {
                uint8_t b = cursor.at(i);
                if (b >= 0x20 && b <= 0x7E)
                    appendFormat(out, " %c ", b);
                else
                    out += ".. ";
            }
            out += "\n";
            break;
        case ContentRule::ChannelTable:
            out += "\n";
            cursor.takeContent();
            appendChannelTable(cursor, out);
            break;
        case ContentRule::HexBytes:
            cursor.takeContent();
            out += " ";
            for (int32_t i = 0; i < cursor.kept(); ++i) appendFormat(out, "%2.2x ", cursor.at(i));
            out += "\n";
            break;
        case ContentRule::Hidden:
            out += "\n";
            cursor.takeContent();
            out += "  ";
            break;
        case ContentRule::Closing:
            break;
    }
    return true;
}

}  // namespace

void decodeStyleChunks(const uint8_t* chunk, int32_t length, std::string& out) {
    StyleChunkCursor cursor(chunk, length);
    if (!cursor.takeHeader()) {
        out += "\nEnd of CASM-part\n";
        return;
    }
    out += "\n\n";
    while (appendSubChunk(cursor, out)) {
        if (!cursor.takeHeader()) {
            out += "\nEnd of CASM-part\n";
            return;
        }
    }
}

}  // namespace seqlens
