// seqlens-cli live end to end: streams through a pipe, the lines they give,
// what is recorded, what is hidden and counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/event_kinds.h"
#include "reader/source.h"
#include "tests/cli_runner.h"
#include "tests/corpus.h"
#include "tests/smf_builder.h"

namespace seqlens {
namespace {

using test::Bytes;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What follows the time column.
std::string afterTime(const std::string& line) {
    size_t tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab);
}

// The message lines of a live protocol: after the header, before the summary.
std::vector<std::string> messageLines(const std::string& text) {
    std::vector<std::string> lines = splitLines(text), messages;
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind("Live \"", 0) != 0) ++i;
    for (i += 2; i < lines.size() && !lines[i].empty(); ++i) messages.push_back(lines[i]);
    return messages;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Runs `seqlens-cli live ARGS` with `stream` written into its standard
// input through a pipe, in pieces of 1 to 512 bytes from a fixed seed.
test::CliResult runLive(const std::string& arguments, const Bytes& stream, unsigned seed = 24) {
    const std::string out = test::testTempDir() + "live.stdout";
    const std::string err = test::testTempDir() + "live.stderr";
    std::string command = std::string("'") + SEQLENS_CLI_PATH + "' live " + arguments + " >'" + out + "' 2>'" + err + "'";
    std::FILE* pipe = ::popen(command.c_str(), "w");
    if (!pipe) return {-1, "", "popen failed"};
    std::mt19937 pieces(seed);
    for (size_t at = 0; at < stream.size();) {
        size_t n = std::min<size_t>(1 + pieces() % 512, stream.size() - at);
        std::fwrite(stream.data() + at, 1, n, pipe);
        std::fflush(pipe);
        at += n;
    }
    int raw = ::pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readWholeFile(out), test::readWholeFile(err)};
}

// Whether an event's bytes can travel on the wire as they stand: data bytes
// below 80, a SysEx message with no status byte before its end.
bool sendable(const CMidiEvent& event, Bytes& wire) {
    const uint8_t* bytes = event.data();
    int32_t length = event.length();
    wire.clear();
    if (event.kindCode() == KindCode::SysEx) {
        int32_t i = 1;
        while (i < length && (bytes[i] & 0x80)) ++i;
        ++i;  // past the length field
        wire.push_back(0xF0);
        for (; i < length; ++i) {
            if (bytes[i] >= 0x80 && !(bytes[i] == 0xF7 && i + 1 == length)) return false;
            wire.push_back(bytes[i]);
        }
        return true;
    }
    int32_t expected = (bytes[0] >> 4) == 0xC || (bytes[0] >> 4) == 0xD ? 2 : 3;
    if (length != expected) return false;
    for (int32_t i = 1; i < length; ++i)
        if (bytes[i] >= 0x80) return false;
    wire.assign(bytes, bytes + length);
    return true;
}

bool isChannelOrSysEx(const CMidiEvent& event) {
    int16_t kind = event.kindCode();
    return kind >= KindCode::NoteOff && kind <= KindCode::SysEx;
}

TEST(LiveCorpus, EveryTrackThroughAPipeGivesTheLinesOfTheFile) {
    std::vector<std::filesystem::path> files = test::corpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    int compared = 0, styles = 0, stylesThere = 0, leftOut = 0;
    for (const auto& path : files) {
        if (path.extension() == ".syx") continue;
        CMidiSource source(path.string());
        if (source.context().fileKind != FileKind::Midi && source.context().fileKind != FileKind::Style) continue;
        // The stream: every channel and SysEx message with its status byte;
        // the lines: the file's lines of those events and of the RPN/NRPN
        // groups they complete.
        Bytes stream, wire;
        std::vector<std::string> expected;
        for (size_t i = 0; i < source.eventCount(); ++i) {
            CMidiEvent& event = source.event(i);
            if (!isChannelOrSysEx(event)) continue;
            if (event.length() == 1) {  // an RPN/NRPN group: no bytes of its own
                expected.push_back(afterTime(event.lineText(source.context())));
                continue;
            }
            if (!sendable(event, wire)) {
                // A message with a status byte among its data (a style's
                // SysEx with an FF in it) cannot travel on the wire as it
                // stands: it is left out of the stream and of the lines.
                ++leftOut;
                continue;
            }
            stream.insert(stream.end(), wire.begin(), wire.end());
            std::string line = afterTime(event.lineText(source.context()));
            // A SysEx message without F7 is cut short by the status byte after it.
            if (event.kindCode() == KindCode::SysEx && wire.back() != 0xF7) line += "\t(cut short)";
            expected.push_back(line);
        }
        bool style = source.context().fileKind == FileKind::Style;
        stylesThere += style;
        if (expected.empty()) continue;
        test::CliResult result = runLive("--no-summary", stream);
        ASSERT_EQ(result.status, 0) << path << ": " << result.err;
        std::vector<std::string> lines = messageLines(result.out);
        ASSERT_EQ(lines.size(), expected.size()) << path;
        for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(afterTime(lines[i]), expected[i]) << path << " line " << i;
        ++compared;
        styles += style;
    }
    RecordProperty("files_compared", compared);
    RecordProperty("messages_left_out", leftOut);
    EXPECT_GT(compared, 10);
    EXPECT_EQ(styles, stylesThere);
}

