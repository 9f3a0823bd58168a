// The protocol file keeps a person's data: a run that fails or is cancelled
// leaves it as it was, concurrent runs wait for each other, the source is
// never written to, and every failure is reported on one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/cli_runner.h"
#include "tests/temp_dir.h"
#include "tests/test_helpers.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

// A song of `notes` notes on channel 1 named `name`: with thousands of notes
// its protocol is far larger than one write of the protocol file.
Bytes song(int notes, const std::string& name = "Song") {
    // The track name comes first at time 0, then each note is a note-on followed 24 ticks later by
    // a note-off, so every note adds two events to the song.
    Track t;
    t.text(0, 0x03, name);
    // The pitch of the note-on cycles through 48 values from 36 upward: note 50 gets 36 + 50 % 48
    // = 38.
    for (int i = 0; i < notes; ++i) t.ev(0, {0x90, static_cast<uint8_t>(36 + i % 48), 100}).ev(24, {0x80, 60, 0});
    t.end();
    return SmfBuilder(0, 1, 96).track(t).bytes();
}

std::string contents(const fs::path& path) { return readWholeFile(path.string()); }

// The stream is a temporary, so it is flushed and closed at the end of the statement; the file is
// complete before the next line reads it. Binary mode keeps "\r\n" exactly as given.
void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void putBytes(const fs::path& path, const Bytes& bytes) {
    // As in put: the temporary stream closes before the caller goes on, and the bytes are written
    // unchanged.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in `dir`, sorted.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting lets the tests compare the listing with a
    // literal vector.
    std::sort(names.begin(), names.end());
    return names;
}

// How many descriptors of this process have `path` open (also after it was
// replaced: then the link reads "path (deleted)").
int openCount(const fs::path& path) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        fs::path target = fs::read_symlink(entry.path(), error);
        // A prefix test rather than equality, so a link reading "path (deleted)" counts as well; a
        // descriptor closed between listing and reading yields an error and is skipped instead of
        // throwing.
        if (!error && target.string().rfind(path.string(), 0) == 0) ++count;
    }
    return count;
}

