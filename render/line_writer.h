// SPDX-License-Identifier: MIT
// Where protocol lines go.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace seqlens {

class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Writes `text` and a line feed.
    virtual void writeLine(const std::string& text) = 0;
    // True once a write has failed: the output pass stops early, as nothing
    // more can reach the file.
    virtual bool failed() const { return false; }
    // Writes `lines`, each ending in a line feed, as writeLine would write
    // each of them (a one-shot run hands its lines on in large pieces).
    virtual void writeLines(std::string_view lines);
    // True when the writer stores every line feed as CR LF: a one-shot run
    // then ends its lines so itself and hands them to writeCrLfLines, which
    // saves the writer a pass over every byte.
    virtual bool storesCrLf() const { return false; }
    // Writes `lines` whose line feeds are all CR LF already, as writeLines
    // would write them with plain line feeds. Only asked when storesCrLf().
    virtual void writeCrLfLines(std::string_view lines);
};

// Hands the lines on as bytes, line ends included, to a function that
// writes them (a page, a file's own byte writer): plain line feeds, or CR LF
// when asked. Stops at the first piece the function refuses.
class ByteLineWriter final : public LineWriter {
public:
    using Hand = std::function<bool(std::string_view bytes)>;
    ByteLineWriter(Hand hand, bool crlf) : hand_(std::move(hand)), crlf_(crlf) {}
    void writeLine(const std::string& text) override;
    void writeLines(std::string_view lines) override;
    bool storesCrLf() const override { return crlf_; }
    void writeCrLfLines(std::string_view lines) override { hand(lines); }
    bool failed() const override { return stopped_; }

private:
    void hand(std::string_view bytes) {
        if (!stopped_ && !bytes.empty() && !hand_(bytes)) stopped_ = true;
    }

    Hand hand_;
    bool crlf_;
    bool stopped_ = false;
    std::string converted_;
};

}  // namespace seqlens