TEST(LiveCli, ClockAndActiveSensingAreHiddenAndCounted) {
    Bytes stream = {0xF8, 0xFE, 0x90, 0x3C, 0x40, 0xF8, 0x3C, 0x00, 0xFE, 0x7F, 0xF7};
    test::CliResult shown = runLive("", stream);
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::vector<std::string> lines = messageLines(shown.out);
    ASSERT_EQ(lines.size(), 3u) << shown.out;
    EXPECT_EQ(afterTime(lines[2]), "\tStray bytes\t7F F7");
    EXPECT_NE(shown.out.find("Hidden\t4\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Stray bytes\t2\n"), std::string::npos) << shown.out;

    test::CliResult system = runLive("-e notes,system", stream);
    EXPECT_EQ(messageLines(system.out).size(), 7u) << system.out;
}

TEST(LiveCli, IgnoredPrefixesAreHiddenAndCounted) {
    // A keyboard's "I am alive" message between two notes.
    Bytes stream = {0x90, 0x3C, 0x40, 0xF0, 0x43, 0x73, 0x01, 0x03, 0xF7, 0x80, 0x3C, 0x40};
    test::CliResult result = runLive("--ignore 'F0 43 73 01' --ignore 'B0'", stream);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(messageLines(result.out).size(), 2u) << result.out;
    EXPECT_NE(result.out.find("Ignored\t1\n"), std::string::npos) << result.out;
    EXPECT_EQ(runLive("--ignore F0X", stream).status, 2);
}

TEST(LiveCli, ARecordingReadsBackWithTheSameLines) {
    const std::string mid = test::testTempDir() + "heard.mid";
    const std::string syx = test::testTempDir() + "heard.syx";
    std::filesystem::remove(mid);
    std::filesystem::remove(syx);
    Bytes stream = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7,  // XG System On
                    0xB0, 0x00, 0x00, 0xB0, 0x20, 0x00, 0xC0, 0x05,        // bank and program
                    0xB0, 0x65, 0x00, 0xB0, 0x64, 0x00, 0xB0, 0x06, 0x02, 0xB0, 0x26, 0x00,  // RPN
                    0xF0, 0x43, 0x10, 0xF8, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x10, 0xF7,  // clock inside
                    0x90, 0x3C, 0x40, 0x3C, 0x00, 0xE0, 0x00, 0x40, 0xFF, 0x11};
    test::CliResult live = runLive("--record '" + mid + "' --syx '" + syx + "' -e all,system --no-summary", stream);
    ASSERT_EQ(live.status, 0) << live.err;
    test::CliResult file = test::runCli("-e all,system --no-summary '" + mid + "'");
    ASSERT_EQ(file.status, 0) << file.err;

    std::vector<std::string> heard, read;
    for (const std::string& line : messageLines(live.out))
        if (line.find("Stray") == std::string::npos && line.find("SystemReset") == std::string::npos)
            heard.push_back(afterTime(line));
    for (const std::string& line : splitLines(file.out))
        if (line.find("chan") != std::string::npos || line.find("SysEx") != std::string::npos ||
            line.find("RPN") != std::string::npos || line.find("MidiClock") != std::string::npos)
            read.push_back(afterTime(line));
    // The clock that came inside the SysEx message follows it in the file.
    ASSERT_EQ(heard.size(), read.size()) << live.out << file.out;
    std::swap(heard[9], heard[10]);
    EXPECT_EQ(heard, read);

    // The bank holds the two SysEx messages as they came.
    std::string bank = test::readWholeFile(syx);
    EXPECT_EQ(bank.size(), 9u + 10u);
    EXPECT_EQ(static_cast<uint8_t>(bank[0]), 0xF0);
    EXPECT_EQ(static_cast<uint8_t>(bank.back()), 0xF7);
}

