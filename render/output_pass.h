// SPDX-License-Identifier: MIT
// The output pass: the filters of a run, and the pass that writes the header,
// every event the filters show and the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/event_kinds.h"
#include "render/line_writer.h"

namespace seqlens {

class CMidiSource;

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
    // Threads that build the lines of a one-shot source while it is read;
    // 1 builds them on the reading thread. Lines come out in list order
    // whatever the number.
    unsigned jobs = 1;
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

struct SourceContext;

// Appends the lines of one shown event to `block`: its hex dump when `hex`,
// then its line and a line feed.
void appendShownLine(CMidiEvent& event, SourceContext& ctx, bool hex, std::string& block);

namespace detail {
// runAnalysis with the blocks of a threaded one-shot pass cut after
// `blockEvents` events (tests make them small, so that a block ends inside
// what runs across events).
bool runAnalysisInBlocks(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, size_t blockEvents);
}  // namespace detail

}  // namespace seqlens
