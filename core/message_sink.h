// SPDX-License-Identifier: MIT
// Where the analysis sends the messages a user must see ("Unknown Chunk ...",
// "File could not be opened ...", problems in an instrument definition file).
// The analysis never opens a window: the dialog shows a message box, the
// command-line tool writes to standard error, tests collect a list.
#pragma once

#include <string>
#include <vector>

namespace seqlens {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void message(const std::string& text) = 0;
};

// Drops every message.
class NullMessageSink final : public MessageSink {
public:
    void message(const std::string&) override {}
};

// Keeps every message in order (tests, and callers that show them later).
class ListMessageSink final : public MessageSink {
public:
    void message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

}  // namespace seqlens
