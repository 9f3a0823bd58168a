#include "reader/source_loading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/text.h"
#include "reader/source.h"

namespace seqlens {

FileKind fileKindOf(const std::string& path) {
    if (path.size() < 4) return FileKind::Other;
    std::string ext = asciiLower(path.substr(path.size() - 4));
    if (ext == ".mid") return FileKind::Midi;
    if (ext == ".sty") return FileKind::Style;
    if (ext == ".syx") return FileKind::SysExBank;
    return FileKind::Other;
}

namespace {

bool startsWith(std::span<const uint8_t> bytes, size_t at, const char* id) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, id, 4) == 0;
}

bool isRiffWrapper(std::span<const uint8_t> bytes) {
    return startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "RMID");
}

}  // namespace

FileKind fileKindFromHead(std::span<const uint8_t> head) {
    if (startsWith(head, 0, "MThd")) return FileKind::Midi;
    if (!head.empty() && head[0] == 0xF0) return FileKind::SysExBank;
    return isRiffWrapper(head) ? FileKind::Midi : FileKind::Other;
}

FileKind fileKindFromContent(std::span<const uint8_t> bytes, size_t& dataOffset, size_t& dataLength) {
    dataOffset = 0;
    dataLength = bytes.size();
    if (!isRiffWrapper(bytes)) return fileKindFromHead(bytes);
    // RIFF chunks: ID, little-endian length, content padded to an even length.
    size_t at = 12;
    while (at <= bytes.size() && bytes.size() - at >= 8) {
        size_t length = size_t{bytes[at + 4]} | size_t{bytes[at + 5]} << 8 | size_t{bytes[at + 6]} << 16 |
                        size_t{bytes[at + 7]} << 24;
        size_t content = at + 8;
        size_t held = std::min(length, bytes.size() - content);
        if (startsWith(bytes, at, "data")) {
            dataOffset = content;
            dataLength = held;
            return FileKind::Midi;
        }
        if (held < length) break;
        at = content + length + (length & 1);
    }
    return FileKind::Other;
}

std::string truncationText(const SourceTruncation& cut) {
    std::string text = "truncated: ";
    if (cut.chunk > 0) appendFormat(text, "%s %i, ", cut.track ? "Track" : "Chunk", cut.chunk);
    appendFormat(text, "%s at offset 0x%4.4x ", cut.item.c_str(), cut.offset);
    if (!cut.lengthKnown)
        text += "is cut by the end of the file";
    else
        appendFormat(text, "%s %llu bytes, the file holds %llu", cut.declared ? "declares" : "takes",
                     static_cast<unsigned long long>(cut.length), static_cast<unsigned long long>(cut.held));
    return text;
}

std::string readSourceFile(const std::string& path, FileKind kind, std::vector<uint8_t>& bytes) {
    if (path.empty()) return "no file named";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "is a directory";
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::strerror(errno);

    size_t head = kind == FileKind::SysExBank ? 1 : 14;
    bytes.resize(head);
    bytes.resize(std::fread(bytes.data(), 1, head, file.get()));
    if (std::ferror(file.get())) return std::strerror(errno);
    if (bytes.size() < head) return {};
    bool fits = kind == FileKind::SysExBank ? bytes[0] == 0xF0 : std::memcmp(bytes.data(), "MThd", 4) == 0;
    // A name without a kind of its own may hold a SysEx bank or a RIFF
    // wrapper around a MIDI file.
    if (kind == FileKind::Other && (bytes[0] == 0xF0 || std::memcmp(bytes.data(), "RIFF", 4) == 0)) fits = true;
    if (!fits) return {};

    // One read of the whole file when its size is known; then read on to the
    // end, so the bytes actually read decide (pipes, files that grow).
    uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (ec) size = 0;
    if (size > CMidiSource::MaxSourceBytes) return TooLargeText;
    if (size > head) {
        bytes.resize(static_cast<size_t>(size));
        bytes.resize(head + std::fread(bytes.data() + head, 1, static_cast<size_t>(size) - head, file.get()));
    }
    std::vector<uint8_t> chunk(size_t{1} << 16);
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
        if (bytes.size() + n > CMidiSource::MaxSourceBytes) return TooLargeText;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (std::ferror(file.get())) return std::strerror(errno);
    return {};
}


}  // namespace seqlens
