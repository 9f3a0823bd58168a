#include "refdata/effect_definition.h"

#include <fstream>

#include "core/text.h"
#include "refdata/xg_effect_catalog.h"

namespace seqlens {
namespace {

constexpr std::string_view ModelListStart = "[Instrumente]";
constexpr std::string_view ModelListEnd = "[EndInstrumente]";
constexpr std::string_view ParameterListStart = "[ParameterTabelle";
constexpr std::string_view ParameterListEnd = "[EndParameter";
constexpr std::string_view TablesStart = "[TableListen]";
constexpr std::string_view TableStart = "[Table";
constexpr std::string_view TableEnd = "[EndTable";

// The four type sections of a model block. The DSP 1 section is closed by the
// end marker of the variation section.
struct TypeSection {
    std::string_view start;
    std::string_view end;
    std::vector<EffectFileTypeRecord> EffectDefinitionFile::*records;
};

// Numbers in a file are held to this size, so no digit string can overflow
// and no slot number can reach past what an int holds.
constexpr int64_t NumberLimit = 999999999;

int64_t bounded(int64_t value) {
    if (value > NumberLimit) return NumberLimit;
    return value < -NumberLimit ? -NumberLimit : value;
}

// A definition file is a few hundred kilobytes of text; reading stops here,
// so a path to an endless device cannot keep the reader busy.
constexpr std::size_t FileSizeLimit = 16u << 20;

// The lines of a file read whole: a line ends at LF, a CR before the LF is
// dropped, and a last line without LF still counts.
class LineCursor {
public:
    bool open(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        char block[65536];
        while (text_.size() < FileSizeLimit && in.read(block, sizeof block).gcount() > 0)
            text_.append(block, static_cast<std::size_t>(in.gcount()));
        return true;
    }
    bool next(std::string_view& line) {
        if (position_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', position_);
        std::size_t after = end == std::string::npos ? text_.size() : end + 1;
        if (end == std::string::npos) end = text_.size();
        line = std::string_view(text_).substr(position_, end - position_);
        if (end < text_.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        position_ = after;
        return true;
    }
    // Reads lines until one equals `wanted`; false at the end of the file.
    bool skipTo(std::string_view wanted) {
        std::string_view line;
        while (next(line))
            if (line == wanted) return true;
        return false;
    }
    // Reads lines until one begins with `prefix`; false at the end of the file.
    bool skipToPrefix(std::string_view prefix, std::string_view& line) {
        while (next(line))
            if (line.starts_with(prefix)) return true;
        return false;
    }
    void rewind() { position_ = 0; }

private:
    std::string text_;
    std::size_t position_ = 0;
};

// The number of a "[ParameterTabelle12]" or "[Table3]" header: the digits
// after the marker up to "]" or the end of the line. False when anything
// else comes first, which ends the run of such blocks.
bool headerNumber(std::string_view line, std::size_t from, int32_t& number) {
    int64_t value = 0;
    for (std::size_t i = from; i < line.size() && line[i] != ']'; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        value = bounded(value * 10 + (line[i] - '0'));
    }
    number = static_cast<int32_t>(value);
    return true;
}

EffectFileTypeRecord typeRecord(std::string_view line) {
    return {EffectDefinitionFile::intField(line, 3), EffectDefinitionFile::intField(line, 4),
            EffectDefinitionFile::textField(line, 1), EffectDefinitionFile::intField(line, 5)};
}

const EffectFileTypeRecord* findType(const std::vector<EffectFileTypeRecord>& records, int32_t msb, int32_t lsb) {
    for (const EffectFileTypeRecord& record : records)
        if (record.msb == msb && record.lsb == lsb) return &record;
    return nullptr;
}

bool isMillisecondTable(int32_t table) {
    return table == 50 || table == 51 || table == 52 || table == 53 || table == 59 || table == 72;
}

}  // namespace

std::string EffectDefinitionFile::nextToken(std::string_view line, std::size_t& position) {
    std::string token;
    for (; position < line.size() && line[position] != ';'; ++position)
        if (!token.empty() || line[position] != ' ') token += line[position];
    return token;
}

std::string EffectDefinitionFile::textField(std::string_view line, int n) {
    std::size_t position = 0;
    for (int i = 0; i < n; ++i) {
        position = line.find(';', position);
        if (position == std::string_view::npos) return "";
        ++position;
    }
    return nextToken(line, position);
}

int32_t EffectDefinitionFile::intField(std::string_view line, int n) {
    std::size_t position = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t semicolon = line.find(';', position);
        if (semicolon == std::string_view::npos) break;
        position = semicolon + 1;
    }
    int64_t value = 0;
    bool negative = false;
    for (; position < line.size() && line[position] != ';'; ++position) {
        unsigned char c = static_cast<unsigned char>(line[position]);
        if (c == ' ') continue;
        if (c == '-')
            negative = true;
        else
            value = bounded(value * 10 + (c - '0'));
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool EffectDefinitionFile::readModelList(const std::string& path, MessageSink& sink) {
    path_ = path;
    models_.clear();
    LineCursor file;
    if (!file.open(path)) {
        sink.message(strFormat("Effect definition file %s could not be opened", path.c_str()));
        return false;
    }
    std::string joined;
    std::string_view line;
    bool complete = file.skipTo(ModelListStart) && file.next(line);
    if (complete) {
        joined = line;  // the first line is text even when it is the end marker
        complete = false;
        while (file.next(line)) {
            if (line == ModelListEnd) {
                complete = true;
                break;
            }
            joined += line;
        }
    }
    if (!complete) {
        sink.message(strFormat("Effect definition file %s has no model list", path.c_str()));
        return false;
    }
    for (std::size_t position = 0;;) {
        std::string name = nextToken(joined, position);
        if (name.empty()) break;
        models_.push_back(name);
        if (position >= joined.size()) break;
        ++position;  // past the ";" that ended the name
    }
    return true;
}

bool EffectDefinitionFile::loadModel(int index, MessageSink&) {
    if (index < 0 || index >= static_cast<int>(models_.size())) return false;
    loaded_ = index;
    return loadModel(models_[static_cast<std::size_t>(index)]);
}

void EffectDefinitionFile::clearTables() {
    reverb_.clear();
    chorus_.clear();
    variation_.clear();
    dsp1_.clear();
    lists_.clear();
    tables_.clear();
    tableCount_ = 0;
}

bool EffectDefinitionFile::loadModel(const std::string& name) {
    clearTables();
    LineCursor file;
    if (!file.open(path_)) return false;
    const std::string header = "[" + name + "]";
    const TypeSection sections[] = {
        {"[DataReverb]", "[EndDataReverb]", &EffectDefinitionFile::reverb_},
        {"[DataChorus]", "[EndDataChorus]", &EffectDefinitionFile::chorus_},
        {"[DataDSPs]", "[EndDataDSPs]", &EffectDefinitionFile::variation_},
        {"[DataDSP1]", "[EndDataDSPs]", &EffectDefinitionFile::dsp1_},
    };
    std::string_view line;
    // Each section is searched from the model header on; the first one met
    // there is the model's. A section without its end marker ends at the end
    // of the file.
    for (const TypeSection& section : sections) {
        file.rewind();
        if (!file.skipTo(header) || !file.skipTo(section.start)) return false;
        while (file.next(line) && line != section.end) (this->*section.records).push_back(typeRecord(line));
    }

    // Parameter lists follow the DSP 1 section. Their run ends at a header
    // with something other than digits before "]", at the end of the file, or
    // where the value tables begin: a file that goes straight on from its
    // last list to "[TableListen]" keeps its tables.
    int32_t number = 0;
    bool tablesFound = false;
    while (file.next(line)) {
        if (line == TablesStart) {
            tablesFound = true;
            break;
        }
        if (!line.starts_with(ParameterListStart)) continue;
        if (!headerNumber(line, ParameterListStart.size(), number)) break;
        EffectFileParameterList list;
        for (int entry = 0; entry < 17 && file.next(line); ++entry) {
            if (line.starts_with(ParameterListEnd) || entry == 16) break;  // a 17th line is dropped
            std::string parameter = textField(line, 1);
            list.entries[static_cast<std::size_t>(entry)] = {parameter == "-1" ? "" : parameter, intField(line, 5)};
        }
        lists_[number] = list;
    }

    if (!tablesFound && !file.skipTo(TablesStart)) return true;
    while (file.skipToPrefix(TableStart, line)) {
        if (!headerNumber(line, TableStart.size(), number)) break;
        EffectFileValueTable& table = tables_[number];
        table = EffectFileValueTable{};
        if (tableCount_ < int64_t{number} + 1) tableCount_ = int64_t{number} + 1;
        while (file.next(line) && !line.starts_with(TableEnd)) {
            // Fields 0, 1, 2 ... in turn, up to the first empty one.
            for (std::size_t position = 0; table.filled.size() < EffectFileValueTable::Size;) {
                std::string text = nextToken(line, position);
                if (text.empty()) break;
                table.filled.push_back(std::move(text));
                if (position >= line.size()) break;
                ++position;
            }
        }
    }
    return true;
}

const EffectFileParameterList* EffectDefinitionFile::parameterList(int32_t number) const {
    auto found = lists_.find(number);
    return found == lists_.end() ? nullptr : &found->second;
}

const EffectFileValueTable* EffectDefinitionFile::valueTable(int32_t number) const {
    auto found = tables_.find(number);
    return found == tables_.end() ? nullptr : &found->second;
}

bool EffectDefinitionFile::findReverbType(int32_t msb, int32_t lsb, EffectTypeAnswer& answer) const {
    const EffectFileTypeRecord* record = findType(reverb_, msb, lsb);
    if (!record) {
        answer = {-1, -1, -1, "Unknown Type"};
        return false;
    }
    answer = {record->parameterList, msb, lsb, record->name};
    return true;
}

bool EffectDefinitionFile::findChorusType(int32_t msb, int32_t lsb, EffectTypeAnswer& answer) const {
    const EffectFileTypeRecord* record = findType(chorus_, msb, lsb);
    answer = record ? EffectTypeAnswer{record->parameterList, msb, lsb, record->name}
                    : EffectTypeAnswer{-1, msb, lsb, "Unknown Type "};
    return record != nullptr;
}

bool EffectDefinitionFile::findVariationType(int32_t msb, int32_t lsb, int32_t block,
                                             EffectTypeAnswer& answer) const {
    const EffectFileTypeRecord* record = findType(variation_, msb, lsb);
    answer.name = record && !record->name.empty() ? record->name : "Unknown Type ";
    if (block >= 0 && block < 32) {
        answer.parameterList = record ? record->parameterList : -1;
        answer.msb = msb;
        answer.lsb = lsb;
    }
    return record != nullptr;
}

std::string EffectDefinitionFile::describeReverbParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t data1,
                                                          uint32_t data2, int32_t listNumber) const {
    return describe(Describe::ReverbChorus, highAddress, lowAddress, data1, data2, listNumber);
}

std::string EffectDefinitionFile::describeChorusParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t data1,
                                                          uint32_t data2, int32_t listNumber) const {
    return describe(Describe::ReverbChorus, highAddress, lowAddress, data1, data2, listNumber);
}

std::string EffectDefinitionFile::describeVariationParameter(uint32_t highAddress, uint32_t lowAddress,
                                                             uint32_t data1, uint32_t data2,
                                                             int32_t listNumber) const {
    return describe(Describe::Variation, highAddress, lowAddress, data1, data2, listNumber);
}

EffectTypeAnswer EffectDefinitionFile::selectType(EffectBlockKind kind, int32_t msb, int32_t lsb, int32_t block,
                                                  const EffectTypeAnswer& remembered) const {
    EffectTypeAnswer answer = remembered;
    switch (kind) {
        case EffectBlockKind::Reverb: findReverbType(msb, lsb, answer); break;
        case EffectBlockKind::Chorus: findChorusType(msb, lsb, answer); break;
        case EffectBlockKind::VariationInsertion: findVariationType(msb, lsb, block, answer); break;
    }
    return answer;
}

std::string EffectDefinitionFile::describeParameter(EffectBlockKind kind, uint32_t highAddress, uint32_t lowAddress,
                                                    uint32_t data1, uint32_t data2, int32_t listNumber) const {
    return describe(kind == EffectBlockKind::VariationInsertion ? Describe::Variation : Describe::ReverbChorus,
                    highAddress, lowAddress, data1, data2, listNumber);
}

std::string EffectDefinitionFile::describe(Describe how, uint32_t highAddress, uint32_t lowAddress, uint32_t data1,
                                           uint32_t data2, int32_t listNumber) const {
    const bool variation = how == Describe::Variation;
    const std::string raw = variation ? strFormat("Par %2.1x, Data %2.1x ", lowAddress, data1)
                                      : strFormat(" Par %2.1x, Data %2.1x ", lowAddress, data1);
    const EffectFileParameterList* list = parameterList(listNumber);
    int32_t parameter = 0, value = 0;
    if (!list || !mapEffectParameter(highAddress, lowAddress, data1, data2, parameter, value) || parameter < 1 ||
        parameter > 16)
        return raw;
    const EffectFileParameterEntry& entry = list->entries[static_cast<std::size_t>(parameter - 1)];
    if (entry.name.empty()) return raw;

    std::string text = entry.name;
    const int32_t t = entry.valueTable;
    // Times are shown as value x 0.1 ms, with the single-precision tenth.
    const double milliseconds = static_cast<double>(value) * static_cast<double>(0.1f);
    if (t < 0 || t >= tableCount_) {
        if (t == -1 && !variation)
            appendFormat(text, " %i", value);
        else
            text += raw;
    } else if (isMillisecondTable(t)) {
        if (variation)
            appendFormat(text, " %4.1fms", milliseconds);
        else
            appendFormat(text, " %f ms", milliseconds);
    } else if (value >= EffectFileValueTable::Size || !valueTable(t)) {
        text += raw;
    } else {
        // Two tables keep their few entries at the front.
        if (t == 70 && value == 127) value = 16;
        if (t == 71 && value == 64) value = 0;
        if (t == 71 && value == 127) value = 1;
        text += ' ';
        text += valueTable(t)->text(value);
    }
    return text;
}

}  // namespace seqlens
