#include "render/protocol.h"

#include "core/line_ends.h"
#include "reader/source.h"

namespace seqlens {

namespace {

// Counts the text lines that pass on to the protocol.
class CountingWriter final : public LineWriter {
public:
    explicit CountingWriter(LineWriter& out) : out_(out) {}
    void writeLine(const std::string& text) override {
        lines += 1 + countLineFeeds(text);
        out_.writeLine(text);
    }
    void writeLines(std::string_view text) override {
        lines += countLineFeeds(text);
        out_.writeLines(text);
    }
    bool failed() const override { return out_.failed(); }
    bool storesCrLf() const override { return out_.storesCrLf(); }
    void writeCrLfLines(std::string_view text, std::size_t feeds) override {
        lines += feeds;
        out_.writeCrLfLines(text, feeds);
    }
    uint64_t lines = 0;

private:
    LineWriter& out_;
};

}  // namespace

bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks) {
    NullMessageSink quiet;
    MessageSink& sink = hooks.sink ? *hooks.sink : quiet;
    hooks.failure.clear();
    hooks.cause = 0;
    hooks.outcome = {};
    if (!sourceChosen || !source) {
        sink.message("Select source first");
        return false;
    }
    if (protocolPath.empty()) {
        sink.message("Select protocol file first");
        return false;
    }
    // One object from the question to the end of the run: the file stays
    // locked, so no other run writes between the answer and this run's text.
    CProtocolFile protocol(protocolPath, sink, hooks.wait);
    long length = protocol.length();
    if (length == -1) {
        sink.message("Error open Protfile");
        hooks.failure = protocol.failure();
        hooks.cause = protocol.cause();
        protocolPath.clear();
        return false;
    }
    if (protocol.isFile(source->context().sourcePath)) {
        hooks.failure = sourceIsProtocolText(protocolPath);
        sink.message(hooks.failure);
        protocol.rollback();
        return false;
    }
    if (length > 0) {
        AppendChoice choice = hooks.askAppend ? hooks.askAppend() : AppendChoice::Append;
        if (choice == AppendChoice::Cancel) return false;
        if (choice == AppendChoice::Clear && !protocol.replace()) {
            protocol.rollback();
            hooks.failure = protocol.failure();
            hooks.cause = protocol.cause();
            sink.message(hooks.failure);
            return false;
        }
        hooks.outcome.cleared = choice == AppendChoice::Clear;
    }
    if (hooks.busy) hooks.busy(true);
    CountingWriter counted(protocol);
    auto pass = [&] { return hooks.write ? hooks.write(protocol) : runAnalysis(*source, counted, options); };
    bool complete = hooks.runPass ? hooks.runPass(pass) : pass();
    hooks.outcome.lines = counted.lines;
    if (hooks.busy) hooks.busy(false);
    if (complete && protocol.commit()) return true;
    hooks.outcome.cancelled = !protocol.failed();
    protocol.rollback();
    // A cancelled run says nothing: the user asked for it.
    if (protocol.failed()) {
        hooks.failure = protocol.failure();
        hooks.cause = protocol.cause();
        sink.message(hooks.failure);
    }
    return false;
}

}  // namespace seqlens
