#include "cli/catalog_command.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/catalog_row.h"
#include "cli/filter_options.h"
#include "cli/usable_cores.h"
#include "core/event_kinds.h"
#include "core/text.h"
#include "reader/source.h"

namespace seqlens {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void catalogUsageError(const std::string& text) {
    std::fprintf(stderr, "seqlens-cli catalog: %s\nTry 'seqlens-cli catalog --help'.\n", text.c_str());
    std::exit(2);
}

// ---- the filters of the protocols -----------------------------------------

struct CatalogLine {
    std::vector<std::string> paths;
    std::string format = "csv", output, protocolsDir, masks;
    std::string events = "all", channels = "all", metas = "all", hex;
    unsigned jobs = 0;
    bool noSummary = false, noSysEx = false, noSystem = false;
};

// The filters of the protocols, as for a single file.
AnalysisOptions protocolOptions(const CatalogLine& line) {
    try {
        return filterOptions({line.masks, line.events, line.channels, line.metas, line.hex, line.noSummary,
                              line.noSysEx, line.noSystem});
    } catch (const FilterError& e) {
        catalogUsageError(e.what());
    }
}

constexpr const char* Description =
    "Writes one row per MIDI file, style file and SysEx bank found in the given\n"
    "files and folders (folders are searched through): kind, counts, playing\n"
    "time, contents, programs. Rows are sorted by path.";

constexpr const char* ExitStatus =
    "Exit status: 0 every file read cleanly, 1 some did not (their rows say why),\n"
    "2 wrong usage, output that cannot be written or is one of the files read,\n"
    "or two files whose protocols would share a path, 130 stopped by Ctrl-C\n"
    "(the rows written are whole; a catalog that was there is kept).";

// Reads the catalog's command line; returns the exit status when the run
// ends here (--help), -1 when it goes on.
int readCatalogLine(int argc, char** argv, CatalogLine& line) {
    CLI::App app(Description, "seqlens-cli catalog");
    app.footer(ExitStatus);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(27);
    app.add_option("--format", line.format, "csv (default) or jsonl")->type_name("FORMAT")->group("Output");
    app.add_option("-o,--output", line.output, "write the rows to FILE (replaced); default: standard output")
        ->type_name("FILE")
        ->group("Output");
    app.add_option("-j,--jobs", line.jobs, "files read side by side; default: the number of cores")
        ->type_name("N")
        ->group("Output");
    app.add_option("--protocols", line.protocolsDir,
                   "also write each file's protocol to DIR/relative/path/name.ext.txt")
        ->type_name("DIR")
        ->group("Output");
    const char* filters = "Filters of the protocols (default: everything)";
    app.add_option("-e,--events", line.events, "event kinds, as for a single file")->type_name("LIST")->group(filters);
    app.add_option("-c,--channels", line.channels, "MIDI channels 1-16, ranges, or all")
        ->type_name("LIST")
        ->group(filters);
    app.add_option("-m,--meta", line.metas, "meta kinds, as for a single file")->type_name("LIST")->group(filters);
    app.add_option("--hex", line.hex, "hex dumps, as for a single file")->type_name("LIST")->group(filters);
    app.add_flag("--no-sysex", line.noSysEx, "leave out system-exclusive messages")->group(filters);
    app.add_flag("--no-system", line.noSystem, "leave out system common and real-time messages")->group(filters);
    app.add_flag("--no-summary", line.noSummary, "leave out the summary")->group(filters);
    app.add_option("--masks", line.masks, "the three filter words E,C,M")->type_name("E,C,M")->group(filters);
    app.add_option("PATH", line.paths, "files and folders to catalog")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.set_help_flag("-h,--help", "show this help and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        catalogUsageError(e.what());
    }
    if (line.paths.empty()) catalogUsageError("no file or folder given");
    if (line.format != "csv" && line.format != "jsonl") catalogUsageError("--format is csv or jsonl: " + line.format);
    if (app.count("--jobs") && line.jobs < 1) catalogUsageError("--jobs needs a number from 1 on");
    return -1;
}

// ---- finding the files ------------------------------------------------------

// Extensions of MIDI files, keyboard style files and SysEx banks.
constexpr const char* KnownExtensions[] = {".mid", ".midi", ".kar", ".rmi", ".smf", ".sty", ".prs",
                                           ".bcs", ".sst",  ".pst", ".psc", ".syx"};

bool hasKnownExtension(const fs::path& path) {
    std::string ext = asciiLower(path.extension().string());
    return std::any_of(std::begin(KnownExtensions), std::end(KnownExtensions),
                       [&](const char* known) { return ext == known; });
}

// A file without a telling extension is taken when its first bytes are those
// the reader takes for a kind (a MIDI file, a SysEx bank, a RIFF-wrapped MIDI
// file). Opened without waiting, also a FIFO without a writer.
bool hasKnownContent(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    uint8_t head[FileKindHeadBytes] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    size_t n = got > 0 ? static_cast<size_t>(got) : 0;
    return fileKindFromHead(std::span<const uint8_t>(head, n)) != FileKind::Other;
}

// The file the rows go to, as the walk must know it.
struct OutputFile {
    bool given = false;
    dev_t device = 0;
    ino_t inode = 0;
    // It held a file the catalog reads before this run: it is never written.
    bool wasSource = false;
};

struct Walk {
    // Told each file as the walk finds it, in the order of the walk (folders
    // in name order, given paths in their order); a file may come twice.
    std::function<void(CatalogFile)> found;
    size_t passedOver = 0;
    bool problems = false;
    OutputFile output;
    // Set when the walk met the output as one of its files (reached through
    // a link); the walk stops there.
    std::string outputFoundAs;
};

bool isOutput(const OutputFile& output, const fs::path& path) {
    struct stat info {};
    return output.given && ::stat(path.c_str(), &info) == 0 && info.st_dev == output.device &&
           info.st_ino == output.inode;
}

void takeFile(Walk& walk, const fs::path& shown, const std::string& protocolName) {
    if (!hasKnownExtension(shown) && !hasKnownContent(shown)) {
        ++walk.passedOver;
        return;
    }
    // The run's own output (made by this run, or a file the check before
    // the run did not see among the sources) is never read.
    if (isOutput(walk.output, shown)) {
        if (walk.output.wasSource) walk.outputFoundAs = shown.string();
        return;
    }
    walk.found({shown.string(), protocolName});
}

// Walks `folder` and the folders below it in name order; each folder is
// entered once, the first time the walk reaches it, also when links lead to
// it again (a link loop ends there).
void walkFolder(Walk& walk, const fs::path& root, const fs::path& folder, std::set<std::pair<dev_t, ino_t>>& seen,
                const std::atomic<bool>& stop) {
    if (stop.load() || !walk.outputFoundAs.empty()) return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !seen.insert({info.st_dev, info.st_ino}).second) return;
    std::error_code ec;
    // The kind the folder listing tells (no call per entry); a link is followed.
    std::vector<std::pair<fs::path, fs::file_type>> entries;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        fs::file_type type = fs::file_type::unknown;
        if (it->is_symlink(statError)) type = fs::status(it->path(), statError).type();
        else if (it->is_directory(statError)) type = fs::file_type::directory;
        else if (it->is_regular_file(statError)) type = fs::file_type::regular;
        entries.emplace_back(it->path(), type);
    }
    if (ec) {
        std::fprintf(stderr, "seqlens-cli catalog: %s: %s\n", folder.c_str(), ec.message().c_str());
        walk.problems = true;
    }
    // Entries of one folder differ in their names alone: compared as plain strings.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first.native() < b.first.native(); });
    for (const auto& [entry, type] : entries) {
        if (type == fs::file_type::directory) walkFolder(walk, root, entry, seen, stop);
        else if (type == fs::file_type::regular) takeFile(walk, entry, entry.lexically_relative(root).string());
        else ++walk.passedOver;  // a link to nothing, a device, a pipe
    }
}

