#include "reader/source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/rpn_events.h"
#include "sysex/sysex_decoder.h"
#include "sysex/sysex_event.h"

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

FileKind fileKindOf(const std::string& path) {
    if (path.size() < 4) return FileKind::Other;
    std::string ext = asciiLower(path.substr(path.size() - 4));
    if (ext == ".mid") return FileKind::Midi;
    if (ext == ".sty") return FileKind::Style;
    if (ext == ".syx") return FileKind::SysExBank;
    return FileKind::Other;
}

FileKind fileKindFromContent(std::span<const uint8_t> bytes, size_t& dataOffset, size_t& dataLength) {
    dataOffset = 0;
    dataLength = bytes.size();
    auto startsWith = [&](size_t at, const char* id) {
        return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, id, 4) == 0;
    };
    if (startsWith(0, "MThd")) return FileKind::Midi;
    if (!bytes.empty() && bytes[0] == 0xF0) return FileKind::SysExBank;
    if (!startsWith(0, "RIFF") || !startsWith(8, "RMID")) return FileKind::Other;
    // RIFF chunks: ID, little-endian length, content padded to an even length.
    size_t at = 12;
    while (at <= bytes.size() && bytes.size() - at >= 8) {
        size_t length = size_t{bytes[at + 4]} | size_t{bytes[at + 5]} << 8 | size_t{bytes[at + 6]} << 16 |
                        size_t{bytes[at + 7]} << 24;
        size_t content = at + 8;
        size_t held = std::min(length, bytes.size() - content);
        if (startsWith(at, "data")) {
            dataOffset = content;
            dataLength = held;
            return FileKind::Midi;
        }
        if (held < length) break;
        at = content + length + (length & 1);
    }
    return FileKind::Other;
}

std::string truncationText(const SourceTruncation& cut) {
    std::string text = "truncated: ";
    if (cut.chunk > 0) appendFormat(text, "%s %i, ", cut.track ? "Track" : "Chunk", cut.chunk);
    appendFormat(text, "%s at offset 0x%4.4x ", cut.item.c_str(), cut.offset);
    if (!cut.lengthKnown)
        text += "is cut by the end of the file";
    else
        appendFormat(text, "%s %llu bytes, the file holds %llu", cut.declared ? "declares" : "takes",
                     static_cast<unsigned long long>(cut.length), static_cast<unsigned long long>(cut.held));
    return text;
}

namespace {

enum class ChunkId { Eof, MTrk, XFIH, XFKM, CASM, OTSc, FNRc, Unknown };

// What a variable-length quantity read: its value, its bytes, and whether a
// byte without the top bit ended it before the file ended.
struct VarLen {
    uint64_t value = 0;
    int bytes = 0;
    bool complete = false;
};

// The names of the messages whose data bytes the end of the file can cut, by status.
const char* messageName(uint8_t status) {
    static constexpr const char* Channel[] = {"Note Off",       "Note On",          "Aftertouch", "Control Change",
                                              "Program Change", "Channel Pressure", "Pitch Wheel"};
    if (status >= 0x80 && status < 0xF0) return Channel[(status >> 4) - 8];
    if (status == 0xF1) return "Quarter Frame";
    if (status == 0xF2) return "Song Position";
    if (status == 0xF3) return "Song Select";
    return "message";
}

// The text of a file that is too large to be read.
constexpr const char* TooLarge = "larger than 4 GiB, beyond what file positions can address";

// Reads the source file at `path` into `bytes`. The bytes a source of its
// kind must begin with come first (a MIDI file's 14 header bytes, a SysEx
// bank's F0); when they do not fit, reading stops there and the reader
// refuses the source from them, so an endless device or a large file of
// another kind is never read whole. Returns why the file cannot be read, or
// an empty text.
std::string readSourceFile(const std::string& path, FileKind kind, std::vector<uint8_t>& bytes) {
    if (path.empty()) return "no file named";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "is a directory";
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::strerror(errno);

    size_t head = kind == FileKind::SysExBank ? 1 : 14;
    bytes.resize(head);
    bytes.resize(std::fread(bytes.data(), 1, head, file.get()));
    if (std::ferror(file.get())) return std::strerror(errno);
    if (bytes.size() < head) return {};
    bool fits = kind == FileKind::SysExBank ? bytes[0] == 0xF0 : std::memcmp(bytes.data(), "MThd", 4) == 0;
    // A name without a kind of its own may hold a SysEx bank or a RIFF
    // wrapper around a MIDI file.
    if (kind == FileKind::Other && (bytes[0] == 0xF0 || std::memcmp(bytes.data(), "RIFF", 4) == 0)) fits = true;
    if (!fits) return {};

    // One read of the whole file when its size is known; then read on to the
    // end, so the bytes actually read decide (pipes, files that grow).
    uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (ec) size = 0;
    if (size > CMidiSource::MaxSourceBytes) return TooLarge;
    if (size > head) {
        bytes.resize(static_cast<size_t>(size));
        bytes.resize(head + std::fread(bytes.data() + head, 1, static_cast<size_t>(size) - head, file.get()));
    }
    std::vector<uint8_t> chunk(size_t{1} << 16);
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get())) {
        if (bytes.size() + n > CMidiSource::MaxSourceBytes) return TooLarge;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (std::ferror(file.get())) return std::strerror(errno);
    return {};
}

