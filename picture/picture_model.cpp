// What the picture shows, read from the events in two passes: the first finds
// the meter changes, the keys and which lanes have content (the layout), the
// second places every event and fills the roll's cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/names.h"
#include "picture/picture.h"
#include "picture/picture_text.h"
#include "reader/source.h"
#include "refdata/gm_names.h"
#include "refdata/instrument_definition.h"

namespace seqlens::picture {

namespace {

// The controllers of the three controller lanes, in lane order.
constexpr uint8_t LaneControllers[3] = {7, 11, 10};

// Fixed sizes of the layout, in pixels.
constexpr double Margin = 8;
constexpr double LabelWidth = 112;
constexpr double TitleHeight = 58;
constexpr double SectionStripHeight = 16;
constexpr double RulerHeight = 18;
constexpr double RollHeight = 360;
constexpr double LaneGap = 5;
constexpr double LegendRowHeight = 15;
constexpr double LegendEntryWidth = 210;
constexpr int MaxWidth = 12000;
constexpr int MinWidth = 400;

// The meter from one bar on, and the quarter note where that bar begins.
struct MeterSegment {
    int64_t bar;
    int32_t numerator;
    int32_t denominator;
    double startQuarter;
};

double ticksPerBeat(int32_t denominator, int32_t ppqn) {
    if (denominator == 1) return 4.0 * ppqn;
    if (denominator == 2) return 2.0 * ppqn;
    if (denominator == 8) return ppqn / 2;
    return ppqn;
}

// Bar lines where the time stamps put them: every time signature starts its
// meter at the first beat of the bar it stands in.
class MeterMap {
public:
    MeterMap(std::vector<MeterSegment> changes, int32_t ppqn) : ppqn_(ppqn) {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const MeterSegment& a, const MeterSegment& b) { return a.bar < b.bar; });
        segments_.push_back({1, 4, 4, 0});
        for (const MeterSegment& change : changes) {
            MeterSegment& last = segments_.back();
            if (change.bar <= last.bar) {
                // The same bar (or a garbage bar before the first): the later signature holds.
                if (change.bar == last.bar || segments_.size() == 1) {
                    last.numerator = change.numerator;
                    last.denominator = change.denominator;
                }
                continue;
            }
            double start = last.startQuarter + static_cast<double>(change.bar - last.bar) * barQuarters(last);
            segments_.push_back({change.bar, change.numerator, change.denominator, start});
        }
    }

    double barQuarters(const MeterSegment& s) const {
        if (ppqn_ <= 0) return std::max(s.numerator, 1);
        return std::max(s.numerator, 1) * ticksPerBeat(s.denominator, ppqn_) / ppqn_;
    }
    const MeterSegment& segmentOf(int64_t bar) const {
        auto it = std::upper_bound(segments_.begin(), segments_.end(), bar,
                                   [](int64_t b, const MeterSegment& s) { return b < s.bar; });
        return it == segments_.begin() ? segments_.front() : *(it - 1);
    }
    double barStart(int64_t bar) const {
        const MeterSegment& s = segmentOf(bar);
        return s.startQuarter + static_cast<double>(bar - s.bar) * barQuarters(s);
    }
    // The bar in which quarter note `q` lies.
    int64_t barAt(double q) const {
        auto it = std::upper_bound(segments_.begin(), segments_.end(), q,
                                   [](double x, const MeterSegment& s) { return x < s.startQuarter; });
        const MeterSegment& s = it == segments_.begin() ? segments_.front() : *(it - 1);
        double bars = std::floor((q - s.startQuarter) / barQuarters(s) + 1e-9);
        return s.bar + static_cast<int64_t>(std::clamp(bars, -1e15, 1e15));
    }
    // The quarter note of a time stamp made under the meter numerator/denominator.
    double quarterOf(const TimeStamp& t, int32_t denominator) const {
        double within = 0;
        if (ppqn_ > 0) within = ((t.beat - 1) * ticksPerBeat(denominator, ppqn_) + t.tick) / ppqn_;
        return barStart(t.bar) + within;
    }
    const std::vector<MeterSegment>& segments() const { return segments_; }

private:
    int32_t ppqn_;
    std::vector<MeterSegment> segments_;
};

