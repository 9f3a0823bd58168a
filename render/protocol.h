// The protocol: the text file the analysis writes, the filters and switches of
// a run, the output pass, and the run sequence behind "Run".
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "core/event_kinds.h"
#include "core/line_ends.h"
#include "core/message_sink.h"

namespace seqlens {

class CMidiSource;

// Where protocol lines go.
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


// How long a run waits for another run that writes the same protocol file.
inline constexpr std::chrono::milliseconds DefaultProtocolWait{30000};

// The protocol file of one run, opened for appending (created when missing)
// and held exclusively while the object lives: a second writer waits for the
// first, up to a time limit. Every line feed is stored as carriage return and
// line feed.
//
// What a run writes is one transaction. commit() makes it part of the file;
// rollback(), a failed write, flush or close, or an exception that leaves the
// object's scope take it back, so that the file is exactly as it was when the
// object opened it: an append is cut back to the former length (a file the
// object created is removed again), and after replace() the new text goes to
// a temporary file beside the file, renamed over it only when complete.
class CProtocolFile final : public LineWriter {
public:
    CProtocolFile(const std::string& path, MessageSink& sink,
                  std::chrono::milliseconds wait = DefaultProtocolWait);
    // Commits what was written, or rolls it back while an exception unwinds.
    ~CProtocolFile() override;
    CProtocolFile(const CProtocolFile&) = delete;
    CProtocolFile& operator=(const CProtocolFile&) = delete;

    // True while a file is open (false when it could not be opened, or after close).
    bool isOpen() const { return open_; }
    const std::string& path() const { return path_; }
    // The file's length in bytes with what this run wrote; -1 when no file is open.
    long length() const;
    void writeLine(const std::string& text) override;
    void writeLines(std::string_view lines) override;
    bool storesCrLf() const override { return true; }
    void writeCrLfLines(std::string_view lines) override;
    // Writes `bytes` as they are, line ends included: for texts whose format
    // sets its own line ends (JSON lines, CSV).
    void writeBytes(std::string_view bytes);
    bool failed() const override { return cause_ != 0; }
    // What the messages call the text: "protocol" unless told ("catalog").
    void nameText(const char* noun) { noun_ = noun; }

    // True when `other` names the open file (same device and inode, so links count).
    bool isFile(const std::string& other) const;
    // From here on the run's text replaces the file's text instead of being
    // appended. False (with failure()) when the temporary file cannot be made.
    bool replace();
    // Makes the run's text part of the file and closes it. False when a write,
    // flush or close failed: then the file is rolled back and failure() says why.
    bool commit();
    // Takes back everything the run wrote and closes the file.
    void rollback();
    // Instead of commit() after replace(): the run's text becomes the new
    // file `other` (never one that exists), and the file itself stays as it
    // was. False when that failed: then the text is taken back and failure()
    // says why.
    bool commitBeside(const std::string& other);
    // Closes the file, committing what was written.
    void close() { commit(); }

    // Hands the lines written so far to the file now (a live run does after
    // each batch, so that a reader of the file sees them at once). False
    // when that failed (see failure()).
    bool writeOut() { return flush(); }

    // The errno of the first failure, 0 when none.
    int cause() const { return cause_; }
    // One line naming the file, what failed and why; empty when nothing failed.
    const std::string& failure() const { return failure_; }

    // "PF_OK", "No ProtFile", "NO ERRORTEXT".
    static const char* stateText(int state);

private:
    bool open(const std::string& path, MessageSink& sink, std::chrono::milliseconds wait);
    // True when a write may go on; without an open file it marks the file not open.
    bool writable();
    // Hands the buffered bytes to the file once they fill a large piece.
    void flushWhenFull() {
        if (pending_.size() >= PieceSize) flush();
    }
    // Hands the buffered bytes to the file; false when that failed.
    bool flush();
    void fail(int cause, const std::string& what);
    // Hands the replacement text its permissions; false (failed) when it cannot.
    bool finishReplacement();
    // Undoes the run's writes; false when the file could not be restored.
    bool undo();
    void closeFiles();