// Waits until `count` descriptors have `path` open: a writer in another
// thread has opened it and waits for the lock.
void awaitOpenCount(const fs::path& path, int count) {
    // At most 20000 polls of one millisecond, so a second writer that never opens the file fails
    // the test after about 20 s instead of hanging it.
    for (int i = 0; i < 20000 && openCount(path) < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(openCount(path), count) << "the second writer never opened " << path;
}

class SafeProtocol : public testing::Test {
protected:
    void SetUp() override {
        // Each test works in its own "safe" directory under the test temp directory; TearDown
        // removes it with everything in it, so a case that fails half-way cannot leave files
        // behind for the next test.
        dir_ = fs::path(testTempDir()) / "safe";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path path(const std::string& name) const { return dir_ / name; }
    // Single quotes make the path one word when it is pasted into a shell command line.
    std::string quoted(const std::string& name) const { return "'" + path(name).string() + "'"; }

    fs::path dir_;
};

// ---- the protocol file object ----

enum class Mode { Append, Replace };
// How a case leaves the scope of its writer: an explicit commit, an explicit rollback, or an
// exception with neither.
enum class End { Commit, Rollback, Exception };
// What the file must hold afterwards; Missing means no file exists at all.
enum class After { Missing, Old, OldAndNew, New };

TEST_F(SafeProtocol, ARunIsCommittedWholeOrTakenBackWhole) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        Mode mode;
        End end;
        After after;
    } cases[] = {
        {"append, committed", "old\r\n", Mode::Append, End::Commit, After::OldAndNew},
        {"append, rolled back", "old\r\n", Mode::Append, End::Rollback, After::Old},
        {"append, left by an exception", "old\r\n", Mode::Append, End::Exception, After::Old},
        {"new file, committed", nullptr, Mode::Append, End::Commit, After::New},
        {"new file, rolled back", nullptr, Mode::Append, End::Rollback, After::Missing},
        {"empty file, rolled back", "", Mode::Append, End::Rollback, After::Old},
        {"replace, committed", "old\r\n", Mode::Replace, End::Commit, After::New},
        {"replace, rolled back", "old\r\n", Mode::Replace, End::Rollback, After::Old},
        {"replace, left by an exception", "old\r\n", Mode::Replace, End::Exception, After::Old},
    };
    // Large enough to reach the file before the end.
    std::string added;
    // The expected new text: 20000 lines of 22 characters plus "\r\n" each, 480000 bytes, since
    // writeLine ends every line with CR LF.
    for (int i = 0; i < 20000; ++i) added += "a line of the protocol\r\n";
    for (const Case& c : cases) {
        fs::path p = path("p.txt");
        // All cases share one path, so the previous case's file is removed before this one sets up
        // its own.
        fs::remove(p);
        if (c.before) put(p, c.before);
        ListMessageSink sink;
        try {
            // The writer lives inside the try block, so in the Exception case it is destroyed
            // during unwinding without commit or rollback; the case table requires the old
            // contents to survive that.
            CProtocolFile file(p.string(), sink);
            ASSERT_TRUE(file.isOpen()) << c.name;
            if (c.mode == Mode::Replace) {
                // After replace a commit leaves only the new text, not the old text followed by
                // it.
                ASSERT_TRUE(file.replace()) << c.name;
            }
            for (int i = 0; i < 20000; ++i) file.writeLine("a line of the protocol");
            if (c.end == End::Exception) throw std::runtime_error("stop");
            // The writer's own failure text is added to the assertion message, so a failed commit
            // says why.
            if (c.end == End::Commit) EXPECT_TRUE(file.commit()) << c.name << file.failure();
            else file.rollback();
        } catch (const std::runtime_error&) {
        }
        const std::string old = c.before ? c.before : "";
        switch (c.after) {
            case After::Missing: EXPECT_FALSE(fs::exists(p)) << c.name; break;
            case After::Old: EXPECT_EQ(contents(p), old) << c.name; break;
            // A plain comparison instead of EXPECT_EQ, so a mismatch does not print two strings of
            // about half a megabyte.
            case After::OldAndNew: EXPECT_TRUE(contents(p) == old + added) << c.name; break;
            case After::New: EXPECT_TRUE(contents(p) == added) << c.name; break;
        }
        std::vector<std::string> names;
        // Only p.txt may remain, or nothing when the case expects no file: any other name would be
        // a temporary file left by the writer.
        if (c.after != After::Missing) names.push_back("p.txt");
        EXPECT_EQ(listing(dir_), names) << c.name << ": no temporary file stays";
        // Neither a commit nor a rollback or exception may put a message into the sink.
        EXPECT_TRUE(sink.messages.empty()) << c.name;
    }
}

TEST_F(SafeProtocol, ReplacingKeepsTheModeAndWritesThroughALinkToItsTarget) {
    fs::path target = path("target.txt");
    fs::path link = path("link.txt");
    put(target, "old\r\n");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, link);
    ListMessageSink sink;
    {
        // The writer is given the link, not its target.
        CProtocolFile file(link.string(), sink);
        ASSERT_TRUE(file.replace());
        file.writeLine("new");
        ASSERT_TRUE(file.commit()) << file.failure();
    }
    // The link must still be a link: the new text went to the target rather than a regular file
    // taking the link's place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(target), "new\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask keeps the permission bits together with the set-user-ID, set-group-ID and sticky
    // bits, so any of those being changed also fails.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"link.txt", "target.txt"}));
}

TEST_F(SafeProtocol, ASecondWriterWaitsForTheFirstAndNoticesAFileReplacedMeanwhile) {
    // In the replaced round the first writer calls replace, so its commit puts a new file at the
    // path while the second writer is waiting; the second must then write into that new file, not
    // into the one it opened.
    for (bool replaced : {false, true}) {
        fs::path p = path(replaced ? "replaced.txt" : "kept.txt");
        put(p, "old\r\n");
        ListMessageSink sink;
        CProtocolFile first(p.string(), sink);
        ASSERT_TRUE(first.isOpen());
        if (replaced) {
            ASSERT_TRUE(first.replace());
        }
        first.writeLine("first");
        // The second writer blocks in its constructor until the first lets go of the file; it
        // leaves its scope without an explicit commit, and the expected contents show its line is
        // kept.
        std::thread second([&] {
            CProtocolFile file(p.string(), sink);
            file.writeLine("second");
        });
        // Committing before the second writer has opened the file would test nothing, so the test
        // waits until this process has the path open twice.
        awaitOpenCount(p, 2);
        EXPECT_TRUE(first.commit());
        // The join comes after the commit, since the second writer can only finish once the first
        // has let go.
        second.join();
        EXPECT_EQ(contents(p), replaced ? "first\r\nsecond\r\n" : "old\r\nfirst\r\nsecond\r\n") << replaced;
        EXPECT_TRUE(sink.messages.empty());
    }
}

