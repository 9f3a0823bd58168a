// The protocol: the text file the analysis writes, the filters and switches of
// a run, the output pass, and the run sequence behind "Run".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/event_kinds.h"
#include "core/message_sink.h"

namespace seqlens {

class CMidiSource;

// Where protocol lines go.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Writes `text` and a line feed.
    virtual void writeLine(const std::string& text) = 0;
};

// The protocol file, opened for appending (created when missing, never
// truncated). Every line feed is stored as carriage return and line feed.
class CProtocolFile final : public LineWriter {
public:
    CProtocolFile(const std::string& path, MessageSink& sink);
    ~CProtocolFile() override;
    CProtocolFile(const CProtocolFile&) = delete;
    CProtocolFile& operator=(const CProtocolFile&) = delete;

    // 0 when a file is open, 1 when there is none.
    int state() const { return state_; }
    const std::string& path() const { return path_; }
    // The file's length in bytes; -1 when no file is open.
    long length() const;
    void writeLine(const std::string& text) override;
    // Closes the file (the destructor does it too).
    void close();

    // "PF_OK", "No ProtFile", "NO ERRORTEXT".
    static const char* stateText(int state);

private:
    // Hands the buffered lines to the file (also before its length is asked).
    void flush() const;

    int state_ = 0;
    std::string path_;
    std::FILE* file_ = nullptr;
    mutable std::string pending_;  // lines not yet handed to the file, line ends already CR LF
};

// The three filter words of a run.
struct AnalysisOptions {
    uint32_t eventMask = 0;
    uint32_t channelMask = 0;
    uint32_t metaMask = 0;
};

// Every kind, channel and meta kind, with the summary and no hex dumps.
AnalysisOptions fullProtocolOptions();

// The output pass: header, every event that passes the filters, summary.
// Returns false when the environment's progress callback cancelled it (the
// lines written until then stay written; the caller rolls them back).
bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options);

enum class AppendChoice { Append, Clear, Cancel };

// What the run sequence needs from whoever drives it (dialog, command line, tests).
struct RunHooks {
    MessageSink* sink = nullptr;
    // Asked when the protocol file is not empty: "Protfile not empty. Append new text or clear file?"
    std::function<AppendChoice()> askAppend;
    // Called with true before the output pass and false after it (the wait cursor).
    std::function<void(bool)> busy;
};

// The run sequence of "Run": checks, the append question, the output pass.
// `protocolPath` is forgotten (emptied) when the file cannot be opened.
// Returns true when a protocol was written.
bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks);

}  // namespace seqlens
