// Standard meta events (FF 00 .. FF 59) and the sequencer-specific event
// (FF 7F, XF and keyboard items). Classification comes from the meta type.
// Some lines tell the context's LineFacts what they show while they are built
// (song name, copyright, lyrics, style markers, XF and chords).
#pragma once

#include <string>

#include "core/event.h"

namespace seqlens {

class CSequenceNumberEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::SequenceNumber;
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// The text-like events: the payload is the text, shown up to a zero byte.
class CTextMetaEvent : public CMetaEvent {
public:
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    // What the summary learns from the text once it is formatted.
    virtual void record(SourceContext&, const std::string&) {}
    // True when the payload starts with `prefix`.
    bool payloadStartsWith(const char* prefix) const;
};

class CTextEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::Text;
    using CTextMetaEvent::CTextMetaEvent;
};

// The last copyright formatted is the file's copyright.
class CCopyrightEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::Copyright;
    using CTextMetaEvent::CTextMetaEvent;

protected:
    void record(SourceContext& ctx, const std::string& text) override;
};

// A track name read in the first track chunk names the song.
class CTrackNameEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::TrackName;
    CTrackNameEvent(SourceContext& ctx, const EventOrigin& origin);

    // The chunk count when the event was read (1 in the first track).
    int32_t chunkNumber() const { return chunkNumber_; }
    const std::string& name() const { return name_; }

protected:
    void record(SourceContext& ctx, const std::string& text) override;

private:
    std::string name_;
    int32_t chunkNumber_;
};

class CInstrumentNameEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::InstrumentName;
    using CTextMetaEvent::CTextMetaEvent;
};

class CLyricEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::Lyric;
    using CTextMetaEvent::CTextMetaEvent;
};

// Style files carry one "SFF1" and one "SInt" marker; each formatting counts.
class CMarkerEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::Marker;
    using CTextMetaEvent::CTextMetaEvent;

protected:
    void record(SourceContext& ctx, const std::string& text) override;
};

// A cue point "$Lyrc" says the file has lyrics.
class CCuePointEvent : public CTextMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::CuePoint;
    using CTextMetaEvent::CTextMetaEvent;

protected:
    void record(SourceContext& ctx, const std::string& text) override;
};

class CChannelPrefixEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::ChannelPrefix;
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CMidiPortEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::Port;
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CEndOfTrackEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::EndOfTrack;
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// The first tempo of a source sets its clocks per second.
class CTempoEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::Tempo;
    CTempoEvent(SourceContext& ctx, const EventOrigin& origin);

    // Microseconds per quarter note (24 bits, big-endian).
    int32_t microsecondsPerQuarter() const;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CSmpteOffsetEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::SmpteOffset;
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// A time signature is stamped in the meter before it, then records the new
// meter, which the reader takes over.
class CTimeSignatureEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::TimeSignature;
    CTimeSignatureEvent(SourceContext& ctx, const EventOrigin& origin);

    int32_t newNumerator() const { return numerator_; }
    int32_t newDenominator() const { return denominator_; }
    int32_t newBarOffset() const { return barOffset_; }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;

private:
    int32_t numerator_;
    int32_t denominator_;
    int32_t barOffset_;
};

class CKeySignatureEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::KeySignature;
    using CMetaEvent::CMetaEvent;
    // The key as the line names it: "Eb", "Em", "?" beyond the circle of fifths.
    std::string keyText() const;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// FF 7F: XF items (version, chords, rehearsal and phrase marks, guide track
// flags ...) and Yamaha keyboard items.
class CSequencerSpecificEvent : public CMetaEvent {
public:
    static constexpr EventKind Kind = EventKind::SequencerSpecific;
    using CMetaEvent::CMetaEvent;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;

private:
    std::string xfDetail(SourceContext& ctx) const;
    std::string keyboardDetail() const;
    std::string sysExDump() const;
};

}  // namespace seqlens
