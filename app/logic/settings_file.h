// The six values seqlens remembers between runs (last source, protocol,
// instrument definition file and definition, effect definition file and
// model) in the small text file "seqlens.ini". No window system here.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "render/protocol.h"

namespace seqlens {

// Where "seqlens.ini" lives: $XDG_CONFIG_HOME/seqlens/, else ~/.config/seqlens/,
// else beside the executable (`programDir`). Null or relative variables are ignored.
std::string settingsFilePath(const char* xdgConfigHome, const char* home, const std::string& programDir);

class SettingsFile {
public:
    // Loads the file at `path` (missing or unreadable: every value empty).
    explicit SettingsFile(std::string path);

    const std::string& path() const { return path_; }

    std::string source() const { return source_; }
    std::string protocol() const { return protocol_; }
    std::string instrumentFile() const { return instrumentFile_; }
    std::string instrumentDefinition() const { return instrumentDefinition_; }
    std::string effectFile() const { return effectFile_; }
    std::string model() const { return model_; }

    void setSource(const std::string& value) { source_ = value; }
    void setProtocol(const std::string& value) { protocol_ = value; }
    void setInstrumentFile(const std::string& value) { instrumentFile_ = value; }
    void setInstrumentDefinition(const std::string& value) { instrumentDefinition_ = value; }
    void setEffectFile(const std::string& value) { effectFile_ = value; }
    void setModel(const std::string& value) { model_ = value; }

    // The masks of the check boxes, kept after the twelve lines in the same
    // form ("[eventmask]", "[channelmask]", "[metamask]", each followed by a
    // "0x" value), so a reader of the twelve lines still finds its own. None
    // when the file does not hold all three as valid values.
    std::optional<AnalysisOptions> masks() const { return masks_; }
    void setMasks(const AnalysisOptions& masks) { masks_ = masks; }

    // The built-in General MIDI names in place of an instrument definition
    // file: "[gmnames]" and "1" after the masks, only when chosen.
    bool generalMidiNames() const { return generalMidiNames_; }
    void setGeneralMidiNames(bool chosen) { generalMidiNames_ = chosen; }

    // Reads the file again: every key is searched from the start of the file,
    // so keys may stand in any order; the value is the line after its key.
    void load();
    // Writes the twelve lines (key, value, ...), then the masks when there are any, to a temporary file beside the
    // old one and renames it over it, so a failed write keeps the old settings.
    // Creates the folder when it is missing. False when nothing could be written.
    bool save() const;

private:
    // The stored values in file order, each with its key line.
    struct Key {
        const char* line;
        std::string SettingsFile::*value;
    };
    static const std::array<Key, 6> Keys;

    std::string path_;
    std::string source_;
    std::string protocol_;
    std::string instrumentFile_;
    std::string instrumentDefinition_;
    std::string effectFile_;
    std::string model_;
    std::optional<AnalysisOptions> masks_;
    bool generalMidiNames_ = false;
};

}  // namespace seqlens
