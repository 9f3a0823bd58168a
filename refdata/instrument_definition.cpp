#include "refdata/instrument_definition.h"

#include <fstream>

#include "core/text.h"
#include "refdata/gm_names.h"

namespace seqlens {

namespace {

constexpr const char* PatchNamesSection = ".Patch Names";
constexpr const char* NoteNamesSection = ".Note Names";
constexpr const char* RpnNamesSection = ".RPN Names";
constexpr const char* NrpnNamesSection = ".NRPN Names";
constexpr const char* DefinitionsSection = ".Instrument Definitions";

// Bank numbers that stand for General MIDI (no bank select seen).
constexpr int32_t GeneralMidiBank = -128;
constexpr int32_t GeneralMidiPercussionBank = -256;

// The two parameter-number lists differ only in their key, section and messages.
struct ParameterList {
    const char* key;
    const char* section;
    const char* labelNotFound;  // %i: the parameter number
    const char* tableNotFound;  // %s: the table name
};
constexpr ParameterList RpnList = {"RPN=", RpnNamesSection, "Instrumentdefinition: name of RPN-label %i not found",
                                   "Instrumentdefinition: RPN %s not found"};
constexpr ParameterList NrpnList = {"NRPN=", NrpnNamesSection,
                                    "Instrumentdefinition: name of NRPN-label %i not found",
                                    "Instrumentdefinition: NRPN %s not found"};

// The text that stands in for a name the table does not hold: n counted from 1.
std::string unknownPatchText(int32_t n) {
    return strFormat("Instrumentdefinition: unknown patch %lld ", static_cast<long long>(n) + 1);
}

// A value that names a table, without the blanks and tabs an editor leaves
// unseen at the end of the line.
std::string tableNameOf(std::string value) {
    size_t end = value.find_last_not_of(" \t\r");
    value.erase(end == std::string::npos ? 0 : end + 1);
    return value;
}

// Lines end in a line feed; a carriage return before it is not part of the
// line. The last line is complete even without its line feed.
std::string normaliseLineEnds(const std::string& raw) {
    std::string text;
    text.reserve(raw.size() + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && (i + 1 == raw.size() || raw[i + 1] == '\n')) continue;
        text.push_back(raw[i]);
    }
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    return text;
}

// The whole content of the file at `path`. False when it cannot be opened or
// read: a folder opens, but reading it fails, and that must not end the program.
bool readWholeFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char piece[4096];
    do {
        in.read(piece, sizeof piece);
        content.append(piece, static_cast<size_t>(in.gcount()));
    } while (in);
    return !in.bad();
}

}  // namespace

bool InstrumentDefinitionFile::read(const std::string& path, MessageSink& sink) {
    std::string raw;
    if (!readWholeFile(path, raw)) {
        builtIn_ = false;
        path_ = path;
        text_.clear();
        cursor_ = 0;
        opened_ = false;
        usable_ = false;
        definitions_.clear();
        selected_ = -1;
        sink.message(strFormat("Instrumentdefinition %s not found", path.c_str()));
        return false;
    }
    return readText(path, std::move(raw), sink);
}

bool InstrumentDefinitionFile::readText(const std::string& path, std::string text, MessageSink& sink) {
    builtIn_ = false;
    path_ = path;
    text_ = normaliseLineEnds(text);
    cursor_ = 0;
    line_.clear();
    opened_ = true;
    usable_ = true;
    definitions_.clear();
    selected_ = -1;
    listDefinitions(sink);
    return !definitions_.empty();
}

void InstrumentDefinitionFile::useGeneralMidi() {
    builtIn_ = true;
    path_ = BuiltInPath;
    text_.clear();
    cursor_ = 0;
    line_.clear();
    opened_ = true;
    usable_ = true;
    definitions_.assign(1, GeneralMidiDefinition);
    selected_ = 0;
}

