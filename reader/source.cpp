// The source: what it reads (a file it loads or maps, bytes handed in), a
// reading kept or one-shot, and the events and texts it keeps.
#include "reader/source.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "events/rpn_events.h"
#include "reader/source_loading.h"
#include "reader/source_reader.h"
#include "sysex/sysex_decoder.h"

namespace seqlens {

const char* readErrorText(int code) {
    // Code -> text; the reader itself produces 0, 2, 6, 7, 8 and 9.
    static constexpr const char* Texts[] = {
        "MF OK",           "CHANNEL NO",   "OPEN SOURCE",     "OPEN SOURCE",    "NO INSFILE FOUND", "OPEN INSFILE",
        "CORRUPT SYXFILE", "CORRUPT SOURCE", "NO MTHD",       "NO MTRK",        "NO MUSIC FILE",
    };
    if (code < 0 || code >= static_cast<int>(std::size(Texts))) return "NO ERRORTEXT";
    return Texts[code];
}

CMidiSource::CMidiSource(const std::string& path, const AnalysisEnvironment& env, SourceUse use) : use_(use) {
    ctx_.env = env;
    ctx_.sourcePath = path;
    if (use_ == SourceUse::OneShot) {
        // A regular file is mapped; anything else is read as a kept source reads it.
        if (!bytes_.map(path)) {
            std::vector<uint8_t> bytes;
            openFailure_ = readSourceFile(path, fileKindOf(path), bytes);
            bytes_.assign(std::move(bytes));
        } else if (bytes_.bytes().size() > MaxSourceBytes) {
            openFailure_ = TooLargeText;
        }
        if (!openFailure_.empty()) readError_ = ReadError::OpenSource;
        fileSize_ = bytes_.bytes().size();
        return;
    }
    std::vector<uint8_t> bytes;
    openFailure_ = readSourceFile(path, fileKindOf(path), bytes);
    read(bytes, openFailure_.empty(), nullptr, nullptr);
}

CMidiSource::CMidiSource(const std::string& path, std::vector<uint8_t> bytes, const AnalysisEnvironment& env,
                         SourceUse use)
    : use_(use) {
    ctx_.env = env;
    ctx_.sourcePath = path;
    if (bytes.size() > MaxSourceBytes) openFailure_ = TooLargeText;
    if (use_ == SourceUse::OneShot) {
        if (!openFailure_.empty()) readError_ = ReadError::OpenSource;
        fileSize_ = bytes.size();
        bytes_.assign(std::move(bytes));
        return;
    }
    read(bytes, openFailure_.empty(), nullptr, nullptr);
}

CMidiSource::~CMidiSource() { destroyEvents(); }

void CMidiSource::destroyEvents() {
    for (CMidiEvent* event : events_) event->~CMidiEvent();
    for (CMidiEvent* event : pending_) event->~CMidiEvent();
    for (CMidiEvent* event : retained_) event->~CMidiEvent();
    events_.clear();
    pending_.clear();
    retained_.clear();
}

bool CMidiSource::readOneShot(EventConsumer& consumer, MessageSink* readMessages) {
    if (use_ != SourceUse::OneShot || readError_ == ReadError::OpenSource) return true;
    if (readOnce_) {
        // A second run reads again from the state a fresh source has.
        destroyEvents();
        texts_.clear();
        arena_.clear();
        AnalysisEnvironment env = ctx_.env;
        std::string path = ctx_.sourcePath;
        std::destroy_at(&ctx_);
        std::construct_at(&ctx_);
        layout_ = SourceLayout{};
        ctx_.env = env;
        ctx_.sourcePath = path;
        readError_ = ReadError::Ok;
        truncation_.reset();
        cancelled_ = false;
    }
    readOnce_ = true;
    bool done = read(bytes_.bytes(), true, &consumer, readMessages);
    if (readEnd_) readEnd_();
    return done;
}

bool CMidiSource::read(std::span<const uint8_t> bytes, bool opened, EventConsumer* consumer,
                       MessageSink* readMessages) {
    fileSize_ = bytes.size();
    if (!opened) {
        readError_ = ReadError::OpenSource;
        return true;
    }
    ctx_.fileKind = fileKindOf(ctx_.sourcePath);
    // A name without a kind of its own (standard input, .kar, .rmi, none):
    // the first bytes tell it, and a RIFF wrapper is taken off.
    std::vector<uint8_t> unwrapped;
    if (ctx_.fileKind == FileKind::Other) {
        size_t offset = 0, length = 0;
        ctx_.fileKind = fileKindFromContent(bytes, offset, length);
        if (offset > 0) {
            auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
            unwrapped.assign(start, start + static_cast<std::ptrdiff_t>(length));
            layout_.dataOffset = static_cast<uint32_t>(offset);
        }
    }
    std::span<const uint8_t> data = layout_.dataOffset > 0 ? std::span<const uint8_t>(unwrapped) : bytes;
    decoder_ = std::make_unique<SysExDecoder>();
    ctx_.decoder = decoder_.get();
    // Every event takes at least two bytes of the file (delta time and one
    // byte), an RPN or NRPN group at least eight, so this never grows; pages
    // of it that stay unused are never touched. Beyond 128 million events
    // (files of gigabytes) the list grows as it goes.
    if (!consumer) {
        events_.reserve(std::min<size_t>(data.size() / 2 + data.size() / 8 + 16, size_t{1} << 27));
        if (ctx_.env.keepPlaces) places_.reserve(events_.capacity());
    }
    Reader reader(*this, data, consumer, readMessages ? *readMessages : ctx_.sink());
    readError_ = ctx_.fileKind == FileKind::SysExBank ? reader.readSysExBank() : reader.readSmf();
    reader.handStepToConsumer();  // one-shot: what the last step read
    for (int channel = 0; channel < 16; ++channel)
        for (ParameterGroup group : {ParameterGroup::Rpn, ParameterGroup::Nrpn})
            if (CParameterNumberEvent* open = reader.channels().openGroup(channel, group)) pending_.push_back(open);
    return !reader.stoppedByConsumer();
}

void CMidiSource::resetTexts() {
    // The lines are named anew, so whether a name was unknown is found anew too.
    ctx_.summary.unknownPatches = false;
    // Effect parameters are named by the types selected before them in the
    // file; building the lines again starts again with none selected.
    if (decoder_) decoder_->effects = EffectTypeMemory{};
    for (CMidiEvent* event : events_) event->resetText();
    texts_.clear();  // no event points into it any more
}

}  // namespace seqlens
