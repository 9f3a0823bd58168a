// seqlens-cli: writes the protocol of one MIDI file, style file or SysEx bank.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/catalog_command.h"
#include "cli/filter_options.h"
#include "cli/jsonl_writer.h"
#include "cli/live_command.h"
#include "cli/picture_command.h"
#include "cli/source_report.h"
#include "cli/usable_cores.h"
#include "core/text.h"
#include "reader/source.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"

using namespace seqlens;

namespace {

// Standard output: the lines as they come (LF; CR LF with --crlf through a CrLfWriter).
class StdoutWriter final : public LineWriter {
public:
    StdoutWriter() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
    void writeLine(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        noteError();
    }
    // Writes `bytes` as they are, line ends included.
    void writeBytes(std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        noteError();
    }
    void writeLines(std::string_view lines) override { writeBytes(lines); }
    bool failed() const override { return cause_ != 0; }

    // Flushes and closes standard output; false (with one line on standard
    // error) when any of it failed.
    bool finish() {
        if (std::fflush(stdout) != 0 && cause_ == 0) cause_ = errno;
        if (std::ferror(stdout) && cause_ == 0) cause_ = EIO;
        if (std::fclose(stdout) != 0 && cause_ == 0) cause_ = errno;
        if (cause_ == 0) return true;
        std::fprintf(stderr, "seqlens-cli: standard output: the protocol could not be written (%s)\n",
                     std::strerror(cause_));
        return false;
    }

private:
    void noteError() {
        if (std::ferror(stdout) && cause_ == 0) cause_ = errno != 0 ? errno : EIO;
    }

    int cause_ = 0;
};

// Lines printed by --list-definitions and --list-models; 0, or 2 when
// standard output could not take them.
int printList(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::puts(name.c_str());
    int cause = std::fflush(stdout) != 0 ? errno : std::ferror(stdout) ? EIO : 0;
    if (cause == 0) return 0;
    std::fprintf(stderr, "seqlens-cli: standard output: the list could not be written (%s)\n", std::strerror(cause));
    return 2;
}

// One line for a fault: what the reader of a file said (its own texts), and
// the cause when the file could not be opened.
std::string oneLine(const std::vector<std::string>& messages, const std::string& path) {
    std::string line;
    for (const std::string& text : messages) line += (line.empty() ? "" : "; ") + text;
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) line += std::string(" (") + std::strerror(errno) + ")";
    else std::fclose(probe);
    return line;
}

[[noreturn]] void usageError(const std::string& text) {
    std::fprintf(stderr, "seqlens-cli: %s\nTry 'seqlens-cli --help'.\n", text.c_str());
    std::exit(2);
}

// The filter names of --events (kinds without a meta-mask bit, then "meta")
// or of --meta (kinds with one), from the table of event kinds.
std::vector<const char*> filterNames(bool meta) {
    std::vector<const char*> names;
    for (const EventKindRecord& row : EventKinds)
        if (row.cliNames[0] && (row.metaKind != 0) == meta) names.push_back(row.cliNames[0]);
    if (!meta) names.push_back("meta");
    return names;
}

// "<intro> name, name, ..., all, none", broken into lines of at most 56 characters.
std::string filterHelp(const char* intro, bool meta) {
    std::vector<const char*> names = filterNames(meta);
    names.push_back("all");
    names.push_back("none");
    std::string text = intro;
    size_t lineStart = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string word = std::string(names[i]) + (i + 1 < names.size() ? "," : "");
        if (text.size() - lineStart + 1 + word.size() > 56) {
            text += '\n';
            lineStart = text.size();
        } else {
            text += ' ';
        }
        text += word;
    }
    return text;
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

// What the user asked for on the command line.
struct CommandLine {
    std::vector<std::string> sources;
    std::string output, insPath, definition, effectsPath, model, masks, jobs;
    std::string events = "all", channels = "all", metas = "all", hex, format = "text";
    bool append = false, clear = false, crlf = false, noSummary = false, listDefinitions = false, listModels = false;
    bool noSysEx = false, noSystem = false, quiet = false, gmNames = false;
};

