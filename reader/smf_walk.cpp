// The walk over a source's bytes: the header, the chunks and their
// headers, delta times and status bytes (running status), a SysEx bank's
// messages one after another, and what the end of the file cut short.
#include <cstring>
#include <limits>
#include <utility>

#include "events/chunk_events.h"
#include "reader/source_reader.h"
#include "sysex/sysex_event.h"

namespace seqlens {

namespace {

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

// The length a chunk header declares: four bytes, most significant first, after the ID.
uint64_t chunkLength(const uint8_t* header) {
    return (uint64_t{header[4]} << 24) | (uint64_t{header[5]} << 16) | (uint64_t{header[6]} << 8) | header[7];
}

}  // namespace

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

bool CMidiSource::Reader::longDeltaTime() {
    size_t at = pos_;
    uint64_t delta = 0;
    uint8_t b = 0;
    for (int bytes = 1;; ++bytes) {
        if (!next(b)) {
            // What the file holds of it still counts, as a whole one would.
            ticks_ += static_cast<int64_t>(delta);
            src_.layout_.trackTickCount += static_cast<int64_t>(delta);
            recordTruncation("delta time", at);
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

void CMidiSource::Reader::foldLargeTicks() {
    int64_t units = 0;
    ticks_ = TimeStamp::foldTicks(ticks_, ctx_.timeBase, units);
    folded_ = std::min<int64_t>(folded_ + units, std::numeric_limits<int32_t>::max());
}

void CMidiSource::Reader::recordTruncation(std::string item, size_t offset, bool lengthKnown, bool declared,
                                           uint64_t length, uint64_t held) {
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

void CMidiSource::Reader::readDataBytes(uint32_t p, uint64_t count) {
    uint64_t got = readIntoItem(count);
    if (got == count) return;
    uint64_t status = statusInFile_ ? 1 : 0;  // a status byte from running status is not in the file
    recordTruncation(messageName(item_[0]), p, true, false, status + count, status + got);
}

void CMidiSource::Reader::channelBytesCut(uint32_t p, ChannelBytes& message, uint64_t count) {
    size_t got = size() - pos_;  // fewer than `count`
    for (size_t i = 0; i < got; ++i) message.bytes[1 + i] = file_[pos_ + i];
    pos_ += got;
    message.length = 1 + static_cast<int32_t>(got);
    uint64_t status = statusInFile_ ? 1 : 0;  // a status byte from running status is not in the file
    recordTruncation(messageName(message.bytes[0]), p, true, false, status + count, status + got);
}

int16_t CMidiSource::Reader::readSysExBank() {
    for (;;) {
        uint32_t p = static_cast<uint32_t>(pos_);
        uint8_t b = 0;
        if (!progressGoesOn() || !next(b)) return ReadError::Ok;
        if (b != 0xF0) return ReadError::CorruptSyxFile;
        startItem(b);
        for (;;) {
            if (item_.size() >= 256) return ReadError::CorruptSyxFile;
            if (!next(b)) {
                recordTruncation("SysEx message", p, false, false, 0, item_.size());
                return ReadError::CorruptSyxFile;
            }
            item_.push_back(b);
            if (b == 0xF7) break;
        }
        statusInFile_ = true;
        ticks_ = 0;
        add<SysExEvent>(p, 1);  // a bank holds the messages as they are sent
        if (!handStepToConsumer()) return ReadError::Ok;
    }
}

ChunkId CMidiSource::Reader::readChunkHeader() {
    if (size() - pos_ < 8) {
        if (!atEnd()) {
            chunkNumber_ = 0;  // the header belongs to no chunk yet
            recordTruncation("chunk header", pos_, true, false, 8, size() - pos_);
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
    src_.layout_.smfFormatCode = smfFormatCodeOf(file_[9]);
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

    // The events are read a stretch at a time: a WebAssembly engine
    // (V8, SpiderMonkey) moves a function to its optimizing compiler between
    // calls only, and a loop over the whole file would run to its end in the
    // code of the first, quick compile.
    Statuses statuses;
    while (readEvents(statuses, EventsPerCall)) {
    }
    return error_;
}

bool CMidiSource::Reader::readEvents(Statuses& statuses, unsigned count) {
    uint8_t& lastStatus = statuses.last;
    uint8_t& runningStatus = statuses.running;
    for (; count > 0; --count) {
        if (atEnd() || endOfReading_ || !progressGoesOn()) return false;
        size_t eventAt = pos_;
        if (!deltaTime()) return false;
        uint32_t p = static_cast<uint32_t>(pos_);
        // Running status carries across tracks, meta events and SysEx.
        if (lastStatus < 0xF0) runningStatus = lastStatus;
        uint8_t b = 0;
        if (!next(b)) {
            recordTruncation("event", eventAt);  // a delta time and nothing after it
            return false;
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
        if (status < 0x80) {
            error_ = ReadError::CorruptSource;
            return false;
        }
        // Channel messages, the bulk of every file, go straight to their own dispatch.
        if (status < 0xF0) dispatchChannel(p, status);
        else dispatch(p, status);
        if (!handStepToConsumer()) return false;
        if (stop_) return false;
    }
    return true;
}

void CMidiSource::Reader::listEventToKeep(CMidiEvent* event, EventHolder holder, const EventPlace& place) {
    if (!step_) {
        src_.events_.push_back(event);
        if (ctx_.env.keepPlaces) src_.places_.push_back(place);
        return;
    }
    step_->add(event, holder, place);
    src_.retained_.push_back(event);
}

void CMidiSource::Reader::chunkBegins(size_t at, ChunkId id) {
    chunkNumber_ = ctx_.summary.chunkCount;
    chunkIsTrack_ = id == ChunkId::MTrk || id == ChunkId::XFIH;
    const uint8_t* header = file_.data() + at;
    uint64_t length = chunkLength(header);
    uint64_t held = size() - (at + 8);
    if (length > held) recordTruncation(std::string(header, header + 4) + " chunk", at, true, true, length, held);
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
                readIntoItem(chunkLength(item_.data()));  // a length beyond the file is cut to what it holds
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

}  // namespace seqlens
