// SPDX-License-Identifier: MIT
// The run sequence behind "Run": the checks, the append question and the
// output pass into the protocol file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/message_sink.h"
#include "render/output_pass.h"
#include "render/protocol_file.h"

namespace seqlens {

class CMidiSource;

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

// The run sequence of "Run": checks, the append question, the output pass.
// `protocolPath` is forgotten (emptied) when the file cannot be opened. The
// source file itself is never written to. A run that fails or is cancelled
// leaves the protocol file as it was.
// Returns true when a protocol was written.
bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks);

}  // namespace seqlens