// Seconds from the start of a stamp made on an SMPTE clock: seconds, frame
// label and the tick within the frame. Drop frame labels skip two numbers at
// each minute but every tenth, so they are counted back to frames first.
double secondsOf(const TimeStamp& t, const TimeBase& base) {
    if (base.framesPerSecond <= 0) return 0;
    const bool drop = base.framesPerSecond == 29;
    const int64_t nominalRate = drop ? 30 : base.framesPerSecond;
    int64_t frames = int64_t{std::max(t.bar, 0)} * nominalRate + std::max(t.beat, 0);
    if (drop) {
        int64_t minutes = std::max(t.bar, 0) / 60;
        frames -= 2 * (minutes - minutes / 10);
    }
    double sub = 0;
    if (base.ticksPerFrame > 0 && t.tick >= 0)
        sub = static_cast<double>(t.tick & TimeStamp::SubFrameMask) / base.ticksPerFrame;
    return (static_cast<double>(frames) + sub) / (drop ? 29.97 : static_cast<double>(base.framesPerSecond));
}

// What the first pass learns.
struct Survey {
    std::vector<MeterSegment> meterChanges;
    int lowKey = 128, highKey = -1;
    std::array<bool, 128> drumKeys{};
    bool tempo = false, programs = false, sysex = false, texts = false, lyrics = false;
    std::array<bool, 3> controllers{};
    bool casm = false;
    std::string songName;
    int firstTempo = -1;  // microseconds per quarter
};

bool isChunkHeader(const CMidiEvent& event) {
    const EventKindRecord* row = event.kindRow();
    return row && row->chunkId;
}

Survey survey(CMidiSource& source) {
    Survey s;
    for (size_t i = 0; i < source.eventCount(); ++i) {
        const CMidiEvent& event = source.event(i);
        uint32_t category = event.categoryMask();
        if (category & Category::NoteOn) {
            int key = event.byteAt(1) & 0x7F;
            if (event.usesDrumBank()) {
                s.drumKeys[static_cast<size_t>(key)] = true;
            } else {
                s.lowKey = std::min(s.lowKey, key);
                s.highKey = std::max(s.highKey, key);
            }
        } else if (category & Category::ControlChange) {
            for (size_t lane = 0; lane < 3; ++lane)
                if (event.length() >= 3 && event.byteAt(1) == LaneControllers[lane]) s.controllers[lane] = true;
        } else if (category & Category::ProgramChange) {
            s.programs = true;
        } else if (category & Category::SysEx) {
            s.sysex = true;
        } else if (category & Category::MetaGroup) {
            switch (event.kind()) {
                case EventKind::TimeSignature: {
                    const auto& signature = static_cast<const CTimeSignatureEvent&>(event);
                    s.meterChanges.push_back({int64_t{event.time().bar}, signature.newNumerator(),
                                              signature.newDenominator(), 0});
                    break;
                }
                case EventKind::Tempo:
                    s.tempo = true;
                    if (s.firstTempo < 0)
                        s.firstTempo = static_cast<const CTempoEvent&>(event).microsecondsPerQuarter();
                    break;
                case EventKind::Marker: s.texts = true; break;
                case EventKind::Lyric: s.lyrics = true; break;
                case EventKind::SequencerSpecific: {
                    const auto& meta = static_cast<const CMetaEvent&>(event);
                    if (meta.payloadAt(0) == 0x43 && meta.payloadAt(1) == 0x7B &&
                        (meta.payloadAt(2) == 0x01 || meta.payloadAt(2) == 0x02))
                        s.texts = true;
                    break;
                }
                case EventKind::CASM: s.casm = true; break;
                case EventKind::TrackName:
                    if (s.songName.empty() &&
                        static_cast<const CTrackNameEvent&>(event).chunkNumber() == 1)
                        s.songName = cutAtZero(static_cast<const CMetaEvent&>(event).payloadText());
                    break;
                default: break;
            }
        }
    }
    return s;
}

// A style's section markers; "SFF1", "SFF2" and "SInt" mark the file, not a section.
bool isSectionMarker(const std::string& text) {
    return !text.empty() && text != "SFF1" && text != "SFF2" && text != "SInt";
}

// The name the protocol would give a program, without formatting the event.
std::string programName(SourceContext& ctx, const BankProgram& bank) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names;
        NullMessageSink quiet;
        definition->LookupPatchNames(bank.bankNumber(), bank.program, -1, names, quiet);
        if (!names.patch.empty()) return names.patch;
    }
    if (bank.isPercussion()) return strFormat("Drum kit %i", bank.program + 1);
    const char* name = gmProgramName(bank.program);
    return *name ? name : strFormat("Program %i", bank.program + 1);
}

