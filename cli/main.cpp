// seqlens-cli: writes the protocol of one MIDI file, style file or SysEx bank.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/protocol.h"
#include "core/source.h"
#include "core/text.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"

using namespace seqlens;

namespace {

constexpr const char* Usage =
    "Usage: seqlens-cli [OPTIONS] SOURCE\n"
    "Writes the protocol of a MIDI file (.mid), keyboard style file (.sty) or\n"
    "SysEx bank (.syx): one line per event with its bar:beat:tick.\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE        write the protocol to FILE (lines end in CR LF);\n"
    "                           default: standard output (lines end in LF)\n"
    "      --append             append to a non-empty FILE\n"
    "      --clear              clear a non-empty FILE first\n"
    "                           (a non-empty FILE needs one of the two)\n"
    "      --crlf               end the lines on standard output in CR LF too\n"
    "      --no-summary         leave out the summary at the end\n"
    "      --hex LIST           hex dumps above the lines of: midi, meta, sysex, all\n"
    "Filters (default: everything):\n"
    "  -e, --events LIST        event kinds: notes, aftertouch, control, program,\n"
    "                           pressure, pitchwheel, sysex, system, meta, all, none\n"
    "  -c, --channels LIST      MIDI channels 1-16, ranges like 1-4, or all\n"
    "  -m, --meta LIST          meta kinds: sequence, text, copyright, name, instrument,\n"
    "                           lyric, marker, cue, prefix, port, chunks, tempo, smpte,\n"
    "                           timesig, keysig, xf, all, none\n"
    "      --no-sysex           leave out system-exclusive messages\n"
    "      --no-system          leave out system common and real-time messages\n"
    "      --masks E,C,M        the three filter words, decimal or 0x hexadecimal\n"
    "                           (overrides the filter options above)\n"
    "Names:\n"
    "  -i, --ins FILE           instrument definition file (.ins)\n"
    "  -d, --definition NAME    definition of that file to use (name or index from 0;\n"
    "                           default: the first)\n"
    "      --list-definitions   print the definitions of the .ins file and exit\n"
    "  -x, --effects FILE       XG effect definition file (.4xg)\n"
    "      --model NAME         model of that file to use (name or index from 0;\n"
    "                           default: the first)\n"
    "      --list-models        print the models of the .4xg file and exit\n"
    "\n"
    "  -h, --help               show this help and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "Exit status: 0 protocol written, 1 the source could not be read completely\n"
    "(the protocol of what was read is still written; nothing when it could not\n"
    "be opened), 2 wrong usage or a protocol or definition file that cannot be used.\n";

class StderrSink final : public MessageSink {
public:
    void message(const std::string& text) override { std::fprintf(stderr, "seqlens-cli: %s\n", text.c_str()); }
};

// Standard output: LF line ends, or CR LF (also inside texts) with --crlf.
class StdoutWriter final : public LineWriter {
public:
    explicit StdoutWriter(bool crlf) : crlf_(crlf) { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
    void writeLine(const std::string& text) override {
        if (!crlf_) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            return;
        }
        for (char c : text) {
            if (c == '\n') std::fputc('\r', stdout);
            std::fputc(c, stdout);
        }
        std::fputs("\r\n", stdout);
    }

private:
    bool crlf_;
};

[[noreturn]] void usageError(const std::string& text) {
    std::fprintf(stderr, "seqlens-cli: %s\nTry 'seqlens-cli --help'.\n", text.c_str());
    std::exit(2);
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) items.push_back(asciiLower(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return items;
}

struct Named {
    const char* name;
    uint32_t eventBits;
    uint32_t channelBits;
};

// Event kinds: the event-mask bits and the matching channel-mask kind bits.
constexpr Named EventKinds[] = {
    {"notes", 0x3, 0x10000},          {"aftertouch", 0x4, 0x20000}, {"control", 0x8, 0x40000},
    {"program", 0x10, 0x80000},       {"pressure", 0x20, 0x100000}, {"pitchwheel", 0x40, 0x200000},
    {"pitch", 0x40, 0x200000},        {"sysex", 0x80, 0},           {"system", 0x100, 0},
    {"meta", 0x3FFFE00, 0},
};

constexpr Named MetaKinds[] = {
    {"sequence", 0x1, 0},  {"seqnum", 0x1, 0},  {"text", 0x2, 0},    {"copyright", 0x4, 0}, {"name", 0x8, 0},
    {"instrument", 0x10, 0}, {"lyric", 0x20, 0}, {"marker", 0x40, 0},  {"cue", 0x80, 0},
    {"prefix", 0x100, 0}, {"port", 0x200, 0},   {"chunks", 0x400, 0},  {"tempo", 0x800, 0},
    {"smpte", 0x1000, 0}, {"timesig", 0x2000, 0}, {"keysig", 0x4000, 0}, {"xf", 0x8000, 0},
};

template <size_t N>
const Named* findNamed(const Named (&table)[N], const std::string& name) {
    for (const Named& entry : table)
        if (name == entry.name) return &entry;
    return nullptr;
}

int parseIndexOrName(const std::string& wanted, const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return static_cast<int>(i);
    char* end = nullptr;
    long index = std::strtol(wanted.c_str(), &end, 10);
    if (!wanted.empty() && end && *end == '\0' && index >= 0 && index < static_cast<long>(names.size()))
        return static_cast<int>(index);
    return -1;
}

// A mask word: decimal, or hexadecimal after "0x".
uint32_t parseMask(const std::string& text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (text.empty() || *digits == '-' || *digits == '+' || !end || *end != '\0' || errno == ERANGE ||
        value > 0xFFFFFFFFull)
        usageError("not a mask (decimal or 0x hexadecimal): " + text);
    return static_cast<uint32_t>(value);
}

bool fileIsEmptyOrMissing(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;
    bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    return empty;
}

}  // namespace

int main(int argc, char** argv) {
    std::string source, output, insPath, definition, effectsPath, model, masks;
    bool append = false, clear = false, crlf = false, summary = true, listDefinitions = false, listModels = false;
    bool noSysEx = false, noSystem = false;
    std::string events = "all", channels = "all", metas = "all", hex;

    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) usageError("option " + a + " needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--version") {
            std::puts("seqlens-cli 0.1");
            return 0;
        } else if (a == "-o" || a == "--output") output = value();
        else if (a == "--append") append = true;
        else if (a == "--clear") clear = true;
        else if (a == "--crlf") crlf = true;
        else if (a == "--no-sysex") noSysEx = true;
        else if (a == "--no-system") noSystem = true;
        else if (a == "--no-summary") summary = false;
        else if (a == "--hex") hex = value();
        else if (a == "-e" || a == "--events") events = value();
        else if (a == "-c" || a == "--channels") channels = value();
        else if (a == "-m" || a == "--meta") metas = value();
        else if (a == "--masks") masks = value();
        else if (a == "-i" || a == "--ins") insPath = value();
        else if (a == "-d" || a == "--definition") definition = value();
        else if (a == "--list-definitions") listDefinitions = true;
        else if (a == "-x" || a == "--effects") effectsPath = value();
        else if (a == "--model") model = value();
        else if (a == "--list-models") listModels = true;
        else if (a.size() > 1 && a[0] == '-') usageError("unknown option " + a);
        else if (source.empty()) source = a;
        else usageError("only one source file can be analysed at a time");
    }

    StderrSink sink;
    AnalysisEnvironment env;
    env.sink = &sink;

    InstrumentDefinitionFile instruments;
    if (!insPath.empty()) {
        instruments.read(insPath, sink);
        if (!instruments.opened()) return 2;  // the reader has said why
        if (instruments.definitions().empty()) {
            sink.message(strFormat("Instrument Definition File %s not correct", insPath.c_str()));
            return 2;
        }
        if (listDefinitions) {
            for (const std::string& name : instruments.definitions()) std::puts(name.c_str());
            return 0;
        }
        int index = definition.empty() ? 0 : parseIndexOrName(definition, instruments.definitions());
        if (!instruments.selectDefinition(index)) usageError("no definition \"" + definition + "\" in " + insPath);
        env.instruments = &instruments;
        env.definitionInUse = true;
    } else if (listDefinitions || !definition.empty()) {
        usageError("--list-definitions and --definition need --ins FILE");
    }

    EffectDefinitionFile effects;
    if (!effectsPath.empty()) {
        if (!effects.readModelList(effectsPath, sink)) return 2;
        if (listModels) {
            for (const std::string& name : effects.models()) std::puts(name.c_str());
            return 0;
        }
        int index = model.empty() ? 0 : parseIndexOrName(model, effects.models());
        if (!effects.loadModel(index, sink)) usageError("no model \"" + model + "\" in " + effectsPath);
        env.effects = &effects;
    } else if (listModels || !model.empty()) {
        usageError("--list-models and --model need --effects FILE");
    }

    if (source.empty()) usageError("no source file given");

    AnalysisOptions options;
    if (!masks.empty()) {
        std::vector<std::string> words = splitList(masks);
        if (words.size() != 3) usageError("--masks needs three words: EVENT,CHANNEL,META");
        options = {parseMask(words[0]), parseMask(words[1]), parseMask(words[2])};
    } else {
        for (const std::string& item : splitList(events)) {
            if (item == "all") {
                for (const Named& kind : EventKinds) {
                    options.eventMask |= kind.eventBits;
                    options.channelMask |= kind.channelBits;
                }
            } else if (item != "none") {
                const Named* kind = findNamed(EventKinds, item);
                if (!kind) usageError("unknown event kind " + item);
                options.eventMask |= kind->eventBits;
                options.channelMask |= kind->channelBits;
            }
        }
        for (const std::string& item : splitList(channels)) {
            if (item == "all") {
                options.channelMask |= 0xFFFF;
                continue;
            }
            int first = 0, last = 0;
            char extra = 0;
            int n = std::sscanf(item.c_str(), "%d-%d%c", &first, &last, &extra);
            if (n == 1) last = first;
            if (n < 1 || n > 2 || first < 1 || last > 16 || first > last) usageError("not a channel list: " + channels);
            for (int c = first; c <= last; ++c) options.channelMask |= ChannelBit(c - 1);
        }
        for (const std::string& item : splitList(metas)) {
            if (item == "all") options.metaMask |= 0xFFFF;
            else if (item != "none") {
                const Named* kind = findNamed(MetaKinds, item);
                if (!kind) usageError("unknown meta kind " + item);
                options.metaMask |= kind->eventBits;
            }
        }
        if (options.metaMask == 0) options.eventMask &= ~Category::MetaGroup;
        for (const std::string& item : splitList(hex)) {
            if (item == "midi" || item == "channel") options.eventMask |= EventSwitch::HexChannel;
            else if (item == "meta") options.eventMask |= EventSwitch::HexMeta;
            else if (item == "sysex") options.eventMask |= EventSwitch::HexSysEx;
            else if (item == "all")
                options.eventMask |= EventSwitch::HexChannel | EventSwitch::HexMeta | EventSwitch::HexSysEx;
            else usageError("unknown hex dump kind " + item);
        }
        if (noSysEx) options.eventMask &= ~Category::SysEx;
        if (noSystem) options.eventMask &= ~Category::System;
        if (summary) options.eventMask |= EventSwitch::Summary;
    }
    if (append && clear) usageError("--append and --clear exclude each other");
    // The dialog's question, asked before anything is read: a non-empty file
    // stays untouched unless the user said what to do with it.
    if (!output.empty() && !append && !clear && !fileIsEmptyOrMissing(output))
        usageError("protocol file " + output + " is not empty: use --append or --clear");

    CMidiSource parsed(source, env);
    int status = 0;
    if (parsed.readError() != ReadError::Ok) {
        if (parsed.readError() == ReadError::OpenSource) {
            // Nothing was read, so there is no protocol to write.
            std::FILE* probe = source.empty() ? nullptr : std::fopen(source.c_str(), "rb");
            std::string cause = probe ? "" : std::string(" (") + std::strerror(errno) + ")";
            if (probe) std::fclose(probe);
            std::fprintf(stderr, "seqlens-cli: %s: %s%s\n", source.c_str(), readErrorText(parsed.readError()),
                         cause.c_str());
            return 1;
        }
        std::fprintf(stderr, "seqlens-cli: %s: %s\n", source.c_str(), readErrorText(parsed.readError()));
        status = 1;
    }

    if (output.empty()) {
        StdoutWriter out(crlf);
        runAnalysis(parsed, out, options);
        std::fflush(stdout);
        return status;
    }
    RunHooks hooks;
    hooks.sink = &sink;
    hooks.askAppend = [clear] { return clear ? AppendChoice::Clear : AppendChoice::Append; };
    std::string protocolPath = output;
    if (!runProtocol(&parsed, true, protocolPath, options, hooks)) {
        // The cause in words: opening again fails the same way, or the file is held by another writer.
        std::FILE* again = std::fopen(output.c_str(), "ab");
        std::string cause = again ? "held by another writer" : std::strerror(errno);
        if (again) std::fclose(again);
        std::fprintf(stderr, "seqlens-cli: %s: the protocol could not be written (%s)\n", output.c_str(),
                     cause.c_str());
        return 2;
    }
    return status;
}
