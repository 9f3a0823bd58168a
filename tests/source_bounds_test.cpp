// Reading is bounded: a source that never ends, or a large file of another
// kind, ends at its first bytes; a source beyond 32-bit file positions is
// refused with its cause; running out of memory ends seqlens-cli with one
// line and exit 2, never a signal. The runs under an address-space limit
// skip themselves under the sanitizers, which reserve far more than any limit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/smf_generator.h"
#include "tests/cli_runner.h"
#include "tests/test_helpers.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SEQLENS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define SEQLENS_SANITIZED 1
#endif
#endif

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

#ifdef SEQLENS_SANITIZED
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "an address-space limit does not work under the sanitizers"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

class SourceBounds : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testTempDir()) / "bounds";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // Runs seqlens-cli with `arguments` and at most `kib` KiB of address
    // space through the shell, `before` and `after` it (a pipe into it, one
    // out of it), and collects its standard output and error and its status.
    CliResult runLimited(long kib, const std::string& arguments, const std::string& before = "",
                         const std::string& after = "") const {
        std::string status = path("status"), out = path("out"), err = path("err");
        fs::remove(status);
        std::string command = "{ " + before + " (ulimit -v " + std::to_string(kib) + "; exec '" + SEQLENS_CLI_PATH +
                              "' " + arguments + ") 2>'" + err + "'; echo $? >'" + status + "'; } " + after + " >'" +
                              out + "'";
        std::system(command.c_str());
        std::string code = readWholeFile(status);
        int value = code.empty() ? -1 : std::atoi(code.c_str());
        return {value >= 128 ? -1 : value, readWholeFile(out), readWholeFile(err)};  // 128 + n: signal n
    }

    // A protocol run under a memory limit (its last 200 bytes): written
    // whole, to its summary, or ended with the one line; never a signal.
    static void expectWholeOrOneLine(const CliResult& result, const std::string& label) {
        ASSERT_NE(result.status, -1) << label << ": ended by a signal: " << result.err;
        if (result.status == 0) {
            EXPECT_EQ(result.err, "") << label;
            EXPECT_NE(result.out.find("\tSystem exclusive\n"), std::string::npos) << label << ": " << result.out;
        } else {
            EXPECT_EQ(result.status, 2) << label;
            EXPECT_EQ(result.err, "seqlens-cli: not enough memory: the run was stopped\n") << label;
        }
    }

    fs::path dir_;
};

TEST_F(SourceBounds, EndlessAndLargeSourcesOfAnotherKindEndAtTheirFirstBytes) {
    SKIP_UNDER_SANITIZERS();
    // Named without the .mid of a MIDI file, as /dev/stdin is.
    std::string song = write("song", SmfBuilder(0, 1, 96).track(Track().ev(0, {0x90, 60, 100}).end()).bytes());
    CliResult file = runCli("'" + song + "'");
    ASSERT_EQ(file.status, 0);
    std::string zeroBank = path("zero.syx");
    fs::create_symlink("/dev/zero", zeroBank);
    struct Case {
        const char* name;
        std::string source, before;
        int status;
        std::string err;
    } cases[] = {
        {"/dev/zero", "/dev/zero", "", 1, "seqlens-cli: /dev/zero: NO MTHD\n"},
        {"an endless pipe", "/dev/stdin", "yes |", 1, "seqlens-cli: /dev/stdin: NO MTHD\n"},
        {"a SysEx bank that is no bank", zeroBank, "", 1, "seqlens-cli: " + zeroBank + ": CORRUPT SYXFILE\n"},
        {"a MIDI file through a pipe", "/dev/stdin", "cat '" + song + "' |", 0, ""},
    };
    for (const Case& c : cases) {
        CliResult result = runLimited(100 * 1024, "'" + c.source + "'", c.before);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
    // The pipe gives the protocol the file gives.
    CliResult piped = runLimited(100 * 1024, "/dev/stdin", "cat '" + song + "' |");
    std::string fromFile = file.out;
    fromFile.replace(fromFile.find(song), song.size(), "/dev/stdin");
    EXPECT_EQ(piped.out, fromFile);
}

TEST_F(SourceBounds, SourcesBeyond32BitFilePositionsAreRefusedWithTheirCause) {
    SKIP_UNDER_SANITIZERS();
    Bytes header = SmfBuilder(0, 1, 96).bytes();
    struct Case {
        const char* name;
        Bytes start;
        std::string err;
    } cases[] = {
        {"a MIDI file", header, ": OPEN SOURCE (larger than 4 GiB, beyond what file positions can address)\n"},
        {"zeros", Bytes(14, 0), ": NO MTHD\n"},
    };
    for (const Case& c : cases) {
        // Sparse: the file takes no room on the disk.
        std::string big = write("big.mid", c.start);
        std::error_code ec;
        fs::resize_file(big, CMidiSource::MaxSourceBytes + 1, ec);
        if (ec) GTEST_SKIP() << "no file of 4 GiB here: " << ec.message();
        CliResult result = runLimited(100 * 1024, "'" + big + "'");
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, "seqlens-cli: " + big + c.err) << c.name;
        fs::remove(big);
    }
    // The same size in memory is refused alike (it never reaches the reader).
    EXPECT_EQ(CMidiSource::MaxSourceBytes, uint64_t{1} << 32);
}