std::string drumKeyName(SourceContext& ctx, int key, const BankProgram& bank) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names;
        NullMessageSink quiet;
        definition->LookupPatchNames(bank.bankNumber(), bank.program, key, names, quiet);
        if (!names.note.empty()) return names.note;
    }
    return gmPercussionName(key);
}

// The fields of one roll cell per channel while the notes are counted.
struct Tally {
    uint16_t count = 0;
    uint8_t velocity = 0;
    uint8_t onset = 0;
};

struct OpenNote {
    double start;
    uint8_t velocity;
    bool drum;
};

}  // namespace

SysExGroup sysExGroupOf(SysExFamily family) {
    switch (family) {
        case SysExFamily::UniversalNonRealTime:
        case SysExFamily::UniversalRealTime: return SysExGroup::Universal;
        case SysExFamily::Roland: return SysExGroup::Gs;
        case SysExFamily::XgBulkDump:
        case SysExFamily::XgParameter:
        case SysExFamily::XgDumpRequest: return SysExGroup::XgParameter;
        case SysExFamily::XgEffect:
        case SysExFamily::XgVocalHarmony: return SysExGroup::XgEffect;
        case SysExFamily::KeyboardStartStop:
        case SysExFamily::Keyboard:
        case SysExFamily::StyleType:
        case SysExFamily::StyleControl: return SysExGroup::Keyboard;
        case SysExFamily::YamahaOther:
        case SysExFamily::Other: break;
    }
    return SysExGroup::Other;
}

const char* sysExGroupName(SysExGroup family) {
    switch (family) {
        case SysExGroup::Universal: return "universal";
        case SysExGroup::Gs: return "GS";
        case SysExGroup::XgParameter: return "XG parameter";
        case SysExGroup::XgEffect: return "XG effect";
        case SysExGroup::Keyboard: return "keyboard / style";
        default: return "other";
    }
}

std::optional<PictureFormat> pictureFormatOf(const std::string& path) {
    std::string ext = asciiLower(std::filesystem::path(path).extension().string());
    if (ext == ".png") return PictureFormat::Png;
    if (ext == ".svg") return PictureFormat::Svg;
    if (ext == ".pdf") return PictureFormat::Pdf;
    return std::nullopt;
}

double PictureLayout::xOf(double unit) const {
    if (lastUnit <= firstUnit) return plotLeft;
    return plotLeft + (unit - firstUnit) * (plotRight - plotLeft) / (lastUnit - firstUnit);
}

int PictureLayout::columns() const { return std::max(1, static_cast<int>(std::lround(plotRight - plotLeft))); }

double PictureLayout::yOfKey(int key) const { return rollTop + (highKey - key) * rowHeight; }

double PictureLayout::yOfDrumKey(int key) const {
    auto it = std::find(drumKeys.begin(), drumKeys.end(), key);
    if (it == drumKeys.end()) return -1;
    return drumTop + static_cast<double>(it - drumKeys.begin()) * drumRowHeight;
}

const Lane* PictureLayout::lane(LaneKind kind) const {
    for (const Lane& l : lanes)
        if (l.kind == kind) return &l;
    return nullptr;
}

int Picture::rowCount() const {
    int melodic = layout.highKey >= layout.lowKey ? layout.highKey - layout.lowKey + 1 : 0;
    return melodic + static_cast<int>(layout.drumKeys.size());
}

SongExtent songExtent(CMidiSource& source) {
    const SourceContext& ctx = source.context();
    if (ctx.timeBase.smpte()) return {static_cast<int>(std::ceil(secondsOf(ctx.latestTime, ctx.timeBase))), true};
    return {ctx.latestTime.bar, false};
}

