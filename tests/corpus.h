// The shared corpus of third-party files: SEQLENS_CORPUS when set, else the
// folder shared/corpus beside the project or beside any folder above it (a
// worktree sits one level deeper). Empty when there is none: tests then skip.
#pragma once

#include <cstdlib>
#include <filesystem>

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

}  // namespace seqlens::test
