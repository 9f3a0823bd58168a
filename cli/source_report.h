// What seqlens-cli says on standard error: the messages of a run, and about
// the source it read.
#pragma once

#include <cstdio>
#include <string>

#include "core/message_sink.h"

namespace seqlens {
class CMidiSource;

// The messages of a run, one line each on standard error; none with `quiet`.
class StderrSink final : public MessageSink {
public:
    explicit StderrSink(bool quiet = false) : quiet_(quiet) {}
    void message(const std::string& text) override {
        if (!quiet_) std::fprintf(stderr, "seqlens-cli: %s\n", text.c_str());
    }

private:
    bool quiet_;
};
}  // namespace seqlens

// Writes one line to standard error, naming `path`, when the source could not
// be read whole: its read error with the cause, or what the end of the file
// cut short. Returns the exit status that gives: 0 read whole, 1 otherwise.
int reportSource(const seqlens::CMidiSource& source, const std::string& path);
