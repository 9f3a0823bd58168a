#include "app/logic/settings_file.h"

#include <array>
#include <cstdio>
#include <filesystem>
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
    bool opened = false;
    std::vector<std::string> lines = readLines(path_, opened);
    if (!opened) return;
    for (const Key& key : Keys) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] != key.line) continue;
            if (i + 1 < lines.size()) this->*key.value = lines[i + 1];
            break;
        }
    }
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
    written = (std::fclose(file) == 0) && written;
    if (written) written = std::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!written) std::remove(temporary.c_str());
    return written;
}

}  // namespace seqlens