TEST_F(SafeProtocol, AWriterThatWaitedTooLongGivesUpWithAClearMessage) {
    fs::path p = path("held.txt");
    ListMessageSink sink;
    CProtocolFile first(p.string(), sink);
    ASSERT_TRUE(first.isOpen());
    // The first writer still holds the file, so this one waits only its given timeout and then
    // gives up.
    CProtocolFile second(p.string(), sink, std::chrono::milliseconds(50));
    EXPECT_FALSE(second.isOpen());
    // A writer that never opened the file reports -1 as its length.
    EXPECT_EQ(second.length(), -1);
    EXPECT_EQ(second.failure(), p.string() + ": in use by another run; gave up after waiting 1 s");
    // The failure goes to the sink exactly once, with the same text failure() returns.
    EXPECT_EQ(sink.messages, std::vector<std::string>{second.failure()});
}

// ---- the run sequence ----

TEST_F(SafeProtocol, ACancelledRunLeavesTheProtocolFileAsItWas) {
    // Enough events for the output pass to ask the callback a second time.
    auto source = parse(song(3000), "song.mid");
    // The first call returns true (calls becomes 1, 1 < 2) and the run goes on; the second returns
    // false, which cancels it.
    ProgressCallback cancelSecond = [calls = 0](uint64_t, uint64_t) mutable { return ++calls < 2; };
    AnalysisEnvironment env;
    // The environment keeps only a pointer, so the callback must outlive every use of the source
    // below.
    env.progress = &cancelSecond;
    source->setEnvironment(env);
    // The file is not empty, so the run asks whether to append or clear; both answers must leave
    // the file as it was when the run is cancelled.
    for (AppendChoice answer : {AppendChoice::Append, AppendChoice::Clear}) {
        fs::path p = path("p.txt");
        put(p, "old\r\n");
        std::string chosen = p.string();
        ListMessageSink sink;
        RunHooks hooks;
        hooks.sink = &sink;
        hooks.askAppend = [answer] { return answer; };
        // A cancelled run returns false.
        EXPECT_FALSE(runProtocol(source.get(), true, chosen, fullProtocolOptions(), hooks));
        EXPECT_EQ(contents(p), "old\r\n");
        EXPECT_EQ(listing(dir_), std::vector<std::string>{"p.txt"});
        // A cancellation is not a failure: no failure text, no message.
        EXPECT_EQ(hooks.failure, "");
        EXPECT_TRUE(sink.messages.empty());
        // The chosen path, passed by reference, comes back unchanged.
        EXPECT_EQ(chosen, p.string());
    }
}

// ---- the command line ----

// Runs `command` through the shell; its exit status and what it printed on standard error.
CliResult shell(const std::string& command) {
    const std::string err = testTempDir() + "shell.stderr";
    // Standard error goes to a file and standard input comes from /dev/null, so a command that
    // reads its input cannot wait on the terminal.
    int raw = std::system((command + " 2>'" + err + "' </dev/null").c_str());
    // A process that did not exit normally, such as one killed by a signal, gets status -1;
    // standard output is not captured here.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", readWholeFile(err)};
}

// The command's path is quoted so the shell takes it as one word.
const std::string Cli = std::string("'") + SEQLENS_CLI_PATH + "'";

TEST_F(SafeProtocol, TheSourceIsNeverItsOwnProtocolFile) {
    putBytes(path("song.mid"), song(10));
    const std::string before = contents(path("song.mid"));
    // A symbolic and a hard link give the source's bytes two more names; all three must be refused
    // as the output.
    fs::create_symlink(path("song.mid"), path("symbolic.mid"));
    fs::create_hard_link(path("song.mid"), path("hard.mid"));
    for (const char* option : {"--append", "--clear"}) {
        for (const char* protocol : {"song.mid", "symbolic.mid", "hard.mid"}) {
            CliResult r = runCli(std::string(option) + " -o " + quoted(protocol) + " " + quoted("song.mid"));
            EXPECT_EQ(r.status, 2) << option << " " << protocol;
            EXPECT_EQ(r.err, "seqlens-cli: " + path(protocol).string() +
                                 ": is the source file itself; its protocol cannot be written into it\n")
                << option << " " << protocol;
            // The refusal must come before anything is written: the source's bytes are checked
            // after every attempt.
            EXPECT_EQ(contents(path("song.mid")), before) << option << " " << protocol;
            // The link must not have been replaced by a regular file either.
            EXPECT_TRUE(fs::is_symlink(path("symbolic.mid")));
        }
    }
    // No output file and no temporary file was created by any of the six refused runs.
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"hard.mid", "song.mid", "symbolic.mid"}));
}

