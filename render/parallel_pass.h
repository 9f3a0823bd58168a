// SPDX-License-Identifier: MIT
// The output pass of a one-shot source on several threads: the reading
// thread reads and cuts the list into blocks, formatting threads build the
// lines of the blocks side by side, and a writing thread writes the blocks
// in list order. When the formatting threads fall behind, the reading thread
// formats the block it has just cut itself.
#pragma once

#include <cstddef>
#include <memory>

#include "reader/source.h"
#include "render/line_writer.h"
#include "render/output_pass.h"

namespace seqlens {

class ParallelPass final : public EventConsumer {
public:
    // Events a block holds at most (the events kept for its formatting).
    static constexpr size_t BlockEvents = 8192;

    // False where the lines of the source must all be built in list order
    // on one thread: in a build without threads, and with an instrument
    // definition file in use (its lookups move one cursor through its text
    // and the first problem a lookup meets makes it unusable for the lookups
    // after it).
    static bool possible(const SourceContext& ctx);

    // `options.jobs` threads format, the reading thread one of them, each
    // asking `format` for the text of the events it formats; blocks of
    // `blockEvents` events.
    ParallelPass(CMidiSource& source, LineWriter& out, const AnalysisOptions& options, const OutputFormat& format,
                 size_t blockEvents = BlockEvents);
    ~ParallelPass() override;
    ParallelPass(const ParallelPass&) = delete;
    ParallelPass& operator=(const ParallelPass&) = delete;

    bool consume(CMidiEvent& event) override;
    void* roomToKeep(size_t size, size_t alignment) override;
    bool keep(CMidiEvent& event) override;

    // Formats and writes what is still to be written and ends the threads;
    // the lines of a stopped run that were not written yet are dropped. The
    // messages of the formatting threads go to `held` after those of the
    // reading thread, the facts of their lines to the source's summary.
    void finish(bool stopped, MessageSink& held);

private:
    class Work;
    std::unique_ptr<Work> work_;
};

}  // namespace seqlens
