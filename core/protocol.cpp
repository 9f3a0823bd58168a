#include "core/protocol.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#if __has_include(<sys/file.h>)
#include <sys/file.h>
#define SEQLENS_HAVE_FLOCK 1
#endif

#include "core/source.h"
#include "core/summary.h"
#include "core/text.h"
#include "refdata/instrument_definition.h"

namespace seqlens {

CProtocolFile::CProtocolFile(const std::string& path, MessageSink& sink) : path_(path) {
    if (path.empty()) {
        state_ = 1;
        return;
    }
    errno = 0;
    file_ = std::fopen(path.c_str(), "a+b");
    if (!file_) {
        sink.message(strFormat("File could not be opened  %i", errno));
        state_ = 1;
        path_.clear();
        return;
    }
#ifdef SEQLENS_HAVE_FLOCK
    // Held exclusively while open: a second writer of the same protocol is refused.
    if (flock(fileno(file_), LOCK_EX | LOCK_NB) != 0) {
        int cause = errno;
        std::fclose(file_);
        file_ = nullptr;
        sink.message(strFormat("File could not be opened  %i", cause));
        state_ = 1;
        path_.clear();
        return;
    }
#endif
}

CProtocolFile::~CProtocolFile() { close(); }

void CProtocolFile::close() {
    flush();
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

long CProtocolFile::length() const {
    if (!file_) return -1;
    flush();  // what was written counts
    std::fflush(file_);
    long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

void CProtocolFile::writeLine(const std::string& text) {
    if (!file_) {
        state_ = 1;
        return;
    }
    // Line feeds become CR LF on the way into the buffer, which goes to the
    // file in large pieces.
    const char* at = text.data();
    const char* end = at + text.size();
    while (const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) {
        pending_.append(at, feed);
        pending_.append("\r\n", 2);
        at = feed + 1;
    }
    pending_.append(at, end);
    pending_.append("\r\n", 2);
    if (pending_.size() >= (size_t{1} << 16)) flush();
}

void CProtocolFile::flush() const {
    if (file_ && !pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), file_);
    pending_.clear();
}

const char* CProtocolFile::stateText(int state) {
    switch (state) {
        case 0: return "PF_OK";
        case 1: return "No ProtFile";
        default: return "NO ERRORTEXT";
    }
}

AnalysisOptions fullProtocolOptions() {
    AnalysisOptions options;
    options.eventMask =
        Category::ChannelGroup | Category::SysEx | Category::System | Category::MetaGroup | EventSwitch::Summary;
    options.channelMask = AllChannelBits | KindBit::All;
    options.metaMask = AllMetaKinds;
    return options;
}

bool runAnalysis(CMidiSource& source, LineWriter& out, const AnalysisOptions& options) {
    if (options.eventMask == 0) return true;
    SourceContext& ctx = source.context();
    const ProgressCallback* progress = ctx.env.progress;
    out.writeLine("");
    out.writeLine("S E Q L E N S   P R O T O C O L");
    out.writeLine(strFormat("File \"%s\"", ctx.sourcePath.c_str()));
    if (ctx.env.definitionInUse && ctx.env.instruments)
        out.writeLine(strFormat("Ins-File \"%s\"  Ins-Definition \"%s\"", ctx.env.instruments->path().c_str(),
                                ctx.env.instruments->definitionName().c_str()));
    out.writeLine("");

    std::string line;     // reused for every line: no allocation per event
    std::string scratch;  // work space of the line texts being built
    for (size_t i = 0; i < source.eventCount(); ++i) {
        if (progress && i % 4096 == 0 && !(*progress)(i, source.eventCount())) return false;
        CMidiEvent& event = source.event(i);
        uint32_t category = event.categoryMask();
        if (!(options.eventMask & category)) continue;
        bool hex = false;
        if (category & Category::ChannelGroup) {
            if ((event.channelBits() & options.channelMask) != event.channelBits()) continue;
            hex = options.eventMask & EventSwitch::HexChannel;
        } else if (category & Category::MetaGroup) {
            if (!(event.metaKind() & options.metaMask)) continue;
            hex = options.eventMask & EventSwitch::HexMeta;
        } else if (category & Category::SysEx) {
            hex = options.eventMask & EventSwitch::HexSysEx;
        }
        line.clear();
        // Formats first (before the hex dump, as a request for the dump would).
        std::string_view text = event.lineView(ctx, scratch, &source.textStore());
        if (hex) event.appendHexDump(line);
        line.append(text);
        out.writeLine(line);
    }

    if (options.eventMask & EventSwitch::Summary) writeSummary(source, out);
    return true;
}

bool runProtocol(CMidiSource* source, bool sourceChosen, std::string& protocolPath, const AnalysisOptions& options,
                 RunHooks& hooks) {
    NullMessageSink quiet;
    MessageSink& sink = hooks.sink ? *hooks.sink : quiet;
    if (!sourceChosen || !source) {
        sink.message("Select source first");
        return false;
    }
    if (protocolPath.empty()) {
        sink.message("Select protocol file first");
        return false;
    }
    {
        CProtocolFile probe(protocolPath, sink);
        long length = probe.length();
        if (length == -1) {
            sink.message("Error open Protfile");
            protocolPath.clear();
            return false;
        }
        if (length > 0) {
            AppendChoice choice = hooks.askAppend ? hooks.askAppend() : AppendChoice::Append;
            if (choice == AppendChoice::Cancel) return false;
            if (choice == AppendChoice::Clear) {
                probe.close();
                std::remove(protocolPath.c_str());
            }
        }
    }
    CProtocolFile protocol(protocolPath, sink);
    if (protocol.state() != 0) {
        sink.message(CProtocolFile::stateText(protocol.state()));
        return false;
    }
    if (hooks.busy) hooks.busy(true);
    runAnalysis(*source, protocol, options);
    if (hooks.busy) hooks.busy(false);
    return true;
}

}  // namespace seqlens
