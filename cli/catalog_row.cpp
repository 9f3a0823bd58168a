#include "cli/catalog_row.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <tuple>

#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "reader/source.h"
#include "render/summary.h"
#include "refdata/gm_names.h"
#include "sysex/sysex_family.h"

namespace seqlens {
namespace {

// ---- playing time -------------------------------------------------------

// A tempo from its tick on: microseconds per quarter note.
struct TempoMark {
    uint64_t tick;
    uint32_t microseconds;
};

// What a file's clock tells: seconds from the start to the end of the
// longest track, and the first tempo in time.
struct PlayingTime {
    double seconds = 0;
    std::optional<double> firstTempoBpm;
};

// One track as far as the clock is concerned: its tempos and its length.
struct TrackTiming {
    std::vector<TempoMark> tempos;
    uint64_t endTick = 0;
};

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

// The playing time of a Standard MIDI File from the tracks of its song:
// the tempo map of all tracks (120 beats per minute until the first tempo),
// the longest track of a format 2 file on its own tempos, SMPTE frames for a
// time-code division. None for a time code of no frames.
std::optional<PlayingTime> playingTimeOf(const std::vector<TrackTiming>& tracks, uint32_t format, uint32_t division) {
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

// ---- the row ------------------------------------------------------------

// The lines of a run that is read for its facts alone.
class DroppedLines final : public LineWriter {
public:
    void writeLine(const std::string&) override {}
    void writeLines(std::string_view) override {}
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
// list order as the reader hands them on (the run keeps none of them), with
// the tick count the reader read for each.
class EventFacts final : public EventConsumer {
public:
    explicit EventFacts(const CMidiSource& source) : source_(source) {}

    bool consume(CMidiEvent& event) override {
        if (events_++ == 0 && event.kind() == EventKind::MThd) {
            const auto& header = static_cast<const CMThdEvent&>(event);
            format_ = header.format();
            division_ = static_cast<uint32_t>(header.division());
        }
        clock(event);
        see(event);
        return true;
    }
    uint64_t events() const { return events_; }
    // The format of the MIDI file header; none before a header.
    std::optional<int32_t> format() const { return format_; }
    // The playing time of the tracks read; none without a MIDI header or a resolution.
    std::optional<PlayingTime> playingTime() const {
        if (!format_ || division_ == 0) return std::nullopt;
        return playingTimeOf(tracks_, static_cast<uint32_t>(*format_), division_);
    }

    // The song's clock: the tempos and the length of each track of the song
    // (a style's OTS tracks, inside its OTSc chunk, and the XF chunks are
    // no part of it).
    void clock(const CMidiEvent& event) {
        switch (event.kind()) {
            case EventKind::MTrk:
                inTrack_ = !inOts_;
                if (inTrack_) tracks_.emplace_back();
                return;
            case EventKind::OTSc: inOts_ = true; [[fallthrough]];
            case EventKind::XFIH:
            case EventKind::XFKM:
            case EventKind::CASM:
            case EventKind::FNRc: inTrack_ = false; return;
            default: break;
        }
        if (!inTrack_) return;
        TrackTiming& track = tracks_.back();
        // An RPN or NRPN group stands where it began, before the controller that completed it.
        auto tick = static_cast<uint64_t>(std::max<int64_t>(source_.placeHandedOn().ticks, 0));
        track.endTick = std::max(track.endTick, tick);
        if (event.kind() != EventKind::Tempo) return;
        const auto& tempo = static_cast<const CTempoEvent&>(event);
        if (tempo.payloadLength() >= 3 && tempo.microsecondsPerQuarter() > 0)
            track.tempos.push_back({tick, static_cast<uint32_t>(tempo.microsecondsPerQuarter())});
    }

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
    const CMidiSource& source_;
    uint64_t events_ = 0;
    std::optional<int32_t> format_;
    uint32_t division_ = 0;
    std::vector<TrackTiming> tracks_;
    bool inTrack_ = false;  // the events are those of a track of the song
    bool inOts_ = false;    // the OTSc chunk has begun: its tracks are a style's settings
    std::array<int32_t, CatalogSysExColumnNames.size()> columns_{};
    std::set<Triple> programs_, kits_;
    std::string meter_, key_;
};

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
    ProgressCallback progress = [&stop](uint64_t, uint64_t) { return !stop.load(std::memory_order_relaxed); };
    AnalysisEnvironment env;
    env.sink = &quiet;
    env.progress = &progress;
    // Read as the command line reads a file for its protocol: each event is
    // formatted and let go, so memory follows the file's size, not its events.
    CMidiSource source(file.path, env, SourceUse::OneShot);
    if (source.readError() == ReadError::OpenSource) {
        field("result") = std::string(readErrorText(ReadError::OpenSource)) + " (" + source.openFailure() + ")";
        return row;
    }
    const SourceContext& ctx = source.context();

    // The protocol first, with its own filters; then every event, for the
    // facts a full protocol would show.
    EventFacts facts(source);
    AnalysisOptions full = fullProtocolOptions();
    full.watcher = &facts;
    DroppedLines dropped;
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
            if (sameOptions(settings.protocolOptions, full))
                done = runAnalysis(source, protocol, full);
            else
                done = runAnalysis(source, protocol, settings.protocolOptions) && runAnalysis(source, dropped, full);
            if (done && !stop.load()) protocol.commit();
            else protocol.rollback();
        } else {
            done = runAnalysis(source, dropped, full);
        }
        if (overSource) row.protocolFailure = target.string() + ": holds a MIDI file or SysEx bank; its protocol is not written over it";
        else if (!protocol.isOpen()) row.protocolFailure = target.string() + ": the protocol could not be written";
        else if (protocol.failed()) row.protocolFailure = protocol.failure();
    } else {
        done = runAnalysis(source, dropped, full);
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
    if (ctx.fileKind != FileKind::SysExBank) {
        field("contents") = summaryContentsLine(summaryContents(source));
        field("format") = facts.format() ? std::to_string(*facts.format()) : "";
        field("tracks") = std::to_string(ctx.numberOfTracks);
        field("notes") = std::to_string(ctx.summary.noteOnTotal);
        if (!ctx.timeBase.smpte()) field("ppqn") = std::to_string(ctx.timeBase.ppqn);
        field("last_time") = ctx.latestTime.text();
        field("song_name") = ctx.summary.songName;
        field("copyright") = ctx.summary.copyright;
        if (std::optional<PlayingTime> timing = facts.playingTime()) {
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
