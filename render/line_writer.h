// SPDX-License-Identifier: MIT
// Where protocol lines go.
#pragma once

#include <cstddef>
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
    // True for a writer that stores every line feed as carriage return and
    // line feed: the output pass then builds its lines with those ends
    // already (endLinesCrLf) and hands them on through writeCrLfLines, so
    // that the writing side copies nothing.
    virtual bool storesCrLf() const { return false; }
    // Writes `lines` whose every line feed already comes after a carriage
    // return, as they are: what writeLines would store for the same lines
    // with plain line feeds. `feeds` is the number of their line feeds
    // (counted as they were built). Asked only when storesCrLf().
    virtual void writeCrLfLines(std::string_view lines, std::size_t feeds) {
        (void)feeds;
        writeLines(lines);
    }
};

// Hands on lines the output pass built for `out`: with CR LF ends when it
// stores them (each event's lines are so ended as they are built, and
// their `feeds` counted), else with plain line feeds.
inline void writeBuiltLines(LineWriter& out, std::string_view lines, std::size_t feeds) {
    if (out.storesCrLf()) out.writeCrLfLines(lines, feeds);
    else out.writeLines(lines);
}

// Stores every line feed as carriage return and line feed, line feeds inside
// texts too, and hands the lines so ended to `out`, which writes them as
// they come. Lines built with plain line feeds change their ends here;
// the output pass builds its lines with CR LF for it (storesCrLf), and they
// pass through as they are.
class CrLfWriter final : public LineWriter {
public:
    explicit CrLfWriter(LineWriter& out) : out_(out) {}
    void writeLine(const std::string& text) override;
    void writeLines(std::string_view lines) override;
    bool failed() const override { return out_.failed(); }
    bool storesCrLf() const override { return true; }
    void writeCrLfLines(std::string_view lines, std::size_t) override { out_.writeLines(lines); }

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
