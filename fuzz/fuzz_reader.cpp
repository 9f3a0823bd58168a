// Fuzz target: any bytes read as a MIDI file, a style file or a SysEx bank,
// then the full protocol written with every kind, channel, meta kind, hex
// dump and the summary, twice (the second run uses the kept texts), and once
// more after the texts were reset.
//
// Built as a libFuzzer target when the compiler has -fsanitize=fuzzer; else
// as a plain driver that replays the files named on its command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol.h"
#include "core/source.h"

namespace {

class NullWriter final : public seqlens::LineWriter {
public:
    void writeLine(const std::string& text) override { bytes += text.size() + 1; }
    size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the kind of source, the rest is the file.
    static constexpr const char* Names[] = {"fuzz.mid", "fuzz.syx", "fuzz.sty", "fuzz.kar"};
    if (size == 0) return 0;
    std::string name = Names[data[0] & 3];
    std::vector<uint8_t> bytes(data + 1, data + size);

    seqlens::ListMessageSink sink;
    seqlens::AnalysisEnvironment env;
    env.sink = &sink;
    seqlens::CMidiSource source(name, std::move(bytes), env);
    seqlens::AnalysisOptions options = seqlens::fullProtocolOptions();
    options.eventMask |= 0x70000000;  // every hex dump
    NullWriter out;
    seqlens::runAnalysis(source, out, options);
    seqlens::runAnalysis(source, out, options);
    source.resetTexts();
    seqlens::runAnalysis(source, out, options);
    return 0;
}
