// Micro-benchmarks of the reader and the output pass, to find hot spots.
// Run: build/bench/seqlens_microbench  (figures in bench/README.md)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/smf_generator.h"
#include "core/protocol.h"
#include "core/source.h"
#include "core/text.h"

using namespace seqlens;

namespace {

class NullWriter final : public LineWriter {
public:
    void writeLine(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
};

const bench::GeneratedFile& sample(uint32_t notesPerTrack) {
    // Kept between runs of one benchmark; the generator is not what is measured.
    static bench::GeneratedFile file;
    static uint32_t made = 0;
    if (made != notesPerTrack) {
        file = bench::generateSmf(notesPerTrack);
        made = notesPerTrack;
    }
    return file;
}

void BM_Read(benchmark::State& state) {
    const auto& file = sample(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        CMidiSource source("bench.mid", file.bytes);
        benchmark::DoNotOptimize(source.eventCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.events));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes.size()));
}
BENCHMARK(BM_Read)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Formatting and writing every event (texts reset before each pass).
void BM_FullProtocol(benchmark::State& state) {
    const auto& file = sample(static_cast<uint32_t>(state.range(0)));
    CMidiSource source("bench.mid", file.bytes);
    AnalysisOptions options = fullProtocolOptions();
    if (state.range(1)) options.eventMask |= 0x70000000;  // every hex dump
    NullWriter out;
    for (auto _ : state) {
        source.resetTexts();
        runAnalysis(source, out, options);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.events));
}
BENCHMARK(BM_FullProtocol)->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

// A second run writes the kept texts.
void BM_SecondRun(benchmark::State& state) {
    const auto& file = sample(20000);
    CMidiSource source("bench.mid", file.bytes);
    NullWriter out;
    runAnalysis(source, out, fullProtocolOptions());
    for (auto _ : state) runAnalysis(source, out, fullProtocolOptions());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.events));
}
BENCHMARK(BM_SecondRun)->Unit(benchmark::kMillisecond);

void BM_TimeStampText(benchmark::State& state) {
    TimeBase base{4, 4, 480, 0};
    int32_t ticks = 0;
    for (auto _ : state) {
        std::string text = TimeStamp::fromTicks(ticks, base).text();
        benchmark::DoNotOptimize(text.data());
        ticks += 37;
    }
}
BENCHMARK(BM_TimeStampText);

void BM_ProtocolFileWriteLine(benchmark::State& state) {
    NullMessageSink sink;
    CProtocolFile file("/dev/null", sink);
    const std::string line = "<01a4> 90 3c 64 \n012:03:100\t10\tNote On\tC3\t100\tStandard Kit";
    for (auto _ : state) file.writeLine(line);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ProtocolFileWriteLine);

}  // namespace

BENCHMARK_MAIN();