// The options in the order --help lists them: names, the label of the value
// (nullptr for a switch), the group, where the value goes, the help text.
struct OptionRow {
    const char* names;
    const char* label;
    const char* group;
    std::string CommandLine::*text;
    bool CommandLine::*flag;
    const char* help;
};

constexpr OptionRow Options[] = {
    {"-o,--output", "FILE", "Output", &CommandLine::output, nullptr,
     "write the protocol to FILE (lines end in CR LF);\ndefault or -: standard output (lines end in LF)"},
    {"--append", nullptr, "Output", nullptr, &CommandLine::append, "append to a non-empty FILE"},
    {"--clear", nullptr, "Output", nullptr, &CommandLine::clear,
     "clear a non-empty FILE first\n(a non-empty FILE needs one of the two)"},
    {"--crlf", nullptr, "Output", nullptr, &CommandLine::crlf, "end the lines on standard output in CR LF too"},
    {"--no-summary", nullptr, "Output", nullptr, &CommandLine::noSummary, "leave out the summary at the end"},
    {"--hex", "LIST", "Output", &CommandLine::hex, nullptr, nullptr},  // from the table of switches
    {"--format", "FORMAT", "Output", &CommandLine::format, nullptr,
     "text (the protocol, default) or jsonl (one JSON object\nper event and one for the summary)"},
    {"-q,--quiet", nullptr, "Output", nullptr, &CommandLine::quiet, "no messages but errors"},
    {"-j,--jobs", "N", "Output", &CommandLine::jobs, nullptr,
     "threads that build the lines (default: the number of\ncores; 1 builds them as the file is read)"},
    {"-e,--events", "LIST", "Filters (default: everything)", &CommandLine::events, nullptr,
     nullptr},  // from the table of event kinds
    {"-c,--channels", "LIST", "Filters (default: everything)", &CommandLine::channels, nullptr,
     "MIDI channels 1-16, ranges like 1-4, or all"},
    {"-m,--meta", "LIST", "Filters (default: everything)", &CommandLine::metas, nullptr,
     nullptr},  // from the table of event kinds
    {"--no-sysex", nullptr, "Filters (default: everything)", nullptr, &CommandLine::noSysEx,
     "leave out system-exclusive messages"},
    {"--no-system", nullptr, "Filters (default: everything)", nullptr, &CommandLine::noSystem,
     "leave out system common and real-time messages"},
    {"--masks", "E,C,M", "Filters (default: everything)", &CommandLine::masks, nullptr,
     "the three filter words, decimal or 0x hexadecimal\n(overrides the filter options above)"},
    {"-i,--ins", "FILE", "Names", &CommandLine::insPath, nullptr, "instrument definition file (.ins)"},
    {"-d,--definition", "NAME", "Names", &CommandLine::definition, nullptr,
     "definition of that file to use (name or index from 0;\ndefault: the first)"},
    {"--list-definitions", nullptr, "Names", nullptr, &CommandLine::listDefinitions,
     "print the definitions of the .ins file and exit"},
    {"--gm-names", nullptr, "Names", nullptr, &CommandLine::gmNames,
     "name programs and drum keys of every bank from the\nbuilt-in General MIDI tables (not with --ins)"},
    {"-x,--effects", "FILE", "Names", &CommandLine::effectsPath, nullptr, "XG effect definition file (.4xg)"},
    {"--model", "NAME", "Names", &CommandLine::model, nullptr,
     "model of that file to use (name or index from 0;\ndefault: the first)"},
    {"--list-models", nullptr, "Names", nullptr, &CommandLine::listModels,
     "print the models of the .4xg file and exit"},
};

