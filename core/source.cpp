#include "core/source.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/chunk_events.h"
#include "core/text.h"
#include "events/channel_events.h"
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

namespace {

enum class ChunkId { Eof, MTrk, XFIH, XFKM, CASM, OTSc, FNRc, Unknown };

// What the reader keeps per MIDI channel across all tracks.
struct ChannelVoiceState {
    CNrpnEvent* pendingNrpn = nullptr;  // in the source's arena
    CRpnEvent* pendingRpn = nullptr;
    std::optional<BankProgram> bankHolder;
    std::optional<BankProgram> lastProgram;
};

}  // namespace

// One reading: a cursor over the file's bytes that never reads past their end.
class CMidiSource::Reader {
public:
    Reader(CMidiSource& source, const std::vector<uint8_t>& bytes) : src_(source), ctx_(source.ctx_), file_(bytes) {}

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
    void take(uint64_t count) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, size() - pos_));
        item_.insert(item_.end(), file_.begin() + static_cast<std::ptrdiff_t>(pos_),
                     file_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
    }
    // A variable-length quantity, its bytes appended to the item when `keep`.
    uint32_t varLen(bool keep);
    // Tells the progress callback how far reading is, every ProgressStep
    // bytes; false when it asks to stop (the source is then marked cancelled).
    bool goOn() {
        if (pos_ < nextReport_ || !ctx_.env.progress) return true;
        nextReport_ = pos_ + ProgressStep;
        if ((*ctx_.env.progress)(pos_, size())) return true;
        src_.cancelled_ = true;
        return false;
    }
    ChunkId readChunkHeader();
    void chunkWalk(uint32_t p);
    void dispatch(uint32_t p, uint8_t status);
    void controller(uint32_t p, CControlChangeEvent& event);
    void completion(ChannelVoiceState& state, bool nrpn);

    template <class E>
    E& add(uint32_t p) {
        E* event = src_.create<E>(ctx_, p, ticks_, item_.data(), static_cast<int32_t>(item_.size()), statusInFile_,
                                  barOffset_);
        src_.events_.push_back(event);
        return *event;
    }

    CMidiSource& src_;
    SourceContext& ctx_;
    const std::vector<uint8_t>& file_;
    size_t pos_ = 0;
    static constexpr size_t ProgressStep = size_t{1} << 16;
    size_t nextReport_ = 0;
    std::vector<uint8_t> item_;
    bool statusInFile_ = true;
    int32_t ticks_ = 0;       // since chunk start or the last time signature
    int32_t barOffset_ = 0;
    bool stop_ = false;
    bool endOfReading_ = false;
    int16_t error_ = ReadError::Ok;
    std::array<ChannelVoiceState, 16> channels_;

    friend class CMidiSource;
};

