// SPDX-License-Identifier: MIT
// An effect definition file (.4xg) of an outside XG effect editor: the list of
// models, and for the chosen model the effect types, the parameter lists and
// the value tables with which XG effect messages are named instead of the
// built-in catalogue.
//
// The file is data: every number read from it is bounded, every table index
// is checked, and every search ends at the end of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/message_sink.h"
#include "refdata/effect_catalog.h"

namespace seqlens {

// One line of a type section: name (field 1), type MSB (field 3), type LSB
// (field 4), parameter list number (field 5).
struct EffectFileTypeRecord {
    int32_t msb = 0;
    int32_t lsb = 0;
    std::string name;
    int32_t parameterList = 0;
};

// One parameter: its name (empty when the type has no such parameter) and the
// value table number (-1: shown as a number; 50 to 53, 59, 72: milliseconds).
struct EffectFileParameterEntry {
    std::string name;
    int32_t valueTable = 0;
};

struct EffectFileParameterList {
    std::array<EffectFileParameterEntry, 16> entries;
};

// Display texts for the values 0 to 249. Only the texts the file gave are
// kept; the entries after them read as empty.
struct EffectFileValueTable {
    static constexpr int32_t Size = 250;
    std::vector<std::string> filled;

    std::string_view text(int32_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= filled.size()) return {};
        return filled[static_cast<std::size_t>(index)];
    }
};

class EffectDefinitionFile : public EffectCatalog {
public:
    EffectDefinitionFile() = default;
    explicit EffectDefinitionFile(std::string path) : path_(std::move(path)) {}

    // Reads the list of models of the file at `path` (between "[Instrumente]"
    // and "[EndInstrumente]"). False when the file cannot be opened or has no
    // such block; the sink is told why.
    bool readModelList(const std::string& path, MessageSink& sink);
    const std::string& path() const { return path_; }
    const std::vector<std::string>& models() const { return models_; }
    // Loads model number `index` of the model list; false when there is no
    // such model or its block or one of its four type sections is missing
    // (what was read before stays in the tables).
    bool loadModel(int index, MessageSink& sink);
    // Loads the model with that name, the same way.
    bool loadModel(const std::string& name);
    int loadedModel() const { return loaded_; }

    // Lookups of the decoders: the first record of the section with both MSB
    // and LSB equal.
    // Reverb: on a miss list, MSB and LSB -1 and the name "Unknown Type".
    bool findReverbType(int32_t msb, int32_t lsb, EffectTypeAnswer& answer) const;
    // Chorus: MSB and LSB as given; on a miss list -1 and "Unknown Type ".
    bool findChorusType(int32_t msb, int32_t lsb, EffectTypeAnswer& answer) const;
    // Variation and insertion: the name is "Unknown Type " on a miss or for an
    // empty name; list, MSB and LSB are written only for 0 <= block < 32.
    bool findVariationType(int32_t msb, int32_t lsb, int32_t block, EffectTypeAnswer& answer) const;

    // The text of a parameter change under the type whose parameter list
    // number the last lookup gave.
    std::string describeReverbParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t data1, uint32_t data2,
                                        int32_t listNumber) const;
    std::string describeChorusParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t data1, uint32_t data2,
                                        int32_t listNumber) const;
    std::string describeVariationParameter(uint32_t highAddress, uint32_t lowAddress, uint32_t data1,
                                           uint32_t data2, int32_t listNumber) const;

    // The decoder's interface: the find and describe functions above by block kind.
    EffectTypeAnswer selectType(EffectBlockKind kind, int32_t msb, int32_t lsb, int32_t block,
                                const EffectTypeAnswer& remembered) const override;
    std::string describeParameter(EffectBlockKind kind, uint32_t highAddress, uint32_t lowAddress, uint32_t data1,
                                  uint32_t data2, int32_t listNumber) const override;

    // The tables as read.
    const std::vector<EffectFileTypeRecord>& reverbTypes() const { return reverb_; }
    const std::vector<EffectFileTypeRecord>& chorusTypes() const { return chorus_; }
    const std::vector<EffectFileTypeRecord>& variationTypes() const { return variation_; }
    const std::vector<EffectFileTypeRecord>& dsp1Types() const { return dsp1_; }
    const EffectFileParameterList* parameterList(int32_t number) const;
    const EffectFileValueTable* valueTable(int32_t number) const;
    // The highest table number read plus one.
    int64_t valueTableCount() const { return tableCount_; }

    // Field readers of a definition line (fields are separated by ";").
    // The token starting at `position`: leading blanks skipped, then every
    // character up to the next ";" or the end. `position` is left at that ";"
    // or at the end.
    static std::string nextToken(std::string_view line, std::size_t& position);
    // Field n as text: the token at the start (n = 0) or right after the n-th
    // ";"; empty when the line has fewer semicolons.
    static std::string textField(std::string_view line, int n);
    // Field n as a number: from right after the n-th ";" (or the last one, or
    // the start) to the next ";": blanks skipped, a "-" anywhere negates, every
    // other character counts as a digit (code minus the code of "0").
    static int32_t intField(std::string_view line, int n);

private:
    enum class Describe { ReverbChorus, Variation };
    std::string describe(Describe how, uint32_t highAddress, uint32_t lowAddress, uint32_t data1, uint32_t data2,
                         int32_t listNumber) const;
    void clearTables();

    std::string path_;
    std::vector<std::string> models_;
    int loaded_ = -1;
    std::vector<EffectFileTypeRecord> reverb_, chorus_, variation_, dsp1_;
    // Slots by number; a number without an entry is an empty slot.
    std::map<int32_t, EffectFileParameterList> lists_;
    std::map<int32_t, EffectFileValueTable> tables_;
    int64_t tableCount_ = 0;
};

}  // namespace seqlens