// The help of the options whose names come from the tables (a null help in Options).
std::string listHelp(std::string CommandLine::*text) {
    if (text == &CommandLine::events) return filterHelp("event kinds:", false);
    if (text == &CommandLine::metas) return filterHelp("meta kinds:", true);
    std::string help = "hex dumps above the lines of:";
    for (const EventSwitchRecord& row : EventSwitches)
        if (row.hexNames[0]) help += std::string(" ") + row.hexNames[0] + ",";
    return help + " all";
}

constexpr const char* HelpGroup = "Help";

// The subcommands, each with its line of --help.
struct SubcommandRow {
    const char* name;
    const char* help;
};
constexpr SubcommandRow Subcommands[] = {
    {"catalog", "a table of the MIDI files, style files and SysEx banks of folders"},
    {"picture", "an overview picture of SOURCE (.png, .svg or .pdf)"},
    {"live", "the protocol of what a MIDI device, port or pipe sends, as it arrives"},
};

// CLI11's help with the usage line first, "-o, --output" names with the long-only
// options lined up under the long names, one blank line before each group, and
// --help and --version closing the list without a heading.
class HelpLayout final : public CLI::Formatter {
public:
    HelpLayout() { column_width(27); }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
        std::string text = make_usage(app, name) + make_description(app);
        for (const std::string& group : app->get_groups()) {
            std::vector<const CLI::Option*> options = app->get_options([&group](const CLI::Option* option) {
                return option->get_group() == group && option->nonpositional();
            });
            if (group.empty() || options.empty()) continue;
            text += group == HelpGroup ? std::string("\n") : "\n" + group + ":\n";
            for (const CLI::Option* option : options) text += make_option(option, false);
        }
        if (!app->get_parent()) {
            text += "\nSubcommands (seqlens-cli COMMAND --help for their options):\n";
            for (const SubcommandRow& row : Subcommands) text += strFormat("  %-9s%s\n", row.name, row.help);
        }
        return text + "\n" + make_footer(app);
    }

    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name + " [OPTIONS] SOURCE\n";
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        if (positional) return option->get_name(true, false);
        std::string names;
        for (const std::string& shortName : option->get_snames()) names += "-" + shortName + ", ";
        if (names.empty()) names = "    ";
        for (const std::string& longName : option->get_lnames()) names += "--" + longName + ", ";
        return names.substr(0, names.size() - 2);
    }
};

constexpr const char* Description =
    "Writes the protocol of SOURCE, a MIDI file (.mid), keyboard style file (.sty)\n"
    "or SysEx bank (.syx): one line per event with its bar:beat:tick.";

constexpr const char* ExitStatus =
    "SOURCE - reads standard input (the kind then comes from the first bytes).\n\n"
    "Exit status: 0 protocol written, 1 the source could not be read completely\n"
    "(the protocol of what was read is still written; nothing when it could not\n"
    "be opened), 2 wrong usage, a protocol or definition file that cannot be used,\n"
    "a failed write (the protocol file is then left as it was) or too little memory.\n\n"
    "The filter names, the mask bits and examples: man seqlens-cli";

