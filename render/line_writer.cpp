#include "render/line_writer.h"

#include "core/line_ends.h"

namespace seqlens {

void LineWriter::writeLines(std::string_view lines) {
    while (!lines.empty()) {
        size_t feed = lines.find('\n');
        if (feed == std::string_view::npos) feed = lines.size();
        writeLine(std::string(lines.substr(0, feed)));
        lines.remove_prefix(feed < lines.size() ? feed + 1 : feed);
    }
}

void LineWriter::writeCrLfLines(std::string_view lines) {
    // Only a writer that stores CR LF is handed these; any other takes them
    // back to plain line feeds.
    std::string plain;
    plain.reserve(lines.size());
    for (size_t at = 0; at < lines.size(); ++at) {
        if (lines[at] == '\r' && at + 1 < lines.size() && lines[at + 1] == '\n') continue;
        plain += lines[at];
    }
    writeLines(plain);
}

void ByteLineWriter::writeLine(const std::string& text) {
    std::string line = text;
    line += '\n';
    writeLines(line);
}

void ByteLineWriter::writeLines(std::string_view lines) {
    if (!crlf_) return hand(lines);
    converted_.clear();
    appendCrLf(converted_, lines);
    hand(converted_);
}

}  // namespace seqlens
