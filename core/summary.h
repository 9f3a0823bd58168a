// The summary that may end a protocol: file kind, contents, tempo,
// resolution, counts and polyphony.
#pragma once

namespace seqlens {

class CMidiEvent;
class CMidiSource;
class LineWriter;
struct SourceContext;

void writeSummary(CMidiSource& source, LineWriter& out);

// The summary names the sound sets whose system-on messages the file holds,
// shown or not. A kept source looks through its events; a one-shot reading
// tells each event here as it passes, and the flags land in the context.
void recordSystemOn(const CMidiEvent& event, SourceContext& ctx);

}  // namespace seqlens
