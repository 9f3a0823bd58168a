#include "cli/catalog_row.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <tuple>

#include "events/channel_events.h"
#include "events/meta_events.h"
#include "reader/source.h"
#include "refdata/gm_names.h"
#include "sysex/sysex_family.h"

namespace seqlens {
namespace {

// ---- playing time -------------------------------------------------------

uint32_t bigEndian(const uint8_t* at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | at[i];
    return value;
}

// A tempo from its tick on: microseconds per quarter note.
struct TempoMark {
    uint64_t tick;
    uint32_t microseconds;
};

// One track as far as the clock is concerned: its tempos and its length.
struct TrackTiming {
    std::vector<TempoMark> tempos;
    uint64_t endTick = 0;
};

// Walks the events of one track chunk (bounded by `end`). Running status
// carries across tracks, meta events and SysEx, as the reader has it.
TrackTiming walkTrack(const uint8_t* at, const uint8_t* end, uint8_t& runningStatus) {
    TrackTiming track;
    uint64_t tick = 0;
    auto varLen = [&](uint64_t& value) {
        value = 0;
        for (int n = 0; n < 8; ++n) {
            if (at >= end) return false;
            uint8_t b = *at++;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    auto skip = [&](uint64_t count) {
        if (count > static_cast<uint64_t>(end - at)) return false;
        at += count;
        return true;
    };
    while (at < end) {
        uint64_t delta = 0;
        if (!varLen(delta)) break;
        tick += delta;
        if (at >= end) break;
        uint8_t status = *at;
        if (status & 0x80) {
            ++at;
            if (status < 0xF0) runningStatus = status;
        } else {
            status = runningStatus;
            if (status == 0) break;
        }
        track.endTick = tick;
        if (status < 0xF0) {
            uint8_t high = status >> 4;
            if (!skip(high == 0xC || high == 0xD ? 1 : 2)) break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint64_t length = 0;
            if (!varLen(length) || !skip(length)) break;
            continue;
        }
        if (status == 0xFF) {
            if (at >= end) break;
            uint8_t type = *at++;
            uint64_t length = 0;
            if (!varLen(length) || length > static_cast<uint64_t>(end - at)) break;
            if (type == 0x51 && length >= 3) {
                uint32_t microseconds = bigEndian(at, 3);
                if (microseconds > 0) track.tempos.push_back({tick, microseconds});
            }
            at += length;
            if (type == 0x2F) break;
            continue;
        }
        if (status == 0xF1 || status == 0xF3) {
            if (!skip(1)) break;
        } else if (status == 0xF2) {
            if (!skip(2)) break;
        } else if (status == 0xF4 || status == 0xF5 || status == 0xFD) {
            break;  // no such message: the reading ends here
        }
    }
    return track;
}

// Seconds from tick 0 to `endTick` under `tempos` (sorted by tick).
double secondsUnder(const std::vector<TempoMark>& tempos, uint64_t endTick, uint32_t ppqn) {
    double micro = 0;
    uint64_t at = 0;
    uint32_t tempo = 500000;  // 120 beats per minute until the first tempo
    for (const TempoMark& mark : tempos) {
        if (mark.tick >= endTick) break;
        micro += static_cast<double>(mark.tick - at) * tempo / ppqn;
        at = mark.tick;
        tempo = mark.microseconds;
    }
    micro += static_cast<double>(endTick - at) * tempo / ppqn;
    return micro / 1e6;
}

// ---- the row ------------------------------------------------------------

// Keeps the lines of the summary; drops the event lines.
class SummaryCatcher final : public LineWriter {
public:
    void writeLine(const std::string& text) override {
        if (text == "\nSummary") {
            lines_.clear();
            inSummary_ = true;
        } else if (inSummary_) {
            lines_.push_back(text);
        }
    }
    // The event lines of a one-shot run come in blocks before the summary,
    // which comes line by line: the blocks have nothing for the catcher.
    void writeLines(std::string_view) override {}
    // The contents line ("GM, XG, ..."): after the kind line, when the file has contents.
    std::string contents() const {
        if (lines_.size() < 2) return {};
        const std::string& line = lines_[1];
        if (line.find('\t') != std::string::npos || line.starts_with("Songname \"") ||
            line.starts_with("Copyright \""))
            return {};
        return line;
    }

private:
    bool inSummary_ = false;
    std::vector<std::string> lines_;
};

// Both at once: the protocol file and the catcher.
class Tee final : public LineWriter {
public:
    Tee(LineWriter& a, LineWriter& b) : a_(a), b_(b) {}
    void writeLine(const std::string& text) override {
        a_.writeLine(text);
        b_.writeLine(text);
    }
    void writeLines(std::string_view lines) override {
        a_.writeLines(lines);
        b_.writeLines(lines);
    }
    bool failed() const override { return a_.failed() || b_.failed(); }

private:
    LineWriter& a_;
    LineWriter& b_;
};

bool sameOptions(const AnalysisOptions& a, const AnalysisOptions& b) {
    return a.eventMask == b.eventMask && a.channelMask == b.channelMask && a.metaMask == b.metaMask;
}

const char* kindName(FileKind kind) {
    switch (kind) {
        case FileKind::Midi: return "midi";
        case FileKind::Style: return "style";
        case FileKind::SysExBank: return "sysex_bank";
        default: return "other";
    }
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string result = text;
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
    return result;
}

// "MSB.LSB.PROGRAM" with the program counted from 1; a bank never selected reads 0.0.
std::string bankProgramText(const BankProgram& bank) {
    return std::to_string(std::max(bank.bankMsb, 0)) + "." + std::to_string(bank.bankLsb) + "." +
           std::to_string(bank.program + 1);
}

// The facts of a row that single events tell, gathered event by event in
// list order (each event formatted already).
// Watches the events of a run as they are read: the run keeps none of them.
class EventFacts final : public EventConsumer {
public:
    EventFacts() = default;

    bool consume(CMidiEvent& event) override {
        if (events_++ == 0 && event.length() >= 10 && std::memcmp(event.data(), "MThd", 4) == 0)
            format_ = event.byteAt(8) * 256 + event.byteAt(9);
        see(event);
        return true;
    }
    uint64_t events() const { return events_; }
    // The format of the MIDI file header; none before a header.
    std::optional<int32_t> format() const { return format_; }

    void see(const CMidiEvent& event) {
        switch (event.kind()) {
            case EventKind::SysEx: {
                std::optional<CatalogSysExColumn> column = catalogSysExColumn(sysExFamily(event.body()));
                if (column) ++columns_[static_cast<size_t>(*column)];
                return;
            }
            case EventKind::ProgramChange: {
                const BankProgram& b = static_cast<const CProgramChangeEvent&>(event).bank;
                (b.isPercussion() ? kits_ : programs_).insert({std::max(b.bankMsb, 0), b.bankLsb, b.program});
                return;
            }
            case EventKind::TimeSignature: {
                const auto& meter = static_cast<const CTimeSignatureEvent&>(event);
                if (meter_.empty())
                    meter_ = std::to_string(meter.newNumerator()) + "/" + std::to_string(meter.newDenominator());
                return;
            }
            case EventKind::KeySignature:
                // As the protocol line names it ("key Em").
                if (key_.empty()) key_ = static_cast<const CKeySignatureEvent&>(event).keyText();
                return;
            default: return;
        }
    }

    void fill(CatalogRow& row) const {
        auto field = [&row](std::string_view name) -> std::string& { return row.fields[catalogColumn(name)]; };
        field("time_signature") = meter_;
        field("key") = key_;
        for (size_t i = 0; i < columns_.size(); ++i)
            field(CatalogSysExColumnNames[i]) = std::to_string(columns_[i]);
        std::string list;
        for (const auto& [msb, lsb, program] : programs_) {
            if (!list.empty()) list += ";";
            list += bankProgramText(BankProgram{msb, lsb, program});
            const char* name = gmProgramName(program);
            const char* blank = std::strchr(name, ' ');
            if (blank) list += std::string(" ") + (blank + 1);
        }
        field("programs") = list;
        list.clear();
        for (const auto& [msb, lsb, program] : kits_) {
            if (!list.empty()) list += ";";
            list += bankProgramText(BankProgram{msb, lsb, program});
        }
        field("drum_kits") = list;
    }

private:
    using Triple = std::tuple<int32_t, int32_t, int32_t>;
    uint64_t events_ = 0;
    std::optional<int32_t> format_;
    std::array<int32_t, CatalogSysExColumnNames.size()> columns_{};
    std::set<Triple> programs_, kits_;
    std::string meter_, key_;
};

// Reads the file whole: one open, one look at its size, reads to its end.
// False with the cause when it cannot be read, or with `tooLarge` when the
// reader would refuse it for its size (then nothing is read).
bool loadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& cause, bool& tooLarge) {
    tooLarge = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The message of the number, from the workers too (strerror is not for threads).
        cause = std::generic_category().message(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        cause = std::generic_category().message(EISDIR);
        return false;
    }
    uint64_t size = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (size > CMidiSource::MaxSourceBytes) {
        ::close(fd);
        tooLarge = true;
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) bytes.resize(have + (size_t{1} << 14));  // on to the end (a file that grew, a pipe)
        ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            cause = "read error";
            return false;
        }
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    return true;
}

}  // namespace

std::optional<CatalogSysExColumn> catalogSysExColumn(SysExFamily family) {
    switch (family) {
        case SysExFamily::UniversalNonRealTime:
        case SysExFamily::UniversalRealTime: return CatalogSysExColumn::Universal;
        case SysExFamily::Roland: return CatalogSysExColumn::Gs;
        case SysExFamily::XgBulkDump:
        case SysExFamily::XgParameter:
        case SysExFamily::XgEffect:
        case SysExFamily::XgVocalHarmony:
        case SysExFamily::XgDumpRequest: return CatalogSysExColumn::Xg;
        case SysExFamily::KeyboardStartStop:
        case SysExFamily::Keyboard:
        case SysExFamily::StyleType:
        case SysExFamily::StyleControl: return CatalogSysExColumn::Keyboard;
        case SysExFamily::YamahaOther:
        case SysExFamily::Other: break;
    }
    return std::nullopt;
}

std::optional<PlayingTime> playingTime(const uint8_t* bytes, size_t size) {
    if (size < 14 || std::memcmp(bytes, "MThd", 4) != 0) return std::nullopt;
    uint32_t headerLength = bigEndian(bytes + 4, 4);
    uint32_t format = bigEndian(bytes + 8, 2);
    uint32_t division = bigEndian(bytes + 12, 2);
    if (division == 0) return std::nullopt;

    std::vector<TrackTiming> tracks;
    uint8_t runningStatus = 0;
    size_t at = 8 + std::max<size_t>(headerLength, 6);
    while (at <= size && size - at >= 8) {
        uint32_t length = bigEndian(bytes + at + 4, 4);
        size_t content = at + 8;
        size_t held = std::min<size_t>(length, size - content);
        if (std::memcmp(bytes + at, "MTrk", 4) == 0)
            tracks.push_back(walkTrack(bytes + content, bytes + content + held, runningStatus));
        if (held < length) break;
        at = content + held;
    }

    PlayingTime time;
    for (const TrackTiming& track : tracks) {
        if (!track.tempos.empty()) {
            time.firstTempoBpm = 60e6 / track.tempos.front().microseconds;
            break;
        }
    }
    uint64_t endTick = 0;
    for (const TrackTiming& track : tracks) endTick = std::max(endTick, track.endTick);

    if (division & 0x8000) {
        // Time code: frames per second (29 stands for 29.97) and ticks per frame.
        int framesCode = -static_cast<int8_t>(division >> 8);
        double frames = framesCode == 29 ? 30000.0 / 1001.0 : framesCode;
        uint32_t ticksPerFrame = division & 0xFF;
        if (frames <= 0 || ticksPerFrame == 0) return std::nullopt;
        time.seconds = static_cast<double>(endTick) / (frames * ticksPerFrame);
        return time;
    }
    if (format == 2) {
        // Each track is a song of its own, on its own tempos.
        for (const TrackTiming& track : tracks)
            time.seconds = std::max(time.seconds, secondsUnder(track.tempos, track.endTick, division));
        return time;
    }
    std::vector<TempoMark> map;
    for (const TrackTiming& track : tracks) map.insert(map.end(), track.tempos.begin(), track.tempos.end());
    std::stable_sort(map.begin(), map.end(), [](const TempoMark& a, const TempoMark& b) { return a.tick < b.tick; });
    if (!map.empty()) {
        // The first tempo in time, whichever track holds it.
        time.firstTempoBpm = 60e6 / map.front().microseconds;
    }
    time.seconds = secondsUnder(map, endTick, division);
    return time;
}

std::string bytesToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

CatalogRow catalogRow(const CatalogFile& file, const CatalogSettings& settings, const std::atomic<bool>& stop) {
    CatalogRow row;
    auto field = [&row](std::string_view name) -> std::string& { return row.fields[catalogColumn(name)]; };
    field("path") = file.path;

    NullMessageSink quiet;
    std::vector<uint8_t> bytes;
    std::string cause;
    bool tooLarge = false;
    if (!loadFile(file.path, bytes, cause, tooLarge)) {
        if (tooLarge) {
            // Too large to be read: the reader says so without loading it.
            CMidiSource refused(file.path, AnalysisEnvironment{});
            field("result") = std::string(readErrorText(refused.readError())) + " (" + refused.openFailure() + ")";
        } else {
            field("result") = std::string(readErrorText(ReadError::OpenSource)) + " (" + cause + ")";
        }
        return row;
    }
    // A name of no kind of its own: the reader takes the kind from the first
    // bytes and a RIFF wrapper off, and so does the clock.
    size_t offset = 0, length = bytes.size();
    if (fileKindOf(file.path) == FileKind::Other) fileKindFromContent(bytes, offset, length);
    std::optional<PlayingTime> timing = playingTime(bytes.data() + offset, length);

    ProgressCallback progress = [&stop](uint64_t, uint64_t) { return !stop.load(std::memory_order_relaxed); };
    AnalysisEnvironment env;
    env.sink = &quiet;
    env.progress = &progress;
    // Read as the command line reads a file for its protocol: each event is
    // formatted and let go, so memory follows the file's size, not its events.
    CMidiSource source(file.path, std::move(bytes), env, SourceUse::OneShot);
    const SourceContext& ctx = source.context();

    // The protocol first, with its own filters; then every event, for the
    // facts a full protocol would show.
    SummaryCatcher summary;
    EventFacts facts;
    AnalysisOptions full = fullProtocolOptions();
    full.watcher = &facts;
    bool done = true;
    if (!settings.protocolsDir.empty()) {
        std::filesystem::path target = std::filesystem::path(settings.protocolsDir) / (file.protocolName + ".txt");
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        // The protocol replaces an earlier one only when it is complete.
        CProtocolFile protocol(target.string(), quiet);
        const bool overSource = protocol.isOpen() && settings.isSource && settings.isSource(target.string());
        if (overSource) protocol.rollback();
        if (!overSource && protocol.isOpen() && protocol.replace()) {
            if (sameOptions(settings.protocolOptions, full)) {
                Tee both(protocol, summary);
                done = runAnalysis(source, both, full);
            } else {
                done = runAnalysis(source, protocol, settings.protocolOptions) && runAnalysis(source, summary, full);
            }
            if (done && !stop.load()) protocol.commit();
            else protocol.rollback();
        } else {
            done = runAnalysis(source, summary, full);
        }
        if (overSource) row.protocolFailure = target.string() + ": holds a MIDI file or SysEx bank; its protocol is not written over it";
        else if (!protocol.isOpen()) row.protocolFailure = target.string() + ": the protocol could not be written";
        else if (protocol.failed()) row.protocolFailure = protocol.failure();
    } else {
        done = runAnalysis(source, summary, full);
    }
    if (!done || stop.load()) {
        row.stopped = true;
        return row;
    }

    // The read error, with what cut the file short; or that alone.
    std::string result = readErrorText(source.readError());
    if (source.readError() != ReadError::Ok && source.truncation())
        result += " (" + truncationText(*source.truncation()) + ")";
    else if (source.readError() == ReadError::Ok && source.truncation())
        result = truncationText(*source.truncation());
    row.clean = source.readError() == ReadError::Ok && !source.truncation();
    field("result") = result;
    field("kind") = kindName(ctx.fileKind);
    field("events") = std::to_string(facts.events());
    field("sysex") = std::to_string(ctx.summary.sysEx);
    field("contents") = summary.contents();
    if (ctx.fileKind != FileKind::SysExBank) {
        field("format") = facts.format() ? std::to_string(*facts.format()) : "";
        field("tracks") = std::to_string(ctx.numberOfTracks);
        field("notes") = std::to_string(ctx.summary.noteOnTotal);
        if (!ctx.timeBase.smpte()) field("ppqn") = std::to_string(ctx.timeBase.ppqn);
        field("last_time") = ctx.latestTime.text();
        field("song_name") = ctx.summary.songName;
        field("copyright") = ctx.summary.copyright;
        if (timing) {
            field("seconds") = number(timing->seconds);
            if (timing->firstTempoBpm) field("tempo_bpm") = number(*timing->firstTempoBpm);
        }
    }

    facts.fill(row);
    return row;
}

// ---- output -------------------------------------------------------------

namespace {

// Texts from a file that a spreadsheet would read as a formula.
bool looksLikeFormula(const std::string& text) {
    return !text.empty() && std::strchr("=+-@\t\r", text.front()) != nullptr;
}

void appendCsvField(std::string& out, const std::string& text) {
    bool quote = text.find_first_of(",\"\r\n") != std::string::npos || text.starts_with(' ') ||
                 text.ends_with(' ');
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", b);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

std::string csvHeader() {
    std::string line;
    for (const CatalogColumn& column : CatalogColumns) {
        if (!line.empty()) line += ',';
        line += column.name;
    }
    return line + "\r\n";
}

std::string csvLine(const CatalogRow& row) {
    std::string line;
    for (size_t i = 0; i < CatalogColumnCount; ++i) {
        if (i > 0) line += ',';
        std::string text = bytesToUtf8(row.fields[i]);
        bool fromFile = i == catalogColumn("song_name") || i == catalogColumn("copyright") ||
                        i == catalogColumn("path");
        if (fromFile && looksLikeFormula(text)) text.insert(0, "'");
        appendCsvField(line, text);
    }
    return line + "\r\n";
}

std::string jsonLine(const CatalogRow& row) {
    std::string line = "{";
    for (size_t i = 0; i < CatalogColumnCount; ++i) {
        if (i > 0) line += ',';
        appendJsonString(line, CatalogColumns[i].name);
        line += ':';
        const std::string& text = row.fields[i];
        if (CatalogColumns[i].type == ColumnType::Text) appendJsonString(line, bytesToUtf8(text));
        else if (text.empty()) line += "null";
        else line += text;
    }
    return line + "}\n";
}

}  // namespace seqlens