    bool open_ = true;
    std::string path_;
    std::string named_;     // the path as given, kept for messages after a failed open
    int fd_ = -1;           // the protocol file, locked
    int tempFd_ = -1;       // the replacement text after replace()
    std::string tempPath_;
    std::string target_;    // what the temporary file is renamed to (symbolic links resolved)
    bool regular_ = true;   // a regular file (not a device or a pipe): it can be rolled back
    bool created_ = false;  // the file did not exist before this object
    long startLength_ = 0;  // the length when the run began
    long written_ = 0;      // bytes handed to the file by this run
    std::string pending_;   // bytes not yet handed to the file, line ends already CR LF
    static constexpr size_t PieceSize = size_t{1} << 16;  // what goes to the file at once, at least
    int cause_ = 0;
    std::string failure_;
    int unwinding_ = 0;     // uncaught exceptions when the object was made
    const char* noun_ = "protocol";
};

// The three filter words of a run.
class EventConsumer;

struct AnalysisOptions {
    uint32_t eventMask = 0;
    uint32_t channelMask = 0;
    uint32_t metaMask = 0;
    // Sees every event of the run in list order, shown or not, before its
    // line is built (a run over many files gathers its facts so, without
    // keeping the events); none when null. Its answer is not asked.
    EventConsumer* watcher = nullptr;
};

// Every kind, channel and meta kind, with the summary and no hex dumps.
AnalysisOptions fullProtocolOptions();

class CMidiEvent;

// Whether the filters show an event, and whether with its hex dump.
struct EventShown {
    bool shown = false;
    bool hex = false;
};
EventShown eventShown(const CMidiEvent& event, const AnalysisOptions& options);

// The output pass: header, every event that passes the filters, summary.
// Returns false when the environment's progress callback cancelled it or a
// write failed (the lines written until then stay written; the caller rolls
// them back). A one-shot source is read during this pass (also with a zero
// event mask, so that its read error is known), its lines formatted straight
// into large pieces of output; the messages of the formatting are held back
// until the reading has ended, so that they follow the reading's own as they
// would after a kept reading.
bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options);

enum class AppendChoice { Append, Clear, Cancel };

// What the run sequence needs from whoever drives it (dialog, command line, tests).
struct RunHooks {
    MessageSink* sink = nullptr;
    // Asked when the protocol file is not empty: "Protfile not empty. Append new text or clear file?"
    std::function<AppendChoice()> askAppend;
    // Called with true before the output pass and false after it (the wait cursor).
    std::function<void(bool)> busy;
    // Runs the output pass `pass` (true when it ran to its end) and returns its
    // result; a window hands it to another thread and waits. Called directly when null.
    std::function<bool(const std::function<bool()>& pass)> runPass;
    // Writes the run's text into the file in place of the protocol's output
    // pass (JSON lines) and returns whether it ran to its end; the protocol
    // when null.
    std::function<bool(CProtocolFile& file)> write;

    // What the run did, filled in by runProtocol.
    struct Outcome {
        uint64_t lines = 0;      // text lines written (a hex dump line counts)
        bool cleared = false;    // the file was cleared before writing
        bool cancelled = false;  // the progress callback stopped the output pass (rolled back)
    } outcome;

    // How long to wait for another run that writes the same protocol file.
    std::chrono::milliseconds wait = DefaultProtocolWait;
    // Set by the run when it fails on the protocol file: one line with the
    // path, what failed and why. Empty after a success, a cancelled run or an
    // answer of Cancel.
    std::string failure;
    // The errno of that failure when the system gave one, else 0.
    int cause = 0;
};

// True when both paths name one existing file (same device and inode, so
// links count).
bool namesSameFile(const std::string& first, const std::string& second);
// Why a protocol file is refused that is the source file itself.
std::string sourceIsProtocolText(const std::string& protocolPath);

// The run sequence of "Run": checks, the append question, the output pass.
// `protocolPath` is forgotten (emptied) when the file cannot be opened. The
// source file itself is never written to. A run that fails or is cancelled
// leaves the protocol file as it was.
// Returns true when a protocol was written.
bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks);

}  // namespace seqlens
