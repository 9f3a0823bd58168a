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
};

// Stores every line feed as carriage return and line feed, line feeds inside
// texts too, and hands the lines so ended to `out`, which writes them as
// they come. The lines are built with plain line feeds; the ends change here,
// on the writing side (the thread that writes, in a threaded output pass).
class CrLfWriter final : public LineWriter {
public:
    explicit CrLfWriter(LineWriter& out) : out_(out) {}
    void writeLine(const std::string& text) override;
    void writeLines(std::string_view lines) override;
    bool failed() const override { return out_.failed(); }

private:
    LineWriter& out_;
    std::string converted_;  // reused: its memory is touched once
};

// Hands the lines on as bytes, line ends included, to a function that
// writes them (a page, a file's own byte writer), as they come (a CrLfWriter
// in front stores CR LF). Stops at the first piece the function refuses.
class ByteLineWriter final : public LineWriter {
public:
    using Hand = std::function<bool(std::string_view bytes)>;
    explicit ByteLineWriter(Hand hand) : hand_(std::move(hand)) {}
    void writeLine(const std::string& text) override;
    void writeLines(std::string_view lines) override { hand(lines); }
    bool failed() const override { return stopped_; }

private:
    void hand(std::string_view bytes) {
        if (!stopped_ && !bytes.empty() && !hand_(bytes)) stopped_ = true;
    }

    Hand hand_;
    bool stopped_ = false;
};

}  // namespace seqlens
