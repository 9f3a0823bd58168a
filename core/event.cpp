#include "core/event.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "core/arena.h"
#include "core/text.h"

namespace seqlens {

namespace {

// "00" to "99": two digits at a time.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Appends `value` (not negative) with at least `width` digits, leading
// zeros, as "%<width>.<width>d" does.
char* putPadded(char* out, int32_t value, int width) {
    uint32_t v = static_cast<uint32_t>(value);
    if (width == 3 && v < 1000) {  // bars and ticks of most files
        out[0] = static_cast<char>('0' + v / 100);
        std::memcpy(out + 1, DigitPairs + (v % 100) * 2, 2);
        return out + 3;
    }
    if (width == 2 && v < 100) {
        std::memcpy(out, DigitPairs + v * 2, 2);
        return out + 2;
    }
    int n = 1;
    for (uint32_t limit = 10; n < 10 && v >= limit; limit *= 10) ++n;
    char* end = out + (n > width ? n : width);
    char* at = end;
    while (v >= 100) {
        at -= 2;
        std::memcpy(at, DigitPairs + (v % 100) * 2, 2);
        v /= 100;
    }
    if (v >= 10) {
        at -= 2;
        std::memcpy(at, DigitPairs + v * 2, 2);
    } else {
        *--at = static_cast<char>('0' + v);
    }
    while (at > out) *--at = '0';
    return end;
}

}  // namespace

size_t TimeStamp::write(char* out) const {
    // Every event asks for its stamp: the common case is built by hand,
    // negative values (garbage delta times) take the general format.
    if (bar < 0 || beat < 0 || tick < 0) {
        std::string text = strFormat("%3.3d:%2.2d:%3.3d", bar, beat, tick);  // at most 35 characters
        size_t n = text.size() < TextCapacity ? text.size() : TextCapacity;
        std::memcpy(out, text.data(), n);
        return n;
    }
    if (tick & ClockTime) {
        // hh:mm:ss:ff.ttt, the hours growing beyond two digits when they must
        // (none of the fields is negative here: at most 33 characters).
        char* end = putPadded(out, bar / 3600, 2);
        *end++ = ':';
        end = putPadded(end, bar / 60 % 60, 2);
        *end++ = ':';
        end = putPadded(end, bar % 60, 2);
        *end++ = (tick & DropFrame) ? ';' : ':';
        end = putPadded(end, beat, 2);
        *end++ = '.';
        end = putPadded(end, tick & SubFrameMask, 3);
        return static_cast<size_t>(end - out);
    }
    char* end = putPadded(out, bar, 3);
    *end++ = ':';
    end = putPadded(end, beat, 2);
    *end++ = ':';
    end = putPadded(end, tick, 3);
    return static_cast<size_t>(end - out);
}

std::string TimeStamp::text() const {
    char buffer[TextCapacity];
    return std::string(buffer, write(buffer));
}

namespace {

constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

int32_t ticksPerBeat(const TimeBase& base) {
    if (base.denominator == 1) return 4 * base.ppqn;
    if (base.denominator == 2) return 2 * base.ppqn;
    if (base.denominator == 8) return base.ppqn / 2;
    return base.ppqn;
}

// The frame label of frame count `frames` at 29.97 frames per second: drop
// frame leaves out the labels 0 and 1 at the start of every minute but each tenth.
int64_t dropFrameLabel(int64_t frames) {
    constexpr int64_t TenMinutes = 17982, Minute = 1798;
    int64_t tens = frames / TenMinutes, rest = frames % TenMinutes;
    return frames + 18 * tens + (rest > 1 ? 2 * ((rest - 2) / Minute) : 0);
}

// The clock time of tick count `ticks` after `base.barOffset` frames.
TimeStamp clockTime(int32_t ticks, const TimeBase& base) {
    int64_t frames = base.barOffset < 0 ? 0 : base.barOffset;
    int64_t sub = 0;
    if (base.ticksPerFrame > 0 && ticks > 0) {
        frames += ticks / base.ticksPerFrame;
        sub = ticks % base.ticksPerFrame;
    }
    if (frames > Int32Max) {
        frames = Int32Max;
        sub = base.ticksPerFrame > 0 ? base.ticksPerFrame - 1 : 0;
    }
    bool drop = base.framesPerSecond == 29;
    int64_t rate = drop ? 30 : base.framesPerSecond;
    int64_t label = drop ? dropFrameLabel(frames) : frames;
    TimeStamp stamp;
    stamp.bar = static_cast<int32_t>(label / rate);
    stamp.beat = static_cast<int32_t>(label % rate);
    stamp.tick = static_cast<int32_t>(sub) | TimeStamp::ClockTime | (drop ? TimeStamp::DropFrame : 0);
    return stamp;
}

}  // namespace

TimeBase TimeBase::fromDivision(uint8_t high, uint8_t low) {
    TimeBase base;
    if (high & 0x80) {
        base.framesPerSecond = 256 - high;  // the high byte is minus the rate
        base.ticksPerFrame = low;
    } else {
        base.ppqn = high * 256 + low;
    }
    return base;
}

std::string TimeBase::smpteText() const {
    if (framesPerSecond == 29) return strFormat("SMPTE 29.97 fps drop frame, %i ticks per frame", ticksPerFrame);
    return strFormat("SMPTE %i fps, %i ticks per frame", framesPerSecond, ticksPerFrame);
}

int32_t TimeBase::smpteClocksPerSecond() const {
    if (framesPerSecond == 29) return 2997 * ticksPerFrame / 100;
    return framesPerSecond * ticksPerFrame;
}

TimeStamp TimeStamp::fromTicks(int32_t ticks, const TimeBase& base) {
    if (base.smpte()) return clockTime(ticks, base);
    int32_t perBeat = ticksPerBeat(base);

    TimeStamp stamp;
    int32_t beats = 1;
    if (base.ppqn == 0 || perBeat == 0) {
        stamp.tick = 1;
    } else {
        stamp.tick = ticks % perBeat;
        beats = ticks / perBeat;
    }
    int64_t bars = base.barOffset + int64_t{1};
    if (base.numerator == 0) {
        stamp.beat = 1;
    } else {
        stamp.beat = beats % base.numerator + 1;
        bars += beats / base.numerator;
    }
    if (bars > Int32Max) {
        // Past the largest bar: the last position there is.
        stamp.bar = static_cast<int32_t>(Int32Max);
        stamp.beat = base.numerator > 0 ? base.numerator : 1;
        stamp.tick = base.ppqn == 0 || perBeat <= 0 ? 1 : perBeat - 1;
        return stamp;
    }
    stamp.bar = static_cast<int32_t>(static_cast<uint32_t>(bars));
    return stamp;
}

TimeStamp StampCache::carried(int32_t ticks, int32_t tick) {
    if (++stamp_.beat > base_.numerator) {
        stamp_.beat = 1;
        ++stamp_.bar;
    }
    stamp_.tick = tick;
    ticks_ = ticks;
    return stamp_;
}

TimeStamp StampCache::afresh(int32_t ticks, const TimeBase& base) {
    stamp_ = TimeStamp::fromTicks(ticks, base);
    base_ = base;
    perBeat_ = ticksPerBeat(base);
    // Only a plain musical stamp moves on: no SMPTE clock, a meter, a
    // count that is not negative and a bar short of the last one.
    bool plain = !base.smpte() && base.ppqn != 0 && perBeat_ > 0 && base.numerator > 0 && ticks >= 0 &&
                 stamp_.bar < std::numeric_limits<int32_t>::max();
    ticks_ = plain ? ticks : -1;
    return stamp_;
}

int64_t TimeStamp::foldTicks(int64_t ticks, const TimeBase& base, int64_t& units) {
    units = 0;
    if (base.smpte()) {
        if (base.ticksPerFrame <= 0) return 0;  // the stamp does not move
        units = ticks / base.ticksPerFrame;
        return ticks % base.ticksPerFrame;
    }
    int64_t perBeat = ticksPerBeat(base);
    if (base.ppqn == 0 || perBeat <= 0) return 0;  // the stamp does not move
    if (base.numerator <= 0) return ticks % perBeat;  // every position lies in the first bar
    int64_t perBar = perBeat * base.numerator;
    units = ticks / perBar;
    return ticks % perBar;
}

bool TimeStamp::laterThan(const TimeStamp& other) const {
    if (bar != other.bar) return bar > other.bar;
    if (beat != other.beat) return beat > other.beat;
    return tick > other.tick;
}

namespace {

// Where the body of an event of `length` bytes begins, within its bytes.
int32_t clampedBodyStart(const EventOrigin& origin, int32_t length) {
    return origin.bodyStart < 0 ? 0 : origin.bodyStart < length ? origin.bodyStart : length;
}

// Copies `n` bytes, 1 to 8: those of a channel message one by one (they
// were stored one by one, and a wider load of them would wait for the
// stores), more in two fixed-size copies that may overlap.
void copyFew(uint8_t* to, const uint8_t* from, int32_t n) {
    if (n <= 3) {
        to[0] = from[0];
        if (n > 1) to[1] = from[1];
        if (n > 2) to[2] = from[2];
    } else {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    }
}

}  // namespace

CMidiEvent::Flags CMidiEvent::initialFlags(const EventOrigin& origin) {
    Flags flags{};
    flags.kind = static_cast<uint32_t>(origin.kind) & 63;
    const int32_t bodyStart = clampedBodyStart(origin, origin.length < 0 ? 0 : origin.length);
    flags.bodyStart = std::min<uint32_t>(static_cast<uint32_t>(bodyStart), FarBody);
    flags.statusInFile = origin.statusInFile ? 1 : 0;
    return flags;
}

// The word of fields is built apart and stored whole: the room an event is
// built in is often cold (or was another thread's), and setting its fields
// one by one in place would read the old word first.
CMidiEvent::CMidiEvent(SourceContext& ctx, const EventOrigin& origin)
    : flags_(initialFlags(origin)),
      length_(origin.length < 0 ? 0 : origin.length),
      filePosition_(origin.filePosition) {
    const int32_t bodyStart = clampedBodyStart(origin, length_);
    const bool farBody = flags_.bodyStart == FarBody;  // then the bytes are on the heap
    const uint8_t* bytes = origin.bytes;
    if (length_ <= InlineBytes) {
        // A channel message of a few bytes: the bytes after them stay 0.
        if (bytes && length_ > 0) copyFew(bytes_.inline_, bytes, length_);
    } else {
        const size_t front = farBody ? sizeof(int32_t) : 0;
        uint8_t* block = new uint8_t[front + static_cast<size_t>(length_)];
        if (farBody) std::memcpy(block, &bodyStart, sizeof bodyStart);
        bytes_.heap = block + front;
        if (bytes)
            std::memcpy(bytes_.heap, bytes, static_cast<size_t>(length_));
        else
            std::memset(bytes_.heap, 0, static_cast<size_t>(length_));
    }

    time_ = ctx.stamps.at(origin.ticks, ctx.timeBase, origin.barOffset);
    if (time_.laterThan(ctx.latestTime)) {
        // Field by field: one wide load of the fields just stored apart would wait.
        ctx.latestTime.bar = time_.bar;
        ctx.latestTime.beat = time_.beat;
        ctx.latestTime.tick = time_.tick;
    }
}

CMidiEvent::~CMidiEvent() {
    if (length_ > InlineBytes) delete[] (bytes_.heap - (flags_.bodyStart == FarBody ? sizeof(int32_t) : 0));
    // Frees and writes nothing else: another thread may end events it only read.
    if (flags_.lineOwned) delete[] line_;
}

int32_t CMidiEvent::bodyStart() const {
    if (flags_.bodyStart != FarBody) return static_cast<int32_t>(flags_.bodyStart);
    int32_t start;
    std::memcpy(&start, bytes_.heap - sizeof start, sizeof start);
    return start;
}

void CMidiEvent::dropLine() {
    if (flags_.lineOwned) delete[] line_;
    line_ = nullptr;
    flags_.lineLength = 0;
    flags_.lineOwned = 0;
    flags_.timeElided = 0;
}

std::string_view CMidiEvent::keptText() const {
    if (!line_) return {};
    if (flags_.lineLength == LongLine) {
        uint64_t n;
        std::memcpy(&n, line_, sizeof n);
        return std::string_view(line_ + sizeof n, static_cast<size_t>(n));
    }
    return std::string_view(line_, flags_.lineLength);
}

void CMidiEvent::format(SourceContext& ctx) {
    std::string scratch;
    formatWith(ctx, scratch, nullptr);
}

void CMidiEvent::formatWith(SourceContext& ctx, std::string& scratch, Arena* store) {
    if (flags_.formatted) return;
    scratch.clear();
    buildLine(ctx, scratch);
    dropLine();
    flags_.formatted = 1;
    if (scratch.empty()) return;
    // Kept at its exact size: the texts of every shown event stay with the
    // source. Most lines begin with the event's time stamp, which it need not
    // keep a second time.
    std::string_view keep = scratch;
    char stampText[TimeStamp::TextCapacity];
    std::string_view stamp(stampText, time_.write(stampText));
    if (keep.size() > stamp.size() && keep.substr(0, stamp.size()) == stamp && keep[stamp.size()] == '\t') {
        keep.remove_prefix(stamp.size());
        flags_.timeElided = 1;
    }
    if (keep.size() >= LongLine) {
        uint64_t n = keep.size();
        char* own = new char[sizeof n + keep.size()];
        std::memcpy(own, &n, sizeof n);
        std::memcpy(own + sizeof n, keep.data(), keep.size());
        line_ = own;
        flags_.lineLength = LongLine;
        flags_.lineOwned = 1;
    } else if (store) {
        line_ = store->keep(keep);
        flags_.lineLength = static_cast<uint32_t>(keep.size()) & LongLine;
    } else {
        char* own = new char[keep.size()];
        std::memcpy(own, keep.data(), keep.size());
        line_ = own;
        flags_.lineLength = static_cast<uint32_t>(keep.size()) & LongLine;
        flags_.lineOwned = 1;
    }
}

void CMidiEvent::resetText() {
    dropLine();
    flags_.formatted = 0;
    onReset();
}

std::string CMidiEvent::storedLine() const {
    std::string line;
    if (flags_.timeElided) line = time_.text();
    line.append(keptText());
    return line;
}

std::string CMidiEvent::lineText(SourceContext& ctx) {
    if (!flags_.formatted) format(ctx);
    return storedLine();
}

std::string_view CMidiEvent::lineView(SourceContext& ctx, std::string& scratch, Arena* store) {
    if (!flags_.formatted) {
        formatWith(ctx, scratch, store);
        if (!scratch.empty()) return scratch;  // the text just built, whole
    }
    if (!flags_.timeElided) return keptText();
    char stampText[TimeStamp::TextCapacity];
    scratch.assign(stampText, time_.write(stampText));
    scratch.append(keptText());
    return scratch;
}

std::string CMidiEvent::hexDump(SourceContext& ctx) {
    if (!flags_.formatted) format(ctx);
    std::string hex;
    appendHexDump(hex);
    return hex;
}

void CMidiEvent::buildLine(SourceContext&, std::string&) {}

void CMidiEvent::appendHexDump(std::string& hex) const {
    static constexpr char Digits[] = "0123456789abcdef";
    // The line is gathered here and appended at once: "<" up to eight digits
    // "> ", forty bytes of three characters, " ...", the line feed.
    char line[1 + 8 + 2 + 40 * 3 + 4 + 1];
    char* at = line;
    // "<%4.4x> ": at least four lower-case digits.
    char position[12];
    int n = 0;
    uint32_t v = filePosition_;
    do {
        position[n++] = Digits[v & 15];
        v >>= 4;
    } while (v || n < 4);
    *at++ = '<';
    while (n) *at++ = position[--n];
    *at++ = '>';
    *at++ = ' ';
    const uint8_t* bytes = data();
    for (int32_t i = flags_.statusInFile ? 0 : 1; i < length_ && i < 40; ++i) {
        *at++ = Digits[bytes[i] >> 4];
        *at++ = Digits[bytes[i] & 15];
        *at++ = ' ';
        if (i == 39) {
            std::memcpy(at, " ...", 4);
            at += 4;
        }
    }
    *at++ = '\n';
    hex.append(line, static_cast<size_t>(at - line));
}

CMetaEvent::CMetaEvent(SourceContext& ctx, const EventOrigin& origin)
    : CMidiEvent(ctx, origin) {
    countOne(ctx.summary.metaEvents);
}

std::string CMetaEvent::payloadText() const {
    return std::string(reinterpret_cast<const char*>(payload()), static_cast<size_t>(payloadLength()));
}

std::string_view jsonKindName(const CMidiEvent& event) {
    const EventKindRecord* row = event.kindRow();
    return row ? row->json : std::string_view();
}

}  // namespace seqlens
