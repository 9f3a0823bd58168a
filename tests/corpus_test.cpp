// Conformance run over real third-party files: every file reads with the
// result code the reader rules give, its protocol is written, the command-line
// tool exits 0 or 1 (never by a signal), and no prefix of a file breaks the
// reader or the output pass. Skipped when the corpus folder is absent.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "core/text.h"
#include "sysex/sysex_event.h"
#include "tests/test_helpers.h"
#include "tests/corpus.h"

namespace seqlens::test {
namespace {

namespace fs = std::filesystem;

// Files whose reading ends with another code than "MF OK", and why.
const std::map<std::string, int16_t>& expectedCodes() {
    static const std::map<std::string, int16_t> codes = {
        {"test-empty-file.mid", ReadError::NoMThd},             // 0 bytes
        {"test-not-a-midi-file.mid", ReadError::NoMThd},        // text
        {"test-non-midi-track.mid", ReadError::NoMTrk},         // a "Junk" chunk after the header
        {"test-illegal-message-all.mid", ReadError::CorruptSource},
        {"test-illegal-message-f4.mid", ReadError::CorruptSource},
        {"test-illegal-message-f5.mid", ReadError::CorruptSource},
        {"test-illegal-message-fd.mid", ReadError::CorruptSource},
        // F1, F2, F3, F6, F8 to FC and FE are system messages the reader accepts.
    };
    return codes;
}

int16_t expectedCode(const fs::path& file) {
    auto it = expectedCodes().find(file.filename().string());
    return it == expectedCodes().end() ? ReadError::Ok : it->second;
}

// Files the end of the file cuts short, and what it cuts; every other file is whole.
std::string expectedTruncation(const fs::path& file) {
    static const std::map<std::string, std::string> cuts = {
        // One byte after the last track: the start of a chunk header.
        {"test-corrupt-file-extra-byte.mid", "truncated: chunk header at offset 0x0113 takes 8 bytes, the file holds 1"},
        // FF 2F and no length byte (the track declares one byte more than the file holds).
        {"test-corrupt-file-missing-byte.mid",
         "truncated: Track 1, meta event 2f at offset 0x0109 is cut by the end of the file"},
    };
    auto it = cuts.find(file.filename().string());
    return it == cuts.end() ? std::string() : it->second;
}

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every kind, channel and meta kind, every hex dump, the summary.
AnalysisOptions everything() {
    AnalysisOptions options = fullProtocolOptions();
    options.eventMask |= 0x70000000;
    return options;
}

// Counts what is written and checks the shape of each line.
class CheckingWriter final : public LineWriter {
public:
    void writeLine(const std::string& text) override {
        if (lines < 2 && text.find('\0') != std::string::npos) ADD_FAILURE() << "NUL in a header line";
        ++lines;
        bytes += text.size();
    }
    size_t lines = 0;
    size_t bytes = 0;
};

#define SKIP_WITHOUT_CORPUS(files) \
    if ((files).empty()) GTEST_SKIP() << "no corpus folder (shared/corpus) beside the project"

TEST(Corpus, EveryFileReadsWithTheExpectedCodeAndItsProtocolIsWritten) {
    std::vector<fs::path> files = corpusFiles();
    SKIP_WITHOUT_CORPUS(files);
    fs::path out = fs::temp_directory_path() / ("seqlens_corpus_" + std::to_string(std::random_device{}()) + ".txt");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CMidiSource source(file.string());
        EXPECT_EQ(source.readError(), expectedCode(file)) << readErrorText(source.readError());
        EXPECT_EQ(source.truncation() ? truncationText(*source.truncation()) : std::string(), expectedTruncation(file));

        std::string protocolPath = out.string();
        fs::remove(out);
        RunHooks hooks;
        EXPECT_TRUE(runProtocol(&source, true, protocolPath, everything(), hooks));
        std::ifstream in(out, std::ios::binary);
        const std::string header = "\r\nS E Q L E N S   P R O T O C O L\r\nFile \"" + file.string() + "\"\r\n\r\n";
        std::string start(header.size(), '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start, header);
        for (size_t i = 0; i < source.eventCount(); ++i) ASSERT_TRUE(source.event(i).formatted()) << i;
    }
    fs::remove(out);
}

TEST(Corpus, KnownFilesReadAsTheirKind) {
    fs::path dir = corpusDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus folder";
    CMidiSource bank((dir / "test-midi-files" / "test-syx-7e-06-01-id-request.syx").string());
    EXPECT_EQ(bank.readError(), ReadError::Ok);
    ASSERT_EQ(bank.eventCount(), 1u);
    EXPECT_NE(dynamic_cast<SysExEvent*>(&bank.event(0)), nullptr);
    EXPECT_EQ(bank.event(0).byteAt(0), 0xF0);
    EXPECT_EQ(bank.event(0).byteAt(bank.event(0).length() - 1), 0xF7);

    for (const char* style : {"SambaCity213.s460.sty", "16beat.S556.prs"}) {
        CMidiSource source((dir / "keyboard-files" / style).string());
        EXPECT_EQ(source.readError(), ReadError::Ok) << style;
        EXPECT_EQ(source.context().fileKind, FileKind::Style) << style;  // a CASM chunk, whatever the name
        EXPECT_TRUE(source.context().summary.ots) << style;
    }

    struct Case {
        const char* file;
        int16_t format;
    } formats[] = {{"test-2-tracks-type-0.mid", 4}, {"test-2-tracks-type-1.mid", 5}, {"test-2-tracks-type-2.mid", -1}};
    for (const Case& c : formats) {
        CMidiSource source((dir / "test-midi-files" / c.file).string());
        EXPECT_EQ(source.readError(), ReadError::Ok) << c.file;
        EXPECT_EQ(source.layout().smfFormatCode, c.format) << c.file;
    }
}

TEST(Corpus, CommandLineToolExitsByTheReaderRules) {
    std::vector<fs::path> files = corpusFiles();
    SKIP_WITHOUT_CORPUS(files);
    for (const fs::path& file : files) {
        std::string command = std::string("'") + SEQLENS_CLI_PATH + "' --hex all '" + file.string() +
                              "' >/dev/null 2>&1 </dev/null";
        int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << file.filename() << " ended by a signal";
        bool whole = expectedCode(file) == ReadError::Ok && expectedTruncation(file).empty();
        EXPECT_EQ(WEXITSTATUS(raw), whole ? 0 : 1) << file.filename();
    }
}

// Reads `bytes` cut after `length` bytes and writes the full protocol with every hex dump.
void readPrefix(const Bytes& bytes, size_t length, const std::string& name) {
    auto source = parse(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)), name);
    int16_t code = source->readError();
    EXPECT_TRUE(code == ReadError::Ok || code == ReadError::CorruptSyxFile || code == ReadError::CorruptSource ||
                code == ReadError::NoMThd || code == ReadError::NoMTrk)
        << name << " cut at " << length << ": " << code;
    CheckingWriter out;
    runAnalysis(*source, out, everything());
    EXPECT_GE(out.lines, 4u + source->eventCount()) << name << " cut at " << length;
}

// Every prefix of the files up to 4 KB; the larger ones at 100 cuts spread over the file plus
// every cut in their first 256 and last 32 bytes (the fuzz target covers the rest).
TEST(Corpus, EveryPrefixReadsWithoutHarm) {
    std::vector<fs::path> files = corpusFiles();
    SKIP_WITHOUT_CORPUS(files);
    for (const fs::path& file : files) {
        Bytes bytes = readBytes(file);
        std::string name = file.filename().string();
        if (bytes.size() <= 4096) {
            for (size_t n = 0; n <= bytes.size(); ++n) readPrefix(bytes, n, name);
            continue;
        }
        for (size_t n = 0; n <= 256; ++n) readPrefix(bytes, n, name);
        for (size_t i = 1; i < 100; ++i) readPrefix(bytes, bytes.size() * i / 100, name);
        for (size_t n = bytes.size() - 32; n <= bytes.size(); ++n) readPrefix(bytes, n, name);
    }
}

}  // namespace
}  // namespace seqlens::test