TEST(LiveCli, ARecordingIsAWholeFileWhileTheRunGoesOn) {
    const std::string mid = test::testTempDir() + "going.mid";
    std::filesystem::remove(mid);
    std::string command = std::string("'") + SEQLENS_CLI_PATH + "' live -q --no-summary --record '" + mid + "' > /dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    const uint8_t first[] = {0xC0, 0x05, 0x90, 0x3C, 0x40};
    std::fwrite(first, 1, sizeof first, pipe);
    std::fflush(pipe);
    // While the run waits for more, the file on disk reads as a whole MIDI file.
    int events = 0;
    for (int tries = 0; tries < 500 && events < 2; ++tries) {
        ::usleep(10000);
        if (!std::filesystem::exists(mid)) continue;
        CMidiSource heard(mid);
        if (heard.readError() != ReadError::Ok || heard.truncation()) continue;
        events = 0;
        for (size_t i = 0; i < heard.eventCount(); ++i)
            if (heard.event(i).channel() == 0) ++events;
    }
    EXPECT_EQ(events, 2);
    const uint8_t more[] = {0x80, 0x3C, 0x40};
    std::fwrite(more, 1, sizeof more, pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    CMidiSource done(mid);
    EXPECT_EQ(done.readError(), ReadError::Ok);
    EXPECT_FALSE(done.truncation().has_value());
}

// A live run that goes on while the test writes into its standard input
// and looks at what it wrote: `shell` is put before the command (limits);
// the lines go to /dev/null.
class RunningLive {
public:
    explicit RunningLive(const std::string& arguments, const std::string& shell = "") {
        out_ = "/dev/null";
        std::signal(SIGPIPE, SIG_IGN);  // a run that ended early fails the test, not the test program
        err_ = test::testTempDir() + "running.stderr";
        std::string command =
            shell + "exec '" + SEQLENS_CLI_PATH + "' live " + arguments + " >'" + out_ + "' 2>'" + err_ + "'";
        pipe_ = ::popen(command.c_str(), "w");
    }
    ~RunningLive() {
        if (pipe_) ::pclose(pipe_);
    }
    bool started() const { return pipe_ != nullptr; }
    void write(const Bytes& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), pipe_);
        std::fflush(pipe_);
    }
    // Waits up to five seconds for `done` to hold.
    template <class Check>
    bool waitFor(Check done) {
        for (int tries = 0; tries < 500; ++tries) {
            if (done()) return true;
            ::usleep(10000);
        }
        return done();
    }
    // Ends the stream; the exit status.
    int end() {
        int raw = ::pclose(pipe_);
        pipe_ = nullptr;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string err() const { return test::readWholeFile(err_); }

private:
    std::FILE* pipe_ = nullptr;
    std::string out_, err_;
};

// The channel messages of a recording on disk, when it reads as a whole file.
int channelMessagesIn(const std::string& path) {
    if (!std::filesystem::exists(path)) return -1;
    CMidiSource heard(path);
    if (heard.readError() != ReadError::Ok || heard.truncation()) return -1;
    int events = 0;
    for (size_t i = 0; i < heard.eventCount(); ++i)
        if (heard.event(i).channel() >= 0) ++events;
    return events;
}