// What the reader keeps per MIDI channel across all tracks.
struct ChannelVoiceState {
    CNrpnEvent* pendingNrpn = nullptr;  // in the source's arena
    CRpnEvent* pendingRpn = nullptr;
    std::optional<BankProgram> bankHolder;
    std::optional<BankProgram> lastProgram;
    EventPlace nrpnPlace, rpnPlace;  // where the pending groups began
};

}  // namespace

// One reading: a cursor over the file's bytes that never reads past their end.
class CMidiSource::Reader {
public:
    // With a consumer the reading is one-shot: each event goes to it after
    // the step that read it and is destroyed unless something refers to it.
    Reader(CMidiSource& source, std::span<const uint8_t> bytes, EventConsumer* consumer, MessageSink& sink)
        : src_(source), ctx_(source.ctx_), file_(bytes), sink_(sink), consumer_(consumer) {}

    int16_t readSysExBank();
    int16_t readSmf();

private:
    size_t size() const { return file_.size(); }
    bool atEnd() const { return pos_ >= file_.size(); }
    // Reads one byte; false at the end of the file.
    bool next(uint8_t& b) {
        if (atEnd()) return false;
        b = file_[pos_++];
        return true;
    }
    // Appends up to `count` bytes of the file to the item; stops at the end.
    // Returns the bytes appended.
    uint64_t take(uint64_t count) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, size() - pos_));
        if (n <= 2) {
            // The data bytes of a channel message: the general insert costs more than they do.
            for (size_t i = 0; i < n; ++i) item_.push_back(file_[pos_ + i]);
        } else {
            item_.insert(item_.end(), file_.begin() + static_cast<std::ptrdiff_t>(pos_),
                         file_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        }
        pos_ += n;
        return n;
    }
    // The `count` data bytes of a channel or system message at `p`.
    void takeData(uint32_t p, uint64_t count);
    // A variable-length quantity, its bytes appended to the item when `keep`.
    VarLen varLen(bool keep);
    // The delta time before an event; false when reading ends at it.
    bool deltaTime();
    // Tells the progress callback how far reading is, every ProgressStep
    // bytes; false when it asks to stop (the source is then marked cancelled).
    // A one-shot reading leaves that to the output pass, which tells it per event.
    bool goOn() {
        if (consumer_ || pos_ < nextReport_ || !ctx_.env.progress) return true;
        nextReport_ = pos_ + ProgressStep;
        if ((*ctx_.env.progress)(pos_, size())) return true;
        src_.cancelled_ = true;
        return false;
    }
    ChunkId readChunkHeader();
    // Checks the declared length of the chunk whose header event was just
    // created from the header at `at`, and makes it the chunk items lie in.
    void chunkBegins(size_t at, ChunkId id);
    // Records that the end of the file cut the item at `offset` (see SourceTruncation).
    void cut(std::string item, size_t offset, bool lengthKnown = false, bool declared = false, uint64_t length = 0,
             uint64_t held = 0);
    // Moves whole bars (frames) out of a tick count grown large, so that the
    // count handed to the events fits their 32 bits.
    void foldTicks();
    // After an End of Track: lists the chunk headers that follow, reading a
    // CASM chunk whole and stepping into an OTSc chunk, up to the next chunk
    // read as a track (MTrk, XFIH, XFKM), the end of the file, an FNRc or an
    // unknown chunk.
    void readToNextTrack(uint32_t p);
    void dispatch(uint32_t p, uint8_t status);
    void controller(uint32_t p, CControlChangeEvent& event);
    void completion(ChannelVoiceState& state, bool nrpn);

    // An event of class E (of kind E::Kind) from the item read at `p`; the
    // body of a SysEx or meta event begins at `bodyStart` in the item.
    template <class E>
    E& add(uint32_t p, int32_t bodyStart = 0) {
        void* room = nullptr;
        Holder holder = Holder::Source;
        if (consumer_ && !outlivesItsTurn<E>()) {
            if ((room = consumer_->roomToKeep(sizeof(E), alignof(E)))) holder = Holder::Consumer;
            else if ((room = transientRoom(sizeof(E), alignof(E)))) holder = Holder::Step;
        }
        if (!room) room = src_.arena_.allocate(sizeof(E), alignof(E));
        EventOrigin from = origin(p, item_.data(), static_cast<int32_t>(item_.size()), statusInFile_);
        from.kind = E::Kind;
        from.bodyStart = bodyStart;
        E* event = new (room) E(ctx_, from);
        list(event, holder, here());
        return *event;
    }
    // An event at `p` of these bytes, at the time reading has reached.
    EventOrigin origin(uint32_t p, const uint8_t* bytes, int32_t length, bool statusInFile) const {
        return {p, static_cast<int32_t>(ticks_), bytes, length, statusInFile, eventBarOffset()};
    }
    // The chunk being read and its tick count so far.
    EventPlace here() const { return {ctx_.summary.chunkCount, src_.layout_.trackTickCount}; }
    void push(CMidiEvent* event, const EventPlace& place) {
        src_.events_.push_back(event);
        if (ctx_.env.keepPlaces) src_.places_.push_back(place);
    }
    // The bar offset (frame count) the events take: the meter's and the folded bars (frames).
    int32_t eventBarOffset() const {
        return static_cast<int32_t>(std::min<int64_t>(barOffset_ + folded_, std::numeric_limits<int32_t>::max()));
    }

    // One-shot: controllers that an RPN or NRPN group may link stay until the
    // source goes; every other event only until the consumer has had it.
    template <class E>
    bool outlivesItsTurn() const {
        if constexpr (std::is_same_v<E, CControlChangeEvent>) {
            uint8_t number = item_.size() > 1 ? item_[1] : 0;
            return number == 6 || number == 38 || (number >= 98 && number <= 101);
        } else {
            return false;
        }
    }
    // Room in the buffer of the events of one step; null when it is full.
    void* transientRoom(size_t size, size_t alignment) {
        size_t at = (transientUsed_ + alignment - 1) / alignment * alignment;
        if (alignment > alignof(std::max_align_t) || at + size > sizeof transient_) return nullptr;
        transientUsed_ = at + size;
        return transient_ + at;
    }
    // Who ends a one-shot event: the source (it stays until the source
    // goes), the step (after the consumer has had it) or the consumer, in
    // whose room it was built.
    enum class Holder : uint8_t { Source, Step, Consumer };
    // Adds the event to the list, or (one-shot) to the events of this step.
    void list(CMidiEvent* event, Holder holder, const EventPlace& place) {
        if (!consumer_) {
            push(event, place);
            return;
        }
        ready_.push_back({event, holder, place});
        if (holder == Holder::Source) src_.retained_.push_back(event);
    }
    // One-shot: hands the events of the step just read to the consumer in
    // list order, each with its place; false once it has stopped the reading.
    // An event the consumer would keep but does not get (the reading was
    // stopped) ends here.
    bool handOn() {
        for (const Ready& ready : ready_) {
            src_.handedOn_ = ready.place;
            if (ready.holder == Holder::Consumer) {
                if (cancelled_) ready.event->~CMidiEvent();
                else if (!consumer_->keep(*ready.event)) cancelled_ = true;
                continue;
            }
            if (!cancelled_ && !consumer_->consume(*ready.event)) cancelled_ = true;
            if (ready.holder == Holder::Step) ready.event->~CMidiEvent();
        }
        ready_.clear();
        transientUsed_ = 0;
        return !cancelled_;
    }

    CMidiSource& src_;
    SourceContext& ctx_;
    const std::span<const uint8_t> file_;
    MessageSink& sink_;  // messages of the reading
    size_t pos_ = 0;
    static constexpr size_t ProgressStep = size_t{1} << 16;
    size_t nextReport_ = 0;
    std::vector<uint8_t> item_;
    bool statusInFile_ = true;
    int64_t ticks_ = 0;       // since chunk start or the last time signature, less the folded bars
    int64_t folded_ = 0;      // bars (frames) moved out of ticks_
    int32_t barOffset_ = 0;
    int32_t chunkNumber_ = 0;  // of the chunk being read, as its banner shows it
    bool chunkIsTrack_ = false;
    bool stop_ = false;
    bool endOfReading_ = false;
    int16_t error_ = ReadError::Ok;
    std::array<ChannelVoiceState, 16> channels_;
    EventConsumer* consumer_ = nullptr;
    bool cancelled_ = false;
    // An event of this step, with who ends it after its turn.
    struct Ready {
        CMidiEvent* event;
        Holder holder;
        EventPlace place;
    };
    std::vector<Ready> ready_;
    size_t transientUsed_ = 0;
    alignas(std::max_align_t) std::byte transient_[4096];

    friend class CMidiSource;
};