void InstrumentDefinitionFile::listDefinitions(MessageSink& sink) {
    if (!findFromStart(DefinitionsSection)) {
        fail(sink, strFormat("Instrumentdefinition %s not correct (1)", path_.c_str()));
        return;
    }
    // Every line that begins with "[" after the header names a definition.
    while (definitions_.size() < MaxDefinitions && findAfterCursor("\n[")) {
        size_t start = cursor_ + 1;  // the cursor is on the "["
        size_t end = start;
        while (end < text_.size() && text_[end] != ']' && text_[end] != '\n' &&
               end - start < MaxDefinitionNameLength)
            ++end;
        // Too long, or a "[" line that never closes: the list ends here.
        if (end - start >= MaxDefinitionNameLength || end >= text_.size() || text_[end] != ']') break;
        definitions_.push_back(text_.substr(start, end - start));
    }
}

bool InstrumentDefinitionFile::selectDefinition(int index) {
    if (index < 0 || index >= static_cast<int>(definitions_.size())) return false;
    selected_ = index;
    cursor_ = 0;
    return true;
}

std::string InstrumentDefinitionFile::definitionName() const {
    return selected_ >= 0 ? definitions_[static_cast<size_t>(selected_)] : std::string();
}

void InstrumentDefinitionFile::fail(MessageSink& sink, const std::string& text) {
    usable_ = false;
    sink.message(text);
}

// ---- text primitives ----

bool InstrumentDefinitionFile::readTextLine(size_t limit) {
    line_.clear();
    while (line_.size() < limit) {
        if (cursor_ >= text_.size() || text_[cursor_] == '\0') return false;
        char c = text_[cursor_++];
        line_.push_back(c);
        if (c == '\n') return true;
    }
    return false;
}

bool InstrumentDefinitionFile::findFromStart(const std::string& pattern) {
    size_t at = text_.find(pattern);
    if (at == std::string::npos) return false;
    cursor_ = at;
    return true;
}

bool InstrumentDefinitionFile::findAfterCursor(const std::string& pattern) {
    if (cursor_ > text_.size()) return false;
    size_t at = text_.find(pattern, cursor_);
    if (at == std::string::npos) return false;
    cursor_ = at + 1;
    return true;
}

bool InstrumentDefinitionFile::findTable(const std::string& name) {
    const std::string header = "[" + name + "]";
    size_t at = cursor_ <= text_.size() ? text_.find(header, cursor_) : std::string::npos;
    while (at != std::string::npos && at > 0 && text_[at - 1] != '\n') at = text_.find(header, at + 1);
    if (at == std::string::npos) return false;
    size_t lineEnd = text_.find('\n', at + header.size());
    cursor_ = lineEnd == std::string::npos ? text_.size() : lineEnd + 1;
    return true;
}

bool InstrumentDefinitionFile::findKey(const std::string& key, std::string& value, bool stopAtTable) {
    while (readTextLine(LineLimit)) {
        if (stopAtTable && line_[0] == '[') return false;
        if (line_.compare(0, key.size(), key) == 0) {
            value = line_.substr(key.size(), line_.size() - key.size() - 1);
            return true;
        }
    }
    return false;
}

bool InstrumentDefinitionFile::findNumber(int32_t n, std::string& text) {
    return findKey(strFormat("%i=", n), text, true);
}

bool InstrumentDefinitionFile::lookupNumber(int32_t n, std::string& text) {
    if (findNumber(n, text)) return true;
    text = unknownPatchText(n);
    return false;
}

std::string InstrumentDefinitionFile::lookupNoteName(int32_t note) {
    size_t tableStart = cursor_;
    std::string base;
    bool hasBase = findKey("BasedOn=", base, true);
    cursor_ = tableStart;
    std::string text = strFormat("%i", note);
    std::string name;
    if (findNumber(note, name)) return name;
    // One level of BasedOn only: the base table's own base is not followed.
    if (hasBase && findFromStart(NoteNamesSection) && findTable(tableNameOf(base)) && findNumber(note, name))
        return name;
    return text;
}

// ---- lookups ----

void InstrumentDefinitionFile::findChosenDefinition() {
    findTable(definitionName());
}

