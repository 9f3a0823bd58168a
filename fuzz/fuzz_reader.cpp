// Fuzz target: any bytes read as a MIDI file, a style file or a SysEx bank,
// then the full protocol written with every kind, channel, meta kind, hex
// dump and the summary, twice (the second run uses the kept texts), and once
// more after the texts were reset.
//
// SEQLENS_FUZZ_KIND fixes the kind of source at build time (0 MIDI file,
// 1 SysEx bank); without it the first byte of the input chooses it.
// When the environment names them, an instrument definition
// (SEQLENS_FUZZ_INS, its first definition chosen) and an effect definition
// (SEQLENS_FUZZ_EFFECTS, its first model loaded) are in use for every input.
//
// Built as a libFuzzer target when the compiler has -fsanitize=fuzzer; else
// as a plain driver that replays the files named on its command line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "reader/source.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"

namespace {

class NullWriter final : public seqlens::LineWriter {
public:
    void writeLine(const std::string& text) override { bytes += text.size() + 1; }
    size_t bytes = 0;
};

// What the environment names, read once for the whole run.
struct Definitions {
    std::string insPath;
    std::string insText;  // read into a fresh object per input: lookups change its state
    std::unique_ptr<seqlens::EffectDefinitionFile> effects;
};

const Definitions& definitions() {
    static const Definitions loaded = [] {
        Definitions d;
        seqlens::NullMessageSink quiet;
        if (const char* ins = std::getenv("SEQLENS_FUZZ_INS"); ins && *ins) {
            std::ifstream in(ins, std::ios::binary);
            d.insText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            d.insPath = ins;
        }
        if (const char* fx = std::getenv("SEQLENS_FUZZ_EFFECTS"); fx && *fx) {
            d.effects = std::make_unique<seqlens::EffectDefinitionFile>();
            if (!d.effects->readModelList(fx, quiet) || !d.effects->loadModel(0, quiet)) d.effects.reset();
        }
        return d;
    }();
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr const char* Names[] = {"fuzz.mid", "fuzz.syx", "fuzz.sty", "fuzz.kar"};
#ifdef SEQLENS_FUZZ_KIND
    std::string name = Names[SEQLENS_FUZZ_KIND];
    std::vector<uint8_t> bytes(data, data + size);
#else
    // The first byte chooses the kind of source, the rest is the file.
    if (size == 0) return 0;
    std::string name = Names[data[0] & 3];
    std::vector<uint8_t> bytes(data + 1, data + size);
#endif

    const Definitions& defs = definitions();
    seqlens::ListMessageSink sink;
    seqlens::AnalysisEnvironment env;
    env.sink = &sink;
    seqlens::InstrumentDefinitionFile instruments;
    if (!defs.insText.empty() && instruments.readText(defs.insPath, defs.insText, sink) &&
        instruments.selectDefinition(0)) {
        env.instruments = &instruments;
        env.definitionInUse = true;
    }
    env.effects = defs.effects.get();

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