// Writing to /dev/full fails with ENOSPC; the three cases reach that failure through a named
// output file and through standard output with and without --crlf.
TEST_F(SafeProtocol, AFullDeviceFailsTheRunWithOneLine) {
    putBytes(path("song.mid"), song(10));
    struct Case {
        std::string command;
        std::string says;
    } cases[] = {
        {Cli + " --append -o /dev/full " + quoted("song.mid"),
         "seqlens-cli: /dev/full: the protocol could not be written (No space left on device)\n"},
        {Cli + " " + quoted("song.mid") + " >/dev/full",
         "seqlens-cli: standard output: the protocol could not be written (No space left on device)\n"},
        {Cli + " --crlf " + quoted("song.mid") + " >/dev/full",
         "seqlens-cli: standard output: the protocol could not be written (No space left on device)\n"},
    };
    for (const Case& c : cases) {
        // The shell is needed here to redirect standard output of the command to /dev/full.
        CliResult r = shell(c.command);
        EXPECT_EQ(r.status, 2) << c.command;
        EXPECT_EQ(r.err, c.says) << c.command;
    }
}

TEST_F(SafeProtocol, TwentyConcurrentAppendsWriteTwentyWholeProtocols) {
    putBytes(path("song.mid"), song(4000));
    // One run into an empty file gives the protocol every appending run must add, since all runs
    // read the same source.
    ASSERT_EQ(runCli("-o " + quoted("one.txt") + " " + quoted("song.mid")).status, 0);
    const std::string one = contents(path("one.txt"));
    // More than 131072 bytes, so each run writes in several pieces and any interleaving would show
    // in the file.
    ASSERT_GT(one.size(), size_t{1} << 17);  // several writes each
    // Twenty runs start in background subshells at once; each writes its exit status into status.1
    // to status.20, and wait returns only when all have ended.
    std::string loop = "for i in $(seq 1 20); do (" + Cli + " --append -o " + quoted("p.txt") + " " +
                       quoted("song.mid") + "; echo $? >" + quoted("status") + ".$i) & done; wait";
    shell(loop);
    std::string all;
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(contents(path("status." + std::to_string(i))), "0\n") << i;
        // The expected file is twenty copies of the same protocol, one after another.
        all += one;
    }
    std::string written = contents(path("p.txt"));
    EXPECT_EQ(written.size(), all.size());
    EXPECT_TRUE(written == all) << "protocols interleaved";
}

TEST_F(SafeProtocol, AClearRacingAppendsLeavesItsProtocolFollowedByWholeOnes) {
    putBytes(path("cleared.mid"), song(2000, "Cleared"));
    putBytes(path("appended.mid"), song(2000, "Appended"));
    ASSERT_EQ(runCli("-o " + quoted("a.txt") + " " + quoted("cleared.mid")).status, 0);
    ASSERT_EQ(runCli("-o " + quoted("b.txt") + " " + quoted("appended.mid")).status, 0);
    // Reference protocols of the two sources, each written alone into a fresh file.
    const std::string cleared = contents(path("a.txt")), appended = contents(path("b.txt"));
    for (int round = 0; round < 3; ++round) {
        put(path("p.txt"), "old\r\n");
        // Six appending runs and one clearing run start together; appends finished before the
        // clear are wiped by it, those after it follow it.
        std::string race = "for i in 1 2 3 4 5 6; do (" + Cli + " --append -o " + quoted("p.txt") + " " +
                           quoted("appended.mid") + "; echo $? >" + quoted("status") + ".$i) & done; (" + Cli +
                           " --clear -o " + quoted("p.txt") + " " + quoted("cleared.mid") + "; echo $? >" +
                           quoted("status") + ".clear) & wait";
        shell(race);
        for (const char* which : {"1", "2", "3", "4", "5", "6", "clear"})
            EXPECT_EQ(contents(path(std::string("status.") + which)), "0\n") << which;
        std::string written = contents(path("p.txt"));
        // Whatever order the runs took, the clearing run's protocol must open the file.
        ASSERT_EQ(written.rfind(cleared, 0), 0u) << "the cleared file begins with the clearing run's protocol";
        std::string rest = written.substr(cleared.size());
        // The number of whole appended protocols that fit into the rest; if the rest were 2.5
        // protocols long, whole is 2 and the comparison below fails, so a torn protocol is caught.
        size_t whole = rest.size() / appended.size();
        EXPECT_LE(whole, 6u);
        EXPECT_TRUE(rest == [&] {
            std::string expected;
            for (size_t i = 0; i < whole; ++i) expected += appended;
            return expected;
        }()) << "round " << round << ": only whole appended protocols follow";
        // Two sources, two reference files, p.txt and seven status files make 12 names; a
        // thirteenth would be a temporary file.
        EXPECT_EQ(listing(dir_).size(), 12u) << "no temporary file stays";
    }
}

