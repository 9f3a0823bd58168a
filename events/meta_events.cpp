#include "events/meta_events.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/text.h"

namespace seqlens {

namespace {

// The name a text-like meta event shows in its line, by meta type.
struct TextLabel {
    uint8_t type;
    const char* label;
};

constexpr TextLabel TextLabels[] = {
    {0x01, "Text"},     {0x02, "Copyright"}, {0x03, "Song-, Sequence- or Track-Name"}, {0x04, "Instrumentname"},
    {0x05, "Lyric"},    {0x06, "Marker"},    {0x07, "CuePoint"},
};

const char* textLabelOf(uint8_t type) {
    for (const TextLabel& entry : TextLabels)
        if (entry.type == type) return entry.label;
    return "";
}

// Keys on the circle of fifths, -11 (eleven flats) .. +11 (eleven sharps).
constexpr int KeyRange = 11;
constexpr const char* KeyNames[2 * KeyRange + 1] = {
    "Abb", "Ebb", "Bbb", "Fb", "Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
    "G",   "D",   "A",   "E",  "B",  "F#", "C#", "G#", "D#", "A#", "E#",
};

}  // namespace

void CSequenceNumberEvent::buildLine(SourceContext&, std::string& line) {
    // The opening quote has no partner in this line.
    appendFormat(line, "%s\t\"SequenceNumber\tval %i", timeText().c_str(), payloadAt(0) * 256 + payloadAt(1));
}

bool CTextMetaEvent::payloadStartsWith(const char* prefix) const {
    size_t n = std::strlen(prefix);
    return static_cast<size_t>(payloadLength()) >= n && std::memcmp(payload(), prefix, n) == 0;
}

void CTextMetaEvent::buildLine(SourceContext& ctx, std::string& line) {
    // The text ends at a zero byte, as a C string would.
    std::string text = payloadText();
    text.resize(std::strlen(text.c_str()));
    appendFormat(line, "%s\t\"%s\"\t%s", timeText().c_str(), textLabelOf(metaTypeByte()), text.c_str());
    record(ctx, text);
}

void CCopyrightEvent::record(SourceContext& ctx, const std::string& text) { ctx.lineFacts.copyright(text); }

CTrackNameEvent::CTrackNameEvent(SourceContext& ctx, const EventOrigin& origin)
    : CTextMetaEvent(ctx, origin),
      chunkNumber_(ctx.summary.chunkCount) {}

void CTrackNameEvent::record(SourceContext& ctx, const std::string& text) {
    name_ = text;
    ctx.lineFacts.trackName(chunkNumber_, name_);
}

void CMarkerEvent::record(SourceContext& ctx, const std::string&) {
    if (payloadStartsWith("SFF1") || payloadStartsWith("SInt")) ctx.lineFacts.styleMarker();
}

void CCuePointEvent::record(SourceContext& ctx, const std::string&) {
    if (payloadStartsWith("$Lyrc")) ctx.lineFacts.lyricsCue();
}

void CChannelPrefixEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "%s\t\"Channel Prefix\"\t%2.2x", timeText().c_str(), payloadAt(0) + 1);
}

void CMidiPortEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "%s\t\"MIDI Port\"\t%2.2x", timeText().c_str(), payloadAt(0) + 1);
}

void CEndOfTrackEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "%s\t\"End of Track\"", timeText().c_str());
}

CTempoEvent::CTempoEvent(SourceContext& ctx, const EventOrigin& origin)
    : CMetaEvent(ctx, origin) {
    // A tempo of 0 cannot be divided by: it leaves the rate to the next tempo.
    // Wide arithmetic, because PPQN x 1000000 passes 32 bits above PPQN 2147.
    int64_t tempo = microsecondsPerQuarter();
    if (ctx.clocksPerSecond < 0 && ctx.timeBase.ppqn > 0 && tempo > 0) {
        int64_t clocks = int64_t{ctx.timeBase.ppqn} * 1000000 / tempo;
        ctx.clocksPerSecond = static_cast<int32_t>(std::min<int64_t>(clocks, std::numeric_limits<int32_t>::max()));
    }
}

int32_t CTempoEvent::microsecondsPerQuarter() const {
    return (payloadAt(0) << 16) | (payloadAt(1) << 8) | payloadAt(2);
}

void CTempoEvent::buildLine(SourceContext&, std::string& line) {
    int32_t tempo = microsecondsPerQuarter();
    double beatsPerMinute = tempo > 0 ? 60000000.0 / tempo : 0.0;
    appendFormat(line, "%s\t\"Tempo\"\t%i Microsec per Quarter or %4.2f Beats per Minute", timeText().c_str(), tempo,
                 beatsPerMinute);
}

void CSmpteOffsetEvent::buildLine(SourceContext&, std::string& line) {
    // Bytes as stored: the frame-rate bits stay in the hour.
    appendFormat(line, "%s\t\"SympteOffset\"\t%2.2d:%2.2d:%2.2d %2.2d:%2.2d", timeText().c_str(), payloadAt(0),
                 payloadAt(1), payloadAt(2), payloadAt(3), payloadAt(4));
}

CTimeSignatureEvent::CTimeSignatureEvent(SourceContext& ctx, const EventOrigin& origin)
    : CMetaEvent(ctx, origin) {
    numerator_ = payloadAt(0);
    int exponent = payloadAt(1);
    // 2 to the power of the exponent; exponents beyond 30 would overflow.
    denominator_ = exponent < 31 ? int32_t{1} << exponent : 0;
    barOffset_ = time().bar - 1;
}

void CTimeSignatureEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "%s\t\"TimeSignature\"\ttakt %i/%i", timeText().c_str(), payloadAt(0), denominator_);
}

std::string CKeySignatureEvent::keyText() const {
    int sharps = static_cast<int8_t>(payloadAt(0));
    bool minor = payloadAt(1) != 0;
    // A minor key is named by its relative major three fifths up.
    int index = sharps + (minor ? 3 : 0);
    // Signatures beyond eleven sharps or flats, and minor keys beyond the
    // circle (a malformed file), read "?".
    bool known = sharps >= -KeyRange && sharps <= KeyRange && index <= KeyRange;
    return std::string(known ? KeyNames[index + KeyRange] : "?") + (minor ? "m" : "");
}

void CKeySignatureEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "%s\t\"KeySignature\"\tkey %s", timeText().c_str(), keyText().c_str());
}

}  // namespace seqlens
