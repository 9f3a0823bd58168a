// SPDX-License-Identifier: MIT
// The protocol file: one run's text as a transaction on a locked file.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/message_sink.h"
#include "render/line_writer.h"

namespace seqlens {

// How long a run waits for another run that writes the same protocol file.
inline constexpr std::chrono::milliseconds DefaultProtocolWait{30000};

// The protocol file of one run, opened for appending (created when missing)
// and held exclusively while the object lives: a second writer waits for the
// first, up to a time limit. Every line feed of the lines written is stored as
// carriage return and line feed (converted on the way into its buffer, by the
// thread that writes; the output pass builds its lines so ended already).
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
    // True for a regular file; false for a device or a pipe, whose bytes
    // cannot be taken back or written again in place.
    bool isRegularFile() const { return regular_; }
    // The file's length in bytes with what this run wrote; -1 when no file is open.
    long length() const;
    void writeLine(const std::string& text) override;
    void writeLines(std::string_view lines) override;
    bool storesCrLf() const override { return true; }
    // Lines with CR LF already: written as they are.
    void writeCrLfLines(std::string_view lines, std::size_t feeds) override;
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

    // For a text that must be whole at every moment of a long run (a
    // recording): after replace(), makes what was written so far the file
    // now, without closing it. The first call puts the new text in the file's
    // place (until then the file stays as it was); each call marks the text
    // as whole, and a later failed write, rollback() or commit() that fails
    // take the file back to the last mark, never further. False (with
    // failure()) when a write failed.
    bool publish();
    // Writes `bytes` at `offset` of the run's text after replace(), over
    // what the run wrote there (a length field that grows); an offset of
    // length() appends. A device or pipe can only append. False (with
    // failure()) when the write failed.
    bool writeAt(long offset, std::string_view bytes);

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
    // After publish(): the new text is the file; a failure takes it back to
    // `publishedLength_` bytes and the bytes overwritten since (offset, old bytes).
    bool published_ = false;
    long publishedLength_ = 0;
    std::vector<std::pair<long, std::string>> overwritten_;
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

// True when both paths name one existing file (same device and inode, so
// links count).
bool namesSameFile(const std::string& first, const std::string& second);
// Why a protocol file is refused that is the source file itself.
std::string sourceIsProtocolText(const std::string& protocolPath);

}  // namespace seqlens
