// Speed of `seqlens-cli live`:
//   seqlens-live-bench CLI throughput N   N channel messages through a pipe into a protocol file
//   seqlens-live-bench CLI sysex N        N XG parameter messages through a pipe, and the same
//                                         messages in a MIDI file read by the file path (as it
//                                         runs by default, then with --jobs 1)
//   seqlens-live-bench CLI latency N      N single messages: from the write into the pipe to the
//                                         printed line on the other side
// Output files go to the current folder (live-bench-*.txt, live-bench.mid).
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/smf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using seqlens::test::appendVarLen;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Starts `argv` with its standard input (and output, when `out` is given) on pipes.
pid_t spawn(const std::vector<std::string>& args, int& in, int* out) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || (out && ::pipe(fromChild) != 0)) std::exit(2);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::close(toChild[0]);
        ::close(toChild[1]);
        if (out) {
            ::dup2(fromChild[1], STDOUT_FILENO);
            ::close(fromChild[0]);
            ::close(fromChild[1]);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(toChild[0]);
    in = toChild[1];
    if (out) {
        ::close(fromChild[1]);
        *out = fromChild[0];
    }
    return pid;
}

void writeAll(int fd, const uint8_t* at, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, at, size);
        if (n <= 0) std::exit(2);
        at += n;
        size -= static_cast<size_t>(n);
    }
}

// CPU seconds (user and system) of the last child waited for.
double childCpu = 0;

int wait(pid_t pid) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    childCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs live with `stream` written into its pipe in pieces of 4 KiB; the wall time.
double throughLive(const std::string& cli, const Bytes& stream, const std::string& output) {
    ::unlink(output.c_str());
    int in = -1;
    Clock::time_point start = Clock::now();
    pid_t pid = spawn({cli, "live", "--no-summary", "-o", output}, in, nullptr);
    for (size_t at = 0; at < stream.size(); at += 4096)
        writeAll(in, stream.data() + at, std::min<size_t>(4096, stream.size() - at));
    ::close(in);
    if (wait(pid) != 0) std::fprintf(stderr, "live failed\n");
    return seconds(start);
}

// Channel messages as a sequencer plays them: notes, controllers, wheel.
Bytes channelStream(size_t count) {
    Bytes stream;
    stream.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        uint8_t channel = static_cast<uint8_t>(i % 16);
        switch (i % 8) {
            case 6: stream.insert(stream.end(), {static_cast<uint8_t>(0xB0 | channel), 7, static_cast<uint8_t>(i % 128)}); break;
            case 7: stream.insert(stream.end(), {static_cast<uint8_t>(0xE0 | channel), 0, static_cast<uint8_t>(i % 128)}); break;
            default:
                stream.insert(stream.end(), {static_cast<uint8_t>((i % 2 ? 0x80 : 0x90) | channel),
                                             static_cast<uint8_t>(36 + i % 48), 100});
        }
    }
    return stream;
}

// XG multi part parameters, a panel's worth of messages again and again.
std::vector<Bytes> sysExMessages(size_t count) {
    std::vector<Bytes> messages;
    for (size_t i = 0; i < count; ++i)
        messages.push_back({0xF0, 0x43, 0x10, 0x4C, 0x08, static_cast<uint8_t>(i % 16),
                            static_cast<uint8_t>(1 + i % 0x20), static_cast<uint8_t>(i % 128), 0xF7});
    return messages;
}

int throughput(const std::string& cli, size_t count) {
    Bytes stream = channelStream(count);
    double wall = throughLive(cli, stream, "live-bench-channel.txt");
    std::printf("channel messages: %zu in %.3f s (CPU %.3f s): %.0f messages/s through the pipe into a protocol file\n",
                count, wall, childCpu, static_cast<double>(count) / wall);
    return 0;
}

int sysex(const std::string& cli, size_t count) {
    std::vector<Bytes> messages = sysExMessages(count);
    Bytes stream;
    Bytes track;
    for (const Bytes& m : messages) {
        stream.insert(stream.end(), m.begin(), m.end());
        track.push_back(0);
        track.push_back(0xF0);
        appendVarLen(track, static_cast<uint32_t>(m.size() - 1));
        track.insert(track.end(), m.begin() + 1, m.end());
    }
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    std::FILE* f = std::fopen("live-bench.mid", "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    double live = throughLive(cli, stream, "live-bench-sysex.txt");
    double liveCpu = childCpu;
    // The file path as it runs by default (the lines built on a second
    // thread), and on one thread as live runs.
    auto fromFile = [&cli](std::vector<std::string> args) {
        ::unlink("live-bench-file.txt");
        Clock::time_point start = Clock::now();
        int in = -1;
        args.insert(args.begin(), cli);
        pid_t pid = spawn(args, in, nullptr);
        ::close(in);
        if (wait(pid) != 0) std::fprintf(stderr, "file run failed\n");
        return seconds(start);
    };
    double viaFile = fromFile({"--no-summary", "-o", "live-bench-file.txt", "live-bench.mid"});
    double fileCpu = childCpu;
    double oneThread = fromFile({"--jobs", "1", "--no-summary", "-o", "live-bench-file.txt", "live-bench.mid"});
    std::printf("SysEx messages: %zu: live %.3f s (CPU %.3f s, %.0f/s), file path %.3f s (CPU %.3f s, %.0f/s), "
                "file path --jobs 1 %.3f s (CPU %.3f s)\n",
                count, live, liveCpu, static_cast<double>(count) / live, viaFile, fileCpu,
                static_cast<double>(count) / viaFile, oneThread, childCpu);
    return 0;
}

int latency(const std::string& cli, size_t count) {
    int in = -1, out = -1;
    pid_t pid = spawn({cli, "live", "--no-summary"}, in, &out);
    // The header first.
    char buffer[4096];
    std::string seen;
    while (seen.find("Live \"") == std::string::npos || seen.find("\n\n", seen.find("Live")) == std::string::npos) {
        ssize_t n = ::read(out, buffer, sizeof buffer);
        if (n <= 0) return 2;
        seen.append(buffer, static_cast<size_t>(n));
    }
    std::vector<double> micros;
    for (size_t i = 0; i < count; ++i) {
        uint8_t message[3] = {0x90, static_cast<uint8_t>(36 + i % 48), static_cast<uint8_t>(i % 2 ? 0 : 100)};
        Clock::time_point start = Clock::now();
        writeAll(in, message, 3);
        for (;;) {
            ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) return 2;
            if (std::memchr(buffer, '\n', static_cast<size_t>(n))) break;
        }
        micros.push_back(seconds(start) * 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(in);
    ::close(out);
    wait(pid);
    std::sort(micros.begin(), micros.end());
    std::printf("latency of %zu messages, write to printed line: median %.0f us, 90%% %.0f us, 99%% %.0f us, max %.0f us\n",
                count, micros[micros.size() / 2], micros[micros.size() * 9 / 10], micros[micros.size() * 99 / 100],
                micros.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: seqlens-live-bench CLI throughput|sysex|latency N\n");
        return 2;
    }
    std::string cli = argv[1], mode = argv[2];
    size_t count = std::strtoul(argv[3], nullptr, 10);
    if (count == 0) return 2;
    if (mode == "throughput") return throughput(cli, count);
    if (mode == "sysex") return sysex(cli, count);
    if (mode == "latency") return latency(cli, count);
    return 2;
}