bool InstrumentDefinitionFile::LookupPatchNames(int32_t bankNumber, int32_t program, int32_t note,
                                                PatchNames& names, MessageSink& sink) {
    const bool wantNote = note >= 0;
    names = PatchNames();
    if (wantNote) names.note = strFormat("%3.3d", note);

    if (bankNumber == GeneralMidiBank) {
        names.bank = "General Midi";
        names.patch = gmProgramName(program);
        return true;
    }
    if (bankNumber == GeneralMidiPercussionBank) {
        names.bank = "GM Percussion";
        if (wantNote) names.note = gmPercussionName(note);
        return true;
    }

    if (builtIn_) {
        // Every bank as General MIDI: its drum kits as the percussion set.
        if (isPercussionBank(bankNumber)) {
            names.bank = "GM Percussion";
            if (wantNote) names.note = gmPercussionName(note);
        } else {
            names.bank = "General Midi";
            names.patch = gmProgramName(program);
        }
        return true;
    }

    names.bank = strFormat("%i", bankNumber);
    names.patch = strFormat("%i", program);
    if (!usable_) return true;

    if (!findFromStart(DefinitionsSection)) {
        fail(sink, strFormat("Instrumentdefinition %s not correct (1)", path_.c_str()));
        return false;
    }
    findChosenDefinition();
    // Without a line for this bank the search runs on into the following definitions.
    std::string patchTable;
    if (!findKey(strFormat("Patch[%i]=", bankNumber), patchTable, false)) {
        fail(sink, strFormat("Name of bank %i not found", bankNumber));
        return false;
    }
    patchTable = tableNameOf(patchTable);
    names.bank = patchTable;

    if (!findFromStart(PatchNamesSection)) {
        fail(sink, strFormat("Instrumentdefinition %s not correct (2)", path_.c_str()));
        return false;
    }
    if (!findTable(patchTable)) return false;
    names.unknownPatch = !lookupNumber(program, names.patch);
    if (!wantNote) return true;

    if (!findFromStart(NoteNamesSection)) {
        fail(sink, strFormat("Instrumentdefinition %s not correct (3)", path_.c_str()));
        return false;
    }
    // The drum key table carries the name of the patch.
    if (!findTable(tableNameOf(names.patch))) {
        names.note.clear();
        return false;
    }
    names.note = lookupNoteName(note);
    return true;
}

std::string InstrumentDefinitionFile::lookupParameterName(int32_t number, bool nrpn, MessageSink& sink,
                                                          bool* unknown) {
    const ParameterList& list = nrpn ? NrpnList : RpnList;
    if (unknown) *unknown = false;
    if (!usable_ || builtIn_) return std::string();

    if (!findFromStart(DefinitionsSection)) {
        fail(sink, strFormat("Instrumentdefinition %s not correct", path_.c_str()));
        return std::string();
    }
    findChosenDefinition();
    std::string table;
    if (!findKey(list.key, table, false)) {
        fail(sink, strFormat(list.labelNotFound, number));
        return std::string();
    }
    table = tableNameOf(table);

    // NRPN tables may be based on others; a chain that comes back to a table
    // already visited ends as not found.
    std::vector<std::string> visited;
    std::string name;
    for (;;) {
        if (!findFromStart(list.section)) {
            fail(sink, strFormat("Instrumentdefinition %s not correct", path_.c_str()));
            return std::string();
        }
        if (!findTable(table)) {
            fail(sink, strFormat(list.tableNotFound, table.c_str()));
            return std::string();
        }
        if (!nrpn) {
            if (!lookupNumber(number, name) && unknown) *unknown = true;
            return name;
        }
        visited.push_back(table);
        size_t tableStart = cursor_;
        std::string base;
        bool hasBase = findKey("BasedOn=", base, true);
        cursor_ = tableStart;
        if (findNumber(number, name)) return name;
        base = tableNameOf(base);
        bool seen = false;
        for (const std::string& v : visited) seen = seen || v == base;
        if (!hasBase || seen) break;
        table = base;
    }
    name = unknownPatchText(number);
    if (unknown) *unknown = true;
    return name;
}

std::string InstrumentDefinitionFile::LookupRpnName(int32_t number, MessageSink& sink, bool* unknown) {
    return lookupParameterName(number, false, sink, unknown);
}

std::string InstrumentDefinitionFile::LookupNrpnName(int32_t number, MessageSink& sink, bool* unknown) {
    return lookupParameterName(number, true, sink, unknown);
}

}  // namespace seqlens