// The files of `paths`, each told to `found` as soon as it is found; a stop
// ends the search early.
Walk findFiles(const std::vector<std::string>& paths, const OutputFile& output, const std::atomic<bool>& stop,
               std::function<void(CatalogFile)> found) {
    Walk walk;
    walk.found = std::move(found);
    walk.output = output;
    for (const std::string& given : paths) {
        if (stop.load() || !walk.outputFoundAs.empty()) break;
        std::error_code ec;
        fs::file_status status = fs::status(given, ec);
        if (fs::is_directory(status)) {
            std::set<std::pair<dev_t, ino_t>> seen;
            walkFolder(walk, given, given, seen, stop);
        } else if (fs::exists(status)) {
            takeFile(walk, given, fs::path(given).filename().string());
        } else {
            // Named but missing: its row says so.
            walk.found({given, fs::path(given).filename().string()});
        }
    }
    return walk;
}

// True when the walk over `paths` reaches the output at `real` (its path
// with links resolved) as one of its files: it is one of them, or lies in
// one of the folders and is taken there by its name or first bytes. A
// folder that reaches it only through a link is caught by the walk itself.
bool outputIsRead(const std::vector<std::string>& paths, const OutputFile& output, const std::string& real) {
    for (const std::string& given : paths) {
        if (isOutput(output, given)) return true;
        if (!output.wasSource) continue;
        std::error_code ec;
        if (!fs::is_directory(given, ec)) continue;
        std::string root = fs::canonical(given, ec).string();
        if (ec) continue;
        if (root != "/") root += '/';
        if (real.compare(0, root.size(), root) == 0) return true;
    }
    return false;
}