TEST(LiveCli, EachRecordingFailsOnItsOwn) {
    const Bytes sysEx = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    const Bytes note = {0x90, 0x3C, 0x40};
    {
        // The bank cannot be written: the recording goes on, batch after batch.
        const std::string mid = test::testTempDir() + "beside-full.mid";
        std::filesystem::remove(mid);
        RunningLive run("-q --no-summary --record '" + mid + "' --syx /dev/full");
        ASSERT_TRUE(run.started());
        Bytes first = sysEx;
        first.insert(first.end(), note.begin(), note.end());
        run.write(first);
        EXPECT_TRUE(run.waitFor([&] { return channelMessagesIn(mid) == 1; }));
        run.write(note);
        EXPECT_TRUE(run.waitFor([&] { return channelMessagesIn(mid) == 2; })) << "the recording stopped with the bank";
        EXPECT_EQ(run.end(), 2);
        EXPECT_EQ(run.err(), "seqlens-cli: /dev/full: the recording could not be written (No space left on device)\n");
        EXPECT_EQ(channelMessagesIn(mid), 2);
    }
    {
        // The recording outgrows the file size limit: the bank goes on.
        const std::string mid = test::testTempDir() + "too-large.mid";
        const std::string syx = test::testTempDir() + "beside-large.syx";
        std::filesystem::remove(mid);
        std::filesystem::remove(syx);
        RunningLive run("-q --no-summary --record '" + mid + "' --syx '" + syx + "'", "ulimit -f 4; trap '' XFSZ; ");
        ASSERT_TRUE(run.started());
        Bytes first;
        for (int i = 0; i < 2000; ++i) first.insert(first.end(), note.begin(), note.end());  // 8 KB of events
        first.insert(first.end(), sysEx.begin(), sysEx.end());
        run.write(first);
        EXPECT_TRUE(run.waitFor([&] { return test::readWholeFile(syx).size() == sysEx.size(); }));
        run.write(sysEx);
        EXPECT_TRUE(run.waitFor([&] { return test::readWholeFile(syx).size() == 2 * sysEx.size(); }))
            << "the bank stopped with the recording";
        EXPECT_EQ(run.end(), 2);
        EXPECT_EQ(run.err(), "seqlens-cli: " + mid +
                                 ": the recording could not be written (File too large); the file is left as it was\n");
        const std::string one(sysEx.begin(), sysEx.end());
        EXPECT_EQ(test::readWholeFile(syx), one + one);
    }
}