uint32_t CMidiSource::Reader::varLen(bool keep) {
    uint32_t value = 0;
    uint8_t b = 0;
    while (next(b)) {
        if (keep) item_.push_back(b);
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return value;
}

int16_t CMidiSource::Reader::readSysExBank() {
    for (;;) {
        uint32_t p = static_cast<uint32_t>(pos_);
        uint8_t b = 0;
        if (!goOn() || !next(b)) return ReadError::Ok;
        if (b != 0xF0) return ReadError::CorruptSyxFile;
        item_.assign(1, b);
        for (;;) {
            if (!next(b) || item_.size() >= 256) return ReadError::CorruptSyxFile;
            item_.push_back(b);
            if (b == 0xF7) break;
        }
        statusInFile_ = true;
        ticks_ = 0;
        add<SysExEvent>(p);
    }
}

ChunkId CMidiSource::Reader::readChunkHeader() {
    if (size() - pos_ < 8) {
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
            ctx_.trackTickCount = 0;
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
    ctx_.smfFormatCode = file_[9] == 0 ? 4 : file_[9] == 1 ? 5 : -1;
    ctx_.numberOfTracks = static_cast<int16_t>(file_[10] * 256 + file_[11]);
    ctx_.timeBase.ppqn = file_[12] * 256 + file_[13];

    uint32_t p = static_cast<uint32_t>(pos_);
    if (readChunkHeader() != ChunkId::MTrk) return ReadError::NoMTrk;
    add<CMTrkEvent>(p);

    uint8_t lastStatus = 0;
    uint8_t runningStatus = 0;
    while (!atEnd() && !endOfReading_ && goOn()) {
        uint32_t delta = varLen(false);
        ticks_ = static_cast<int32_t>(static_cast<uint32_t>(ticks_) + delta);
        ctx_.trackTickCount = static_cast<int32_t>(static_cast<uint32_t>(ctx_.trackTickCount) + delta);
        p = static_cast<uint32_t>(pos_);
        // Running status carries across tracks, meta events and SysEx.
        if (lastStatus < 0xF0) runningStatus = lastStatus;
        uint8_t b = 0;
        if (!next(b)) break;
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
        if (stop_) break;
    }
    return error_;
}

void CMidiSource::Reader::dispatch(uint32_t p, uint8_t status) {
    switch (status >> 4) {
        case 0x8:
            take(2);
            add<CNoteOffEvent>(p);
            return;
        case 0x9: {
            take(2);
            if (item_.size() < 3 || item_[2] == 0) {
                add<CNoteOffEvent>(p);
                return;
            }
            auto& note = add<CNoteOnEvent>(p);
            if (const auto& last = channels_[status & 15].lastProgram) note.bank = *last;
            return;
        }
        case 0xA: {
            take(2);
            auto& touch = add<CAftertouchEvent>(p);
            if (const auto& last = channels_[status & 15].lastProgram) touch.bank = *last;
            return;
        }
        case 0xB:
            take(2);
            controller(p, add<CControlChangeEvent>(p));
            return;
        case 0xC: {
            take(1);
            auto& change = add<CProgramChangeEvent>(p);
            ChannelVoiceState& state = channels_[status & 15];
            if (!state.bankHolder) state.bankHolder = BankProgram::defaultsFor(status & 15);
            state.bankHolder->program = change.byteAt(1);
            change.bank = *state.bankHolder;
            state.lastProgram = *state.bankHolder;
            return;
        }
        case 0xD:
            take(1);
            add<CChannelPressureEvent>(p);
            return;
        case 0xE:
            take(2);
            add<CPitchWheelEvent>(p);
            return;
        default:
            break;
    }
    switch (status) {
        case 0xF0:
            take(varLen(true));
            add<SysExEvent>(p);
            return;
        case 0xF1:
        case 0xF3:
            take(1);
            add<CSystemEvent>(p);
            return;
        case 0xF2:
            take(2);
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
        endOfReading_ = true;
        return;
    }
    item_.push_back(type);
    take(varLen(true));
    switch (type) {
        case 0x00: add<CSequenceNumberEvent>(p); return;
        case 0x01: add<CTextEvent>(p); return;
        case 0x02: add<CCopyrightEvent>(p); return;
        case 0x03: add<CTrackNameEvent>(p); return;
        case 0x04: add<CInstrumentNameEvent>(p); return;
        case 0x05: add<CLyricEvent>(p); return;
        case 0x06: add<CMarkerEvent>(p); return;
        case 0x07: add<CCuePointEvent>(p); return;
        case 0x20: add<CChannelPrefixEvent>(p); return;
        case 0x21: add<CMidiPortEvent>(p); return;
        case 0x2F:
            add<CEndOfTrackEvent>(p);
            chunkWalk(p);
            return;
        case 0x51: add<CTempoEvent>(p); return;
        case 0x54: add<CSmpteOffsetEvent>(p); return;
        case 0x58: {
            auto& signature = add<CTimeSignatureEvent>(p);
            ctx_.timeBase.numerator = signature.newNumerator();
            ctx_.timeBase.denominator = signature.newDenominator();
            barOffset_ = signature.newBarOffset();
            ticks_ = 0;
            return;
        }
        case 0x59: add<CKeySignatureEvent>(p); return;
        case 0x7F: {
            add<CSequencerSpecificEvent>(p);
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
    auto startGroup = [&](auto*& pending) {
        using Group = std::remove_pointer_t<std::remove_reference_t<decltype(pending)>>;
        if (!pending) pending = src_.create<Group>(ctx_, p, ticks_, item_.data(), 1, false, barOffset_);
        return pending;
    };
    switch (event.controller()) {
        case 0: holder().bankMsb = event.value(); return;
        case 32: holder().bankLsb = event.value(); return;
        case 99: startGroup(state.pendingNrpn)->parameterMsb = &event; completion(state, true); return;
        case 98: startGroup(state.pendingNrpn)->parameterLsb = &event; completion(state, true); return;
        case 101: startGroup(state.pendingRpn)->parameterMsb = &event; completion(state, false); return;
        case 100: startGroup(state.pendingRpn)->parameterLsb = &event; completion(state, false); return;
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
            src_.events_.push_back(state.pendingNrpn);
            state.pendingNrpn = nullptr;
        }
    } else {
        if (state.pendingRpn && state.pendingRpn->isComplete()) {
            src_.events_.push_back(state.pendingRpn);
            state.pendingRpn = nullptr;
        }
    }
}

void CMidiSource::Reader::chunkWalk(uint32_t p) {
    for (;;) {
        switch (readChunkHeader()) {
            case ChunkId::Eof: endOfReading_ = true; return;
            case ChunkId::MTrk: add<CMTrkEvent>(p); return;
            case ChunkId::XFIH: add<CXFIHEvent>(p); return;
            case ChunkId::XFKM: add<CXFKMEvent>(p); return;
            case ChunkId::CASM: {
                ctx_.fileKind = FileKind::Style;
                uint64_t length = (uint64_t{item_[4]} << 24) | (uint64_t{item_[5]} << 16) | (uint64_t{item_[6]} << 8) | item_[7];
                take(length);  // a length beyond the file is cut to what it holds
                add<CCASMEvent>(p);
                continue;
            }
            case ChunkId::OTSc:
                add<COTScEvent>(p);
                ctx_.summary.ots = true;
                continue;  // the tracks inside are read as tracks
            case ChunkId::FNRc:
                add<CFNRcEvent>(p);
                ctx_.summary.musicFinder = true;
                endOfReading_ = true;
                return;
            case ChunkId::Unknown:
                // The four ID bytes as they are, also when one of them is 0.
                ctx_.sink().message("Unknown Chunk \"" + std::string(item_.begin(), item_.begin() + 4) + "\"");
                endOfReading_ = true;
                return;
        }
    }
}

CMidiSource::CMidiSource(const std::string& path, const AnalysisEnvironment& env) {
    ctx_.env = env;
    std::vector<uint8_t> bytes;
    bool opened = false;
    std::error_code ec;
    // A folder cannot be opened as a source file.
    if (!path.empty() && !std::filesystem::is_directory(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            opened = true;
            // One read of the whole file when its size is known; then read on
            // to the end, so the bytes actually read decide (pipes, files that grow).
            uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
            if (ec) size = 0;
            if (size > 0) {
                bytes.resize(static_cast<size_t>(size));
                in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
                bytes.resize(static_cast<size_t>(in.gcount()));
            }
            char chunk[1 << 14];
            while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
                bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        }
    }
    ctx_.sourcePath = path;
    read(bytes, opened);
}

CMidiSource::CMidiSource(const std::string& path, std::vector<uint8_t> bytes, const AnalysisEnvironment& env) {
    ctx_.env = env;
    ctx_.sourcePath = path;
    read(bytes, true);
}

CMidiSource::~CMidiSource() {
    for (CMidiEvent* event : events_) event->~CMidiEvent();
    for (CMidiEvent* event : pending_) event->~CMidiEvent();
}

void CMidiSource::read(const std::vector<uint8_t>& bytes, bool opened) {
    if (!opened) {
        readError_ = ReadError::OpenSource;
        return;
    }
    ctx_.fileKind = fileKindOf(ctx_.sourcePath);
    ctx_.decoder = std::make_unique<SysExDecoder>();
    // Every event takes at least two bytes of the file (delta time and one
    // byte), an RPN or NRPN group at least eight, so this never grows; pages
    // of it that stay unused are never touched. Beyond 128 million events
    // (files of gigabytes) the list grows as it goes.
    events_.reserve(std::min<size_t>(bytes.size() / 2 + bytes.size() / 8 + 16, size_t{1} << 27));
    Reader reader(*this, bytes);
    readError_ = ctx_.fileKind == FileKind::SysExBank ? reader.readSysExBank() : reader.readSmf();
    for (auto& state : reader.channels_) {
        if (state.pendingRpn) pending_.push_back(state.pendingRpn);
        if (state.pendingNrpn) pending_.push_back(state.pendingNrpn);
    }
}

void CMidiSource::resetTexts() {
    // The lines are named anew, so whether a name was unknown is found anew too.
    ctx_.summary.unknownPatches = false;
    // Effect parameters are named by the types selected before them in the
    // file; building the lines again starts again with none selected.
    if (ctx_.decoder) ctx_.decoder->effects = EffectTypeMemory{};
    for (CMidiEvent* event : events_) event->resetText();
    texts_.clear();  // no event points into it any more
}

}  // namespace seqlens