std::string outputIsReadText(const std::string& path) {
    return path + ": is one of the files the catalog reads; the catalog cannot be written into it";
}

// Beside `path`: "name.partial.ext", or "name.partial-N.ext" when that is taken.
std::string partialName(const std::string& path) {
    fs::path named(path);
    std::string stem = named.stem().string(), ext = named.extension().string();
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = named;
        candidate.replace_filename(stem + ".partial" + (n > 1 ? "-" + std::to_string(n) : "") + ext);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
    }
    return path + ".partial";
}

// The order of the rows: the files found, sorted by path, each path once.
std::vector<size_t> rowOrder(const std::vector<CatalogFile>& files) {
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return files[a].path < files[b].path; });
    order.erase(std::unique(order.begin(), order.end(), [&](size_t a, size_t b) { return files[a].path == files[b].path; }),
                order.end());
    return order;
}

// ---- the run ------------------------------------------------------------------

// Shared by the walk, the workers and the writer; every field under `mutex`.
struct Board {
    std::mutex mutex;
    std::condition_variable changed;  // the writer's: a worker is done
    std::condition_variable moreFiles;  // the workers': the walk found a file or ended
    std::vector<CatalogFile> files;  // in the order the walk found them
    bool walkEnded = false;
    size_t next = 0;  // the first file no worker has taken
    std::vector<std::optional<CatalogRow>> rows;  // beside `files`
    size_t done = 0;
    size_t workersLeft = 0;
    // Per worker: the index of the file being read (or none) and since when.
    std::vector<std::pair<size_t, Clock::time_point>> reading;
};

std::string durationText(double seconds) {
    auto whole = static_cast<long>(seconds + 0.5);
    if (whole >= 3600) return strFormat("%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return strFormat("%ld:%02ld", whole / 60, whole % 60);
}

}  // namespace