// A pseudo-terminal, raw like a MIDI device, whose far end can go away.
class PseudoTerminal {
public:
    PseudoTerminal() {
        // Not handed on to the run: its far end is this side alone.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) device_ = ::ptsname(master_);
    }
    ~PseudoTerminal() { hangUp(); }
    bool opened() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    void write(const Bytes& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The far end goes away: reading the device gives EIO from now on.
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string device_;
};

// The message lines of a MIDI file's protocol, time column aside.
std::vector<std::string> fileMessageLines(const std::string& text) {
    std::vector<std::string> read;
    for (const std::string& line : splitLines(text))
        if (line.find("\tchan ") != std::string::npos || line.find("\tSysEx") != std::string::npos)
            read.push_back(afterTime(line));
    return read;
}

// A raw MIDI device that is unplugged gives ENODEV; a pseudo-terminal whose
// master side is closed reads as an end (or EIO): for a device both mean it
// went away.
TEST(LiveCli, ADeviceThatGoesAwayEndsTheRunWithTheRecordingFinished) {
    PseudoTerminal terminal;
    if (!terminal.opened()) GTEST_SKIP() << "no pseudo-terminals here";
    const std::string dir = test::testTempDir();
    const std::string mid = dir + "unplugged.mid", syx = dir + "unplugged.syx";
    const std::string out = dir + "unplugged.stdout", err = dir + "unplugged.stderr";
    for (const std::string& path : {mid, syx, out, err}) std::filesystem::remove(path);
    std::string command = std::string("exec '") + SEQLENS_CLI_PATH + "' live --record '" + mid + "' --syx '" + syx +
                          "' '" + terminal.device() + "' >'" + out + "' 2>'" + err + "'";
    std::FILE* run = ::popen(command.c_str(), "w");
    ASSERT_NE(run, nullptr);
    auto waitFor = [](auto done) {
        for (int tries = 0; tries < 500 && !done(); ++tries) ::usleep(10000);
        return done();
    };
    // The header is written once the device is open and set raw.
    const std::string header = "Live \"" + terminal.device();
    ASSERT_TRUE(waitFor([&] { return test::readWholeFile(out).find(header) != std::string::npos; }))
        << test::readWholeFile(err);
    const Bytes sysEx = {0xF0, 0x43, 0x10, 0x4C, 0x08, 0x00, 0x03, 0x05, 0xF7};
    Bytes stream = sysEx;
    // Bytes a terminal would edit as text: CR, ^C, ^D, ^S, DEL-like 0x7F.
    stream.insert(stream.end(), {0xC0, 0x03, 0x90, 0x0D, 0x7F, 0x90, 0x04, 0x13, 0x80, 0x0D, 0x00});
    terminal.write(stream);
    // Everything sent is in the recording before the device goes.
    EXPECT_TRUE(waitFor([&] { return channelMessagesIn(mid) == 4; }));
    terminal.hangUp();
    int raw = ::pclose(run);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    // One line naming it (a hung-up terminal reads as an end, an unplugged
    // device as an error, which the line gives in brackets).
    std::string said = test::readWholeFile(err);
    EXPECT_EQ(said.rfind("seqlens-cli: " + terminal.device() + ": the device went away", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    std::string shown = test::readWholeFile(out);
    EXPECT_NE(shown.find("S U M M A R Y   ( L I V E )"), std::string::npos) << shown;
    std::vector<std::string> heard;
    for (const std::string& line : messageLines(shown)) heard.push_back(afterTime(line));
    ASSERT_EQ(heard.size(), 5u) << shown;

    // The recording reads back with the same lines, the bank holds the SysEx message.
    test::CliResult file = test::runCli("--no-summary '" + mid + "'");
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(fileMessageLines(file.out), heard);
    EXPECT_EQ(test::readWholeFile(syx), std::string(sysEx.begin(), sysEx.end()));
}

TEST(LiveCli, NoDevicesToList) {
    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
    test::CliResult list = test::runCli("live --list");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "seqlens-cli: no raw MIDI device in /dev/snd and no ALSA sequencer port to read\n");
    test::CliResult quiet = test::runCli("live --list -q");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST(LiveCli, JsonLinesCarryTheTimeInSeconds) {
    test::CliResult result = runLive("--format jsonl", {0x90, 0x3C, 0x40, 0x01});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines = splitLines(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[0].rfind("{\"time\": 0.000000, \"kind\": \"note_on\", \"line\": \"00:00.000\\tchan 01", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[1].find("\"kind\": \"stray\""), std::string::npos);
    EXPECT_EQ(lines[2].rfind("{\"summary\": {\"kind\": \"live\"", 0), 0u);
}

TEST(LiveCli, SourcesAndOutputsAreChecked) {
    const std::string fifo = test::testTempDir() + "live.fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO as PATH: the stream ends when its writer closes it.
    std::string writer = "printf '\\220\\074\\100' > '" + fifo + "' &";
    ASSERT_EQ(std::system(writer.c_str()), 0);
    test::CliResult fromFifo = test::runCli("live --no-summary '" + fifo + "'");
    EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
    EXPECT_EQ(messageLines(fromFifo.out).size(), 1u) << fromFifo.out;

    // A regular file is no live source; the source is never an output.
    const std::string mid = test::testTempDir() + "some.mid";
    writeFile(mid, {0x90});
    EXPECT_EQ(test::runCli("live '" + mid + "'").status, 2);
    EXPECT_EQ(test::runCli("live --record '" + fifo + "' '" + fifo + "'").status, 2);
    EXPECT_EQ(test::runCli("live --record x.mid --syx x.mid", mid).status, 2);
    test::CliResult help = test::runCli("live --help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--list", "--port", "--record", "--syx", "--ignore", "--format", "-e,", "--hex"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(LiveCli, TheSequencerPortWhereThereIsOne) {
    if (!std::filesystem::exists("/dev/snd/seq")) {
        // Without a sequencer the port is refused in one line, and nothing else runs.
        test::CliResult refused = test::runCli("live --port 14:0");
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        // Nor is a port made for a run whose standard input is a terminal.
        PseudoTerminal terminal;
        if (terminal.opened()) {
            test::CliResult onTerminal = test::runCli("live", terminal.device());
            EXPECT_EQ(onTerminal.status, 2);
            EXPECT_EQ(onTerminal.err.rfind("seqlens-cli: no source: standard input is a terminal", 0), 0u)
                << onTerminal.err;
        }
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine";
    }
    test::CliResult list = test::runCli("live --list");
    EXPECT_EQ(list.status, 0) << list.err;
    // The system announce port is always there, but cannot be read from by subscription.
    test::CliResult noPort = test::runCli("live --port 999:0");
    EXPECT_EQ(noPort.status, 2);
}

TEST(LiveCli, TheProtocolFileGetsCrLfLinesUnderItsLock) {
    const std::string protocol = test::testTempDir() + "live.txt";
    std::filesystem::remove(protocol);
    test::CliResult result = runLive("-o '" + protocol + "'", {0x90, 0x3C, 0x40});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.empty());
    std::string text = test::readWholeFile(protocol);
    EXPECT_NE(text.find("\tchan 01\tNote On \tnote C3 \tvel 064\r\n"), std::string::npos) << text;
    // A second run appends only when told.
    EXPECT_EQ(runLive("-o '" + protocol + "'", {0x90, 0x3C, 0x40}).status, 2);
    EXPECT_EQ(runLive("-o '" + protocol + "' --append", {0x90, 0x3C, 0x40}).status, 0);
}

}  // namespace
}  // namespace seqlens
