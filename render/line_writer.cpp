/*
 * Lines pass through as text: LineWriter's default writeLines cuts them at line feeds for
 * writeLine, CrLfWriter turns line feeds into CR LF before handing them to its target's
 * writeLines, and ByteLineWriter sends each line to writeLines as one piece.
 */
#include "render/line_writer.h"

#include "core/line_ends.h"

namespace seqlens {

void LineWriter::writeLines(std::string_view lines) {
    while (!lines.empty()) {
        size_t feed = lines.find('\n');
        if (feed == std::string_view::npos) feed = lines.size();
        writeLine(std::string(lines.substr(0, feed)));
        // Drops the feed too; a last piece without one ends the loop, so "a\nb" hands on "a", then
        // "b".
        lines.remove_prefix(feed < lines.size() ? feed + 1 : feed);
    }
}

void CrLfWriter::writeLine(const std::string& text) {
    converted_.clear();
    appendCrLf(converted_, text);
    // `text` carries no line end of its own, so the CR LF is added here.
    converted_.append("\r\n", 2);
    out_.writeLines(converted_);
}

void CrLfWriter::writeLines(std::string_view lines) {
    converted_.clear();
    appendCrLf(converted_, lines);
    out_.writeLines(converted_);
}

void ByteLineWriter::writeLine(const std::string& text) {
    std::string line = text;
    line += '\n';
    // Goes through writeLines, so a refused earlier piece stops this line as well.
    writeLines(line);
}

}  // namespace seqlens