Picture buildPicture(CMidiSource& source, const PictureOptions& options) {
    SourceContext& ctx = source.context();
    Picture pic;
    PictureLayout& L = pic.layout;
    const Survey s = survey(source);

    // Time: quarters from the stamps, or seconds in SMPTE files.
    const int32_t ppqn = ctx.timeBase.ppqn;
    MeterMap meters(s.meterChanges, ppqn);
    L.seconds = ctx.timeBase.smpte();
    // The position of an event: quarters, or seconds read off its clock stamp.
    auto unitOf = [&](const TimeStamp& t, int32_t denominator) {
        return L.seconds ? secondsOf(t, ctx.timeBase) : meters.quarterOf(t, denominator);
    };

    const double endQuarter = meters.barStart(int64_t{ctx.latestTime.bar} + 1);
    if (L.seconds) {
        L.firstUnit = options.fromBar > 0 ? options.fromBar : 0;
        L.lastUnit = options.toBar > 0 ? options.toBar : std::ceil(unitOf(ctx.latestTime, ctx.timeBase.denominator));
    } else {
        L.firstUnit = options.fromBar > 0 ? meters.barStart(options.fromBar) : 0;
        L.lastUnit = options.toBar > 0 ? meters.barStart(int64_t{options.toBar} + 1) : endQuarter;
    }
    if (L.lastUnit <= L.firstUnit) L.lastUnit = L.firstUnit + 4;

    // The layout from top to bottom.
    L.width = std::clamp(options.width, MinWidth, MaxWidth);
    L.plotLeft = Margin + LabelWidth;
    L.plotRight = L.width - Margin - 4;
    double y = Margin + TitleHeight;
    L.plotTop = y;
    const bool style = ctx.fileKind == FileKind::Style;
    if (style) y += SectionStripHeight;
    L.rulerTop = y;
    y += RulerHeight;
    if (s.highKey >= s.lowKey) {
        L.lowKey = s.lowKey;
        L.highKey = s.highKey;
        int keys = L.highKey - L.lowKey + 1;
        L.rowHeight = std::clamp(std::floor(RollHeight / keys), 2.0, 8.0);
    } else {
        L.lowKey = 0;
        L.highKey = -1;
        L.rowHeight = 0;
    }
    L.rollTop = y;
    y += (L.highKey - L.lowKey + 1) * L.rowHeight;
    for (int key = 127; key >= 0; --key)
        if (s.drumKeys[static_cast<size_t>(key)]) L.drumKeys.push_back(key);
    if (!L.drumKeys.empty()) {
        y += 4;
        L.drumRowHeight = std::clamp(std::floor(RollHeight / L.drumKeys.size()), 4.0, 10.0);
    }
    L.drumTop = y;
    y += L.drumKeys.size() * L.drumRowHeight;
    auto addLane = [&](bool present, LaneKind kind, const char* label, double height) {
        if (!present) return;
        y += LaneGap;
        L.lanes.push_back({kind, label, y, height});
        y += height;
    };
    addLane(s.tempo, LaneKind::Tempo, "tempo", 40);
    addLane(s.controllers[0], LaneKind::Volume, "volume", 28);
    addLane(s.controllers[1], LaneKind::Expression, "expression", 28);
    addLane(s.controllers[2], LaneKind::Pan, "pan", 28);
    addLane(s.programs, LaneKind::Programs, "programs", 30);
    addLane(s.sysex, LaneKind::SysEx, "SysEx", 22);
    addLane(s.texts, LaneKind::Texts, "markers, chords", 30);
    addLane(s.lyrics, LaneKind::Lyrics, "lyrics", 18);
    L.plotBottom = y;

    // Bar lines and meter changes.
    if (L.seconds) {
        double step = 1;
        while ((L.lastUnit - L.firstUnit) / step * 24 > (L.plotRight - L.plotLeft)) step *= step == 1 ? 5 : 2;
        for (double t = std::ceil(L.firstUnit / step) * step; t <= L.lastUnit; t += step)
            pic.bars.push_back({t, static_cast<int>(t)});
    } else {
        // The first bar at or after the start; at most one line per three
        // pixels (every second, fourth ... bar where they are denser).
        int64_t first = meters.barAt(L.firstUnit);
        if (meters.barStart(first) < L.firstUnit - 1e-9) ++first;
        int64_t last = meters.barAt(L.lastUnit);
        int64_t stride = 1;
        while ((last - first) / stride > L.columns() / 3 + 1) stride *= 2;
        int64_t bar = first + ((1 - first) % stride + stride) % stride;  // (bar - 1) divisible by stride
        for (; bar <= last; bar += stride) pic.bars.push_back({meters.barStart(bar), static_cast<int>(bar)});
        for (const MeterSegment& segment : meters.segments())
            pic.meters.push_back({segment.startQuarter, -1,
                                  strFormat("%i/%i", segment.numerator, segment.denominator)});
    }

    // The second pass.
    const int cols = L.columns();
    const int melodicRows = L.highKey >= L.lowKey ? L.highKey - L.lowKey + 1 : 0;
    const int rows = melodicRows + static_cast<int>(L.drumKeys.size());
    std::array<int, 128> drumRow{};
    drumRow.fill(-1);
    for (size_t i = 0; i < L.drumKeys.size(); ++i)
        drumRow[static_cast<size_t>(L.drumKeys[i])] = melodicRows + static_cast<int>(i);
    std::vector<Tally> tallies(static_cast<size_t>(rows) * cols * 16);
    const double pixelsPerUnit = (L.plotRight - L.plotLeft) / (L.lastUnit - L.firstUnit);
    auto columnOf = [&](double unit) { return (unit - L.firstUnit) * pixelsPerUnit; };
    auto inColumn = [&](double unit, int& column) {
        double c = std::floor(columnOf(unit));
        if (c < 0 || c >= cols) return false;
        column = static_cast<int>(c);
        return true;
    };

    auto paint = [&](int channel, int key, const OpenNote& note, double end) {
        int row = note.drum ? drumRow[static_cast<size_t>(key)] : L.highKey - key;
        if (row < 0 || row >= rows) return;
        double from = columnOf(note.start), to = columnOf(std::max(end, note.start));
        if (to < 0 || from >= cols) return;
        int first = static_cast<int>(std::floor(from));
        int last = std::max(first + 1, static_cast<int>(std::ceil(to)));
        int c0 = std::max(first, 0), c1 = std::min(last, cols);
        Tally* t = &tallies[(static_cast<size_t>(row) * cols + static_cast<size_t>(c0)) * 16 + static_cast<size_t>(channel)];
        for (int c = c0; c < c1; ++c, t += 16) {
            if (t->count < UINT16_MAX) ++t->count;
            t->velocity = std::max(t->velocity, note.velocity);
        }
        if (first >= 0) tallies[(static_cast<size_t>(row) * cols + static_cast<size_t>(first)) * 16 +
                                static_cast<size_t>(channel)].onset = 1;
    };

    std::vector<std::vector<OpenNote>> open(16 * 128);
    auto closeAll = [&](double at) {
        for (size_t i = 0; i < open.size(); ++i) {
            for (const OpenNote& note : open[i]) paint(static_cast<int>(i / 128), static_cast<int>(i % 128), note, at);
            open[i].clear();
        }
    };

    for (auto& lane : pic.controllers)
        for (auto& channel : lane) channel.clear();
    std::array<std::array<int, 16>, 3> carried{};
    for (auto& lane : carried) lane.fill(-1);
    std::vector<std::array<uint32_t, static_cast<size_t>(SysExGroup::Count)>> families;
    if (s.sysex) families.resize(static_cast<size_t>(cols));
    if (s.lyrics) pic.lyrics.assign(static_cast<size_t>(cols), 0);
    std::array<std::string, 16> firstProgram;
    std::array<bool, 16> plays{};
    std::array<bool, 16> drums{};
    std::map<int, std::string> drumNames;

    int32_t denominator = 4;  // the meter the stamps are made in, as the reader had it
    double latest = L.firstUnit;
    double lastSection = -1;
    std::string sectionName;
    for (size_t i = 0; i < source.eventCount(); ++i) {
        CMidiEvent& event = source.event(i);
        uint32_t category = event.categoryMask();
        if (category & Category::EndOfTrack) {
            if (isChunkHeader(event)) continue;  // stamped before the file's resolution is known
        }
        const double unit = unitOf(event.time(), denominator);
        latest = std::max(latest, unit);
        if (category & (Category::NoteOn | Category::NoteOff)) {
            int channel = event.byteAt(0) & 15;
            int key = event.byteAt(1) & 0x7F;
            auto& notes = open[static_cast<size_t>(channel) * 128 + static_cast<size_t>(key)];
            if (category & Category::NoteOn) {
                bool drum = event.usesDrumBank();
                notes.push_back({unit, event.byteAt(2), drum});
                plays[static_cast<size_t>(channel)] = true;
                if (drum) {
                    drums[static_cast<size_t>(channel)] = true;
                    if (!drumNames.count(key))
                        drumNames[key] = drumKeyName(ctx, key, static_cast<const CNoteOnEvent&>(event).bank);
                }
            } else if (!notes.empty()) {
                // The earliest sounding note of the key ends.
                paint(channel, key, notes.front(), unit);
                notes.erase(notes.begin());
            }
            continue;
        }
        if (category & Category::ControlChange) {
            int channel = event.byteAt(0) & 15;
            for (size_t lane = 0; lane < 3; ++lane) {
                if (event.length() < 3 || event.byteAt(1) != LaneControllers[lane]) continue;
                auto& values = pic.controllers[lane][static_cast<size_t>(channel)];
                int column = 0;
                if (inColumn(unit, column)) {
                    if (values.empty()) values.assign(static_cast<size_t>(cols), -1);
                    values[static_cast<size_t>(column)] = static_cast<int8_t>(event.byteAt(2) & 0x7F);
                } else if (unit < L.firstUnit) {
                    carried[lane][static_cast<size_t>(channel)] = event.byteAt(2) & 0x7F;
                }
            }
            continue;
        }
        if (category & Category::ProgramChange) {
            auto& change = static_cast<CProgramChangeEvent&>(event);
            int channel = change.channel();
            std::string name = programName(ctx, change.bank);
            if (firstProgram[static_cast<size_t>(channel)].empty()) firstProgram[static_cast<size_t>(channel)] = name;
            if (unit >= L.firstUnit && unit <= L.lastUnit) pic.programs.push_back({unit, channel, name});
            continue;
        }
        if (category & Category::SysEx) {
            int column = 0;
            if (!inColumn(unit, column)) continue;
            SysExGroup group = sysExGroupOf(sysExFamily(event.body()));
            ++families[static_cast<size_t>(column)][static_cast<size_t>(group)];
            continue;
        }
        if (!(category & Category::MetaGroup)) continue;
        switch (event.kind()) {
            case EventKind::TimeSignature:
                denominator = static_cast<const CTimeSignatureEvent&>(event).newDenominator();
                break;
            case EventKind::Tempo: {
                int32_t perQuarter = static_cast<const CTempoEvent&>(event).microsecondsPerQuarter();
                if (perQuarter > 0) pic.tempo.push_back({unit, 60e6 / perQuarter});
                break;
            }
            case EventKind::Marker: {
                std::string text = cutAtZero(static_cast<const CMetaEvent&>(event).payloadText());
                if (style && isSectionMarker(text)) {
                    if (lastSection >= 0) pic.sections.push_back({lastSection, unit, sectionName});
                    lastSection = unit;
                    sectionName = text;
                } else if (unit >= L.firstUnit && unit <= L.lastUnit && !text.empty()) {
                    pic.markers.push_back({unit, -1, text});
                }
                break;
            }
            case EventKind::Lyric: {
                int column = 0;
                if (inColumn(unit, column)) ++pic.lyrics[static_cast<size_t>(column)];
                break;
            }
            case EventKind::SequencerSpecific: {
                const auto& meta = static_cast<const CMetaEvent&>(event);
                if (meta.payloadAt(0) != 0x43 || meta.payloadAt(1) != 0x7B) break;
                if (unit < L.firstUnit || unit > L.lastUnit) break;
                if (meta.payloadAt(2) == 0x01)
                    pic.chords.push_back({unit, -1, ChordName(meta.payloadAt(3), meta.payloadAt(4), false)});
                else if (meta.payloadAt(2) == 0x02)
                    pic.chords.push_back({unit, -1, std::string("[") + rehearsalSectionName(meta.payloadAt(3)) + " " +
                                                        rehearsalVariationName(meta.payloadAt(3)) + "]"});
                break;
            }
            case EventKind::EndOfTrack:
                // Notes a track leaves sounding end with it.
                closeAll(unit);
                break;
            default: break;
        }
    }
    closeAll(latest);
    if (lastSection >= 0) pic.sections.push_back({lastSection, std::max(latest, L.lastUnit), sectionName});
    std::sort(pic.tempo.begin(), pic.tempo.end(), [](const Step& a, const Step& b) { return a.unit < b.unit; });

    // Controller values carried in from before the first bar shown.
    for (size_t lane = 0; lane < 3; ++lane)
        for (size_t channel = 0; channel < 16; ++channel) {
            int value = carried[lane][channel];
            if (value < 0) continue;
            auto& values = pic.controllers[lane][channel];
            if (values.empty()) values.assign(static_cast<size_t>(cols), -1);
            if (values[0] < 0) values[0] = static_cast<int8_t>(value);
        }

    // Each cell: the channel with most notes, shaded by its loudest.
    pic.cells.assign(static_cast<size_t>(rows) * cols, Cell{});
    for (size_t cell = 0; cell < pic.cells.size(); ++cell) {
        const Tally* t = &tallies[cell * 16];
        int best = -1;
        for (int channel = 0; channel < 16; ++channel)
            if (t[channel].count > 0 && (best < 0 || t[channel].count > t[best].count)) best = channel;
        if (best < 0) continue;
        pic.cells[cell] = {static_cast<int8_t>(best), t[best].velocity, t[best].onset != 0};
    }
    if (s.sysex) {
        pic.sysex.assign(static_cast<size_t>(cols), {SysExGroup::Other, 0});
        for (size_t column = 0; column < families.size(); ++column) {
            uint32_t total = 0, most = 0;
            SysExGroup winner = SysExGroup::Other;
            for (size_t f = 0; f < families[column].size(); ++f) {
                total += families[column][f];
                if (families[column][f] > most) {
                    most = families[column][f];
                    winner = static_cast<SysExGroup>(f);
                }
            }
            pic.sysex[column] = {winner, total};
        }
    }

    // Legend: every channel that plays or changes programs.
    for (int channel = 0; channel < 16; ++channel) {
        const std::string& program = firstProgram[static_cast<size_t>(channel)];
        if (!plays[static_cast<size_t>(channel)] && program.empty()) continue;
        std::string name = program.empty() ? (drums[static_cast<size_t>(channel)] ? "drums" : "no program change")
                                           : program;
        pic.legend.push_back({channel, displayText(name)});
    }
    for (auto& mark : pic.programs) mark.text = displayText(mark.text);
    for (auto& mark : pic.markers) mark.text = displayText(mark.text);
    for (auto& mark : pic.chords) mark.text = displayText(mark.text);
    for (auto& section : pic.sections) section.name = displayText(section.name);
    pic.drumNames.clear();
    for (int key : L.drumKeys) pic.drumNames.push_back(displayText(drumNames[key]));

    int perRow = std::max(1, static_cast<int>((L.width - 2 * Margin) / LegendEntryWidth));
    L.legendTop = L.plotBottom + 10;
    int legendRows = (static_cast<int>(pic.legend.size()) + perRow - 1) / perRow;
    L.height = static_cast<int>(std::ceil(L.legendTop + legendRows * LegendRowHeight + 4 * L.seconds + Margin + 12));

    // The title.
    std::string path = ctx.sourcePath;
    pic.title = displayText(std::filesystem::path(path).filename().string());
    std::string line;
    if (!s.songName.empty()) line += "\u201C" + displayText(s.songName) + "\u201D   ";
    switch (ctx.fileKind) {
        case FileKind::Midi: line += "MIDI file"; break;
        case FileKind::Style: line += "style file"; break;
        case FileKind::SysExBank: line += "SysEx bank"; break;
        default: line += "file of unknown kind"; break;
    }
    if (source.layout().smfFormatCode == SmfFormatCode::Format0) line += ", format 0";
    if (source.layout().smfFormatCode == SmfFormatCode::Format1) line += ", format 1";
    if (ctx.numberOfTracks > 0) line += strFormat(", %i track%s", ctx.numberOfTracks, ctx.numberOfTracks == 1 ? "" : "s");
    if (s.firstTempo > 0) line += strFormat(", %.4g bpm", 60e6 / s.firstTempo);
    if (L.seconds)
        line += ctx.timeBase.framesPerSecond == 29 ? std::string(", SMPTE 29.97 fps")
                                                   : strFormat(", SMPTE %i fps", ctx.timeBase.framesPerSecond);
    else if (ppqn > 0)
        line += strFormat(", %i PPQN", ppqn);
    line += ", length " + ctx.latestTime.text();
    pic.titleLines.push_back(line);
    if (style)
        pic.titleLines.push_back(std::string("style: CASM ") + (s.casm ? "present" : "absent") + ", OTS " +
                                 (ctx.summary.ots ? "present" : "absent"));
    return pic;
}

}  // namespace seqlens::picture
