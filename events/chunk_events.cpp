#include "events/chunk_events.h"

#include "core/text.h"
#include "events/style_chunks.h"

namespace seqlens {

void CMThdEvent::buildLine(SourceContext&, std::string& line) {
    int16_t code = formatCode();
    const char* smf = code == SmfFormatCode::Format0 ? "SMF0" : code == SmfFormatCode::Format1 ? "SMF1" : "SMF ?";
    int32_t tracks = numberOfTracks();
    // An SMPTE division has frames per second and ticks per frame, no PPQN.
    TimeBase base = TimeBase::fromDivision(byteAt(12), byteAt(13));
    std::string divisionText = base.smpte() ? base.smpteText() : strFormat(" PPQN = %i", division());
    appendFormat(line,
                 "\n***************  MThd  S M F  M I D I  F I L E  H E A D E R  ******************\n"
                 "%s, %i %s, %s\n",
                 smf, tracks, tracks == 1 ? "Track" : "Tracks", divisionText.c_str());
}

CNumberedChunkEvent::CNumberedChunkEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChunkEvent(ctx, origin),
      number_(++ctx.summary.chunkCount) {}

void CMTrkEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "\n***************  MTrk  S M F  T R A C K  H E A D E R  Track %i  ******************",
                 chunkNumber());
}

void CXFIHEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "\n***************  XFIH  X F  C O M M O N  H E A D E R  Track %i  ******************",
                 chunkNumber());
}

void CXFKMEvent::buildLine(SourceContext&, std::string& line) {
    // The one banner without a leading line feed.
    appendFormat(line, "***************  XFKM  X F  L A N G U A G E  H E A D E R  Chunk %i  **************",
                 chunkNumber());
}

void CCASMEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line,
                 "\n***************  CASM  Y A M A H A   S T Y L E   H E A D E R   Chunk %i  ******************",
                 chunkNumber());
    decodeStyleChunks(data(), length(), line);
}

void COTScEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "\n***************  OTSc  Y A M A H A   S T Y L E  O T S  Chunk %i  *****************",
                 chunkNumber());
}

void CFNRcEvent::buildLine(SourceContext&, std::string& line) {
    appendFormat(line, "\n***************  FNRc  Y A M A H A   S T Y L E  Music Finder  Chunk %i  **********",
                 chunkNumber());
}

}  // namespace seqlens
