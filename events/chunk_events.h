// Chunk header events: the file header (MThd) and the headers of tracks, XF
// chunks and keyboard style chunks. They share the filter bits of End of Track
// and show as banner lines that separate the tracks and chunks.
#pragma once

#include "core/event.h"
#include "core/smf_format.h"

namespace seqlens {

class CChunkEvent : public CMidiEvent {
public:
    using CMidiEvent::CMidiEvent;
};

// The 14 header bytes: "MThd", length, format, tracks, division.
class CMThdEvent : public CChunkEvent {
public:
    static constexpr EventKind Kind = EventKind::MThd;
    using CChunkEvent::CChunkEvent;

    // The format field as it stands (0, 1, 2 or any other).
    int32_t format() const { return byteAt(8) * 256 + byteAt(9); }
    // The SmfFormatCode of the format field (core/smf_format.h).
    int16_t formatCode() const { return smfFormatCodeOf(byteAt(9)); }
    int32_t numberOfTracks() const { return byteAt(10) * 256 + byteAt(11); }
    int32_t division() const { return byteAt(12) * 256 + byteAt(13); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// A header that raises the chunk count and takes the new count as its number.
class CNumberedChunkEvent : public CChunkEvent {
public:
    CNumberedChunkEvent(SourceContext& ctx, const EventOrigin& origin);
    int32_t chunkNumber() const { return number_; }

private:
    int32_t number_;
};

#define SEQLENS_CHUNK_CLASS(Name, kind)                                   \
    class Name : public CNumberedChunkEvent {                             \
    public:                                                               \
        static constexpr EventKind Kind = EventKind::kind;                \
        using CNumberedChunkEvent::CNumberedChunkEvent;                   \
                                                                          \
    protected:                                                            \
        void buildLine(SourceContext& ctx, std::string& line) override;   \
    }

SEQLENS_CHUNK_CLASS(CMTrkEvent, MTrk);
SEQLENS_CHUNK_CLASS(CXFIHEvent, XFIH);
SEQLENS_CHUNK_CLASS(CXFKMEvent, XFKM);
// Holds the whole chunk (header and content); its line carries the decoded
// style block after the banner.
SEQLENS_CHUNK_CLASS(CCASMEvent, CASM);
SEQLENS_CHUNK_CLASS(COTScEvent, OTSc);
SEQLENS_CHUNK_CLASS(CFNRcEvent, FNRc);

#undef SEQLENS_CHUNK_CLASS

}  // namespace seqlens
