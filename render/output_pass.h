// SPDX-License-Identifier: MIT
// The output pass: the filters of a run, and the pass that writes the header,
// every event the filters show and the summary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/event_kinds.h"
#include "render/line_writer.h"

namespace seqlens {

class CMidiSource;

class EventConsumer;

// The three filter words of a run, and how it goes.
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
// The same for an event of `kind` whose status byte is `status` (only its
// channel counts, and only for a channel message): all the filters look at.
EventShown eventShown(EventKind kind, uint8_t status, const AnalysisOptions& options);

// eventShown worked out once for every kind on every channel: a pass asks
// it for each event of a run, with options that do not change during the run.
class ShownByKind {
public:
    explicit ShownByKind(const AnalysisOptions& options);
    // For an event of `kind` whose status byte is `status` (kinds have six bits).
    EventShown operator()(EventKind kind, uint8_t status) const {
        uint8_t shown = shown_[static_cast<size_t>(kind) % 64 * 16 + (status & 15u)];
        return {(shown & 1) != 0, (shown & 2) != 0};
    }

private:
    // Bit 0 shown, bit 1 with the hex dump; by kind and channel.
    std::array<uint8_t, 64 * 16> shown_{};
};

// True for the kinds of the channel messages themselves (Note Off ..
// Pitch Wheel; not the RPN and NRPN groups the reader makes of controllers).
// Asked for every event the passes take: inline.
inline bool channelMessageKind(EventKind kind) {
    switch (kind) {
        case EventKind::NoteOff:
        case EventKind::NoteOn:
        case EventKind::Aftertouch:
        case EventKind::ControlChange:
        case EventKind::ProgramChange:
        case EventKind::ChannelPressure:
        case EventKind::PitchWheel: return true;
        default: return false;
    }
}

struct EventPlace;
struct SourceContext;

// What a run writes, asked piece by piece by the output pass: the lines
// before the events, the text of each event the filters show, and the
// summary after them. The text protocol is the default; JSON lines (cli/)
// are another. `append` depends only on its arguments and the format's own
// settings, which do not change during a run, so that several threads may
// each call it with a context of their own. A threaded one-shot pass asks it
// on its formatting threads for channel messages only, with a context that
// holds the environment (AnalysisEnvironment) and nothing of the list; every
// other event it asks on the reading thread, in list order, with the
// source's context.
class OutputFormat {
public:
    virtual ~OutputFormat() = default;
    // The lines before the first event; asked when the event mask is not zero.
    virtual void writeHeader(const SourceContext& ctx, LineWriter& out) const = 0;
    // Appends the text of one shown event to `block`: its lines (with its
    // hex dump when `hex`), each ending in a line feed. `place` is the
    // event's chunk and tick count in it.
    virtual void append(CMidiEvent& event, const EventPlace& place, SourceContext& ctx, bool hex,
                        std::string& block) const = 0;
    // append() with every line feed of the text as carriage return and line
    // feed (for a writer that stores them), as the writer would make them;
    // returns the line feeds. The default converts what append() built; a
    // format may end each line so as it builds it.
    virtual size_t appendCrLf(CMidiEvent& event, const EventPlace& place, SourceContext& ctx, bool hex,
                              std::string& block) const;
    // The summary after the last event; asked when the options ask for it.
    virtual void writeSummary(CMidiSource& source, LineWriter& out) const = 0;
};

// The text protocol: its header, one tab-separated line per event (its hex
// dump above it), the summary lines.
const OutputFormat& textProtocol();

// The output pass: header, every event that passes the filters, summary.
// Returns false when the environment's progress callback cancelled it or a
// write failed (the lines written until then stay written; the caller rolls
// them back). A one-shot source is read during this pass (also with a zero
// event mask, so that its read error is known), its lines formatted straight
// into large pieces of output; the messages of the formatting are held back
// until the reading has ended, so that they follow the reading's own as they
// would after a kept reading.
// `format` null: the text protocol, whose line texts a kept source keeps for
// the runs that come again; another format builds its text afresh each run
// (a kept source needs AnalysisEnvironment::keepPlaces for the places).
bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options,
                 const OutputFormat* format = nullptr);

namespace detail {
// runAnalysis with the blocks of a threaded one-shot pass cut after
// `blockEvents` events (tests make them small, so that a block ends inside
// what runs across events).
bool runAnalysisInBlocks(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, size_t blockEvents);
}  // namespace detail

}  // namespace seqlens
