// SPDX-License-Identifier: MIT
// A Cakewalk instrument definition file (.ins): bank, patch, drum key, RPN and
// NRPN names for one chosen definition.
//
// The file is kept as one text and searched as text with a cursor, the way a
// user reads it: find a section header (".Patch Names"), find a table in it
// ("[Preset Bank]"), read the lines of that table up to the next "[" line
// looking for a key ("0="). Nothing in the file decides what is read next
// except the table names that the definition lines point to, and those are
// only ever searched for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/message_sink.h"

namespace seqlens {

// The names LookupPatchNames answers.
struct PatchNames {
    std::string bank;
    std::string patch;
    std::string note;  // only when a note number was given
    bool unknownPatch = false;  // the chosen definition has no name for the program
};

class InstrumentDefinitionFile {
public:
    // At most this many definitions are listed.
    static constexpr size_t MaxDefinitions = 100;
    // A definition name this long or longer ends the list.
    static constexpr size_t MaxDefinitionNameLength = 80;
    // Lines of this many characters or more (line feed not counted) end every key search.
    static constexpr size_t LineLimit = 256;

    // Reads the whole file and its list of definitions. False when the file
    // cannot be opened or holds no definitions; the sink is told about a file
    // that cannot be opened or has no ".Instrument Definitions" section.
    bool read(const std::string& path, MessageSink& sink);
    // The same for a text already in memory; `path` names it in the messages.
    bool readText(const std::string& path, std::string text, MessageSink& sink);

    // The built-in definition: "General MIDI" of the path "(built-in)". Every
    // bank's programs and drum keys are named from the General MIDI tables,
    // without a file and so without "bank not found"; it holds no RPN or NRPN
    // names. Replaces whatever was read before.
    static constexpr const char* BuiltInPath = "(built-in)";
    static constexpr const char* GeneralMidiDefinition = "General MIDI";
    void useGeneralMidi();
    bool builtIn() const { return builtIn_; }
    // Whether RPN and NRPN numbers get names (the lines show a name column).
    bool namesParameters() const { return !builtIn_; }

    const std::string& path() const { return path_; }
    // True once the file could be opened (even when it turned out unusable).
    bool opened() const { return opened_; }
    // False from the first problem a lookup reports until another file is read.
    bool usable() const { return usable_; }
    const std::vector<std::string>& definitions() const { return definitions_; }
    // Chooses a definition by index; false when there is none such.
    bool selectDefinition(int index);
    int selectedIndex() const { return selected_; }
    std::string definitionName() const;

    // Bank, patch and (for note >= 0) drum key names of the chosen definition;
    // General MIDI banks (-128, -256) come from the built-in tables. Problems
    // go to `sink`; a program the table has no name for gets the unknown-patch
    // text and `names.unknownPatch`.
    bool LookupPatchNames(int32_t bankNumber, int32_t program, int32_t note, PatchNames& names,
                          MessageSink& sink);
    // The name of an RPN or NRPN number in the chosen definition's list, the
    // unknown-number text when the list has none (then `*unknown` is set true,
    // else false), "" once the file is unusable.
    std::string LookupRpnName(int32_t number, MessageSink& sink, bool* unknown = nullptr);
    std::string LookupNrpnName(int32_t number, MessageSink& sink, bool* unknown = nullptr);

    // Text primitives: they work on the text and the cursor.

    // Copies characters from the cursor into the line buffer, moving the
    // cursor, until a line feed has been copied (true). The end of the text,
    // a zero character or `limit` characters without a line feed give false.
    bool readTextLine(size_t limit);
    const std::string& line() const { return line_; }
    // Cursor = first occurrence of `pattern` in the text; false (cursor kept) when there is none.
    bool findFromStart(const std::string& pattern);
    // Searches from the cursor on; found: cursor = one past the start of the
    // occurrence. Not found: false, cursor kept.
    bool findAfterCursor(const std::string& pattern);
    // Finds the line "[name]" from the cursor on; found: cursor = start of the
    // line after it, so the table's own header is never read as one of its keys.
    bool findTable(const std::string& name);
    // Reads whole lines from the cursor: a line that begins with `key` gives
    // the rest of the line as `value` (true). A line that begins with "[" ends
    // the search when `stopAtTable` is set; so do the end of the text and a
    // line that readTextLine cannot complete.
    bool findKey(const std::string& key, std::string& value, bool stopAtTable);
    // findKey("<n>=", stop at table). Not found (false): `text` becomes the
    // unknown patch text of n.
    bool lookupNumber(int32_t n, std::string& text);
    // The name of drum key `note` in the table at the cursor, following one
    // level of "BasedOn="; the note number in decimal when there is none.
    std::string lookupNoteName(int32_t note);
    size_t cursor() const { return cursor_; }

private:
    // Shows `text` once and makes the file unusable.
    void fail(MessageSink& sink, const std::string& text);
    // Positions the cursor after the header line of the chosen definition
    // (searched from the ".Instrument Definitions" header on; not found: the
    // cursor stays at that header).
    void findChosenDefinition();
    bool findNumber(int32_t n, std::string& text);
    void listDefinitions(MessageSink& sink);
    std::string lookupParameterName(int32_t number, bool nrpn, MessageSink& sink, bool* unknown);

    std::string path_;
    std::string text_;
    size_t cursor_ = 0;
    std::string line_;
    bool opened_ = false;
    bool usable_ = false;
    std::vector<std::string> definitions_;
    int selected_ = -1;
    bool builtIn_ = false;
};

}  // namespace seqlens
