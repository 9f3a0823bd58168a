#include "app/logic/settings_file.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <fstream>
#include <system_error>
#include <vector>

namespace seqlens {

namespace {

std::vector<std::string> readLines(const std::string& path, bool& opened) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened) return lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The value line after the first line that equals `key`; none when absent.
std::optional<std::string> valueOf(const std::vector<std::string>& lines, const char* key) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == key) return i + 1 < lines.size() ? lines[i + 1] : std::string();
    return std::nullopt;
}

// "0x" and one to eight hexadecimal digits.
std::optional<uint32_t> maskValue(const std::optional<std::string>& text) {
    if (!text || text->size() < 3 || text->size() > 10 || (*text)[0] != '0' || ((*text)[1] != 'x' && (*text)[1] != 'X'))
        return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 2; i < text->size(); ++i) {
        char c = (*text)[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

constexpr const char* EventMaskKey = "[eventmask]";
constexpr const char* ChannelMaskKey = "[channelmask]";
constexpr const char* MetaMaskKey = "[metamask]";
constexpr const char* GeneralMidiNamesKey = "[gmnames]";

}  // namespace

std::string settingsFilePath(const char* xdgConfigHome, const char* home, const std::string& programDir) {
    auto absolute = [](const char* dir) { return dir && dir[0] == '/'; };
    std::filesystem::path folder;
    if (absolute(xdgConfigHome))
        folder = std::filesystem::path(xdgConfigHome) / "seqlens";
    else if (absolute(home))
        folder = std::filesystem::path(home) / ".config" / "seqlens";
    else
        folder = programDir;
    return (folder / "seqlens.ini").string();
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) { load(); }

const std::array<SettingsFile::Key, 6> SettingsFile::Keys{{
    {"[source]", &SettingsFile::source_},
    {"[prot]", &SettingsFile::protocol_},
    {"[insfile]", &SettingsFile::instrumentFile_},
    {"[insdef]", &SettingsFile::instrumentDefinition_},
    {"[effectfile]", &SettingsFile::effectFile_},
    {"[model]", &SettingsFile::model_},
}};

void SettingsFile::load() {
    for (const Key& key : Keys) (this->*key.value).clear();
    masks_.reset();
    generalMidiNames_ = false;
    bool opened = false;
    std::vector<std::string> lines = readLines(path_, opened);
    if (!opened) return;
    for (const Key& key : Keys) this->*key.value = valueOf(lines, key.line).value_or(std::string());
    std::optional<uint32_t> event = maskValue(valueOf(lines, EventMaskKey));
    std::optional<uint32_t> channel = maskValue(valueOf(lines, ChannelMaskKey));
    std::optional<uint32_t> meta = maskValue(valueOf(lines, MetaMaskKey));
    if (event && channel && meta) masks_ = AnalysisOptions{*event, *channel, *meta};
    generalMidiNames_ = valueOf(lines, GeneralMidiNamesKey) == std::string("1");
}

bool SettingsFile::save() const {
    std::filesystem::path target(path_);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);

    std::string temporary = path_ + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = true;
    for (const Key& key : Keys) {
        // A value with a line break cannot stand on one line: it is not kept.
        const std::string& stored = this->*key.value;
        const std::string value = stored.find_first_of("\r\n") == std::string::npos ? stored : std::string();
        written = written && std::fputs(key.line, file) >= 0 && std::fputc('\n', file) != EOF;
        written = written && std::fwrite(value.data(), 1, value.size(), file) == value.size();
        written = written && std::fputc('\n', file) != EOF;
    }
    if (masks_) {
        for (auto [key, value] : {std::pair{EventMaskKey, masks_->eventMask}, std::pair{ChannelMaskKey, masks_->channelMask},
                                  std::pair{MetaMaskKey, masks_->metaMask}})
            written = written && std::fprintf(file, "%s\n0x%x\n", key, static_cast<unsigned>(value)) > 0;
    }
    if (generalMidiNames_) written = written && std::fprintf(file, "%s\n1\n", GeneralMidiNamesKey) > 0;
    written = (std::fclose(file) == 0) && written;
    if (written) written = std::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!written) std::remove(temporary.c_str());
    return written;
}

}  // namespace seqlens
