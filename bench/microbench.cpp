// Micro-benchmarks of the reader and the output pass, to find hot spots.
// Run: build/bench/seqlens_microbench  (figures in bench/README.md)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/smf_generator.h"
#include "core/text.h"
#include "reader/source.h"
#include "render/protocol.h"

using namespace seqlens;

namespace {

class NullWriter final : public LineWriter {
public:
    void writeLine(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void writeLines(std::string_view lines) override { benchmark::DoNotOptimize(lines.data()); }
};

// Counts the events a one-shot reading hands on, formatting none.
class CountingConsumer final : public EventConsumer {
public:
    bool consume(CMidiEvent& event) override {
        benchmark::DoNotOptimize(&event);
        ++count;
        return true;
    }
    uint64_t count = 0;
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

// The one-shot reader alone: each event made, handed on and destroyed.
void BM_ReadOneShot(benchmark::State& state) {
    const auto& file = sample(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        CMidiSource source("bench.mid", file.bytes, {}, SourceUse::OneShot);
        CountingConsumer consumer;
        source.readOneShot(consumer);
        benchmark::DoNotOptimize(consumer.count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.events));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes.size()));
}
BENCHMARK(BM_ReadOneShot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole one-shot run: reading, formatting into blocks, handing them on
// (to a writer that keeps nothing, so the system's copying is not measured).
void BM_OneShotProtocol(benchmark::State& state) {
    const auto& file = sample(20000);
    AnalysisOptions options = fullProtocolOptions();
    if (state.range(0)) options.eventMask |= 0x70000000;  // every hex dump
    NullWriter out;
    for (auto _ : state) {
        CMidiSource source("bench.mid", file.bytes, {}, SourceUse::OneShot);
        runAnalysis(source, out, options);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.events));
}
BENCHMARK(BM_OneShotProtocol)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// The field writers of the formatting layer: a Note On line as the event
// builds it, and the same line through the printf-style helper it replaced.
void BM_FieldWriterNoteLine(benchmark::State& state) {
    std::string out;
    TimeStamp time{12, 3, 100};
    int i = 0;
    for (auto _ : state) {
        out.clear();
        {
            LineBuilder b(out);
            putTime(b, time).text("\tchan ").zeroPadded(i & 15, 2).text("\tNote On \tnote ").cstr("C#");
            b.decimal(3).cstr("").text("\tvel ").zeroPadded(i & 127, 3);
        }
        benchmark::DoNotOptimize(out.data());
        ++i;
    }
}
BENCHMARK(BM_FieldWriterNoteLine);

void BM_PrintfNoteLine(benchmark::State& state) {
    std::string out;
    TimeStamp time{12, 3, 100};
    int i = 0;
    for (auto _ : state) {
        out.clear();
        appendFormat(out, "%s\tchan %2.2d\tNote On \tnote %s%i%s\tvel %3.3d", time.text().c_str(), i & 15, "C#", 3, "",
                     i & 127);
        benchmark::DoNotOptimize(out.data());
        ++i;
    }
}
BENCHMARK(BM_PrintfNoteLine);

void BM_FieldWriterCentredValue(benchmark::State& state) {
    std::string out;
    int i = 0;
    for (auto _ : state) {
        out.clear();
        {
            LineBuilder b(out);
            b.padded((i & 127) - 64, 4, 3);
        }
        benchmark::DoNotOptimize(out.data());
        ++i;
    }
}
BENCHMARK(BM_FieldWriterCentredValue);

void BM_ProtocolFileWriteLines(benchmark::State& state) {
    NullMessageSink sink;
    CProtocolFile file("/dev/null", sink);
    std::string block;
    while (block.size() < (size_t{1} << 20)) block += "012:03:100\tchan 10\tNote On \tnote C3 \tvel 100\n";
    for (auto _ : state) file.writeLines(block);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_ProtocolFileWriteLines)->Unit(benchmark::kMillisecond);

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
