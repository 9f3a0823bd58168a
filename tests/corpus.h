// The shared corpus of third-party files: SEQLENS_CORPUS when set, else the
// folder shared/corpus beside the project or beside any folder above it (a
// worktree sits one level deeper). Empty when there is none: tests then skip.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace seqlens::test {

inline std::filesystem::path corpusDir() {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("SEQLENS_CORPUS"); env && *env && fs::is_directory(env)) return env;
    for (fs::path dir = fs::absolute(SEQLENS_SOURCE_DIR); dir.has_relative_path(); dir = dir.parent_path()) {
        fs::path corpus = dir.parent_path() / "shared" / "corpus";
        if (fs::is_directory(corpus)) return corpus;
    }
    return {};
}

// Every source file of the corpus, sorted: MIDI files, the SysEx bank and the
// style files. None without a corpus.
inline std::vector<std::filesystem::path> corpusFiles() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    fs::path dir = corpusDir();
    if (dir.empty()) return files;
    for (const char* sub : {"test-midi-files", "keyboard-files"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir / sub, ec)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (ext == ".mid" || ext == ".syx" || ext == ".sty" || ext == ".prs") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace seqlens::test
