#include "core/event.h"

#include <cstring>

#include "core/text.h"

namespace seqlens {

std::string TimeStamp::text() const { return strFormat("%3.3d:%2.2d:%3.3d", bar, beat, tick); }

TimeStamp TimeStamp::fromTicks(int32_t ticks, const TimeBase& base) {
    int32_t ticksPerBeat = base.ppqn;
    if (base.denominator == 1)
        ticksPerBeat = 4 * base.ppqn;
    else if (base.denominator == 2)
        ticksPerBeat = 2 * base.ppqn;
    else if (base.denominator == 8)
        ticksPerBeat = base.ppqn / 2;

    TimeStamp stamp;
    int32_t beats = 1;
    if (base.ppqn == 0 || ticksPerBeat == 0) {
        stamp.tick = 1;
    } else {
        stamp.tick = ticks % ticksPerBeat;
        beats = ticks / ticksPerBeat;
    }
    // Bars are summed wide and wrapped, so garbage delta times cannot overflow.
    int64_t bars = base.barOffset + int64_t{1};
    if (base.numerator == 0) {
        stamp.beat = 1;
    } else {
        stamp.beat = beats % base.numerator + 1;
        bars += beats / base.numerator;
    }
    stamp.bar = static_cast<int32_t>(static_cast<uint32_t>(bars));
    return stamp;
}

bool TimeStamp::laterThan(const TimeStamp& other) const {
    if (bar != other.bar) return bar > other.bar;
    if (beat != other.beat) return beat > other.beat;
    return tick > other.tick;
}

CMidiEvent::CMidiEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                       int32_t length, bool statusInFile, int32_t barOffset)
    : length_(length < 0 ? 0 : length), filePosition_(filePosition), statusInFile_(statusInFile) {
    if (length_ > static_cast<int32_t>(sizeof inline_)) heap_ = std::make_unique<uint8_t[]>(length_);
    if (length_ > 0 && bytes) std::memcpy(heap_ ? heap_.get() : inline_, bytes, static_cast<size_t>(length_));

    TimeBase base = ctx.timeBase;
    base.barOffset = barOffset;
    time_ = TimeStamp::fromTicks(ticks, base);
    if (time_.laterThan(ctx.latestTime)) ctx.latestTime = time_;
}

CMidiEvent::~CMidiEvent() = default;

void CMidiEvent::format(SourceContext& ctx) {
    if (formatted_) return;
    if (!texts_) texts_ = std::make_unique<Texts>();
    texts_->line.clear();
    texts_->hex.clear();
    buildLine(ctx, texts_->line);
    buildHexDump(texts_->hex);
    formatted_ = true;
}

void CMidiEvent::resetText() {
    texts_.reset();
    formatted_ = false;
    onReset();
}

std::string CMidiEvent::lineText(SourceContext& ctx) {
    if (!formatted_) format(ctx);
    return texts_->line;
}

std::string CMidiEvent::hexDump(SourceContext& ctx) {
    if (!formatted_) format(ctx);
    return texts_->hex;
}

const std::string& CMidiEvent::storedLine() const {
    static const std::string empty;
    return texts_ ? texts_->line : empty;
}

void CMidiEvent::buildLine(SourceContext&, std::string&) {}

void CMidiEvent::buildHexDump(std::string& hex) const {
    static const char digits[] = "0123456789abcdef";
    appendFormat(hex, "<%4.4x> ", filePosition_);
    const uint8_t* bytes = data();
    for (int32_t i = statusInFile_ ? 0 : 1; i < length_ && i < 40; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
        hex.push_back(' ');
        if (i == 39) hex += " ...";
    }
    hex.push_back('\n');
}

namespace {

// Meta types in the order of their category and kind bits.
constexpr uint8_t MetaTypes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                 0x20, 0x21, 0x2F, 0x51, 0x54, 0x58, 0x59, 0x7F};

int metaIndex(uint8_t type) {
    for (int i = 0; i < static_cast<int>(sizeof MetaTypes); ++i)
        if (MetaTypes[i] == type) return i;
    return -1;
}

}  // namespace

CMetaEvent::CMetaEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks, const uint8_t* bytes,
                       int32_t length, bool statusInFile, int32_t barOffset)
    : CMidiEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset) {
    ++ctx.summary.metaEvents;
}

uint32_t CMetaEvent::categoryMask() const {
    int i = metaIndex(metaType());
    return i < 0 ? 0 : uint32_t{0x200} << i;
}

uint32_t CMetaEvent::metaKind() const {
    int i = metaIndex(metaType());
    return i < 0 ? 0 : uint32_t{1} << i;
}

int16_t CMetaEvent::metaCode() const {
    int i = metaIndex(metaType());
    return static_cast<int16_t>(i < 0 ? -1 : 22 + i);
}

int32_t CMetaEvent::payloadOffset() const {
    int32_t i = 2;
    while (i < length() && (data()[i] & 0x80)) ++i;
    ++i;  // the last byte of the length field
    return i < length() ? i : length();
}

int32_t CMetaEvent::payloadLength() const {
    int32_t n = length() - payloadOffset();
    return n < PayloadLimit ? n : PayloadLimit;
}

std::string CMetaEvent::payloadText() const {
    return std::string(reinterpret_cast<const char*>(payload()), static_cast<size_t>(payloadLength()));
}

}  // namespace seqlens