VarLen CMidiSource::Reader::varLen(bool keep) {
    VarLen quantity;
    uint8_t b = 0;
    while (next(b)) {
        if (keep) item_.push_back(b);
        ++quantity.bytes;
        // Lengths beyond 2^63 are no different from 2^63 to a file of at most 4 GiB.
        quantity.value = quantity.value >= (uint64_t{1} << 56) ? uint64_t{1} << 63 : (quantity.value << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            quantity.complete = true;
            break;
        }
    }
    return quantity;
}

bool CMidiSource::Reader::deltaTime() {
    size_t at = pos_;
    uint64_t delta = 0;
    uint8_t b = 0;
    for (int bytes = 1;; ++bytes) {
        if (!next(b)) {
            // What the file holds of it still counts, as a whole one would.
            ticks_ += static_cast<int64_t>(delta);
            src_.layout_.trackTickCount += static_cast<int64_t>(delta);
            cut("delta time", at);
            return false;
        }
        delta = (delta << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
        if (bytes == 4) {
            // At most four bytes: a longer one is no delta time.
            pos_ = at;
            error_ = ReadError::CorruptSource;
            return false;
        }
    }
    ticks_ += static_cast<int64_t>(delta);
    src_.layout_.trackTickCount += static_cast<int64_t>(delta);
    foldTicks();
    return true;
}

void CMidiSource::Reader::foldTicks() {
    if (ticks_ < (int64_t{1} << 30)) return;
    int64_t units = 0;
    ticks_ = TimeStamp::foldTicks(ticks_, ctx_.timeBase, units);
    folded_ = std::min<int64_t>(folded_ + units, std::numeric_limits<int32_t>::max());
}

void CMidiSource::Reader::cut(std::string item, size_t offset, bool lengthKnown, bool declared, uint64_t length,
                              uint64_t held) {
    SourceTruncation& truncation = src_.truncation_.emplace();
    truncation.chunk = chunkNumber_;
    truncation.track = chunkIsTrack_;
    truncation.item = std::move(item);
    truncation.offset = static_cast<uint32_t>(offset);
    truncation.lengthKnown = lengthKnown;
    truncation.declared = declared;
    truncation.length = length;
    truncation.held = held;
}

void CMidiSource::Reader::takeData(uint32_t p, uint64_t count) {
    uint64_t got = take(count);
    if (got == count) return;
    uint64_t status = statusInFile_ ? 1 : 0;  // a status byte from running status is not in the file
    cut(messageName(item_[0]), p, true, false, status + count, status + got);
}

int16_t CMidiSource::Reader::readSysExBank() {
    for (;;) {
        uint32_t p = static_cast<uint32_t>(pos_);
        uint8_t b = 0;
        if (!goOn() || !next(b)) return ReadError::Ok;
        if (b != 0xF0) return ReadError::CorruptSyxFile;
        item_.assign(1, b);
        for (;;) {
            if (item_.size() >= 256) return ReadError::CorruptSyxFile;
            if (!next(b)) {
                cut("SysEx message", p, false, false, 0, item_.size());
                return ReadError::CorruptSyxFile;
            }
            item_.push_back(b);
            if (b == 0xF7) break;
        }
        statusInFile_ = true;
        ticks_ = 0;
        add<SysExEvent>(p, 1);  // a bank holds the messages as they are sent
        if (consumer_ && !handOn()) return ReadError::Ok;
    }
}

ChunkId CMidiSource::Reader::readChunkHeader() {
    if (size() - pos_ < 8) {
        if (!atEnd()) {
            chunkNumber_ = 0;  // the header belongs to no chunk yet
            cut("chunk header", pos_, true, false, 8, size() - pos_);
        }
        pos_ = size();
        return ChunkId::Eof;
    }
    item_.assign(file_.begin() + static_cast<std::ptrdiff_t>(pos_), file_.begin() + static_cast<std::ptrdiff_t>(pos_ + 8));
    pos_ += 8;
    static constexpr std::pair<const char*, ChunkId> Known[] = {
        {"MTrk", ChunkId::MTrk}, {"XFIH", ChunkId::XFIH}, {"XFKM", ChunkId::XFKM},
        {"CASM", ChunkId::CASM}, {"OTSc", ChunkId::OTSc}, {"FNRc", ChunkId::FNRc},
    };
    for (const auto& [name, id] : Known) {
        if (std::memcmp(item_.data(), name, 4) == 0) {
            ticks_ = 0;
            folded_ = 0;
            src_.layout_.trackTickCount = 0;
            return id;
        }
    }
    return ChunkId::Unknown;
}

int16_t CMidiSource::Reader::readSmf() {
    if (size() < 14 || std::memcmp(file_.data(), "MThd", 4) != 0) return ReadError::NoMThd;
    item_.assign(file_.begin(), file_.begin() + 14);
    pos_ = 14;
    statusInFile_ = true;
    add<CMThdEvent>(0);
    src_.layout_.smfFormatCode = file_[9] == 0 ? 4 : file_[9] == 1 ? 5 : -1;
    ctx_.numberOfTracks = static_cast<int16_t>(file_[10] * 256 + file_[11]);
    ctx_.timeBase = TimeBase::fromDivision(file_[12], file_[13]);
    if (ctx_.timeBase.smpte()) {
        // The ticks run on a clock: the header's stamp came before it was known.
        ctx_.clocksPerSecond = ctx_.timeBase.smpteClocksPerSecond();
        ctx_.latestTime = TimeStamp{};
    }

    uint32_t p = static_cast<uint32_t>(pos_);
    if (readChunkHeader() != ChunkId::MTrk) return ReadError::NoMTrk;
    add<CMTrkEvent>(p);
    chunkBegins(p, ChunkId::MTrk);

    uint8_t lastStatus = 0;
    uint8_t runningStatus = 0;
    while (!atEnd() && !endOfReading_ && goOn()) {
        size_t eventAt = pos_;
        if (!deltaTime()) break;
        p = static_cast<uint32_t>(pos_);
        // Running status carries across tracks, meta events and SysEx.
        if (lastStatus < 0xF0) runningStatus = lastStatus;
        uint8_t b = 0;
        if (!next(b)) {
            cut("event", eventAt);  // a delta time and nothing after it
            break;
        }
        uint8_t status = b;
        if (b & 0x80) {
            lastStatus = b;
            statusInFile_ = true;
        } else {
            status = runningStatus;
            --pos_;
            statusInFile_ = false;
        }
        item_.assign(1, status);
        if (status < 0x80) {
            error_ = ReadError::CorruptSource;
            break;
        }
        dispatch(p, status);
        if (consumer_ && !handOn()) break;
        if (stop_) break;
    }
    return error_;
}

void CMidiSource::Reader::dispatch(uint32_t p, uint8_t status) {
    switch (status >> 4) {
        case 0x8:
            takeData(p, 2);
            add<CNoteOffEvent>(p);
            return;
        case 0x9: {
            takeData(p, 2);
            if (item_.size() < 3 || item_[2] == 0) {
                add<CNoteOffEvent>(p);
                return;
            }
            auto& note = add<CNoteOnEvent>(p);
            if (const auto& last = channels_[status & 15].lastProgram) note.bank = *last;
            return;
        }
        case 0xA: {
            takeData(p, 2);
            auto& touch = add<CAftertouchEvent>(p);
            if (const auto& last = channels_[status & 15].lastProgram) touch.bank = *last;
            return;
        }
        case 0xB:
            takeData(p, 2);
            controller(p, add<CControlChangeEvent>(p));
            return;
        case 0xC: {
            takeData(p, 1);
            auto& change = add<CProgramChangeEvent>(p);
            ChannelVoiceState& state = channels_[status & 15];
            if (!state.bankHolder) state.bankHolder = BankProgram::defaultsFor(status & 15);
            state.bankHolder->program = change.byteAt(1);
            change.bank = *state.bankHolder;
            state.lastProgram = *state.bankHolder;
            return;
        }
        case 0xD:
            takeData(p, 1);
            add<CChannelPressureEvent>(p);
            return;
        case 0xE:
            takeData(p, 2);
            add<CPitchWheelEvent>(p);
            return;
        default:
            break;
    }
    switch (status) {
        case 0xF0: {
            VarLen length = varLen(true);
            uint64_t got = take(length.value);
            if (!length.complete)
                cut("SysEx message", p);
            else if (got < length.value)
                cut("SysEx message", p, true, true, length.value, got);
            add<SysExEvent>(p, 1 + length.bytes);
            return;
        }
        case 0xF1:
        case 0xF3:
            takeData(p, 1);
            add<CSystemEvent>(p);
            return;
        case 0xF2:
            takeData(p, 2);
            add<CSystemEvent>(p);
            return;
        case 0xF6:
        case 0xF8:
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
            add<CSystemEvent>(p);
            return;
        case 0xFF:
            break;
        default:  // F4, F5, F7 (a SysEx continuation), FD
            error_ = ReadError::CorruptSource;
            stop_ = true;
            return;
    }

    uint8_t type = 0;
    if (!next(type)) {
        cut("meta event", p);
        endOfReading_ = true;
        return;
    }
    item_.push_back(type);
    VarLen length = varLen(true);
    uint64_t got = take(length.value);
    if (!length.complete)
        cut(strFormat("meta event %2.2x", type), p);
    else if (got < length.value)
        cut(strFormat("meta event %2.2x", type), p, true, true, length.value, got);
    const int32_t body = 2 + length.bytes;  // after FF, the type and the length field
    switch (type) {
        case 0x00: add<CSequenceNumberEvent>(p, body); return;
        case 0x01: add<CTextEvent>(p, body); return;
        case 0x02: add<CCopyrightEvent>(p, body); return;
        case 0x03: add<CTrackNameEvent>(p, body); return;
        case 0x04: add<CInstrumentNameEvent>(p, body); return;
        case 0x05: add<CLyricEvent>(p, body); return;
        case 0x06: add<CMarkerEvent>(p, body); return;
        case 0x07: add<CCuePointEvent>(p, body); return;
        case 0x20: add<CChannelPrefixEvent>(p, body); return;
        case 0x21: add<CMidiPortEvent>(p, body); return;
        case 0x2F:
            add<CEndOfTrackEvent>(p, body);
            readToNextTrack(p);
            return;
        case 0x51: add<CTempoEvent>(p, body); return;
        case 0x54: add<CSmpteOffsetEvent>(p, body); return;
        case 0x58: {
            auto& signature = add<CTimeSignatureEvent>(p, body);
            ctx_.timeBase.numerator = signature.newNumerator();
            ctx_.timeBase.denominator = signature.newDenominator();
            // An SMPTE clock runs on through meters: it has no bars.
            if (ctx_.timeBase.smpte()) return;
            barOffset_ = signature.newBarOffset();
            ticks_ = 0;
            folded_ = 0;
            return;
        }
        case 0x59: add<CKeySignatureEvent>(p, body); return;
        case 0x7F: {
            add<CSequencerSpecificEvent>(p, body);
            static constexpr uint8_t Padded[] = {0x82, 0x04, 0x43, 0x73};
            if (item_.size() >= 6 && std::memcmp(item_.data() + 2, Padded, 4) == 0) {
                // Keyboards pad this 260-byte event with zero bytes; the next
                // delta time is read from the last of them.
                uint8_t b = 0;
                do {
                    if (!next(b)) {
                        endOfReading_ = true;
                        return;
                    }
                } while (b == 0);
                pos_ = pos_ >= 2 ? pos_ - 2 : 0;
            }
            return;
        }
        default:
            error_ = ReadError::CorruptSource;
            stop_ = true;
            return;
    }
}

void CMidiSource::Reader::controller(uint32_t p, CControlChangeEvent& event) {
    ChannelVoiceState& state = channels_[event.channel()];
    auto holder = [&]() -> BankProgram& {
        if (!state.bankHolder) state.bankHolder = BankProgram::defaultsFor(event.channel());
        return *state.bankHolder;
    };
    auto startGroup = [&](auto*& pending, EventPlace& place) {
        using Group = std::remove_pointer_t<std::remove_reference_t<decltype(pending)>>;
        if (!pending) {
            EventOrigin from = origin(p, item_.data(), 1, false);
            from.kind = Group::Kind;
            pending = src_.create<Group>(ctx_, from);
            place = here();
        }
        return pending;
    };
    switch (event.controller()) {
        case 0: holder().bankMsb = event.value(); return;
        case 32: holder().bankLsb = event.value(); return;
        case 99: startGroup(state.pendingNrpn, state.nrpnPlace)->parameterMsb = &event; completion(state, true); return;
        case 98: startGroup(state.pendingNrpn, state.nrpnPlace)->parameterLsb = &event; completion(state, true); return;
        case 101: startGroup(state.pendingRpn, state.rpnPlace)->parameterMsb = &event; completion(state, false); return;
        case 100: startGroup(state.pendingRpn, state.rpnPlace)->parameterLsb = &event; completion(state, false); return;
        case 6:
        case 38: {
            auto slot = [&](CParameterNumberEvent& group) -> const CControlChangeEvent*& {
                return event.controller() == 6 ? group.dataMsb : group.dataLsb;
            };
            if (state.pendingNrpn && !slot(*state.pendingNrpn)) {
                slot(*state.pendingNrpn) = &event;
                completion(state, true);
            } else if (state.pendingRpn && !slot(*state.pendingRpn)) {
                slot(*state.pendingRpn) = &event;
                completion(state, false);
            }
            return;
        }
        default: return;
    }
}

void CMidiSource::Reader::completion(ChannelVoiceState& state, bool nrpn) {
    if (nrpn) {
        if (state.pendingNrpn && state.pendingNrpn->isComplete()) {
            list(state.pendingNrpn, Holder::Source, state.nrpnPlace);
            state.pendingNrpn = nullptr;
        }
    } else {
        if (state.pendingRpn && state.pendingRpn->isComplete()) {
            list(state.pendingRpn, Holder::Source, state.rpnPlace);
            state.pendingRpn = nullptr;
        }
    }
}

void CMidiSource::Reader::chunkBegins(size_t at, ChunkId id) {
    chunkNumber_ = ctx_.summary.chunkCount;
    chunkIsTrack_ = id == ChunkId::MTrk || id == ChunkId::XFIH;
    const uint8_t* header = file_.data() + at;
    uint64_t length = (uint64_t{header[4]} << 24) | (uint64_t{header[5]} << 16) | (uint64_t{header[6]} << 8) | header[7];
    uint64_t held = size() - (at + 8);
    if (length > held) cut(std::string(header, header + 4) + " chunk", at, true, true, length, held);
}

void CMidiSource::Reader::readToNextTrack(uint32_t p) {
    for (;;) {
        size_t at = pos_;
        ChunkId id = readChunkHeader();
        switch (id) {
            case ChunkId::Eof: endOfReading_ = true; return;
            case ChunkId::MTrk: add<CMTrkEvent>(p); chunkBegins(at, id); return;
            case ChunkId::XFIH: add<CXFIHEvent>(p); chunkBegins(at, id); return;
            case ChunkId::XFKM: add<CXFKMEvent>(p); chunkBegins(at, id); return;
            case ChunkId::CASM: {
                ctx_.fileKind = FileKind::Style;
                uint64_t length = (uint64_t{item_[4]} << 24) | (uint64_t{item_[5]} << 16) | (uint64_t{item_[6]} << 8) | item_[7];
                take(length);  // a length beyond the file is cut to what it holds
                add<CCASMEvent>(p);
                chunkBegins(at, id);
                continue;
            }
            case ChunkId::OTSc:
                add<COTScEvent>(p);
                chunkBegins(at, id);
                ctx_.summary.ots = true;
                continue;  // the tracks inside are read as tracks
            case ChunkId::FNRc:
                add<CFNRcEvent>(p);
                chunkBegins(at, id);
                ctx_.summary.musicFinder = true;
                endOfReading_ = true;
                return;
            case ChunkId::Unknown:
                // The four ID bytes as they are, also when one of them is 0.
                sink_.message("Unknown Chunk \"" + std::string(item_.begin(), item_.begin() + 4) + "\"");
                endOfReading_ = true;
                return;
        }
    }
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
            openFailure_ = TooLarge;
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
    if (bytes.size() > MaxSourceBytes) openFailure_ = TooLarge;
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
    if (consumer) reader.handOn();  // what the last step read
    for (auto& state : reader.channels_) {
        if (state.pendingRpn) pending_.push_back(state.pendingRpn);
        if (state.pendingNrpn) pending_.push_back(state.pendingNrpn);
    }
    return !reader.cancelled_;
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
