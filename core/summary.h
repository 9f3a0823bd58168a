// The summary that may end a protocol: file kind, contents, tempo,
// resolution, counts and polyphony.
#pragma once

namespace seqlens {

class CMidiSource;
class LineWriter;

void writeSummary(CMidiSource& source, LineWriter& out);

}  // namespace seqlens
