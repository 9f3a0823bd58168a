// The overview picture of a parsed source: a piano roll (a row per drum key
// for drum channels), lanes for tempo, controllers, program changes, SysEx
// messages, markers, chords and lyrics, the sections of a style file as bands,
// and a title. Built from the events' own fields (no line text is formatted)
// and drawn with cairo to PNG, SVG or PDF.
//
// Geometry: x is musical time in quarter notes, taken from each event's
// bar:beat:tick as the protocol shows it (so bar lines and numbers agree with
// the protocol); SMPTE files are laid out in seconds.
//
// Dense files: the roll is a grid of cells, one pixel column wide and one key
// row high. Every note counts in each cell it covers; a cell shows the colour
// of the channel with most notes in it (the lower channel on a tie), shaded by
// the loudest velocity of that channel there. The SysEx lane does the same per
// column with the message families.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

#include "sysex/sysex_family.h"

namespace seqlens {

class CMidiSource;

namespace picture {

struct PictureOptions {
    int width = 1600;  // pixels
    // First and last bar shown (seconds in SMPTE files); 0 for the start and the end.
    int fromBar = 0;
    int toBar = 0;
};

enum class PictureFormat { Png, Svg, Pdf };

// By the path's extension in small or capital letters; none for any other.
std::optional<PictureFormat> pictureFormatOf(const std::string& path);

// The groups of SysEx families the SysEx lane tells apart by colour.
enum class SysExGroup : uint8_t { Universal, Gs, XgParameter, XgEffect, Keyboard, Other, Count };
// The group of a family: vocal harmony shows as an XG effect, bulk dumps and
// dump requests as XG parameters, keyboard and style messages as one group.
SysExGroup sysExGroupOf(SysExFamily family);
const char* sysExGroupName(SysExGroup family);

struct Rgb {
    double r, g, b;
};
// The colour of channel 0..15 and of a SysEx family.
Rgb channelColour(int channel);
Rgb groupColour(SysExGroup family);

// A lane below the roll.
enum class LaneKind { Tempo, Volume, Expression, Pan, Programs, SysEx, Texts, Lyrics };

struct Lane {
    LaneKind kind;
    const char* label;
    double top;
    double height;
};

// Where everything goes; all coordinates in pixels (points in SVG and PDF).
struct PictureLayout {
    int width = 0;
    int height = 0;
    double plotLeft = 0;   // x of `firstUnit`
    double plotRight = 0;  // x of `lastUnit`
    double firstUnit = 0;  // quarters (seconds in SMPTE files)
    double lastUnit = 0;
    bool seconds = false;
    double rulerTop = 0;
    double rollTop = 0;    // the melodic roll: rows from `highKey` down to `lowKey`
    double rowHeight = 0;
    int lowKey = 0;
    int highKey = -1;      // below lowKey when no melodic notes
    double drumTop = 0;    // a row per key of `drumKeys`
    double drumRowHeight = 0;
    std::vector<int> drumKeys;
    std::vector<Lane> lanes;
    double plotTop = 0;    // the section bands run from here to plotBottom
    double plotBottom = 0;
    double legendTop = 0;

    // The x of a position in quarters (seconds).
    double xOf(double unit) const;
    int columns() const;
    // Top of the row of a melodic key; of a drum key's row (-1 when it has none).
    double yOfKey(int key) const;
    double yOfDrumKey(int key) const;
    const Lane* lane(LaneKind kind) const;
};

// One roll cell as drawn: channel (-1 empty), shade velocity, a note starts here.
struct Cell {
    int8_t channel = -1;
    uint8_t velocity = 0;
    bool onset = false;
};

struct Mark {
    double unit;
    int channel;  // -1 when none
    std::string text;
};

struct Section {
    double from, to;
    std::string name;
};

struct Step {
    double unit;
    double value;
};

class Picture {
public:
    PictureLayout layout;
    std::string title;
    std::vector<std::string> titleLines;
    // Bar lines: position and bar number (every bar, or every second, fourth
    // ... where bars lie closer than three pixels); meter changes: position and "3/4".
    std::vector<std::pair<double, int>> bars;
    std::vector<Mark> meters;
    // Rows x columns, melodic rows first (high key first), then the drum rows.
    std::vector<Cell> cells;
    std::vector<std::string> drumNames;  // of layout.drumKeys
    std::vector<Step> tempo;  // beats per minute
    // Per lane of controller (volume, expression, pan) and channel: the
    // value at the end of each column, -1 where the column has none.
    std::array<std::array<std::vector<int8_t>, 16>, 3> controllers;
    std::vector<Mark> programs;
    // Per column: the family with most messages and their count (0: none).
    std::vector<std::pair<SysExGroup, uint32_t>> sysex;
    std::vector<Mark> markers;
    std::vector<Mark> chords;  // XF chords and rehearsal marks
    std::vector<uint32_t> lyrics;  // lyric events per column
    std::vector<Section> sections;
    // Channels that play or change programs: their colour and program name.
    std::vector<std::pair<int, std::string>> legend;

    const Cell& cell(int row, int column) const { return cells[static_cast<size_t>(row) * layout.columns() + column]; }
    int rowCount() const;
};

// How far the source reaches on the picture's axis: the bar of its last
// time stamp, or in SMPTE files the seconds up to it, rounded up.
struct SongExtent {
    int last = 0;
    bool seconds = false;
};
SongExtent songExtent(CMidiSource& source);

// Reads what to draw from the source's events.
Picture buildPicture(CMidiSource& source, const PictureOptions& options);

// Draws the picture with its top left corner at the origin of `cr`.
void drawPicture(cairo_t* cr, const Picture& picture);

// Writes the picture in the format of the path's extension. False with the
// cause in `error` when it cannot be written (nothing stays behind then).
bool savePicture(const Picture& picture, const std::string& path, std::string& error);

}  // namespace picture
}  // namespace seqlens