// Reads the command line into `line`; returns the exit status when the run ends
// here (--help, --version), -1 when it goes on. Usage errors end the process.
int readCommandLine(int argc, char** argv, CommandLine& line, cli::PictureCommand& picture) {
    CLI::App app(Description, "seqlens-cli");
    app.formatter(std::make_shared<HelpLayout>());
    app.footer(ExitStatus);
    // Given twice, an option keeps its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Unknown options are collected and named below, in the tool's own words.
    app.allow_extras();
    for (const OptionRow& row : Options) {
        std::string help = row.help ? row.help : listHelp(row.text);
        CLI::Option* option = row.text ? app.add_option(row.names, line.*row.text, help)->type_name(row.label)
                                       : app.add_flag(row.names, line.*row.flag, help);
        option->group(row.group);
    }
    // Every word that is not an option lands here, so that a second source is named as such.
    app.add_option("SOURCE", line.sources, "the MIDI file, style file or SysEx bank")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group("");
    app.set_help_flag("-h,--help", "show this help and exit")->group(HelpGroup);
    app.set_version_flag("--version", "seqlens-cli " SEQLENS_VERSION, "show the version and exit")->group(HelpGroup);
    cli::addPictureCommand(app, picture);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        // Only the last word can lack its value; name the option as it was typed.
        std::string typed = argc > 1 ? argv[argc - 1] : "";
        typed = typed.substr(0, typed.find('='));
        if (app.get_option_no_throw(typed)) usageError("option " + typed + " needs a value");
        usageError(e.what());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        usageError(e.what());
    }
    // The extras are the unknown options, and the "--" that ends the options.
    for (const std::string& extra : app.remaining())
        if (extra != "--") usageError("unknown option " + extra);
    // A value given empty ('') is no value: it would quietly mean "nothing" or "the default".
    for (const OptionRow& row : Options) {
        if (!row.text || !(line.*row.text).empty()) continue;
        std::string names = row.names;
        std::string longName = names.substr(names.find("--"));
        if (app.count(longName) > 0) usageError("option " + longName + " needs a value");
    }
    if (line.sources.size() > 1) usageError("only one source file can be analysed at a time");
    if (line.format != "text" && line.format != "jsonl") usageError("unknown output format " + line.format);
    if (line.output == "-") line.output.clear();
    return -1;
}

