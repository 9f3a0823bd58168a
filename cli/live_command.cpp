/*
 * Runs the live subcommand: it parses and checks the command line, opens one source (a raw MIDI
 * device, a FIFO, standard input or an ALSA sequencer port) and the outputs, then polls that
 * source together with a signal descriptor until the stream ends, the device goes away, a write
 * fails or SIGINT/SIGTERM arrives. Each chunk read goes to LiveSource, which hands its items to
 * LiveRun; LiveRun records, counts and filters them and appends the shown lines to one string it
 * owns. Outputs sends that string out in batches and flushes the recordings after it. At the end
 * the summary is added, the recordings are finished, the protocol file is committed or rolled
 * back, and the exit status is chosen.
 */
#include "cli/live_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/filter_options.h"
#include "cli/jsonl_writer.h"
#include "cli/live_record.h"
#include "cli/live_sequencer.h"
#include "cli/source_report.h"
#include "core/text.h"
#include "reader/live_source.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"
#include "sysex/sysex_family.h"

namespace seqlens {

namespace {

// The help text shown above the options; CLI11 prints it with the generated usage.
constexpr const char* Description =
    "Writes the protocol of what a MIDI source sends, as it arrives: standard\n"
    "input (a pipe or FIFO), PATH (a raw MIDI device such as /dev/snd/midiC1D0,\n"
    "or a FIFO) or an ALSA sequencer port. Each line has the time since the\n"
    "first byte (mm:ss.mmm) where a file's protocol has bar:beat:tick.";

// The help footer; the statuses it lists are the ones runLiveCommand returns at its end (usage and
// output errors give 2, a lost device gives 1).
constexpr const char* ExitStatus =
    "MIDI clock and active sensing are hidden unless -e names system.\n"
    "Ctrl-C, SIGTERM or the end of the stream end the run with a summary.\n\n"
    "Exit status: 0 the stream ended or was stopped, 1 the device went away\n"
    "(the recording is finished), 2 wrong usage or an output that cannot be\n"
    "written.";

// Every usage problem ends here with status 2. Because it is [[noreturn]], callers need no return
// after it, even inside catch blocks.
[[noreturn]] void usageError(const std::string& text) {
    std::fprintf(stderr, "seqlens-cli: %s\nTry 'seqlens-cli live --help'.\n", text.c_str());
    std::exit(2);
}

// The options as CLI11 fills them, kept as raw strings; their meaning and checks come later in
// runLiveCommand.
struct LiveCommandLine {
    std::vector<std::string> sources;
    std::string output, format = "text", events = "all", channels = "all", metas = "all", hex;
    std::string record, syx, port, insPath, definition, effectsPath, model;
    std::vector<std::string> ignore;
    bool list = false, append = false, clear = false, noSummary = false, quiet = false;
};

// "F0 43 30 7F", "F043307F" or "f0,43": the bytes of an --ignore prefix.
std::optional<std::vector<uint8_t>> hexPrefix(const std::string& text) {
    // Spaces, commas and colons are separators and are dropped. Any other non-hex character
    // rejects the whole prefix.
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits += c;
    }
    // An empty or odd-length digit run has no whole number of bytes; "F04" gives nullopt, while
    // "F0 43" gives {0xF0, 0x43}.
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// True when the --events list names `word` itself (not through "all").
bool namesWord(const std::string& list, const char* word) {
    // The loop condition is <= so that an empty last item is also visited: "notes,system" checks
    // "notes" at 0..5, then "system" at 6..12.
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        // Each item must equal the word exactly, so "systems" does not name "system".
        if (list.compare(start, end - start, word) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The raw MIDI devices there are: /dev/snd/midiC*D*, sorted.
std::vector<std::string> rawMidiDevices() {
    std::vector<std::string> found;
    std::error_code ec;
    // Passing an error_code makes a missing or unreadable /dev/snd give an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
        std::string name = entry.path().filename().string();
        // Only the "midiC" prefix of the file name is checked.
        if (name.rfind("midiC", 0) == 0) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// steady_clock's epoch is unspecified, so the value only means something as a difference; it does
// not move when the wall clock is set.
int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where the lines go: standard output (LF) or the protocol file (which stores CR LF).
class LiveOutput {
public:
    // A null file means standard output. The object does not own the file.
    explicit LiveOutput(CProtocolFile* file) : file_(file) {}
    // Writes the lines gathered (each ending in LF); false once a write failed.
    bool write(const std::string& lines) {
        // Nothing to write still reports an earlier failure, so one failed write stays failed for
        // the rest of the run.
        if (lines.empty()) return !failed_;
        if (file_) {
            // The file takes the LF lines and, as the comment above says, stores them with CR LF.
            // writeOut reports whether they reached the file.
            file_->writeLines(lines);
            if (!file_->writeOut()) failed_ = true;
            return !failed_;
        }
        const char* at = lines.data();
        size_t left = lines.size();
        // write may take only part of the buffer (a pipe or terminal), so the rest is written
        // again from where it stopped. A signal before any byte (EINTR) is retried.
        while (left > 0 && !failed_) {
            ssize_t n = ::write(STDOUT_FILENO, at, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                // errno is kept so that failure() can name the cause later, after other calls may
                // have changed errno.
                cause_ = errno;
                failed_ = true;
                break;
            }
            at += n;
            left -= static_cast<size_t>(n);
        }
        return !failed_;
    }
    bool failed() const { return failed_; }
    std::string failure() const {
        if (file_) return file_->failure();
        return strFormat("standard output: the protocol could not be written (%s)", std::strerror(cause_));
    }

private:
    CProtocolFile* file_;
    bool failed_ = false;
    int cause_ = 0;
};

// Takes the items of the live source: records them, counts them, filters
// them and gathers the lines of those shown.
class LiveRun final : public LiveItemSink {
public:
    // options is held by reference and must outlive the run. record and syx may be null when their
    // options were not given.
    LiveRun(LiveSource& source, const AnalysisOptions& options, bool showClock, bool json,
            std::vector<std::vector<uint8_t>> ignore, cli::MidiRecorder* record, cli::SysExRecorder* syx)
        : source_(source), options_(options), showClock_(showClock), json_(json),
          ignore_(std::move(ignore)), record_(record), syx_(syx) {}

    void item(const LiveItem& item) override {
        // The recordings take each item before any filter, so the MIDI and SysEx files also keep
        // ignored and hidden messages.
        if (record_) record_->take(item);
        if (syx_) syx_->take(item);
        // The item times are not assumed to rise; the largest one seen becomes the run's length in
        // the summary.
        lastTime_ = std::max(lastTime_, item.time);
        count(item);
        // Only items with group false are tested against the --ignore prefixes.
        if (!item.group && ignored(item)) {
            ++ignored_;
            return;
        }
        EventShown shown = this->shown(item);
        if (!shown.shown) {
            // Hidden counts only items with group false and not of kind ClockTempo.
            if (!item.group && item.kind != LiveItemKind::ClockTempo) ++hidden_;
            return;
        }
        if (json_) {
            // line_ is reused for each event: the protocol line is built there first and then
            // quoted into the JSON object.
            line_.clear();
            source_.appendLine(item, line_);
            jsonObject(item, shown.hex);
            return;
        }
        // Straight onto the lines; the output stores their ends as it does.
        if (shown.hex && item.event) item.event->appendHexDump(lines_);
        // In text mode the hex dump, when wanted, goes before the line it belongs to.
        source_.appendLine(item, lines_);
        lines_ += '\n';
    }

    // The caller appends the header and the summary to this same string and clears it after each
    // flush, so everything leaves in one stream and in order.
    std::string& lines() { return lines_; }

    // The summary lines (text) or object (JSON lines).
    void summary(std::string& out) const {
        if (json_) {
            // The length is lastTime_ in microseconds shown as seconds: 83456000 becomes 83.456.
            appendFormat(out, "{\"summary\": {\"kind\": \"live\", \"seconds\": %.3f, \"counts\": {",
                         static_cast<double>(lastTime_) / 1e6);
            bool first = true;
            for (size_t kind = 0; kind < counts_.size(); ++kind) {
                uint64_t total = 0;
                for (uint64_t n : counts_[kind]) total += n;
                // Kinds never seen are left out, and so is any kind with an empty name, because
                // only totals above zero get here.
                if (total == 0) continue;
                appendFormat(out, "%s\"%s\": %llu", first ? "" : ", ", kindName(kind),
                             static_cast<unsigned long long>(total));
                first = false;
            }
            appendFormat(out, "}, \"hidden\": %llu, \"ignored\": %llu, \"stray_bytes\": %llu}}\n",
                         static_cast<unsigned long long>(hidden_), static_cast<unsigned long long>(ignored_),
                         static_cast<unsigned long long>(source_.stream().strayBytes()));
            return;
        }
        out += "\n";
        out += "S U M M A R Y   ( L I V E )\n";
        appendFormat(out, "Time\t%s\n", liveTimeText(lastTime_).c_str());
        for (size_t kind = 0; kind < counts_.size(); ++kind) {
            uint64_t total = 0;
            for (uint64_t n : counts_[kind]) total += n;
            if (total == 0) continue;
            appendFormat(out, "%s\t%llu", kindName(kind), static_cast<unsigned long long>(total));
            std::string channels;
            // Slots 0 to 15 are the MIDI channels and are printed 1-based with two digits ("chan
            // 01: 5"). Slot 16 (no channel) adds to the total but gets no entry of its own.
            for (size_t channel = 0; channel < 16; ++channel)
                if (counts_[kind][channel] > 0)
                    appendFormat(channels, "%schan %2.2zu: %llu", channels.empty() ? "" : ", ", channel + 1,
                                 static_cast<unsigned long long>(counts_[kind][channel]));
            if (!channels.empty()) appendFormat(out, "\t(%s)", channels.c_str());
            out += '\n';
        }
        appendFormat(out, "Hidden\t%llu\n", static_cast<unsigned long long>(hidden_));
        appendFormat(out, "Ignored\t%llu\n", static_cast<unsigned long long>(ignored_));
        appendFormat(out, "Stray bytes\t%llu\n", static_cast<unsigned long long>(source_.stream().strayBytes()));
        // This line appears only when some SysEx bytes were beyond the bound; the other lines are
        // always printed.
        if (source_.stream().droppedBytes() > 0)
            appendFormat(out, "SysEx bytes beyond the bound\t%llu\n",
                         static_cast<unsigned long long>(source_.stream().droppedBytes()));
    }

private:
    // Counted per kind: the event kinds by their code, then System Reset.
    static constexpr size_t ResetKind = 21;
    // Names[k] is the name of kind code k. Codes 0 to 2 have no name and are not counted, and code
    // 21 is System Reset. A code past the table gives "".
    static const char* kindName(size_t kind) {
        static constexpr const char* Names[] = {
            "", "", "", "note_off", "note_on", "aftertouch", "control_change", "program_change",
            "channel_pressure", "pitch_wheel", "sysex", "quarter_frame", "song_position", "song_select",
            "tune_request", "clock", "tick", "start", "continue", "stop", "active_sensing", "reset"};
        return kind < std::size(Names) ? Names[kind] : "";
    }

    // Items with group true are not counted, so the totals are messages, not their groups.
    void count(const LiveItem& item) {
        if (item.group) return;
        size_t kind = 0;
        // A reset is counted under ResetKind. Stray and ClockTempo items keep kind 0 and are left
        // out.
        if (item.kind == LiveItemKind::Reset) kind = ResetKind;
        else if (item.kind == LiveItemKind::Event && item.event) kind = static_cast<size_t>(item.event->kindCode());
        if (kind == 0 || kind >= counts_.size()) return;
        int16_t channel = item.event ? item.event->channel() : -1;
        // A channel outside 0..15 (such as -1 for an event without one) goes to slot 16. For
        // example, kind 4 on channel index 9 adds to counts_[4][9].
        ++counts_[kind][channel >= 0 && channel < 16 ? static_cast<size_t>(channel) : 16];
    }

    bool ignored(const LiveItem& item) const {
        // A prefix matches only when the message has at least as many bytes as the prefix, so "F0
        // 43 73 01" hides neither a shorter message nor one with another fourth byte.
        std::span<const uint8_t> bytes = item.wire.bytes;
        for (const auto& prefix : ignore_)
            if (bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin())) return true;
        return false;
    }

    // The result says whether the item is shown and whether its hex dump goes with it.
    EventShown shown(const LiveItem& item) const {
        switch (item.kind) {
            case LiveItemKind::Stray: return {true, false};  // never hidden
            case LiveItemKind::Reset:
            // Reset and ClockTempo items follow only the System bit of the event mask and never
            // get a hex dump.
            case LiveItemKind::ClockTempo: return {(options_.eventMask & Category::System) != 0, false};
            case LiveItemKind::Event: break;
        }
        uint8_t status = item.wire.bytes.empty() ? 0 : item.wire.bytes[0];
        // Clock (F8) and active sensing (FE) follow only showClock, which is set when -e names
        // "system" outright. "all" alone leaves them hidden; {} means not shown.
        if (!item.group && (status == 0xF8 || status == 0xFE) && !showClock_) return {};
        return eventShown(*item.event, options_);
    }

    void jsonObject(const LiveItem& item, bool hex) {
        // The time is given in seconds with six decimals, so the microseconds survive exactly:
        // 1500250 gives 1.500250.
        appendFormat(lines_, "{\"time\": %.6f, \"kind\": ", static_cast<double>(item.time) / 1e6);
        // Items with group true are given "control_change". Plain events take their kind from
        // jsonKindName.
        const char* kind = item.kind == LiveItemKind::Stray        ? "stray"
                           : item.kind == LiveItemKind::Reset      ? "system_reset"
                           : item.kind == LiveItemKind::ClockTempo ? "clock_tempo"
                           : item.group                            ? "control_change"
                                                                   : nullptr;
        if (kind) appendJsonString(lines_, kind);
        else appendJsonString(lines_, jsonKindName(*item.event));
        lines_ += ", \"line\": ";
        appendJsonString(lines_, line_);
        if (hex && item.event) {
            std::string dump;
            item.event->appendHexDump(dump);
            // The dump is built for text output and ends in a line feed; that feed is dropped so
            // the JSON string ends with the last dump line.
            if (!dump.empty() && dump.back() == '\n') dump.pop_back();
            lines_ += ", \"hex\": ";
            appendJsonString(lines_, dump);
        }
        // JSON channels are 1-based like the text. Events with a negative channel have no
        // "channel" field.
        if (item.event && item.event->channel() >= 0) appendFormat(lines_, ", \"channel\": %d", item.event->channel() + 1);
        if (item.kind == LiveItemKind::ClockTempo) appendFormat(lines_, ", \"bpm\": %.1f", item.bpm);
        if (item.event && !item.group && item.event->kind() == EventKind::SysEx)
            appendFormat(lines_, ", \"family\": \"%s\"", jsonSysExFamily(sysExFamily(item.event->body())));
        // The raw bytes are listed in decimal, and only for items with group false.
        if (!item.group) {
            lines_ += ", \"bytes\": [";
            for (size_t i = 0; i < item.wire.bytes.size(); ++i)
                appendFormat(lines_, "%s%u", i == 0 ? "" : ", ", static_cast<unsigned>(item.wire.bytes[i]));
            lines_ += ']';
        }
        // These fields tell the reader that the bytes listed are not a complete message.
        if (item.wire.end == WireEnd::CutShort) lines_ += ", \"cut\": \"short\"";
        if (item.wire.end == WireEnd::CutAtBound) lines_ += ", \"cut\": \"bound\"";
        lines_ += "}\n";
    }

    LiveSource& source_;
    const AnalysisOptions& options_;
    bool showClock_;
    bool json_;
    std::vector<std::vector<uint8_t>> ignore_;
    cli::MidiRecorder* record_;
    cli::SysExRecorder* syx_;
    std::string line_;
    std::string lines_;
    // 22 kind codes (0..21) by 17 slots: channels 0..15 and slot 16 for no channel.
    std::array<std::array<uint64_t, 17>, 22> counts_{};
    uint64_t hidden_ = 0;
    uint64_t ignored_ = 0;
    // The time is in microseconds, as the items carry it.
    int64_t lastTime_ = 0;
};

// SIGINT and SIGTERM as a descriptor that poll watches: the signals are
// blocked while the object lives.
class StopSignals {
public:
    // The signals are blocked before signalfd is made, so SIGINT and SIGTERM no longer stop the
    // process and are only queued for the descriptor. The run can then end in order, with a
    // summary and a committed file.
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
        // The descriptor is non-blocking and is not passed on to child processes (close-on-exec).
        fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals() {
        if (fd_ >= 0) ::close(fd_);
        // The mask from before comes back after the descriptor is closed, so a signal still
        // pending is delivered as usual then.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int fd() const { return fd_; }

private:
    sigset_t set_{}, previous_{};
    int fd_ = -1;
};

// A terminal read byte for byte as it came (no line editing, no echo, no
// signals from its bytes); its settings come back when the object goes.
class RawTerminal {
public:
    explicit RawTerminal(int fd) : fd_(fd) {
        // When the settings cannot be read (not a terminal), set_ stays false and nothing is
        // changed or restored.
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        ::cfmakeraw(&raw);
        set_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        // Restoring needs the descriptor still open, which is why the caller resets this before
        // closing fd.
        if (set_) ::tcsetattr(fd_, TCSANOW, &saved_);  // fails quietly when the device went away
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool set_ = false;
};

// True when more input is waiting on `fd` at once.
bool inputWaiting(int fd) {
    // A timeout of 0 makes poll only look at the descriptor; it never waits.
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

// One batch: the lines and the recordings go out; false when the lines
// could not be written. Each recording fails on its own and says so once;
// the other goes on.
struct Outputs {
    // The Outputs object does not own these; they belong to runLiveCommand and live for the whole
    // run.
    LiveOutput& out;
    cli::MidiRecorder* record;
    cli::SysExRecorder* syx;
    MessageSink& sink;
    bool recordFailed = false;
    bool syxFailed = false;

    bool flush(std::string& lines) {
        // The lines are cleared even when writing failed, so a failed batch is never sent again.
        bool written = out.write(lines);
        lines.clear();
        // A recording that failed once is not flushed again, so its message appears only once.
        if (record && !recordFailed && !record->flush()) {
            sink.message(record->failure());
            recordFailed = true;
        }
        if (syx && !syxFailed && !syx->flush()) {
            sink.message(syx->failure());
            syxFailed = true;
        }
        return written;
    }
    // The end of the run: what is left goes out and the recordings are
    // finished; false when one of them could not be kept.
    bool finish() {
        // finish is called even on a recording that failed earlier. Its message is printed only if
        // none was printed before.
        if (record && !record->finish()) {
            if (!recordFailed) sink.message(record->failure());
            recordFailed = true;
        }
        if (syx && !syx->finish()) {
            if (!syxFailed) sink.message(syx->failure());
            syxFailed = true;
        }
        // The value says whether both recordings were kept; the protocol output is judged apart
        // from them.
        return !recordFailed && !syxFailed;
    }
};

}  // namespace

int runLiveCommand(int argc, char** argv) {
    LiveCommandLine line;
    // Every option is parsed into the fields of line.
    CLI::App app(Description, "seqlens-cli live");
    app.footer(ExitStatus);
    // By default a repeated option keeps its last value. --ignore and PATH override this below to
    // collect all values.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--list", line.list, "list the raw MIDI devices (and the sequencer ports) and exit");
    app.add_option("--port", line.port, "subscribe to ALSA sequencer port CLIENT:PORT")->type_name("CLIENT:PORT");
    app.add_option("-o,--output", line.output, "append the protocol to FILE (lines end in CR LF)")->type_name("FILE");
    app.add_flag("--append", line.append, "append to a non-empty FILE");
    app.add_flag("--clear", line.clear, "clear a non-empty FILE first (it is replaced when the run ends)");
    app.add_option("--format", line.format, "text (default) or jsonl (time in seconds)")->type_name("FORMAT");
    app.add_flag("--no-summary", line.noSummary, "leave out the summary at the end");
    app.add_option("-e,--events", line.events, "event kinds shown, as for a file (clock and active\nsensing only when the list names system)")
        ->type_name("LIST");
    app.add_option("-c,--channels", line.channels, "MIDI channels 1-16, ranges like 1-4, or all")->type_name("LIST");
    app.add_option("-m,--meta", line.metas, "meta kinds (a stream has none)")->type_name("LIST");
    app.add_option("--hex", line.hex, "hex dumps above the lines of: midi, meta, sysex, all")->type_name("LIST");
    app.add_option("--ignore", line.ignore, "hide messages that begin with these bytes, such as\n\"F0 43 73 01\" (repeatable)")
        ->type_name("HEX")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--record", line.record, "keep every message as a MIDI file (1 tick = 1 ms)")->type_name("FILE.mid");
    app.add_option("--syx", line.syx, "keep every SysEx message as raw bytes")->type_name("FILE.syx");
    app.add_option("-i,--ins", line.insPath, "instrument definition file (.ins)")->type_name("FILE");
    app.add_option("-d,--definition", line.definition, "definition of that file to use")->type_name("NAME");
    app.add_option("-x,--effects", line.effectsPath, "XG effect definition file (.4xg)")->type_name("FILE");
    app.add_option("--model", line.model, "model of that file to use")->type_name("NAME");
    app.add_flag("-q,--quiet", line.quiet, "no messages but errors");
    app.add_option("PATH", line.sources, "a raw MIDI device or a FIFO; default: standard input")
        ->type_name("")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.set_help_flag("-h,--help", "show this help and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help raises a ParseError with exit code 0; CLI11 prints the help and that status is
        // returned. Any other parse error is a usage error.
        if (e.get_exit_code() == 0) return app.exit(e);
        usageError(e.what());
    }
    // PATH takes all values so that two paths give this message instead of a parser error.
    if (line.sources.size() > 1) usageError("only one source can be read at a time");
    if (line.format != "text" && line.format != "jsonl") usageError("unknown output format " + line.format);
    if (line.append && line.clear) usageError("--append and --clear exclude each other");
    // "-o -" means standard output, the same as no -o.
    if (line.output == "-") line.output.clear();

    if (line.list) {
        std::vector<std::string> devices = rawMidiDevices(), ports = cli::sequencerPorts();
        for (const std::string& device : devices) std::printf("%s\n", device.c_str());
        for (const std::string& port : ports) std::printf("%s\n", port.c_str());
        if (devices.empty() && ports.empty() && !line.quiet)
            std::fprintf(stderr, "seqlens-cli: no raw MIDI device in /dev/snd and no ALSA sequencer port to read\n");
        // Status 2 when the listing could not be written to standard output.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }

    std::vector<std::vector<uint8_t>> ignore;
    for (const std::string& text : line.ignore) {
        auto bytes = hexPrefix(text);
        // One bad prefix stops the run before any source is opened.
        if (!bytes) usageError("--ignore needs hexadecimal bytes such as \"F0 43 73 01\", not " + text);
        ignore.push_back(*bytes);
    }
    AnalysisOptions options;
    try {
        // The filter checks of the file command are reused. A bad list throws FilterError and is
        // turned into a usage error.
        options = filterOptions({"", line.events, line.channels, line.metas, line.hex, line.noSummary, false, false});
    } catch (const FilterError& e) {
        usageError(e.what());
    }
    // The -e string is searched again here because the options from filterOptions do not say
    // whether "system" was named outright.
    bool showClock = namesWord(line.events, "system");

    StderrSink sink;
    // Analysis messages go through analysisSink, which is given quiet. Errors of the command
    // itself go through sink.
    StderrSink analysisSink(line.quiet);
    AnalysisEnvironment env;
    env.sink = &analysisSink;
    InstrumentDefinitionFile instruments;
    if (!line.insPath.empty()) {
        ListMessageSink said;
        instruments.read(line.insPath, said);
        // A file that yields no definitions counts as unreadable. The messages collected in said
        // are not shown.
        if (instruments.definitions().empty()) {
            sink.message(strFormat("Instrument Definition File %s not correct", line.insPath.c_str()));
            return 2;
        }
        int index = 0;
        if (!line.definition.empty()) {
            const auto& names = instruments.definitions();
            auto found = std::find(names.begin(), names.end(), line.definition);
            // -d is first looked up by name; otherwise it is read as an index with atoi, so "2"
            // chooses the third definition.
            index = found != names.end() ? static_cast<int>(found - names.begin()) : std::atoi(line.definition.c_str());
        }
        if (!instruments.selectDefinition(index)) usageError("no definition \"" + line.definition + "\" in " + line.insPath);
        env.instruments = &instruments;
        env.definitionInUse = true;
    }
    EffectDefinitionFile effects;
    if (!line.effectsPath.empty()) {
        ListMessageSink said;
        if (!effects.readModelList(line.effectsPath, said)) {
            sink.message(line.effectsPath + ": no XG effect definition");
            return 2;
        }
        int index = 0;
        if (!line.model.empty()) {
            const auto& names = effects.models();
            auto found = std::find(names.begin(), names.end(), line.model);
            // --model is chosen like -d: a name first, otherwise an index with atoi.
            index = found != names.end() ? static_cast<int>(found - names.begin()) : std::atoi(line.model.c_str());
        }
        if (!effects.loadModel(index, sink)) usageError("no model \"" + line.model + "\" in " + line.effectsPath);
        env.effects = &effects;
    }

    // The source: PATH, the sequencer port, or standard input.
    std::string sourceName = line.sources.empty() ? std::string() : line.sources.front();
    bool useSequencer = !line.port.empty();
    // With no --port and no PATH, a terminal on standard input cannot carry a stream, so the
    // sequencer is used when there is one.
    if (!useSequencer && sourceName.empty() && ::isatty(STDIN_FILENO)) {
        if (!cli::sequencerAvailable())
            usageError("no source: standard input is a terminal (pipe a stream in, or name a device or FIFO)");
        useSequencer = true;
    }
    // This check comes after the choice above, so it also covers a --port given together with
    // PATH.
    if (useSequencer && !sourceName.empty()) usageError("--port and PATH exclude each other");

    // No output is a source.
    std::vector<std::pair<std::string, const char*>> outputs = {
        {line.output, "the protocol file"}, {line.record, "--record"}, {line.syx, "--syx"}};
    // Each output is compared with the source and with every later output, both as text and
    // through namesSameFile, so two spellings of one file are caught too.
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].first.empty()) continue;
        if (!sourceName.empty() && (outputs[i].first == sourceName || namesSameFile(outputs[i].first, sourceName)))
            usageError(outputs[i].first + ": is the source itself; nothing can be written into it");
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[i].first == outputs[j].first || namesSameFile(outputs[i].first, outputs[j].first))
                usageError(std::string(outputs[i].second) + " and " + outputs[j].second + " name the same file");
    }
    struct stat input {};
    // Standard input has no path, so the outputs are compared with it by device and inode number.
    // An output that does not exist yet fails stat and is skipped.
    if (sourceName.empty() && !useSequencer && ::fstat(STDIN_FILENO, &input) == 0) {
        struct stat other {};
        for (const auto& [path, what] : outputs)
            if (!path.empty() && ::stat(path.c_str(), &other) == 0 && other.st_dev == input.st_dev &&
                other.st_ino == input.st_ino)
                usageError(path + ": is the source itself; nothing can be written into it");
    }
    // An existing protocol file is never written into silently: a non-empty one needs --append or
    // --clear.
    if (!line.output.empty() && !line.append && !line.clear && !fileIsEmptyOrMissing(line.output))
        usageError("protocol file " + line.output + " is not empty: use --append or --clear");

    // The signals are blocked before any source is opened, so Ctrl-C during the rest of the setup
    // also ends the run in order.
    StopSignals stop;
    int fd = STDIN_FILENO;
    std::optional<RawTerminal> terminal;
    std::unique_ptr<cli::SequencerInput> sequencer;
    std::string named = sourceName.empty() ? "standard input" : sourceName;
    // device decides what the end of the stream means: for a character device or the sequencer it
    // counts as losing the device (status 1), for a pipe or FIFO it is a normal end (status 0).
    bool device = false;
    if (useSequencer) {
        std::string why;
        sequencer = cli::openSequencer(line.port, why);
        if (!sequencer) {
            sink.message(why);
            return 2;
        }
        named = sequencer->name();
        device = true;
    } else if (!sourceName.empty()) {
        struct stat info {};
        if (::stat(sourceName.c_str(), &info) != 0) {
            sink.message(sourceName + ": " + std::strerror(errno));
            return 2;
        }
        // A regular file is refused, because its data would all come at once with no arrival times
        // worth showing.
        if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
            usageError(sourceName + ": is neither a character device nor a FIFO (a file is read by seqlens-cli FILE)");
        device = S_ISCHR(info.st_mode);
        // Not blocking: a FIFO with no writer yet must not hold the run before Ctrl-C can stop it.
        fd = ::open(sourceName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            sink.message(sourceName + ": " + std::strerror(errno));
            return 2;
        }
        // A terminal device (a serial MIDI interface) would edit the bytes
        // as typed text: it is read raw while the run lasts.
        if (::isatty(fd)) terminal.emplace(fd);
    }

    std::unique_ptr<CProtocolFile> file;
    if (!line.output.empty()) {
        file = std::make_unique<CProtocolFile>(line.output, sink);
        if (!file->isOpen()) return 2;
        // With --clear the file is replaced; the comment on --clear says this happens when the run
        // ends, through commit below.
        if (line.clear && !file->replace()) {
            sink.message(file->failure());
            return 2;
        }
    }
    std::unique_ptr<cli::MidiRecorder> record;
    if (!line.record.empty()) {
        record = std::make_unique<cli::MidiRecorder>();
        // The second argument is not explained by the code shown here.
        if (!record->open(line.record, true)) {
            sink.message(record->failure());
            return 2;
        }
    }
    std::unique_ptr<cli::SysExRecorder> syx;
    if (!line.syx.empty()) {
        syx = std::make_unique<cli::SysExRecorder>();
        if (!syx->open(line.syx)) {
            sink.message(syx->failure());
            return 2;
        }
    }

    LiveSource live(env);
    bool json = line.format == "jsonl";
    // The lines are built with LF; the protocol file stores CR LF.
    LiveRun run(live, options, showClock, json, std::move(ignore), record.get(), syx.get());
    LiveOutput out(file.get());
    Outputs outputsOf{out, record.get(), syx.get(), sink};
    std::string& lines = run.lines();
    // Header and summary are stored as the lines are.
    auto addText = [&lines](const std::string& text) { lines += text; };
    // The text header is left out in JSON lines mode and when no event kind is shown at all.
    if (!json && options.eventMask != 0) {
        std::string header = "\nS E Q L E N S   P R O T O C O L\n";
        appendFormat(header, "Live \"%s\"\n", named.c_str());
        if (env.definitionInUse)
            appendFormat(header, "Ins-File \"%s\"  Ins-Definition \"%s\"\n", instruments.path().c_str(),
                         instruments.definitionName().c_str());
        addText(header + "\n");
    }
    // The header goes out at once, before the first wait, so it is seen even while no input
    // arrives.
    outputsOf.flush(lines);

    std::string gone;
    bool writeFailed = false;
    // Reads take up to 64 KiB at a time. BatchLimit is 1 MiB (1048576 bytes) of gathered lines.
    std::vector<uint8_t> buffer(size_t{1} << 16);
    constexpr size_t BatchLimit = size_t{1} << 20;
    for (;;) {
        // Slot 0 is the source, or the sequencer's own descriptor; slot 1 is the signal
        // descriptor. Both are built again on each pass because poll writes revents into them.
        std::array<pollfd, 2> fds{{{sequencer ? sequencer->pollDescriptor() : fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}}};
        // A timeout of -1 waits for as long as it takes; a quiet source costs no CPU.
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            gone = named + ": " + std::strerror(errno);
            break;
        }
        // The stop signal is checked before the source, so it ends the run even while input keeps
        // arriving. The signal is not read from the descriptor, and the mask is restored later in
        // StopSignals.
        if (fds[1].revents & POLLIN) break;  // Ctrl-C or SIGTERM
        if (!fds[0].revents) continue;
        ssize_t n = 0;
        std::string why;
        if (sequencer) n = sequencer->read(buffer.data(), buffer.size(), why);
        else n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            // All bytes of one read get the same arrival time, taken just after the read.
            live.feed(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), nowMicros(), run);
            // Lines go out before the next wait; only input already waiting is batched.
            int waiting = sequencer ? sequencer->pending() : inputWaiting(fd);
            // Lines go out as soon as no more input is waiting. A long burst is still written once
            // the lines reach 1 MiB, which keeps memory bounded.
            if (waiting <= 0 || lines.size() >= BatchLimit) {
                if (!outputsOf.flush(lines)) {
                    writeFailed = true;
                    break;
                }
            }
            continue;
        }
        if (n == 0) {
            // The writer closed the pipe or FIFO: the end of the stream. A
            // device has no end: it went away.
            if (device) gone = named + ": the device went away";
            break;
        }
        // On a non-blocking descriptor EAGAIN only means the data were gone by the time of the
        // read, so the loop waits again.
        if (errno == EINTR || errno == EAGAIN) continue;
        // A reason from the sequencer comes before errno.
        gone = named + ": the device went away (" + (why.empty() ? std::strerror(errno) : why) + ")";
        break;
    }
    // This runs before the summary is built, so whatever finish hands to run is counted and shown.
    live.finish(run);
    // After a failed write the summary is not built, since the output cannot take it.
    if (!writeFailed && !line.noSummary && options.eventMask != 0) {
        std::string summary;
        run.summary(summary);
        addText(summary);
    }
    // A write failure during the run is not overwritten by this last flush.
    if (!writeFailed) writeFailed = !outputsOf.flush(lines);
    // The recordings are finished even when the protocol could not be written.
    bool kept = outputsOf.finish();
    // The terminal's settings come back while fd is still open.
    terminal.reset();
    if (fd != STDIN_FILENO) ::close(fd);
    if (writeFailed) {
        sink.message(out.failure());
        // A failed protocol file is rolled back instead of committed, and the status is 2.
        if (file) file->rollback();
        return 2;
    }
    if (file && !file->commit()) {
        sink.message(file->failure());
        return 2;
    }
    // A lost device gives status 1 even when a recording also failed; its message was already
    // printed by finish.
    if (!gone.empty()) {
        sink.message(gone);
        return 1;
    }
    return kept ? 0 : 2;
}

}  // namespace seqlens