TEST_F(SourceBounds, AFolderOrAMissingFileNamesItsCause) {
    struct Case {
        std::string source;
        std::string cause;
    } cases[] = {
        {dir_.string(), "is a directory"},
        {path("missing.mid"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        CMidiSource source(c.source);
        EXPECT_EQ(source.readError(), ReadError::OpenSource) << c.source;
        EXPECT_EQ(source.openFailure(), c.cause) << c.source;
        CliResult result = runCli("'" + c.source + "'");
        EXPECT_EQ(result.status, 1) << c.source;
        EXPECT_EQ(result.err, "seqlens-cli: " + c.source + ": OPEN SOURCE (" + c.cause + ")\n");
        EXPECT_EQ(result.out, "");
    }
    CMidiSource whole(write("song.mid", SmfBuilder(0, 1, 96).track(Track().end()).bytes()));
    EXPECT_EQ(whole.readError(), ReadError::Ok);
    EXPECT_EQ(whole.openFailure(), "");
}

TEST_F(SourceBounds, UnderA250MegabyteLimitALargeFileIsWrittenWholeOrEndsWithOneLine) {
    SKIP_UNDER_SANITIZERS();
    // The benchmark file (13 million events) and smaller ones: memory runs
    // out while reading, while writing, or not at all.
    for (uint32_t notes : {400000u, 100000u, 10000u}) {
        std::string big = write("bench.mid", bench::generateSmf(notes).bytes);
        expectWholeOrOneLine(runLimited(250 * 1024, "'" + big + "'", "", "| tail -c 200"),
                             std::to_string(notes) + " notes");
        fs::remove(big);
    }
}

TEST_F(SourceBounds, ThreadsTheSystemWillNotGiveLeaveFewerThreadsOrEndTheRunWithOneLine) {
    SKIP_UNDER_SANITIZERS();
    // Many blocks and more formatting threads than the address space has
    // room for stacks: the lines are built on the threads that started, or
    // the run stops as when memory runs out; never an abort.
    std::string big = write("bench.mid", bench::generateSmf(10000).bytes);
    for (long kib : {60 * 1024L, 100 * 1024L, 150 * 1024L, 250 * 1024L}) {
        expectWholeOrOneLine(runLimited(kib, "--jobs 64 '" + big + "'", "", "| tail -c 200"),
                             std::to_string(kib) + " KiB");
    }
}

TEST_F(SourceBounds, APictureThatRunsOutOfMemoryEndsWithOneLine) {
    SKIP_UNDER_SANITIZERS();
    // The placing thread, the roll's second thread and cairo all take
    // memory: whichever runs out, the picture is drawn or the run stops with
    // its one line, never an abort, and no half-written picture stays.
    std::string big = write("bench.mid", bench::generateSmf(10000).bytes);
    for (const char* name : {"p.png", "p.svg"}) {
        for (long kib : {40 * 1024L, 60 * 1024L, 80 * 1024L, 120 * 1024L}) {
            CliResult result = runLimited(kib, "picture -o '" + path(name) + "' '" + big + "'");
            ASSERT_NE(result.status, -1) << name << " " << kib << " KiB: ended by a signal: " << result.err;
            if (result.status != 0) {
                // The run's own line, or cairo's when its writing ran out.
                EXPECT_EQ(result.status, 2) << name << " " << kib;
                EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << name << " " << kib << ": " << result.err;
                EXPECT_NE(result.err.find("memory"), std::string::npos) << name << " " << kib << ": " << result.err;
            }
            for (const auto& entry : fs::directory_iterator(path(".")))
                EXPECT_NE(entry.path().extension(), ".part") << name << " " << kib << ": " << entry.path();
        }
    }
}

}  // namespace
}  // namespace seqlens::test
