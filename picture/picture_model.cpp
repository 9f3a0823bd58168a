// What the picture shows: the events gathered in one walk (gathering.h),
// then laid out from top to bottom, the time axis with its bar lines, the
// roll's cells, the lanes, the legend and the title, each from what the walk
// placed.
#include <algorithm>
#include <cmath>
#include <filesystem>
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define SEQLENS_PICTURE_THREADS 1
#include <exception>
#include <system_error>
#include <thread>
#endif

#include "core/text.h"
#include "picture/gathering.h"
#include "picture/picture.h"
#include "picture/picture_text.h"
#include "picture/time_axis.h"
#include "reader/source.h"

namespace seqlens::picture {

namespace {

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

// The stretch of the time axis shown: from the first bar asked for (or the
// start) to the end of the last (or of the song).
void chooseRange(PictureLayout& L, const Axis& axis, const SourceContext& ctx, const PictureOptions& options) {
    L.seconds = axis.seconds;
    if (L.seconds) {
        L.firstUnit = options.fromBar > 0 ? options.fromBar : 0;
        L.lastUnit = options.toBar > 0 ? options.toBar : std::ceil(secondsOf(ctx.latestTime, axis.base));
    } else {
        L.firstUnit = options.fromBar > 0 ? axis.meters.barStart(options.fromBar) : 0;
        L.lastUnit = options.toBar > 0 ? axis.meters.barStart(int64_t{options.toBar} + 1)
                                       : axis.meters.barStart(int64_t{ctx.latestTime.bar} + 1);
    }
    if (L.lastUnit <= L.firstUnit) L.lastUnit = L.firstUnit + 4;
}

// Title, section strip, ruler, the melodic roll, the drum rows and a lane
// for each kind of content there is, from top to bottom.
void layOut(PictureLayout& L, const Survey& s, bool style, int width) {
    L.width = std::clamp(width, MinWidth, MaxWidth);
    L.plotLeft = Margin + LabelWidth;
    L.plotRight = L.width - Margin - 4;
    double y = Margin + TitleHeight;
    L.plotTop = y;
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
}

// Bar lines and meter changes; seconds every 1, 5, 10, 20 ... in SMPTE files.
void markBars(Picture& pic, const MeterMap& meters) {
    const PictureLayout& L = pic.layout;
    if (L.seconds) {
        double step = 1;
        while ((L.lastUnit - L.firstUnit) / step * 24 > (L.plotRight - L.plotLeft)) step *= step == 1 ? 5 : 2;
        for (double t = std::ceil(L.firstUnit / step) * step; t <= L.lastUnit; t += step)
            pic.bars.push_back({t, static_cast<int>(t)});
        return;
    }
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
        pic.meters.push_back({segment.startQuarter, -1, strFormat("%i/%i", segment.numerator, segment.denominator)});
}

// The pixel columns of the plot, one per unit of its width.
class Columns {
public:
    explicit Columns(const PictureLayout& L)
        : first_(L.firstUnit), perUnit_((L.plotRight - L.plotLeft) / (L.lastUnit - L.firstUnit)),
          count_(L.columns()) {}
    int count() const { return count_; }
    // The column of a position, with its fraction.
    double of(double unit) const { return (unit - first_) * perUnit_; }
    // The column a position falls into; false when it lies outside the plot.
    bool contain(double unit, int& column) const {
        double c = std::floor(of(unit));
        if (c < 0 || c >= count_) return false;
        column = static_cast<int>(c);
        return true;
    }

private:
    double first_;
    double perUnit_;
    int count_;
};

// The fields of one roll cell per channel while the notes are counted.
struct Tally {
    uint16_t count = 0;
    uint8_t velocity = 0;
    uint8_t onset = 0;
};

// The roll: every note counts in each cell it covers; a cell shows the
// channel with most notes, shaded by its loudest. Row by row (the notes are
// kept by key), so that one row's counts stay in the cache; the rows are
// shared between two threads where the build has them.
void fillRoll(Picture& pic, const Placed& placed, double latest) {
    const PictureLayout& L = pic.layout;
    const Columns columns(L);
    const int cols = columns.count();
    const int melodicRows = L.highKey >= L.lowKey ? L.highKey - L.lowKey + 1 : 0;
    const int rows = melodicRows + static_cast<int>(L.drumKeys.size());
    std::array<int, 128> drumRow{};
    drumRow.fill(-1);
    for (size_t i = 0; i < L.drumKeys.size(); ++i)
        drumRow[static_cast<size_t>(L.drumKeys[i])] = melodicRows + static_cast<int>(i);
    auto rowOf = [&](uint8_t key, bool drum) {
        int row = drum ? drumRow[key & 0x7F] : L.highKey - key;
        return row >= 0 && row < rows ? row : -1;
    };
    // The stores and the notes still sounding at the end of each row.
    std::vector<std::vector<const NoteStore*>> stores(static_cast<size_t>(rows));
    std::vector<size_t> weight(static_cast<size_t>(rows), 0);
    for (size_t k = 0; k < placed.notes.size(); ++k) {
        if (placed.notes[k].size() == 0) continue;
        int row = rowOf(static_cast<uint8_t>(k & 0x7F), k >= 128);
        if (row < 0) continue;
        stores[static_cast<size_t>(row)].push_back(&placed.notes[k]);
        weight[static_cast<size_t>(row)] += placed.notes[k].size();
    }
    std::vector<std::vector<const NoteSpan*>> unended(static_cast<size_t>(rows));
    for (const NoteSpan& note : placed.unended) {
        int row = rowOf(note.key, note.drum);
        if (row >= 0) unended[static_cast<size_t>(row)].push_back(&note);
    }
    pic.cells.assign(static_cast<size_t>(rows) * cols, Cell{});

    auto fillRows = [&](int fromRow, int toRow) {
        std::vector<Tally> tallies(static_cast<size_t>(cols) * 16);
        auto paint = [&](const NoteSpan& note, double end) {
            double from = columns.of(note.start), to = columns.of(std::max(end, note.start));
            if (to < 0 || from >= cols) return;
            int first = static_cast<int>(std::floor(from));
            int last = std::max(first + 1, static_cast<int>(std::ceil(to)));
            int c0 = std::max(first, 0), c1 = std::min(last, cols);
            Tally* t = &tallies[static_cast<size_t>(c0) * 16 + note.channel];
            for (int c = c0; c < c1; ++c, t += 16) {
                if (t->count < UINT16_MAX) ++t->count;
                t->velocity = std::max(t->velocity, note.velocity);
            }
            if (first >= 0) tallies[static_cast<size_t>(first) * 16 + note.channel].onset = 1;
        };
        for (int row = fromRow; row < toRow; ++row) {
            const auto r = static_cast<size_t>(row);
            if (stores[r].empty() && unended[r].empty()) continue;
            std::fill(tallies.begin(), tallies.end(), Tally{});
            for (const NoteStore* store : stores[r])
                store->forEach([&paint](const NoteSpan& note) { paint(note, note.end); });
            for (const NoteSpan* note : unended[r]) paint(*note, latest);
            Cell* cells = &pic.cells[r * static_cast<size_t>(cols)];
            for (size_t c = 0; c < static_cast<size_t>(cols); ++c) {
                const Tally* t = &tallies[c * 16];
                int best = -1;
                for (int channel = 0; channel < 16; ++channel)
                    if (t[channel].count > 0 && (best < 0 || t[channel].count > t[best].count)) best = channel;
                if (best < 0) continue;
                cells[c] = {static_cast<int8_t>(best), t[best].velocity, t[best].onset != 0};
            }
        }
    };
#ifdef SEQLENS_PICTURE_THREADS
    // The second thread takes the rows after the one where half the notes are painted.
    size_t total = 0;
    for (size_t w : weight) total += w;
    if (total >= 200000 && rows >= 2) {
        int split = 0;
        for (size_t sum = 0; split < rows - 1 && sum + weight[static_cast<size_t>(split)] <= total / 2; ++split)
            sum += weight[static_cast<size_t>(split)];
        split = std::max(split, 1);
        // Memory may run out on either thread: the run then stops as on one.
        std::exception_ptr secondFailed;
        std::thread second;
        try {
            second = std::thread([&fillRows, &secondFailed, split, rows] {
                try {
                    fillRows(split, rows);
                } catch (...) {
                    secondFailed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            fillRows(0, rows);  // no second thread to be had
            return;
        }
        try {
            fillRows(0, split);
        } catch (...) {
            second.join();
            throw;
        }
        second.join();
        if (secondFailed) std::rethrow_exception(secondFailed);
        return;
    }
#endif
    fillRows(0, rows);
}

// Volume, expression and pan: per channel the value at the end of each
// column, and the value carried in from before the first bar shown.
void fillControllerLanes(Picture& pic, const Placed& placed) {
    const Columns columns(pic.layout);
    const size_t cols = static_cast<size_t>(columns.count());
    std::array<std::array<int, 16>, 3> carried{};
    for (auto& lane : carried) lane.fill(-1);
    for (const ControllerValue& change : placed.controllers) {
        auto& values = pic.controllers[change.lane][change.channel];
        int column = 0;
        if (columns.contain(change.unit, column)) {
            if (values.empty()) values.assign(cols, -1);
            values[static_cast<size_t>(column)] = change.value;
        } else if (change.unit < pic.layout.firstUnit) {
            carried[change.lane][change.channel] = change.value;
        }
    }
    for (size_t lane = 0; lane < 3; ++lane)
        for (size_t channel = 0; channel < 16; ++channel) {
            int value = carried[lane][channel];
            if (value < 0) continue;
            auto& values = pic.controllers[lane][channel];
            if (values.empty()) values.assign(cols, -1);
            if (values[0] < 0) values[0] = static_cast<int8_t>(value);
        }
}

// The SysEx lane: per column the group with most messages and their count;
// the lyrics lane: lyric events per column.
void fillCountLanes(Picture& pic, const Placed& placed, const Survey& s) {
    const Columns columns(pic.layout);
    const size_t cols = static_cast<size_t>(columns.count());
    int column = 0;
    if (s.sysex) {
        std::vector<std::array<uint32_t, static_cast<size_t>(SysExGroup::Count)>> groups(cols);
        for (const SysExMark& mark : placed.sysex)
            if (columns.contain(mark.unit, column))
                ++groups[static_cast<size_t>(column)][static_cast<size_t>(mark.group)];
        pic.sysex.assign(cols, {SysExGroup::Other, 0});
        for (size_t c = 0; c < cols; ++c) {
            uint32_t total = 0, most = 0;
            SysExGroup winner = SysExGroup::Other;
            for (size_t g = 0; g < groups[c].size(); ++g) {
                total += groups[c][g];
                if (groups[c][g] > most) {
                    most = groups[c][g];
                    winner = static_cast<SysExGroup>(g);
                }
            }
            pic.sysex[c] = {winner, total};
        }
    }
    if (s.lyrics) {
        pic.lyrics.assign(cols, 0);
        for (double unit : placed.lyrics)
            if (columns.contain(unit, column)) ++pic.lyrics[static_cast<size_t>(column)];
    }
}

// A style's section markers; "SFF1", "SFF2" and "SInt" mark the file, not a section.
bool isSectionMarker(const std::string& text) { return text != "SFF1" && text != "SFF2" && text != "SInt"; }

// Tempo steps, programs, markers, chords and a style's sections (each from
// its marker to the next, the last to the end of the song), their texts made
// fit for drawing; marks outside the range shown are left out.
void placeMarks(Picture& pic, const Placed& placed, bool style, double latest) {
    const PictureLayout& L = pic.layout;
    auto shown = [&L](double unit) { return unit >= L.firstUnit && unit <= L.lastUnit; };
    pic.tempo = placed.tempo;
    std::sort(pic.tempo.begin(), pic.tempo.end(), [](const Step& a, const Step& b) { return a.unit < b.unit; });
    for (const Mark& mark : placed.programs)
        if (shown(mark.unit)) pic.programs.push_back({mark.unit, mark.channel, displayText(mark.text)});
    double sectionStart = -1;  // none yet
    std::string sectionName;
    for (const Mark& mark : placed.markers) {
        if (style && isSectionMarker(mark.text)) {
            if (sectionStart >= 0) pic.sections.push_back({sectionStart, mark.unit, displayText(sectionName)});
            sectionStart = mark.unit;
            sectionName = mark.text;
        } else if (shown(mark.unit)) {
            pic.markers.push_back({mark.unit, mark.channel, displayText(mark.text)});
        }
    }
    if (sectionStart >= 0)
        pic.sections.push_back({sectionStart, std::max(latest, L.lastUnit), displayText(sectionName)});
    for (const Mark& mark : placed.chords)
        if (shown(mark.unit)) pic.chords.push_back({mark.unit, mark.channel, displayText(mark.text)});
}

// Every channel that plays or changes programs, with its first program; the
// names of the drum rows. The legend's rows set the picture's height.
void makeLegend(Picture& pic, const Placed& placed) {
    PictureLayout& L = pic.layout;
    for (size_t channel = 0; channel < 16; ++channel) {
        const std::string& program = placed.firstProgram[channel];
        if (!placed.plays[channel] && program.empty()) continue;
        std::string name = program.empty() ? (placed.drums[channel] ? "drums" : "no program change") : program;
        pic.legend.push_back({static_cast<int>(channel), displayText(name)});
    }
    for (int key : L.drumKeys) {
        auto it = placed.drumNames.find(key);
        pic.drumNames.push_back(displayText(it == placed.drumNames.end() ? std::string() : it->second));
    }
    int perRow = std::max(1, static_cast<int>((L.width - 2 * Margin) / LegendEntryWidth));
    L.legendTop = L.plotBottom + 10;
    int legendRows = (static_cast<int>(pic.legend.size()) + perRow - 1) / perRow;
    L.height = static_cast<int>(std::ceil(L.legendTop + legendRows * LegendRowHeight + 4 * L.seconds + Margin + 12));
}

// The file's name, then what it is: song name, kind, format, tracks, first
// tempo, resolution and length; for a style whether CASM and OTS data are there.
void writeTitle(Picture& pic, const CMidiSource& source, const Survey& s) {
    const SourceContext& ctx = source.context();
    pic.title = displayText(std::filesystem::path(ctx.sourcePath).filename().string());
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
    if (pic.layout.seconds)
        line += ctx.timeBase.framesPerSecond == 29 ? std::string(", SMPTE 29.97 fps")
                                                   : strFormat(", SMPTE %i fps", ctx.timeBase.framesPerSecond);
    else if (ctx.timeBase.ppqn > 0)
        line += strFormat(", %i PPQN", ctx.timeBase.ppqn);
    line += ", length " + ctx.latestTime.text();
    pic.titleLines.push_back(line);
    if (ctx.fileKind == FileKind::Style)
        pic.titleLines.push_back(std::string("style: CASM ") + (s.casm ? "present" : "absent") + ", OTS " +
                                 (ctx.summary.ots ? "present" : "absent"));
}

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
    const Gathering gathering = gather(source);
    const Survey& s = gathering.survey();
    const Placed& placed = gathering.placed();
    const Axis axis = gathering.wholeAxis();
    const SourceContext& ctx = source.context();

    Picture pic;
    chooseRange(pic.layout, axis, ctx, options);
    const bool style = ctx.fileKind == FileKind::Style;
    layOut(pic.layout, s, style, options.width);
    markBars(pic, axis.meters);
    // Notes still sounding at the end, and the last section, run to the latest event.
    const double latest = std::max(pic.layout.firstUnit, placed.latest);
    fillRoll(pic, placed, latest);
    fillControllerLanes(pic, placed);
    fillCountLanes(pic, placed, s);
    placeMarks(pic, placed, style, latest);
    makeLegend(pic, placed);
    writeTitle(pic, source, s);
    return pic;
}

}  // namespace seqlens::picture
