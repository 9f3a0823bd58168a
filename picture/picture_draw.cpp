// Draws a Picture on a Canvas: one drawing code for every backend.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/text.h"
#include "events/names.h"
#include "picture/canvas.h"
#include "picture/picture.h"

namespace seqlens::picture {

namespace {

// Channel colours: sixteen hues apart enough to tell neighbours apart.
constexpr Rgb ChannelColours[16] = {
    {0.12, 0.47, 0.71}, {1.00, 0.50, 0.05}, {0.17, 0.63, 0.17}, {0.84, 0.15, 0.16},
    {0.58, 0.40, 0.74}, {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.50, 0.50, 0.00},
    {0.09, 0.75, 0.81}, {0.20, 0.20, 0.20}, {0.00, 0.00, 0.55}, {0.65, 0.34, 0.00},
    {0.00, 0.45, 0.35}, {0.60, 0.00, 0.30}, {0.40, 0.60, 0.90}, {0.75, 0.65, 0.00},
};

// Read by groupColour, which indexes this table by the SysExGroup value and maps any index past
// the end to the last entry, so the entries follow the order of the SysExGroup values.
constexpr Rgb GroupColours[] = {
    {0.10, 0.60, 0.10},  // universal
    {0.85, 0.10, 0.10},  // GS
    {0.10, 0.30, 0.90},  // XG parameter
    {0.90, 0.55, 0.00},  // XG effect
    {0.60, 0.10, 0.70},  // keyboard and style
    {0.45, 0.45, 0.45},  // other
};

// Shared colours: Grid is used for the bar lines, LaneBackground for the lane frames, and
// BlackKeyRow for the black-key rows and every second drum row.
constexpr Rgb White{1, 1, 1};
constexpr Rgb Ink{0.10, 0.10, 0.10};
constexpr Rgb Grid{0.80, 0.80, 0.80};
constexpr Rgb LaneBackground{0.965, 0.965, 0.965};
constexpr Rgb BlackKeyRow{0.94, 0.94, 0.94};

// Straight-line blend per component: t = 0 gives a and t = 1 gives b. For example, t = 0.5 between
// White and {0.12, 0.47, 0.71} gives {0.56, 0.735, 0.855}.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// These helpers only forward to the Canvas, so the drawing code below reads alike for every
// backend.
void fillRect(Canvas& cv, double x, double y, double w, double h, Rgb c) { cv.fillRect(x, y, w, h, c); }

void font(Canvas& cv, double size, bool bold = false) { cv.setFont(size, bold); }

double textWidth(Canvas& cv, const std::string& text) { return cv.textWidth(text); }

void text(Canvas& cv, double x, double baseline, const std::string& s, Rgb c) { cv.text(x, baseline, s, c); }

// A vertical line one pixel wide covering the pixel column of x.
void vline(Canvas& cv, double x, double top, double bottom, Rgb c) {
    // Centring the 1-pixel stroke on the middle of the column keeps it in one pixel column instead
    // of smearing over two; x = 120.7 draws at 120.5.
    double px = std::floor(x) + 0.5;
    cv.strokeLine({{px, top}, {px, bottom}}, c, 1);
}

bool isBlackKey(int key) {
    // Pitch class with C at 0: key 61 gives 1, which counts as a black key.
    int pc = key % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

Rgb sectionColour(const std::string& name) {
    // rfind with position 0 is a prefix test, so "Main A" and "Main B" share one colour; any name
    // with none of these prefixes gets grey.
    if (name.rfind("Intro", 0) == 0) return {0.80, 0.93, 0.80};
    if (name.rfind("Main", 0) == 0) return {0.82, 0.88, 0.98};
    if (name.rfind("Fill", 0) == 0) return {0.99, 0.90, 0.78};
    if (name.rfind("Ending", 0) == 0) return {0.98, 0.82, 0.82};
    return {0.90, 0.90, 0.90};
}

// Texts along a lane: each starts at its mark and is left out where it would
// run into the one before it in the same row.
void markTexts(Canvas& cv, const PictureLayout& L, const std::vector<Mark>& marks, double top, int rowCount,
               double rowStep, Rgb fallback, bool ticks) {
    // rowEnd[r] is the x where row r is free again; the start value of -1e9 lets the first mark
    // fit in any row.
    std::vector<double> rowEnd(static_cast<size_t>(rowCount), -1e9);
    int row = 0;
    for (const Mark& mark : marks) {
        double x = L.xOf(mark.unit);
        // The half-pixel slack keeps marks that sit exactly on a plot edge.
        if (x < L.plotLeft - 0.5 || x > L.plotRight + 0.5) continue;
        // Marks with a negative channel, such as meter or marker marks, take the caller's fallback
        // colour.
        Rgb colour = mark.channel >= 0 ? channelColour(mark.channel) : fallback;
        if (ticks) cv.fillPolygon({{x - 3, top}, {x + 3, top}, {x, top + 5}}, colour);
        // The first row with room, starting with the one after the last used.
        for (int tried = 0; tried < rowCount; ++tried) {
            // Round robin: with rowCount 2 and row 1, row 1 is tried first, then row 0. If no row
            // has room, the text is dropped, but its tick is still drawn.
            int r = (row + tried) % rowCount;
            if (rowEnd[static_cast<size_t>(r)] < x) {
                double baseline = top + (ticks ? 13 : 9) + r * rowStep;
                text(cv, x + (ticks ? 1 : 2), baseline, mark.text, colour);
                // The 6-pixel margin keeps consecutive texts in a row from touching.
                rowEnd[static_cast<size_t>(r)] = x + textWidth(cv, mark.text) + 6;
                row = (r + 1) % rowCount;
                break;
            }
        }
    }
}

void drawTitle(Canvas& cv, const Picture& pic) {
    font(cv, 15, true);
    text(cv, 8, 24, pic.title, Ink);
    font(cv, 10.5);
    // Detail lines start below the bold title and step down 14 pixels each, so three lines sit at
    // baselines 42, 56 and 70.
    double baseline = 42;
    for (const std::string& line : pic.titleLines) {
        text(cv, 8, baseline, line, {0.25, 0.25, 0.25});
        baseline += 14;
    }
}

void drawSections(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    font(cv, 9, true);
    for (const Section& section : pic.sections) {
        // Both ends are clamped to the plot; a section lying wholly outside the range then gives
        // x1 <= x0 and is skipped.
        double x0 = std::max(L.xOf(section.from), L.plotLeft);
        double x1 = std::min(L.xOf(section.to), L.plotRight);
        if (x1 <= x0) continue;
        Rgb c = sectionColour(section.name);
        cv.fillRect(x0, L.plotTop, x1 - x0, L.plotBottom - L.plotTop, c, 0.6);
        // The name is clipped to the section's own width and to the strip above the ruler, so a
        // long name cannot spill into the next section or the ruler.
        cv.pushClip(x0, L.plotTop, x1 - x0, L.rulerTop - L.plotTop);
        text(cv, x0 + 3, L.plotTop + 12, section.name, Ink);
        cv.popClip();
        vline(cv, x0, L.plotTop, L.plotBottom, {0.45, 0.45, 0.45});
    }
}

void drawRollBackground(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    double width = L.plotRight - L.plotLeft;
    font(cv, 8);
    // Rows go from highKey down, matching yOfKey, which places highKey at rollTop and each lower
    // key one rowHeight further down.
    for (int key = L.highKey; key >= L.lowKey; --key) {
        double y = L.yOfKey(key);
        if (isBlackKey(key)) fillRect(cv, L.plotLeft, y, width, L.rowHeight, BlackKeyRow);
        // Each C row gets a line at its bottom edge and its note name 24 pixels left of the plot.
        if (key % 12 == 0) {
            fillRect(cv, L.plotLeft, y + L.rowHeight - 1, width, 1, {0.87, 0.87, 0.87});
            text(cv, L.plotLeft - 24, y + L.rowHeight, NoteName(key), Ink);
        }
    }
    for (size_t i = 0; i < L.drumKeys.size(); ++i) {
        // Drum rows are stacked from drumTop in the order of L.drumKeys, and pic.drumNames is
        // indexed the same way.
        double y = L.drumTop + static_cast<double>(i) * L.drumRowHeight;
        if (i % 2 == 1) fillRect(cv, L.plotLeft, y, width, L.drumRowHeight, BlackKeyRow);
        // Names are drawn only when a row is at least 7 pixels tall, clipped so they end before
        // the plot.
        if (L.drumRowHeight >= 7) {
            cv.pushClip(0, y, L.plotLeft - 2, L.drumRowHeight);
            text(cv, 8, y + L.drumRowHeight - 1.5, pic.drumNames[i], Ink);
            cv.popClip();
        }
    }
    if (!L.drumKeys.empty()) fillRect(cv, L.plotLeft, L.drumTop - 2, width, 1, {0.6, 0.6, 0.6});
}

void drawBars(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    font(cv, 9);
    double gridTop = L.rulerTop + 15;
    // Numbers on every `every`-th line, at least 30 pixels apart.
    int every = 1;
    // The distance between the first two bar lines estimates the spacing; with fewer than two
    // bars, 100 keeps every at 1.
    double spacing = pic.bars.size() >= 2 ? L.xOf(pic.bars[1].first) - L.xOf(pic.bars[0].first) : 100;
    // The spacing > 0 guard keeps the doubling loop finite. A spacing of 9 pixels gives every = 4,
    // since 9 × 4 = 36 ≥ 30.
    if (spacing > 0)
        while (spacing * every < 30) every *= 2;
    double lastLabel = -1e9;
    for (size_t i = 0; i < pic.bars.size(); ++i) {
        const auto& [unit, number] = pic.bars[i];
        double x = L.xOf(unit);
        if (x < L.plotLeft - 0.5 || x > L.plotRight + 0.5) continue;
        vline(cv, x, gridTop, L.plotBottom, Grid);
        // The 28-pixel check since the last label also catches lines that come closer than the
        // first pair did.
        if (i % static_cast<size_t>(every) == 0 && x - lastLabel >= 28) {
            vline(cv, x, L.rulerTop + 3, gridTop, {0.4, 0.4, 0.4});
            text(cv, x + 2, L.rulerTop + 11, L.seconds ? strFormat("%is", number) : strFormat("%i", number), Ink);
            lastLabel = x;
        }
    }
    font(cv, 8, true);
    // Meter texts such as "3/4" go in the lower half of the ruler.
    for (const Mark& meter : pic.meters) {
        double x = L.xOf(meter.unit);
        if (x < L.plotLeft - 0.5 || x > L.plotRight + 0.5) continue;
        text(cv, x + 2, L.rulerTop + 20, meter.text, {0.70, 0.10, 0.10});
    }
}

void drawCells(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    const int cols = L.columns();
    // highKey < lowKey means the layout has no melodic keys, so there are zero melodic rows and
    // every row is a drum row.
    const int melodicRows = L.highKey >= L.lowKey ? L.highKey - L.lowKey + 1 : 0;
    for (int row = 0; row < pic.rowCount(); ++row) {
        double y = row < melodicRows ? L.rollTop + row * L.rowHeight
                                     : L.drumTop + (row - melodicRows) * L.drumRowHeight;
        double h = row < melodicRows ? L.rowHeight : L.drumRowHeight;
        // Only rows taller than 3 pixels lose a pixel to the gap, so thin rows stay visible.
        if (h > 3) h -= 1;  // a gap between the rows
        int c = 0;
        // Adjacent equal cells are merged into one rectangle to reduce drawing calls.
        while (c < cols) {
            const Cell& first = pic.cell(row, c);
            if (first.channel < 0) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < cols) {
                const Cell& next = pic.cell(row, end);
                // A run ends at a change of channel or velocity, or at a cell where a note starts,
                // so a repeated note begins its own rectangle.
                if (next.channel != first.channel || next.velocity != first.velocity || next.onset) break;
                ++end;
            }
            // Velocity as shade: soft notes pale, loud ones in the full colour.
            Rgb colour = mix(White, channelColour(first.channel), 0.3 + 0.7 * first.velocity / 127.0);
            // Cell column c is pixel column plotLeft + c, one column per pixel.
            fillRect(cv, L.plotLeft + c, y, end - c, h, colour);
            c = end;
        }
    }
}

void laneFrame(Canvas& cv, const PictureLayout& L, const Lane& lane) {
    fillRect(cv, L.plotLeft, lane.top, L.plotRight - L.plotLeft, lane.height, LaneBackground);
    font(cv, 9);
    text(cv, 8, lane.top + 11, lane.label, Ink);
}

void drawTempo(Canvas& cv, const Picture& pic, const Lane& lane) {
    const PictureLayout& L = pic.layout;
    if (pic.tempo.empty()) return;
    // The tempo range over all steps decides both the label and the vertical scale.
    double lo = pic.tempo.front().value, hi = lo;
    for (const Step& step : pic.tempo) {
        lo = std::min(lo, step.value);
        hi = std::max(hi, step.value);
    }
    font(cv, 8);
    text(cv, 8, lane.top + 22, hi - lo < 0.05 ? strFormat("%.4g bpm", lo) : strFormat("%.4g-%.4g bpm", lo, hi),
         {0.4, 0.4, 0.4});
    // A flat tempo would make hi - lo zero in yOf; widening the range by 10 bpm each way avoids
    // the division by zero and draws the line mid-lane.
    if (hi - lo < 1e-9) {
        lo -= 10;
        hi += 10;
    }
    // lo maps to 3 pixels above the lane bottom and hi to 3 pixels below its top. With top 500 and
    // height 40, lo maps to 537 and hi to 503.
    auto yOf = [&](double bpm) { return lane.top + lane.height - 3 - (bpm - lo) / (hi - lo) * (lane.height - 6); };
    cv.pushClip(L.plotLeft, lane.top, L.plotRight - L.plotLeft, lane.height);
    double x = L.xOf(pic.tempo.front().unit);
    // The start is clamped to just left of the plot, so a tempo set before the range begins enters
    // from the left edge; the clip hides the rest.
    std::vector<Point> line{{std::max(x, L.plotLeft - 2), yOf(pic.tempo.front().value)}};
    for (size_t i = 1; i < pic.tempo.size(); ++i) {
        double next = L.xOf(pic.tempo[i].unit);
        // A step shape: the horizontal run holds the previous value up to the change, then a
        // vertical jump reaches the new value.
        line.push_back({next, yOf(pic.tempo[i - 1].value)});
        line.push_back({next, yOf(pic.tempo[i].value)});
    }
    // The last tempo continues past the right edge.
    line.push_back({L.plotRight + 2, yOf(pic.tempo.back().value)});
    cv.strokeLine(line, {0.75, 0.10, 0.10}, 1.5);
    cv.popClip();
}

void drawController(Canvas& cv, const Picture& pic, const Lane& lane, size_t index) {
    const PictureLayout& L = pic.layout;
    std::vector<Point> line;
    for (int channel = 0; channel < 16; ++channel) {
        const auto& values = pic.controllers[index][static_cast<size_t>(channel)];
        if (values.empty()) continue;
        // Value 0 maps 2 pixels above the lane bottom and 127 to 2 pixels below its top; the +0.5
        // centres the line on a pixel.
        auto yOf = [&](int v) { return lane.top + lane.height - 2 - v / 127.0 * (lane.height - 4) + 0.5; };
        line.clear();
        int current = -1;
        for (size_t c = 0; c < values.size(); ++c) {
            int v = values[c];
            // -1 marks a column with no change for this channel.
            if (v < 0) continue;
            double x = L.plotLeft + static_cast<double>(c);
            // The value so far is held up to this column before the jump, which draws steps
            // instead of slopes.
            if (current >= 0) line.push_back({x, yOf(current)});
            line.push_back({x, yOf(v)});
            current = v;
        }
        if (current >= 0) {
            line.push_back({L.plotRight, yOf(current)});
            cv.strokeLine(line, channelColour(channel), 1);
        }
    }
}

void drawSysEx(Canvas& cv, const Picture& pic, const Lane& lane) {
    const PictureLayout& L = pic.layout;
    for (size_t c = 0; c < pic.sysex.size(); ++c) {
        auto [family, count] = pic.sysex[c];
        if (count == 0) continue;
        // One message fills half the lane; many reach the top.
        double h = std::min(1.0, 0.5 + 0.1 * std::log2(static_cast<double>(count))) * lane.height;
        fillRect(cv, L.plotLeft + static_cast<double>(c), lane.top + lane.height - h, 1, h, groupColour(family));
    }
}

void drawLyrics(Canvas& cv, const Picture& pic, const Lane& lane) {
    const PictureLayout& L = pic.layout;
    uint32_t most = 0;
    // Bars are scaled to the busiest column.
    for (uint32_t n : pic.lyrics) most = std::max(most, n);
    if (most == 0) return;
    for (size_t c = 0; c < pic.lyrics.size(); ++c) {
        if (pic.lyrics[c] == 0) continue;
        // With most = 4, a count of 1 and a lane height of 18, h is 16 × 1 / 4 = 4; the 2-pixel
        // floor keeps a single lyric visible in busy songs.
        double h = std::max(2.0, (lane.height - 2) * pic.lyrics[c] / most);
        fillRect(cv, L.plotLeft + static_cast<double>(c), lane.top + lane.height - h, 1, h, {0.55, 0.25, 0.65});
    }
}

void drawLanes(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    for (const Lane& lane : L.lanes) {
        cv.pushClip(L.plotLeft, lane.top, L.plotRight - L.plotLeft, lane.height);
        font(cv, 8);
        switch (lane.kind) {
            // Tempo is drawn after the clip is popped, because drawTempo writes its range label
            // left of the plot and sets its own clip.
            case LaneKind::Tempo: break;
            case LaneKind::Volume: drawController(cv, pic, lane, 0); break;
            case LaneKind::Expression: drawController(cv, pic, lane, 1); break;
            case LaneKind::Pan: drawController(cv, pic, lane, 2); break;
            // Programs use two text rows 11 pixels apart, each with a tick at its mark.
            case LaneKind::Programs: markTexts(cv, L, pic.programs, lane.top, 2, 11, Ink, true); break;
            case LaneKind::SysEx: drawSysEx(cv, pic, lane); break;
            case LaneKind::Texts:
                // Markers and chords each get a single row, with the chords 14 pixels lower.
                markTexts(cv, L, pic.markers, lane.top + 1, 1, 0, Ink, false);
                markTexts(cv, L, pic.chords, lane.top + 15, 1, 0, {0.05, 0.25, 0.65}, false);
                break;
            case LaneKind::Lyrics: drawLyrics(cv, pic, lane); break;
        }
        cv.popClip();
        if (lane.kind == LaneKind::Tempo) drawTempo(cv, pic, lane);
    }
}

void drawLegend(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    font(cv, 9);
    double x = 8, y = L.legendTop;
    for (const auto& [channel, name] : pic.legend) {
        // An entry wraps to a new row when 200 pixels would not fit before the right edge.
        if (x + 200 > L.width) {
            x = 8;
            y += 15;
        }
        fillRect(cv, x, y + 2, 10, 10, channelColour(channel));
        // Channels are shown counting from 1, so channel 9 reads "ch 10".
        text(cv, x + 14, y + 11, strFormat("ch %i  ", channel + 1) + name, Ink);
        x += 210;
    }
    // With any SysEx column, a further row lists the colour of every group.
    if (!pic.sysex.empty()) {
        x = 8;
        y += 15;
        text(cv, x, y + 11, "SysEx:", Ink);
        x += 44;
        for (int f = 0; f < static_cast<int>(SysExGroup::Count); ++f) {
            auto family = static_cast<SysExGroup>(f);
            fillRect(cv, x, y + 2, 10, 10, groupColour(family));
            text(cv, x + 14, y + 11, sysExGroupName(family), Ink);
            // Each step moves past the 10-pixel swatch, the gaps and the name.
            x += 22 + textWidth(cv, sysExGroupName(family));
        }
    }
}

}  // namespace

// The mask wraps any channel into 0..15, so 17 maps to 1.
Rgb channelColour(int channel) { return ChannelColours[channel & 15]; }

Rgb groupColour(SysExGroup family) {
    size_t index = static_cast<size_t>(family);
    return index < std::size(GroupColours) ? GroupColours[index] : GroupColours[std::size(GroupColours) - 1];
}

void drawPicture(Canvas& cv, const Picture& pic) {
    const PictureLayout& L = pic.layout;
    // Layers are painted from back to front: background, lane frames, roll rows, sections, bar
    // lines, then the cells over them.
    fillRect(cv, 0, 0, L.width, L.height, White);
    for (const Lane& lane : L.lanes) laneFrame(cv, L, lane);
    drawRollBackground(cv, pic);
    drawSections(cv, pic);
    drawBars(cv, pic);
    drawCells(cv, pic);
    if (cv.raster()) {
        // The title lies above the plot, the lanes and the legend below the
        // roll: drawn before them, it lets the rows down to the lanes go.
        drawTitle(cv, pic);
        // Once the title is drawn, everything above the first lane, or above the legend when there
        // are no lanes, is final.
        cv.rowsDone(L.lanes.empty() ? L.legendTop : L.lanes.front().top);
        drawLanes(cv, pic);
        cv.rowsDone(L.legendTop);
        drawLegend(cv, pic);
        return;
    }
    // Other canvases draw the same layers without passing finished rows to the canvas.
    drawLanes(cv, pic);
    drawTitle(cv, pic);
    drawLegend(cv, pic);
}

}  // namespace seqlens::picture
