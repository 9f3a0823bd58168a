#include "core/chunk_events.h"

namespace seqlens {

CNumberedChunkEvent::CNumberedChunkEvent(SourceContext& ctx, uint32_t filePosition, int32_t ticks,
                                         const uint8_t* bytes, int32_t length, bool statusInFile,
                                         int32_t barOffset)
    : CChunkEvent(ctx, filePosition, ticks, bytes, length, statusInFile, barOffset),
      number_(++ctx.summary.chunkCount) {}

}  // namespace seqlens