int runCatalogCommand(int argc, char** argv) {
    CatalogLine line;
    if (int status = readCatalogLine(argc, argv, line); status >= 0) return status;
    CatalogSettings settings;
    settings.protocolsDir = line.protocolsDir;
    settings.protocolOptions = protocolOptions(line);
    settings.isSource = [](const std::string& path) { return hasKnownContent(path); };
    unsigned jobs = line.jobs ? line.jobs : usableCores();
    const bool jsonl = line.format == "jsonl";

    // The rows go to a new text that replaces the file only when the run is
    // whole, through the protocol file's writer; the file is held from here
    // on, and refused before anything is read when the catalog would read it.
    std::unique_ptr<CProtocolFile> rowsFile;
    OutputFile output;
    long oldLength = 0;
    if (!line.output.empty()) {
        struct stat before {};
        const bool existed = ::stat(line.output.c_str(), &before) == 0;
        NullMessageSink quiet;
        rowsFile = std::make_unique<CProtocolFile>(line.output, quiet);
        if (!rowsFile->isOpen()) {
            std::fprintf(stderr, "seqlens-cli catalog: %s\n", rowsFile->failure().c_str());
            return 2;
        }
        rowsFile->nameText("catalog");
        oldLength = rowsFile->length();
        struct stat held {};
        std::error_code ec;
        std::string real = fs::canonical(line.output, ec).string();
        if (::stat(line.output.c_str(), &held) == 0) {
            output.given = true;
            output.device = held.st_dev;
            output.inode = held.st_ino;
            output.wasSource = existed && S_ISREG(held.st_mode) &&
                               (hasKnownExtension(fs::path(real)) || hasKnownContent(line.output));
        }
        if (outputIsRead(line.paths, output, real)) {
            rowsFile->rollback();
            std::fprintf(stderr, "seqlens-cli catalog: %s\n", outputIsReadText(line.output).c_str());
            return 2;
        }
        if (!rowsFile->replace()) {
            rowsFile->rollback();
            std::fprintf(stderr, "seqlens-cli catalog: %s\n", rowsFile->failure().c_str());
            return 2;
        }
    }

    // Ctrl-C and kill are taken by a watcher thread instead of ending the
    // process: the workers stop, and the rows written stay whole.
    // SIGUSR1 only wakes the watcher when the run has ended, so that the end
    // does not wait for its next look.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previousMask);
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    Board board;
    std::thread watcher([&] {
        const timespec wait{0, 100 * 1000 * 1000};
        while (!finished.load()) {
            int signal = sigtimedwait(&stopSignals, nullptr, &wait);
            if (signal == SIGINT || signal == SIGTERM) {
                stop.store(true);
                std::lock_guard lock(board.mutex);
                board.changed.notify_all();
                board.moreFiles.notify_all();
            }
        }
    });

    // The workers start on the first files while the walk goes on; the rows
    // go out sorted by path once the walk has found them all.
    board.reading.assign(jobs, {SIZE_MAX, Clock::now()});
    board.workersLeft = jobs;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < jobs; ++w) {
        workers.emplace_back([&, w] {
            for (;;) {
                size_t index = 0;
                CatalogFile file;
                {
                    std::unique_lock lock(board.mutex);
                    board.moreFiles.wait(lock, [&] {
                        return board.next < board.files.size() || board.walkEnded || stop.load();
                    });
                    if (stop.load() || board.next >= board.files.size()) break;
                    index = board.next++;
                    file = board.files[index];
                    board.reading[w] = {index, Clock::now()};
                }
                CatalogRow row;
                try {
                    row = catalogRow(file, settings, stop);
                } catch (const std::bad_alloc&) {
                    // One file too large for the memory there is: its row says so, the run goes on.
                    row = CatalogRow{};
                    row.fields[catalogColumn("path")] = file.path;
                    row.fields[catalogColumn("result")] = "too little memory to read it";
                }
                std::lock_guard lock(board.mutex);
                board.reading[w].first = SIZE_MAX;
                if (!row.stopped) {
                    board.rows[index] = std::move(row);
                    ++board.done;
                }
                // The writer looks now and then: no wake-up per file.
            }
            std::lock_guard lock(board.mutex);
            --board.workersLeft;
            board.changed.notify_all();
        });
    }

    // Two files whose protocols would go to one path end the run: neither
    // protocol would be the one its path says.
    std::map<std::string, std::string> protocolOwners;
    std::string clash;
    Walk walk = findFiles(line.paths, output, stop, [&](CatalogFile found) {
        if (!clash.empty()) return;
        if (!settings.protocolsDir.empty()) {
            auto [owner, added] = protocolOwners.emplace(found.protocolName, found.path);
            if (!added && owner->second != found.path) {
                clash = owner->second + " and " + found.path + " would both have their protocol in " +
                        (fs::path(settings.protocolsDir) / (found.protocolName + ".txt")).string() +
                        ": catalog them in separate runs or with separate --protocols folders";
                stop.store(true);
                std::lock_guard lock(board.mutex);
                board.moreFiles.notify_all();
                return;
            }
        }
        std::lock_guard lock(board.mutex);
        board.files.push_back(std::move(found));
        board.rows.emplace_back();
        board.moreFiles.notify_one();
    });
    // The output met again through a link: nothing has been written yet.
    const bool refused = !walk.outputFoundAs.empty() || !clash.empty();
    if (refused) {
        stop.store(true);
        std::lock_guard lock(board.mutex);
        board.moreFiles.notify_all();
    }
    std::vector<size_t> order;
    {
        std::lock_guard lock(board.mutex);
        board.walkEnded = true;
        order = rowOrder(board.files);
    }
    board.moreFiles.notify_all();
    const size_t total = order.size();

    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    const Clock::time_point start = Clock::now();
    bool writeFailed = false;
    bool protocolFailed = false;
    bool someUnclean = walk.problems;
    auto put = [&](const std::string& text) {
        if (rowsFile) {
            rowsFile->writeBytes(text);
            // Nothing more can reach the file: the run ends.
            if (rowsFile->failed() && !writeFailed) {
                writeFailed = true;
                stop.store(true);
            }
        } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            writeFailed = true;
        }
    };
    auto emit = [&](const CatalogRow& row) {
        put(jsonl ? jsonLine(row) : csvLine(row));
        if (!row.clean) someUnclean = true;
        if (!row.protocolFailure.empty()) {
            std::fprintf(stderr, "seqlens-cli catalog: %s\n", row.protocolFailure.c_str());
            protocolFailed = true;
        }
    };
    if (!jsonl && !refused) put(csvHeader());

    size_t written = 0;
    Clock::time_point shown = start - std::chrono::seconds(1);
    {
        std::unique_lock lock(board.mutex);
        for (;;) {
            // Rows go out in order as soon as all before them are there.
            while (!refused && written < total && board.rows[order[written]]) {
                CatalogRow row = std::move(*board.rows[order[written]]);
                board.rows[order[written]].reset();
                ++written;
                lock.unlock();
                emit(row);
                lock.lock();
            }
            if (board.workersLeft == 0) break;
            if (showProgress && Clock::now() - shown >= std::chrono::milliseconds(200)) {
                shown = Clock::now();
                double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                std::string text = strFormat("\r\033[K%zu of %zu files", board.done, total);
                if (walk.passedOver) appendFormat(text, " (%zu others passed over)", walk.passedOver);
                // A rate over the first moments says nothing (thousands of files per second).
                if (elapsed >= 1.0) {
                    double rate = static_cast<double>(board.done) / elapsed;
                    appendFormat(text, ", %.1f files/s", rate);
                    if (rate > 0) text += ", " + durationText(static_cast<double>(total - board.done) / rate) + " left";
                }
                // The file being read, when it takes long.
                for (const auto& [index, since] : board.reading) {
                    if (index < board.files.size() && Clock::now() - since > std::chrono::seconds(2)) {
                        text += ", reading " + bytesToUtf8(board.files[index].path);
                        break;
                    }
                }
                std::fputs(text.c_str(), stderr);
                std::fflush(stderr);
            }
            board.changed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    for (std::thread& worker : workers) worker.join();
    // After a stop: the rows that were finished, still in order.
    for (size_t i = written; i < total && !refused && !writeFailed; ++i)
        if (board.rows[order[i]]) emit(*board.rows[order[i]]);
    if (showProgress) std::fputs("\r\033[K", stderr);

    finished.store(true);
    pthread_kill(watcher.native_handle(), SIGUSR1);
    watcher.join();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    if (refused) {
        if (rowsFile) rowsFile->rollback();
        std::fprintf(stderr, "seqlens-cli catalog: %s\n",
                     clash.empty() ? outputIsReadText(walk.outputFoundAs).c_str() : clash.c_str());
        return 2;
    }
    const bool interrupted = stop.load() && !writeFailed;
    std::string stoppedText = strFormat("stopped after %zu of %zu files", board.done, total);
    if (rowsFile) {
        // A stopped run does not replace a catalog that was there: its rows
        // go beside it.
        if (interrupted && oldLength > 0) {
            std::string partial = partialName(line.output);
            if (rowsFile->commitBeside(partial)) {
                std::fprintf(stderr, "seqlens-cli catalog: %s; %s is left as it was, the rows written are in %s\n",
                             stoppedText.c_str(), line.output.c_str(), partial.c_str());
                return protocolFailed ? 2 : 130;
            }
        } else {
            rowsFile->commit();
        }
        if (rowsFile->failed()) {
            std::fprintf(stderr, "seqlens-cli catalog: %s\n", rowsFile->failure().c_str());
            return 2;
        }
    } else {
        if (std::fflush(stdout) != 0) writeFailed = true;
        if (writeFailed) {
            std::fprintf(stderr, "seqlens-cli catalog: the rows could not be written (%s)\n", std::strerror(errno));
            return 2;
        }
    }
    if (protocolFailed) return 2;
    if (interrupted) {
        std::fprintf(stderr, "seqlens-cli catalog: %s\n", stoppedText.c_str());
        return 130;
    }
    return someUnclean ? 1 : 0;
}

}  // namespace seqlens