std::vector<uint8_t> readStandardInput() {
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, stdin)) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) try {
    // Subcommands have command lines of their own.
    if (argc > 1 && std::strcmp(argv[1], "catalog") == 0) return runCatalogCommand(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "live") == 0) return runLiveCommand(argc - 1, argv + 1);
    CommandLine line;
    cli::PictureCommand picture;
    if (int status = readCommandLine(argc, argv, line, picture); status >= 0) return status;
    if (cli::pictureChosen(picture)) return cli::runPictureCommand(picture);
    const std::string source = line.sources.empty() ? std::string() : line.sources.front();

    StderrSink sink;
    StderrSink analysisSink(line.quiet);
    AnalysisEnvironment env;
    env.sink = &analysisSink;

    InstrumentDefinitionFile instruments;
    if (line.gmNames && !line.insPath.empty()) usageError("--gm-names and --ins exclude each other");
    if (line.gmNames) {
        instruments.useGeneralMidi();
        env.instruments = &instruments;
        env.definitionInUse = true;
    }
    if (!line.insPath.empty()) {
        ListMessageSink said;
        instruments.read(line.insPath, said);
        if (instruments.definitions().empty()) {
            // The reader's own words when it has any, else the dialog's.
            if (said.messages.empty())
                said.messages.push_back(strFormat("Instrument Definition File %s not correct", line.insPath.c_str()));
            sink.message(oneLine(said.messages, line.insPath));
            return 2;
        }
        if (line.listDefinitions) return printList(instruments.definitions());
        int index = line.definition.empty() ? 0 : parseIndexOrName(line.definition, instruments.definitions());
        if (!instruments.selectDefinition(index))
            usageError("no definition \"" + line.definition + "\" in " + line.insPath);
        env.instruments = &instruments;
        env.definitionInUse = true;
    } else if (line.listDefinitions || !line.definition.empty()) {
        usageError("--list-definitions and --definition need --ins FILE");
    }

    EffectDefinitionFile effects;
    if (!line.effectsPath.empty()) {
        ListMessageSink said;
        if (!effects.readModelList(line.effectsPath, said)) {
            sink.message(oneLine(said.messages, line.effectsPath));
            return 2;
        }
        if (line.listModels) return printList(effects.models());
        int index = line.model.empty() ? 0 : parseIndexOrName(line.model, effects.models());
        if (!effects.loadModel(index, sink)) usageError("no model \"" + line.model + "\" in " + line.effectsPath);
        env.effects = &effects;
    } else if (line.listModels || !line.model.empty()) {
        usageError("--list-models and --model need --effects FILE");
    }

    if (source.empty()) usageError("no source file given");

    AnalysisOptions options;
    try {
        options = filterOptions({line.masks, line.events, line.channels, line.metas, line.hex, line.noSummary,
                                 line.noSysEx, line.noSystem});
    } catch (const FilterError& e) {
        usageError(e.what());
    }
    options.jobs = usableCores();
    if (!line.jobs.empty()) {
        char* end = nullptr;
        unsigned long jobs = std::strtoul(line.jobs.c_str(), &end, 10);
        if (*end != '\0' || line.jobs[0] == '-' || jobs < 1 || jobs > 1024)
            usageError("--jobs needs a number from 1 to 1024");
        options.jobs = static_cast<unsigned>(jobs);
    }
    if (line.append && line.clear) usageError("--append and --clear exclude each other");
    // The dialog's question, asked before anything is read: a non-empty file
    // stays untouched unless the user said what to do with it.
    if (!line.output.empty() && !line.append && !line.clear && !fileIsEmptyOrMissing(line.output))
        usageError("protocol file " + line.output + " is not empty: use --append or --clear");

    // One run: the source is read while its protocol (or its JSON lines) is
    // written, and nothing is kept.
    CMidiSource parsed = source == "-" ? CMidiSource(source, readStandardInput(), env, SourceUse::OneShot)
                                       : CMidiSource(source, env, SourceUse::OneShot);
    // Nothing was read, so there is no protocol to write.
    if (parsed.readError() == ReadError::OpenSource) return reportSource(parsed, source);
    int status = 0;
    bool read = false;
    // Told as soon as the reading has ended, before the messages of the formatting.
    parsed.onReadEnd([&] {
        read = true;
        status = reportSource(parsed, source);
    });

    const JsonLinesFormat json(parsed);
    const OutputFormat* format = line.format == "jsonl" ? &json : nullptr;
    if (line.output.empty()) {
        StdoutWriter out;
        CrLfWriter crlf(out);
        runAnalysis(parsed, line.crlf ? static_cast<LineWriter&>(crlf) : out, options, format);
        return out.finish() ? status : 2;
    }
    // The run's messages become the one line of its failure.
    ListMessageSink said;
    RunHooks hooks;
    hooks.sink = &said;
    // Asked again under the lock: another run may have written to the file since the check above.
    bool unanswered = false;
    hooks.askAppend = [&line, &unanswered] {
        if (line.clear) return AppendChoice::Clear;
        if (line.append) return AppendChoice::Append;
        unanswered = true;
        return AppendChoice::Cancel;
    };
    // JSON lines go through the same file, with their own line ends.
    if (format) {
        hooks.write = [&](CProtocolFile& file) {
            ByteLineWriter lines([&file](std::string_view bytes) {
                file.writeBytes(bytes);
                return !file.failed();
            });
            CrLfWriter crlf(lines);
            return runAnalysis(parsed, line.crlf ? static_cast<LineWriter&>(crlf) : lines, options, format);
        };
    }
    std::string protocolPath = line.output;
    if (!runProtocol(&parsed, true, protocolPath, options, hooks)) {
        if (!read) {
            // The source was not read for want of a protocol file: read it for its errors.
            class Nowhere final : public LineWriter {
            public:
                void writeLine(const std::string&) override {}
            } nowhere;
            runAnalysis(parsed, nowhere, AnalysisOptions{});
        }
        if (unanswered) usageError("protocol file " + line.output + " is not empty: use --append or --clear");
        sink.message(hooks.failure.empty() ? oneLine(said.messages, line.output) : hooks.failure);
        return 2;
    }
    return status;
} catch (const std::bad_alloc&) {
    // Whatever ran out of memory, the run ends with one line, never an abort.
    std::fputs("seqlens-cli: not enough memory: the run was stopped\n", stderr);
    return 2;
}
