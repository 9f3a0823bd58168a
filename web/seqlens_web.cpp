// The page's module: the analysis behind a few calls the page's worker makes
// (web/page/worker.js), and the live tab's stream decoder. Requests are "key=value" lines; what a call writes
// goes to the page in blocks through seqlensTakeBytes, and what seqlens-cli
// would say on standard error goes to standard error here too, in the same
// words (the page shows those lines).
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "cli/filter_options.h"
#include "cli/jsonl_writer.h"
#include "cli/source_report.h"
#include "core/event_kinds.h"
#include "core/text.h"
#include "picture/canvas.h"
#include "picture/picture.h"
#include "reader/live_source.h"
#include "reader/source.h"
#include "refdata/effect_definition.h"
#include "refdata/instrument_definition.h"
#include "render/protocol.h"
#include "render/summary.h"

// Hands `size` bytes at `at` to the page, which copies them; 0 when the page
// wants no more (the run then stops as a failed write would).
EM_JS(int, seqlensTakeBytes, (const char* at, size_t size), {
    return Module.takeBytes(HEAPU8.subarray(at, at + size)) ? 1 : 0;
});

using namespace seqlens;

namespace {

// Lines to the page, block by block, as they come (LF; CR LF as a protocol
// file stores them through a CrLfWriter). The bytes go to the page as they
// are made.
ByteLineWriter pageWriter() {
    return ByteLineWriter([](std::string_view bytes) { return seqlensTakeBytes(bytes.data(), bytes.size()) != 0; });
}

void handText(const std::string& text) {
    if (!text.empty()) seqlensTakeBytes(text.data(), text.size());
}

using Request = std::map<std::string, std::string>;

Request parseRequest(const char* text) {
    Request request;
    std::string_view rest(text ? text : "");
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            request[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return request;
}

std::string field(const Request& request, const char* key, const char* fallback = "") {
    auto found = request.find(key);
    return found == request.end() ? fallback : found->second;
}

int number(const Request& request, const char* key, int fallback) {
    std::string text = field(request, key);
    return text.empty() ? fallback : std::atoi(text.c_str());
}

// A JSON string of bytes read as Latin-1, as the protocol's texts are, in
// plain ASCII (every byte from 7F up escaped): the page reads these texts
// as windows-1252, which would take UTF-8 apart.
void appendAsciiJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            appendFormat(out, "\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// The names and definitions the run asks for; false (with the line seqlens-cli
// would write) when a file cannot be used.
struct Names {
    InstrumentDefinitionFile instruments;
    EffectDefinitionFile effects;
};

bool loadNames(const Request& request, Names& names, AnalysisEnvironment& env, MessageSink& sink) {
    std::string insPath = field(request, "ins");
    if (!insPath.empty()) {
        ListMessageSink said;
        names.instruments.read(insPath, said);
        if (names.instruments.definitions().empty() ||
            !names.instruments.selectDefinition(number(request, "definition", 0))) {
            sink.message(strFormat("Instrument Definition File %s not correct", insPath.c_str()));
            return false;
        }
        env.instruments = &names.instruments;
        env.definitionInUse = true;
    }
    std::string effectsPath = field(request, "effects");
    if (!effectsPath.empty()) {
        ListMessageSink said;
        if (!names.effects.readModelList(effectsPath, said) || !names.effects.loadModel(number(request, "model", 0), sink)) {
            for (const std::string& text : said.messages) sink.message(text);
            return false;
        }
        env.effects = &names.effects;
    }
    return true;
}

AnalysisOptions requestedFilters(const Request& request) {
    FilterWords words;
    words.events = field(request, "events", "all");
    words.channels = field(request, "channels", "all");
    words.metas = field(request, "meta", "all");
    words.hex = field(request, "hex");
    words.noSummary = field(request, "summary", "1") == "0";
    return filterOptions(words);
}

// One run of seqlens-cli over the source of the request, as `mode` says:
// "protocol" (LF lines, or CR LF with crlf=1, as -o writes them), "jsonl",
// "summary" (the summary lines only) or "picture" (SVG). Returns the exit
// status seqlens-cli gives.
int run(const Request& request) {
    const std::string mode = field(request, "mode", "protocol");
    const std::string source = field(request, "source");
    StderrSink sink;
    AnalysisEnvironment env;
    env.sink = &sink;
    Names names;
    if (!loadNames(request, names, env, sink)) return 2;
    AnalysisOptions options;
    try {
        options = requestedFilters(request);
    } catch (const FilterError& e) {
        sink.message(e.what());
        return 2;
    }

    if (mode == "picture") {
        // Read once, as the command line reads for its picture: no event is kept.
        CMidiSource parsed(source, env, SourceUse::OneShot);
        if (parsed.readError() == ReadError::OpenSource) return reportSource(parsed, source);
        picture::PictureOptions shape;
        shape.width = number(request, "width", shape.width);
        picture::Picture drawing = picture::buildPicture(parsed, shape);
        int status = reportSource(parsed, source);
        handText(picture::pictureSvg(drawing));
        return status;
    }
    CMidiSource parsed(source, env, SourceUse::OneShot);
    if (parsed.readError() == ReadError::OpenSource) return reportSource(parsed, source);
    int status = 0;
    parsed.onReadEnd([&] { status = reportSource(parsed, source); });
    ByteLineWriter page = pageWriter();
    CrLfWriter crlf(page);
    LineWriter& out = field(request, "crlf") == "1" ? static_cast<LineWriter&>(crlf) : page;
    if (mode == "jsonl") {
        JsonLinesFormat json(parsed);
        runAnalysis(parsed, out, options, &json);
        return out.failed() ? 2 : status;
    }
    if (mode == "summary") {
        class Nowhere final : public LineWriter {
        public:
            void writeLine(const std::string&) override {}
        } nowhere;
        runAnalysis(parsed, nowhere, AnalysisOptions{});
        writeSummary(parsed, out);
        return status;
    }
    runAnalysis(parsed, out, options);
    return out.failed() ? 2 : status;
}

// A live session of the page: the stream decoder with the live filters. The
// page holds it by its address between calls.
class LiveSession final : public LiveItemSink {
public:
    // Clock (F8) and active sensing (FE) are hidden unless `showClock`;
    // `ignore` lists messages to hide by their first bytes, in hex, the
    // prefixes separated by commas ("F0 43 10 4C 08, B0 07").
    void setFilters(bool showClock, const char* ignore) {
        showClock_ = showClock;
        ignored_.clear();
        std::vector<uint8_t> prefix;
        int digits = 0, value = 0;
        auto endByte = [&] {
            if (digits) prefix.push_back(static_cast<uint8_t>(value));
            digits = value = 0;
        };
        for (const char* at = ignore ? ignore : ""; ; ++at) {
            char c = *at;
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit >= 0 && digits < 2) {
                value = value * 16 + digit;
                ++digits;
                continue;
            }
            endByte();
            if (digit >= 0) {  // a third digit in a row begins the next byte
                value = digit;
                digits = 1;
            }
            if (c == ',' || c == '\0') {
                if (!prefix.empty()) ignored_.push_back(prefix);
                prefix.clear();
            }
            if (c == '\0') break;
        }
    }

    void feed(std::span<const uint8_t> bytes, int64_t micros) {
        source_.feed(bytes, micros, *this);
        handText(lines_);
        lines_.clear();
    }

private:
    void item(const LiveItem& item) override {
        std::span<const uint8_t> wire = item.wire.bytes;
        if (!wire.empty() && !item.group) {
            if (!showClock_ && (wire[0] == 0xF8 || wire[0] == 0xFE)) return;
            for (const std::vector<uint8_t>& prefix : ignored_)
                if (prefix.size() <= wire.size() && std::equal(prefix.begin(), prefix.end(), wire.begin())) return;
        }
        source_.appendLine(item, lines_);
        lines_ += '\n';
    }

    LiveSource source_;
    std::string lines_;
    bool showClock_ = false;
    std::vector<std::vector<uint8_t>> ignored_;
};

}  // namespace

extern "C" {

// A live session; its address is the page's handle for the calls below.
EMSCRIPTEN_KEEPALIVE LiveSession* seqlens_live_open() { return new (std::nothrow) LiveSession(); }

EMSCRIPTEN_KEEPALIVE void seqlens_live_filters(LiveSession* session, int showClock, const char* ignore) {
    if (session) session->setFilters(showClock != 0, ignore);
}

// Decodes `size` bytes at `bytes` that arrived at `micros`: the lines of the
// messages they end go to the page.
EMSCRIPTEN_KEEPALIVE int seqlens_live_feed(LiveSession* session, const uint8_t* bytes, size_t size, double micros) try {
    if (!session) return 2;
    session->feed(std::span<const uint8_t>(bytes, size), static_cast<int64_t>(micros));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "seqlens-cli: %s\n", e.what());
    return 2;
}

EMSCRIPTEN_KEEPALIVE void seqlens_live_close(LiveSession* session) { delete session; }

// Runs a request (see `run`); the exit status seqlens-cli would give.
EMSCRIPTEN_KEEPALIVE int seqlens_run(const char* request) try {
    return run(parseRequest(request));
} catch (const std::bad_alloc&) {
    std::fputs("seqlens-cli: not enough memory: the run was stopped\n", stderr);
    return 2;
} catch (const std::exception& e) {
    std::fprintf(stderr, "seqlens-cli: %s\n", e.what());
    return 2;
}

// The choices of the filters as JSON: the event kinds and meta kinds with
// their dialog captions and command-line names, and the hex dumps.
EMSCRIPTEN_KEEPALIVE void seqlens_choices() {
    std::string out = "{\"kinds\":[";
    bool first = true;
    for (const EventKindRecord& row : EventKinds) {
        if (!row.cliNames[0]) continue;
        out += first ? "" : ",";
        first = false;
        out += "{\"name\":";
        appendAsciiJsonString(out, row.cliNames[0]);
        out += ",\"caption\":";
        appendAsciiJsonString(out, row.caption ? row.caption : row.cliNames[0]);
        out += row.metaKind ? ",\"meta\":true}" : ",\"meta\":false}";
    }
    out += "],\"hex\":[";
    first = true;
    for (const EventSwitchRecord& row : EventSwitches) {
        if (!row.hexNames[0]) continue;
        out += first ? "" : ",";
        first = false;
        appendAsciiJsonString(out, row.hexNames[0]);
    }
    out += "]}";
    handText(out);
}

// The definitions of an instrument definition file (kind "ins") or the
// models of an effect definition file ("effects") as a JSON list; nothing
// when the file holds none (its messages go to standard error).
EMSCRIPTEN_KEEPALIVE int seqlens_list(const char* kind, const char* path) try {
    StderrSink sink;
    std::vector<std::string> entries;
    InstrumentDefinitionFile instruments;
    EffectDefinitionFile effects;
    ListMessageSink said;
    if (std::string_view(kind) == "ins") {
        instruments.read(path, said);
        entries = instruments.definitions();
        if (entries.empty() && said.messages.empty())
            said.messages.push_back(strFormat("Instrument Definition File %s not correct", path));
    } else if (effects.readModelList(path, said)) {
        entries = effects.models();
    }
    if (entries.empty()) {
        for (const std::string& text : said.messages) sink.message(text);
        return 2;
    }
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ',';
        appendAsciiJsonString(out, entries[i]);
    }
    handText(out + "]");
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "seqlens-cli: %s\n", e.what());
    return 2;
}

}  // extern "C"
