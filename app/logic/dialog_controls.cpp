/*
 * Holds the main dialog's constant tables of check boxes, other controls and file pickers, plus
 * the text helpers the dialog uses to fill its fields. The rows for event kinds and switches are
 * built at compile time from the event-kind and switch tables, so their captions and mask bits
 * follow those tables. The filter helpers split a picker's '|'-separated filter into name and
 * pattern pairs and rewrite them for the desktop file dialog. The UTF-8 helpers count any byte
 * that is not a continuation byte as one character; path shortening and the command-line length
 * cap are built on them.
 */
#include "app/logic/dialog_controls.h"

#include <algorithm>
#include <array>

namespace seqlens {

namespace {

constexpr BoxRule B = BoxRule::Bits;

// The dialog's "Chunk Events" box sets this meta-mask bit beside the bit of
// End of Track; no event carries it.
constexpr uint32_t ChunkEventsExtraMetaBit = 0x10000;

// The box of a kind: caption and bits from the table of event kinds.
constexpr CheckBoxRecord kindBox(int control, EventKind kind, int x, int y) {
    const EventKindRecord& row = eventKind(kind);
    FilterBits bits = filterBits(row);
    if (kind == EventKind::EndOfTrack) bits.meta |= ChunkEventsExtraMetaBit;
    // Kinds marked metaKind get BoxRule::Meta, so ticking them also drives the meta category bits;
    // all other kinds get plain Bits.
    return {control, row.caption, row.metaKind ? BoxRule::Meta : BoxRule::Bits, bits.event, bits.channel, bits.meta,
            x, y};
}

// The box of a switch of the event mask: caption and bit from the table of switches.
constexpr CheckBoxRecord switchBox(int control, uint32_t bit, int x, int y) {
    // A switch box touches only the event mask: its channel and meta bits stay zero.
    return {control, findSwitch(bit)->caption, BoxRule::Bits, bit, 0, 0, x, y};
}

// The channel boxes: columns x 15 ... 324, "1:" to "8:" on y 155, "9:" to "16:" on y 171.
constexpr std::array<CheckBoxRecord, 45> CheckBoxes{{
    kindBox(1035, EventKind::NoteOff, 20, 108),
    kindBox(1036, EventKind::Aftertouch, 149, 108),
    kindBox(1037, EventKind::ControlChange, 290, 108),
    kindBox(1038, EventKind::ProgramChange, 20, 124),
    kindBox(1039, EventKind::ChannelPressure, 149, 124),
    kindBox(1040, EventKind::PitchWheel, 290, 124),
    {1016, "1:", B, 0, 0x1, 0, 15, 155},
    {1017, "2:", B, 0, 0x2, 0, 56, 155},
    {1018, "3:", B, 0, 0x4, 0, 100, 155},
    {1020, "4:", B, 0, 0x8, 0, 145, 155},
    {1022, "5:", B, 0, 0x10, 0, 200, 155},
    {1025, "6:", B, 0, 0x20, 0, 243, 155},
    {1026, "7:", B, 0, 0x40, 0, 283, 155},
    {1028, "8:", B, 0, 0x80, 0, 324, 155},
    {1023, "9:", B, 0, 0x100, 0, 15, 171},
    {1029, "10:", B, 0, 0x200, 0, 56, 171},
    {1030, "11:", B, 0, 0x400, 0, 100, 171},
    {1031, "12:", B, 0, 0x800, 0, 145, 171},
    {1024, "13:", B, 0, 0x1000, 0, 200, 171},
    {1032, "14:", B, 0, 0x2000, 0, 243, 171},
    {1033, "15:", B, 0, 0x4000, 0, 283, 171},
    {1034, "16:", B, 0, 0x8000, 0, 324, 171},
    {Control::SelectAllMidi, "Select / Deselect All", BoxRule::SelectAllMidi, 0, 0, 0, 74, 186},
    switchBox(1007, EventSwitch::HexChannel, 211, 186),
    kindBox(1044, EventKind::Text, 20, 221),
    kindBox(1055, EventKind::Tempo, 89, 221),
    kindBox(1011, EventKind::Copyright, 161, 221),
    kindBox(1057, EventKind::SequencerSpecific, 239, 221),
    kindBox(1048, EventKind::Lyric, 304, 221),
    kindBox(1054, EventKind::TimeSignature, 20, 237),
    kindBox(1058, EventKind::KeySignature, 89, 237),
    kindBox(1047, EventKind::InstrumentName, 161, 237),
    kindBox(1043, EventKind::SequenceNumber, 239, 237),
    kindBox(1046, EventKind::TrackName, 304, 237),
    kindBox(1051, EventKind::ChannelPrefix, 20, 253),
    kindBox(1052, EventKind::Port, 89, 253),
    kindBox(1053, EventKind::EndOfTrack, 161, 253),
    kindBox(1050, EventKind::CuePoint, 239, 253),
    kindBox(1049, EventKind::Marker, 304, 253),
    kindBox(1056, EventKind::SmpteOffset, 20, 269),
    {Control::SelectAllMeta, "Select / Deselect All", BoxRule::SelectAllMeta, 0, 0, 0, 74, 283},
    switchBox(1075, EventSwitch::HexMeta, 209, 283),
    kindBox(1006, EventKind::SysEx, 15, 314),
    switchBox(1074, EventSwitch::HexSysEx, 94, 314),
    switchBox(Control::Summary, EventSwitch::Summary, 287, 314),
}};

constexpr ControlKind G = ControlKind::GroupBox;
constexpr ControlKind E = ControlKind::Edit;

constexpr std::array<ControlRecord, 27> OtherControls{{
    {0, G, "Source File (.mid, .sty, .syx)", 9, 1, 165, 21},
    {1071, G, "Protocol File (.txt)", 200, 1, 166, 21},
    {1087, G, "Cakewalk Instrument Definition File (.ins)", 9, 30, 165, 22},
    {1088, G, "Model", 200, 29, 167, 23},
    {1095, G, "Fxbench XG Effect Definition File (.4xg)", 9, 59, 165, 21},
    {1096, G, "Model", 200, 59, 166, 21},
    {1061, G, "MIDI Events", 9, 91, 358, 113},
    {1070, G, "Meta Events", 9, 207, 358, 93},
    {1066, G, "SysEx", 9, 304, 160, 26},
    {1073, G, "Summary", 277, 304, 89, 26},
    {Control::SourcePicker, ControlKind::ImageButton, "", 12, 8, 11, 11},
    {static_cast<int>(Field::Source), E, "", 32, 9, 134, 12},
    {Control::ProtocolPicker, ControlKind::ImageButton, "", 204, 8, 11, 11},
    {static_cast<int>(Field::Protocol), E, "", 223, 9, 134, 12},
    {Control::InstrumentPicker, ControlKind::PushButton, "...", 12, 37, 15, 12},
    {static_cast<int>(Field::InstrumentFile), E, "", 30, 38, 113, 12},
    {Control::GeneralMidiNames, ControlKind::PushButton, "GM", 146, 37, 23, 12},
    {static_cast<int>(Field::InstrumentDefinition), E, "", 220, 39, 139, 12},
    {Control::EffectPicker, ControlKind::PushButton, "...", 12, 66, 15, 12},
    {static_cast<int>(Field::EffectFile), E, "", 30, 67, 139, 12},
    {static_cast<int>(Field::Model), E, "", 220, 67, 139, 12},
    {Control::ChannelSelectLabel, ControlKind::Label, "Channel Select", 162, 142, 60, 9},
    {Control::Info, ControlKind::PushButton, "Info", 9, 333, 48, 15},
    {Control::Run, ControlKind::PushButton, "Run", 110, 333, 48, 15},
    {Control::View, ControlKind::PushButton, "View", 213, 333, 48, 15},
    {Control::Picture, ControlKind::PushButton, "Picture", 264, 333, 48, 15},
    {Control::Exit, ControlKind::PushButton, "Exit", 316, 333, 48, 15},
}};

// Every kind of source first, then one entry per kind.
constexpr FilePicker SourcePicker{
    Control::SourcePicker,
    "MIDI, style and SysEx files (*.mid;*.midi;*.kar;*.rmi;*.sty;*.prs;*.bcs;*.sst;*.pst;*.psc;*.syx)|"
    "*.mid;*.midi;*.kar;*.rmi;*.sty;*.prs;*.bcs;*.sst;*.pst;*.psc;*.syx|"
    "MIDI Files (*.mid;*.midi;*.kar;*.rmi)|*.mid;*.midi;*.kar;*.rmi|"
    "Style Files (*.sty;*.prs;*.bcs;*.sst;*.pst;*.psc)|*.sty;*.prs;*.bcs;*.sst;*.pst;*.psc|"
    "Cakewalk SysEx Bank Files (*.syx)|*.syx|All Files (*.*)|*.*||",
    "mid", true, true};
// Each filter ends in "||"; filterEntries stops at the empty name this leaves.
constexpr FilePicker ProtocolPicker{Control::ProtocolPicker, "Protocol File (*.txt)|*.txt|All Files (*.*)|*.*||",
                                    "txt", false, false};
constexpr FilePicker InstrumentPicker{
    Control::InstrumentPicker, "Cakewalk Instrument Definition Files (*.ins)|*.ins|All Files (*.*)|*.*||", "ins",
    true, true};
constexpr FilePicker EffectPicker{Control::EffectPicker,
                                  "Fxbench Effect Definition Files (*.4xg)|*.4xg|All Files (*.*)|*.*||", "4xg", true,
                                  true};

// Columns: field, shown whole up to, characters kept after "...".
struct PathRule {
    Field field;
    size_t wholeUpTo;
    size_t tail;
};
// A Source path of 40 characters is longer than 35, so it shows as "..." plus its last 33
// characters, 36 in all. Fields without a row here, such as the definition name and the model, are
// shown whole.
constexpr std::array<PathRule, 4> PathRules{{
    {Field::Source, 35, 33},
    {Field::Protocol, 33, 33},
    {Field::InstrumentFile, 35, 35},
    {Field::EffectFile, 35, 35},
}};

// UTF-8 continuation bytes have the form 10xxxxxx; ASCII bytes and lead bytes fail this test and
// so each starts a character.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::span<const CheckBoxRecord> checkBoxes() { return CheckBoxes; }

// Linear search that returns the first match; buttons, edit fields and other numbers that have no
// check box get null.
const CheckBoxRecord* findCheckBox(int control) {
    for (const CheckBoxRecord& box : checkBoxes())
        if (box.control == control) return &box;
    return nullptr;
}

std::span<const ControlRecord> otherControls() { return OtherControls; }

const FilePicker& sourcePicker() { return SourcePicker; }
const FilePicker& protocolPicker() { return ProtocolPicker; }
const FilePicker& instrumentPicker() { return InstrumentPicker; }
const FilePicker& effectPicker() { return EffectPicker; }

std::vector<FilterEntry> filterEntries(const char* filter) {
    std::vector<std::string> parts;
    std::string part;
    // A piece is stored only when a '|' ends it, so any text after the last '|' is dropped.
    for (const char* p = filter; *p; ++p) {
        if (*p == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    std::vector<FilterEntry> entries;
    // Pieces are taken in name/pattern pairs; a trailing name that has no pattern is left out by
    // the i + 1 test. For example, "Protocol File (*.txt)|*.txt|All Files (*.*)|*.*||" gives five
    // pieces and two entries.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // the closing "||"
        entries.push_back({parts[i], parts[i + 1]});
    }
    return entries;
}

std::vector<std::string> nameFilterTexts(const char* filter) {
    std::vector<std::string> texts;
    for (const FilterEntry& entry : filterEntries(filter)) {
        std::string name = entry.name;
        size_t open = name.rfind(" (");
        // Names are never empty here because filterEntries stops at an empty one, so back() is
        // valid. rfind removes only the last " (...)", which keeps any earlier parentheses in the
        // name.
        if (open != std::string::npos && name.back() == ')') name.erase(open);
        // "All Files (*.*)" with "*.*" becomes "All Files (*)"; "MIDI Files (*.mid;*.midi)"
        // becomes "MIDI Files (*.mid *.midi)".
        std::string patterns = entry.pattern == "*.*" ? std::string("*") : entry.pattern;
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        texts.push_back(name + " (" + patterns + ")");
    }
    return texts;
}

int preselectedDefinition(const std::vector<std::string>& names, const std::string& stored) {
    // Searching from the end returns the last equal name: for {"A", "B", "A"} with "A" stored the
    // result is 2. With no match the result is 0.
    for (size_t i = names.size(); i > 0; --i)
        if (names[i - 1] == stored) return static_cast<int>(i - 1);
    return names.empty() ? -1 : 0;
}

size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        if (!continuationByte(c)) ++count;
    return count;
}

// For "aé" followed by "b" (bytes a, C3, A9, b) and count 2, the third lead byte sits at index 3,
// so the result is the first 3 bytes and the two-byte "é" stays whole. A count of 0 gives "" and a
// shorter text comes back whole.
std::string firstCharacters(const std::string& text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (continuationByte(text[i])) continue;
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

std::string lastCharacters(const std::string& text, size_t count) {
    size_t seen = 0;
    // Scanning backwards, the result starts at the count-th lead byte from the end. With count 0
    // the test never matches, so the whole text comes back, as it does for text with fewer
    // characters.
    for (size_t i = text.size(); i > 0; --i) {
        if (continuationByte(text[i - 1])) continue;
        if (++seen == count) return text.substr(i - 1);
    }
    return text;
}

std::string shortenedPath(const std::string& path, size_t wholeUpTo, size_t tail) {
    // The limit counts characters, not bytes. A shortened path is 3 + tail characters long.
    if (characterCount(path) <= wholeUpTo) return path;
    return "..." + lastCharacters(path, tail);
}

std::string displayText(Field field, const std::string& text) {
    for (const PathRule& rule : PathRules)
        if (rule.field == field) return shortenedPath(text, rule.wholeUpTo, rule.tail);
    return text;
}

std::string commandLineSource(const std::vector<std::string>& arguments) {
    std::string joined;
    // Joining with blanks rebuilds a path that was split into several arguments at its spaces:
    // {"\"My", "Song.mid\""} becomes "My Song.mid" once the quotes are dropped. No arguments give
    // "".
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += arguments[i];
    }
    std::string path;
    for (char c : joined)
        if (c != '"') path += c;
    // The cap is MaxPathCharacters characters, cut at a character boundary.
    return firstCharacters(path, MaxPathCharacters);
}

}  // namespace seqlens
