// A temporary folder of this test process. CTest runs tests side by side, each
// in its own process, so files named alike by two tests must not meet.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace seqlens::test {

// Ends in a slash, like testing::TempDir().
inline std::string testTempDir() {
    static const std::string dir = [] {
        std::filesystem::path path =
            std::filesystem::path(testing::TempDir()) / ("seqlens-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    return dir;
}

}  // namespace seqlens::test