// True when a process other than this one has `path` open.
bool openElsewhere(const fs::path& path) {
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        // Only numeric entries are processes; this test process itself is skipped, since it holds
        // the file open on purpose.
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid())) continue;
        // Error codes instead of exceptions: descriptor directories of other users' processes may
        // be unreadable, and processes may end during the scan.
        std::error_code denied;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", denied)) {
            std::error_code gone;
            // Exact comparison here, unlike openCount: the run keeps the same file, so no
            // "(deleted)" suffix is expected.
            if (fs::read_symlink(fd.path(), gone) == path) return true;
        }
    }
    return false;
}

TEST_F(SafeProtocol, ARunThatWaitedAsksAgainWhetherTheFileIsEmpty) {
    putBytes(path("song.mid"), song(10));
    fs::path p = path("p.txt");
    put(p, "");
    int held = ::open(p.c_str(), O_RDWR | O_CLOEXEC);  // not handed to the run
    // The exclusive flock makes the run wait once it has opened the file.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Empty when it starts: no --append or --clear is needed yet.
    shell("(" + Cli + " -o " + quoted("p.txt") + " " + quoted("song.mid") + " 2>" + quoted("err") + "; echo $? >" +
          quoted("status") + ") &");
    // The run starts while the file is empty, so it needs no --append or --clear; the test waits
    // until it has the file open and is waiting for the lock.
    for (int i = 0; i < 20000 && !openElsewhere(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(openElsewhere(p)) << "the run never opened the protocol file";
    // Meanwhile another writer has put a protocol into it.
    put(p, "another run's protocol\r\n");
    ::close(held);
    for (int i = 0; i < 20000 && contents(path("status")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The run must check emptiness again after waiting: it fails with status 2 and the usage hint.
    EXPECT_EQ(contents(path("status")), "2\n");
    EXPECT_EQ(contents(path("err")), "seqlens-cli: protocol file " + p.string() +
                                         " is not empty: use --append or --clear\nTry 'seqlens-cli --help'.\n");
    // The other writer's protocol is untouched.
    EXPECT_EQ(contents(p), "another run's protocol\r\n");
}

// A file system of 64 KiB, mounted for this test process alone (in a mount
// namespace of its own); skipped where mounting is not allowed.
class FullDisk : public SafeProtocol {
protected:
    void SetUp() override {
        SafeProtocol::SetUp();
        disk_ = dir_ / "disk";
        fs::create_directories(disk_);
        // The new mount namespace and the recursive private remount of / keep the tmpfs from
        // showing up outside this process; the first call that fails records its reason and leaves
        // mounted_ false.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0)
            unmounted_ = std::strerror(errno);
        else
            mounted_ = true;
    }
    void TearDown() override {
        // The tmpfs is unmounted before the base class removes the directory it is mounted on.
        if (mounted_) ::umount(disk_.c_str());
        SafeProtocol::TearDown();
    }

    // Fills the disk but for `free` bytes.
    void fill(long free) {
        // O_TRUNC empties a filler left from an earlier case, so the loop below measures the space
        // from the start.
        int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'x');
        long size = 0;
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += 4096;
        // The loop must have stopped because the disk is full and for no other reason.
        ASSERT_EQ(errno, ENOSPC);
        // Cutting the filler back by `free` bytes leaves that much space: if 15 blocks fitted,
        // size is 61440 and free 16384 truncates it to 45056.
        ASSERT_EQ(::ftruncate(fd, size - free), 0);
        ::close(fd);
    }

    // The mount point, inside dir_ so SafeProtocol's TearDown removes it after the unmount.
    fs::path disk_;
    bool mounted_ = false;
    std::string unmounted_;  // why not
};

TEST_F(FullDisk, AFailedAppendOrClearLeavesTheProtocolFileAsItWas) {
    if (!mounted_) GTEST_SKIP() << "cannot mount a small file system here: " << unmounted_;
    // 3000 notes make a protocol far larger than the 16384 bytes the disk keeps free.
    putBytes(path("song.mid"), song(3000));
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char* option;
        long free;
    } cases[] = {
        {"append, part of it fits", "old\r\n", "--append", 16384},
        {"append, nothing fits", "old\r\n", "--append", 0},
        {"new file", nullptr, "--append", 16384},
        {"clear, part of it fits", "old\r\n", "--clear", 16384},
        {"clear, nothing fits", "old\r\n", "--clear", 0},
    };
    for (const Case& c : cases) {
        fs::path p = disk_ / "p.txt";
        fs::remove(p);
        fs::remove(disk_ / "filler");
        if (c.before) put(p, c.before);
        // The disk is filled only after the old file is written, so the old file's space is
        // already taken and only `free` bytes remain for the run.
        fill(c.free);
        CliResult r = runCli(std::string(c.option) + " -o '" + p.string() + "' " + quoted("song.mid"));
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.err, "seqlens-cli: " + p.string() +
                             ": the protocol could not be written (No space left on device); the file is left as it "
                             "was\n")
            << c.name;
        if (c.before) EXPECT_EQ(contents(p), c.before) << c.name;
        else EXPECT_FALSE(fs::exists(p)) << c.name;
        std::vector<std::string> names{"filler"};
        if (c.before) names.push_back("p.txt");
        // The filler and at most the old file remain: no temporary file is left on the small disk.
        EXPECT_EQ(listing(disk_), names) << c.name;
    }
}

// A text that must be whole at every moment (a live recording): published
// while the run goes on, with a length field rewritten in place. Until the
// first publish the old file stays; after it, a failed write takes the file
// back to its last published state, overwritten bytes included, and a second
// writer still waits for the run.
TEST_F(FullDisk, APublishedTextGoesBackToItsLastWholeStateWhenAWriteFails) {
    if (!mounted_) GTEST_SKIP() << "cannot mount a small file system here: " << unmounted_;
    fs::path p = disk_ / "rec.mid";
    put(p, "old");
    ListMessageSink sink;
    CProtocolFile file(p.string(), sink);
    // The name set here is what the failure message calls the text.
    file.nameText("recording");
    ASSERT_TRUE(file.replace());
    // Twelve bytes, with a four-character field at offset 4 that is rewritten below.
    file.writeBytes("HEAD0004body");
    EXPECT_EQ(contents(p), "old") << "the old file stays until the first publish";
    // The first publish puts the text in place of the old file.
    ASSERT_TRUE(file.publish()) << file.failure();
    EXPECT_EQ(contents(p), "HEAD0004body");
    ASSERT_TRUE(file.writeAt(8, "more"));  // over what was written, and on beyond it
    // Writing at the current length appends: length 12, so "tail" goes to offsets 12 to 15.
    ASSERT_TRUE(file.writeAt(file.length(), "tail"));
    // The field at offset 4 is overwritten in place, giving "HEAD0012moretail" once published.
    ASSERT_TRUE(file.writeAt(4, "0012"));
    ASSERT_TRUE(file.publish()) << file.failure();
    EXPECT_EQ(contents(p), "HEAD0012moretail");

    // Publishing does not let go of the file: a second writer still times out after 50 ms.
    CProtocolFile second(p.string(), sink, std::chrono::milliseconds(50));
    EXPECT_FALSE(second.isOpen()) << "the published text is still held by its run";

    // No space is left from here on.
    fill(0);
    ASSERT_TRUE(file.writeAt(4, "9999"));
    // 131072 bytes cannot fit on a full disk, so this write fails and marks the writer as failed.
    file.writeBytes(std::string(size_t{1} << 17, 'x'));
    EXPECT_TRUE(file.failed());
    // Rolling back returns to the last published text, so the in-place "9999" above is undone as
    // well.
    file.rollback();
    EXPECT_EQ(contents(p), "HEAD0012moretail");
    EXPECT_EQ(file.failure(), p.string() +
                                  ": the recording could not be written (No space left on device); the file is left as "
                                  "it was before that write");
}

TEST_F(SafeProtocol, AWriteInPlaceIsForTheRunsOwnTextOfAFile) {
    put(path("p.txt"), "old");
    ListMessageSink sink;
    {
        CProtocolFile file(path("p.txt").string(), sink);
        ASSERT_TRUE(file.replace());
        file.writeBytes("abc");
        // The text is 3 bytes long, so offset 5 lies past its end and the write is refused.
        EXPECT_FALSE(file.writeAt(5, "x")) << "beyond the end";
        EXPECT_TRUE(file.failed());
    }
    // The writer never published or committed, so leaving its scope keeps the old file.
    EXPECT_EQ(contents(path("p.txt")), "old");
    CProtocolFile device("/dev/null", sink);
    // A device can be opened and replaced like a file, but has no text of the run's own to write
    // in place.
    ASSERT_TRUE(device.replace());
    device.writeBytes("abc");
    EXPECT_FALSE(device.writeAt(0, "x"));
    // The seek fails on the device with ESPIPE, and cause() reports that error number.
    EXPECT_EQ(device.cause(), ESPIPE);
}

// Every command that writes a file keeps the protocol file's word: its
// source is never its output (the same path, a symbolic or a hard link to
// it), a full device fails the run with one line, and a full disk leaves the
// file as it was. The picture keeps its own rule but never writes over its
// source either. A live run's recordings read their stream on standard input.
TEST_F(FullDisk, EveryOutputFileIsGuardedAsTheProtocolFileIs) {
    // The .png copies hold the same bytes as song.mid, which is why sourceBytes can stand for both
    // below.
    for (const char* ext : {".mid", ".png"}) {  // a picture's source may carry a picture's name
        putBytes(path(std::string("song") + ext), song(10));
        fs::create_symlink(path(std::string("song") + ext), path(std::string("symbolic") + ext));
        fs::create_hard_link(path(std::string("song") + ext), path(std::string("hard") + ext));
    }
    putBytes(path("big.mid"), song(3000));
    // Each round adds 15 bytes, so 3000 rounds give 45000 bytes, well beyond the 16 KiB left free.
    Bytes stream;  // a recording beyond 16 KiB, of a SysEx bank too
    for (int i = 0; i < 3000; ++i)
        stream.insert(stream.end(), {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0x90, 0x3C, 0x40, 0x80, 0x3C, 0x40});
    putBytes(path("big.stream"), stream);
    fs::create_directories(path("lib"));  // rows beyond 16 KiB
    // 400 sources give the catalog enough rows to outgrow 16 KiB.
    for (int i = 0; i < 400; ++i) putBytes(path("lib") / ("song" + std::to_string(i) + ".mid"), song(10));
    // Taken after all sources are made, so every refused run below must leave exactly these names.
    const std::vector<std::string> files = listing(dir_);
    const std::string sourceBytes = contents(path("song.mid"));

    const std::string isSource = ": is the source file itself; its protocol cannot be written into it\n";
    const std::string isRead = ": is one of the files the catalog reads; the catalog cannot be written into it\n";
    const std::string isLiveSource =
        ": is the source itself; nothing can be written into it\nTry 'seqlens-cli live --help'.\n";
    struct Writer {
        const char* name;
        std::string command;  // OUT and SOURCE are put in
        const char* ext;      // of the source and its links
        std::string says;     // how its messages begin
        std::string isSource;  // the refusal after the path
        const char* noun;     // what its messages call its text; none: only the source is checked
        const char* large;    // a source whose output does not fit into 16 KiB
        // Only the live recording sets this; every other writer is expected to fail on /dev/full
        // with the disk-full message.
        const char* onDevice = nullptr;  // the refusal of a device, when it is refused
    } writers[] = {
        {"text, append", "--append -o OUT SOURCE", ".mid", "seqlens-cli: ", isSource, "protocol", "big.mid"},
        {"text, clear", "--clear -o OUT SOURCE", ".mid", "seqlens-cli: ", isSource, "protocol", "big.mid"},
        {"JSON lines, append", "--format jsonl --append -o OUT SOURCE", ".mid", "seqlens-cli: ", isSource,
         "protocol", "big.mid"},
        {"JSON lines, clear", "--format jsonl --clear -o OUT SOURCE", ".mid", "seqlens-cli: ", isSource, "protocol",
         "big.mid"},
        {"catalog", "catalog -o OUT SOURCE", ".mid", "seqlens-cli catalog: ", isRead, "catalog", "lib"},
        {"catalog, JSON lines", "catalog --format jsonl -o OUT SOURCE", ".mid", "seqlens-cli catalog: ", isRead,
         "catalog", "lib"},
        {"picture", "picture -o OUT SOURCE", ".png", "seqlens-cli: ",
         ": is the source file itself; its picture cannot be written into it\n", nullptr, nullptr},
        {"live recording", "live -q --no-summary --record OUT", ".mid", "seqlens-cli: ", isLiveSource, "recording",
         "big.stream", ": a MIDI recording needs a regular file (its track length is rewritten as it grows)\n"},
        {"live SysEx bank", "live -q --no-summary --syx OUT", ".mid", "seqlens-cli: ", isLiveSource, "recording",
         "big.stream"},
    };
    auto run = [](const Writer& w, const std::string& out, const std::string& source) {
        std::string command = w.command;
        command.replace(command.find("OUT"), 3, "'" + out + "'");
        size_t at = command.find("SOURCE");
        // Live commands have no SOURCE placeholder: the source file is handed to runCli separately
        // instead.
        if (at == std::string::npos) return runCli(command, source);  // a live stream
        command.replace(at, 6, "'" + source + "'");
        return runCli(command);
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // "song" is the source itself; the other two are its links.
        for (const char* as : {"song", "symbolic", "hard"}) {
            const std::string out = path(as + std::string(w.ext)).string();
            CliResult r = run(w, out, path(std::string("song") + w.ext).string());
            EXPECT_EQ(r.status, 2) << as;
            EXPECT_EQ(r.err, w.says + out + w.isSource) << as;
            EXPECT_EQ(contents(path(std::string("song") + w.ext)), sourceBytes) << as;
            EXPECT_EQ(listing(dir_), files) << as << ": no file added or lost";
        }
        // The picture has no noun: only its refusal to write over its source is checked.
        if (!w.noun) continue;
        const std::string large = path(w.large).string();
        CliResult full = run(w, "/dev/full", large);
        EXPECT_EQ(full.status, 2);
        // A writer that refuses devices refuses /dev/null as well, with the same message, so the
        // refusal does not hang on the device being full.
        if (w.onDevice) {
            EXPECT_EQ(full.err, w.says + "/dev/full" + w.onDevice);
            EXPECT_EQ(run(w, "/dev/null", large).err, w.says + "/dev/null" + w.onDevice);
        } else {
            EXPECT_EQ(full.err, w.says + "/dev/full: the " + w.noun + " could not be written (No space left on device)\n");
        }
        // Without the small file system the full-disk cases are skipped; the reason was already
        // given by the test above.
        if (!mounted_) continue;  // said once by the test above
        // Four cases per writer: an old file or none, each with 16384 bytes free or none.
        for (const char* before : {"old\r\n", static_cast<const char*>(nullptr)}) {
            for (long free : {16384L, 0L}) {
                fs::path p = disk_ / "p.txt";
                fs::remove(p);
                fs::remove(disk_ / "filler");
                if (before) put(p, before);
                // The disk is filled after the old file is written, so only `free` bytes remain
                // for the run.
                fill(free);
                CliResult r = run(w, p.string(), large);
                const std::string which = std::string(before ? "old file" : "no file") + ", free " + std::to_string(free);
                EXPECT_EQ(r.status, 2) << which;
                EXPECT_EQ(r.err, w.says + p.string() + ": the " + w.noun +
                                     " could not be written (No space left on device); the file is left as it was\n")
                    << which;
                if (before) EXPECT_EQ(contents(p), before) << which;
                else EXPECT_FALSE(fs::exists(p)) << which;
                std::vector<std::string> names{"filler"};
                if (before) names.push_back("p.txt");
                // Only the filler and, where there was one, the old file may be left.
                EXPECT_EQ(listing(disk_), names) << which;
            }
        }
    }
}

}  // namespace
}  // namespace seqlens::test
