// seqlens-rerun: the dialog's way of running, for comparing protocols. The
// source is read once and kept; a first run builds and keeps the line texts,
// and the protocol written to standard output is that of a second run on the
// kept texts, or with --reset of a run after the texts were reset (as after a
// new instrument definition). bench/compare_protocol.sh compares it with the
// one-run protocol of seqlens-cli.
//   seqlens-rerun [--reset] [--hex all] [--ins FILE] [-x FILE] SOURCE
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "reader/source.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"

using namespace seqlens;

namespace {

class Stdout final : public LineWriter {
public:
    void writeLine(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
};

class Nowhere final : public LineWriter {
public:
    void writeLine(const std::string&) override {}
};

class Stderr final : public MessageSink {
public:
    void message(const std::string& text) override { std::fprintf(stderr, "seqlens-rerun: %s\n", text.c_str()); }
};

int usage() {
    std::fputs("usage: seqlens-rerun [--reset] [--hex all] [--ins FILE] [-x FILE] SOURCE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool reset = false;
    AnalysisOptions options = fullProtocolOptions();
    std::string insPath, effectsPath, source;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--reset") {
            reset = true;
        } else if (arg == "--hex" && hasValue && std::strcmp(argv[i + 1], "all") == 0) {
            options.eventMask |= EventSwitch::HexChannel | EventSwitch::HexMeta | EventSwitch::HexSysEx;
            ++i;
        } else if (arg == "--ins" && hasValue) {
            insPath = argv[++i];
        } else if (arg == "-x" && hasValue) {
            effectsPath = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
            source = arg;
        } else {
            return usage();
        }
    }
    if (source.empty()) return usage();

    Stderr sink;
    AnalysisEnvironment env;
    env.sink = &sink;
    InstrumentDefinitionFile instruments;
    if (!insPath.empty()) {
        instruments.read(insPath, sink);
        if (!instruments.opened() || !instruments.selectDefinition(0)) return 2;
        env.instruments = &instruments;
        env.definitionInUse = true;
    }
    EffectDefinitionFile effects;
    if (!effectsPath.empty()) {
        if (!effects.readModelList(effectsPath, sink) || !effects.loadModel(0, sink)) return 2;
        env.effects = &effects;
    }

    CMidiSource parsed(source, env);
    if (parsed.readError() == ReadError::OpenSource) return 1;
    Nowhere first;
    runAnalysis(parsed, first, options);
    if (reset) parsed.resetTexts();
    Stdout out;
    runAnalysis(parsed, out, options);
    std::fflush(stdout);
    return parsed.readError() == ReadError::Ok ? 0 : 1;
}
