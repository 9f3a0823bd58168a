// Shared helpers of the tests: parse bytes, collect protocol lines, run the CLI.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reader/source.h"
#include "render/protocol.h"
#include "tests/smf_builder.h"

namespace seqlens::test {

class LineCollector final : public LineWriter {
public:
    void writeLine(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

inline std::unique_ptr<CMidiSource> parse(const Bytes& bytes, const std::string& name = "test.mid",
                                          const AnalysisEnvironment& env = {}) {
    return std::make_unique<CMidiSource>(name, bytes, env);
}

// The protocol lines of a run (header included).
inline std::vector<std::string> protocolLines(CMidiSource& source, const AnalysisOptions& options) {
    LineCollector out;
    runAnalysis(source, out, options);
    return out.lines;
}

// The event lines only: everything after the header's closing empty line, before any summary.
inline std::vector<std::string> eventLines(CMidiSource& source, uint32_t eventMask, uint32_t channelMask = 0x3FFFFF,
                                           uint32_t metaMask = 0xFFFF) {
    std::vector<std::string> lines = protocolLines(source, {eventMask & ~0x4000000u, channelMask, metaMask});
    size_t skip = source.context().env.definitionInUse ? 5 : 4;
    if (lines.size() <= skip) return {};
    return {lines.begin() + static_cast<long>(skip), lines.end()};
}

}  // namespace seqlens::test
