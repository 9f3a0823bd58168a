// The controls of the main dialog as tables: every check box with its
// control number, caption, place and mask bits; the group boxes, buttons and
// edit fields with their places; the file pickers; and the path display rule.
// Positions are dialog units (x, y, width, height).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/logic/window_system.h"
#include "core/event_kinds.h"

namespace seqlens {

// Control numbers of the buttons and of the check boxes with a rule of their own.
namespace Control {
inline constexpr int Exit = 1;
inline constexpr int SelectAllMidi = 1002;
inline constexpr int Run = 1004;
inline constexpr int SelectAllMeta = 1005;
inline constexpr int Info = 1010;
// "Select / Deselect" of the Summary group: the only box ticked at a first start.
inline constexpr int Summary = 1041;
inline constexpr int ChannelSelectLabel = 1015;
inline constexpr int View = 1067;
inline constexpr int Picture = 1068;
inline constexpr int SourcePicker = 1080;
inline constexpr int ProtocolPicker = 1081;
inline constexpr int InstrumentPicker = 1089;
// "GM": the built-in General MIDI names in place of an instrument definition file.
inline constexpr int GeneralMidiNames = 1090;
inline constexpr int EffectPicker = 1097;
}  // namespace Control

// The system-menu command that opens the About box.
inline constexpr int AboutCommand = 16;

// What a check box does to the masks when it changes.
enum class BoxRule {
    Bits,           // ticking sets its bits, unticking clears them
    Meta,           // Bits, and the meta category bits follow whether any meta kind is chosen
    SelectAllMidi,  // every kind and channel box
    SelectAllMeta,  // every meta kind box
};

// Columns: control, caption, rule, eventMask bits, channelMask bits, metaMask bits, x, y.
// The boxes of event kinds and switches take caption, rule and bits from
// the tables of core/event_kinds.h.
struct CheckBoxRecord {
    int control;
    const char* caption;
    BoxRule rule;
    uint32_t eventBits;
    uint32_t channelBits;
    uint32_t metaBits;
    int x;
    int y;
};

// Every check box, in tab order (kinds, channels, MIDI select all and hex,
// meta kinds, meta select all and hex, SysEx, SysEx hex, summary).
std::span<const CheckBoxRecord> checkBoxes();
// The record of a control number, or null.
const CheckBoxRecord* findCheckBox(int control);

// Meta events and chunk headers: set while any meta kind is chosen.
inline constexpr uint32_t MetaCategoryBits = Category::MetaGroup;
// The channel-message kinds of the event mask.
inline constexpr uint32_t ChannelKindBits = Category::ChannelGroup;

enum class ControlKind { GroupBox, Label, PushButton, ImageButton, Edit };

// Columns: control (0 for group boxes without a number), kind, caption, x, y, width, height.
struct ControlRecord {
    int control;
    ControlKind kind;
    const char* caption;
    int x;
    int y;
    int width;
    int height;
};

// Group boxes, labels, buttons and edit fields, in tab order within the
// drawing order (group boxes first).
std::span<const ControlRecord> otherControls();

// The dialog's size in dialog units.
inline constexpr int DialogWidth = 375;
inline constexpr int DialogHeight = 357;
// Push buttons placed at or below this line form the row of buttons under the
// group boxes; everything above it is the part that scrolls on small screens.
inline constexpr int ButtonRowTop = 331;

// The pickers of the buttons 1080, 1081, 1089 and 1097.
const FilePicker& sourcePicker();
const FilePicker& protocolPicker();
const FilePicker& instrumentPicker();
const FilePicker& effectPicker();

// A picker's filter as (display name, pattern) pairs.
struct FilterEntry {
    std::string name;
    std::string pattern;
};
std::vector<FilterEntry> filterEntries(const char* filter);
// The filter as a file dialog on this desktop takes it, one "Name (patterns)"
// text per entry, the patterns apart by blanks; "*.*" becomes "*", so files
// without an extension show too.
std::vector<std::string> nameFilterTexts(const char* filter);

// The entry the definition list opens on: the last name equal to the stored
// one, else the first, so that OK and Enter always choose; -1 for no names.
int preselectedDefinition(const std::vector<std::string>& names, const std::string& stored);

// The text of an edit field for a path: the whole path up to `wholeUpTo`
// characters, otherwise "..." and the last `tail` characters.
std::string shortenedPath(const std::string& path, size_t wholeUpTo, size_t tail);
// The text field `field` shows for `text` (paths shortened, names whole).
std::string displayText(Field field, const std::string& text);

// Characters of UTF-8 text (a sequence is never cut in two).
size_t characterCount(const std::string& text);
std::string firstCharacters(const std::string& text, size_t count);
std::string lastCharacters(const std::string& text, size_t count);

// The longest source path the dialog keeps.
inline constexpr size_t MaxPathCharacters = 259;

// The source named on the command line: the arguments joined with blanks,
// every double quote dropped, at most 259 characters.
std::string commandLineSource(const std::vector<std::string>& arguments);

}  // namespace seqlens
