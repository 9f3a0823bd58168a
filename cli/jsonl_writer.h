// JSON lines: the events a run shows as one JSON object per line, with the
// protocol line and the event's values as fields, and a last object with the
// summary's facts. The schema of the objects is docs/seqlens-jsonl.schema.json.
#pragma once

#include <functional>
#include <string_view>

#include "render/protocol.h"
#include "sysex/sysex_family.h"

namespace seqlens {

class CMidiSource;

// The "family" field of a SysEx message: the schema's eight values.
const char* jsonSysExFamily(SysExFamily family);

// Where the objects go: takes each piece of text, line ends included, and
// says whether it could be written.
using JsonOutput = std::function<bool(std::string_view text)>;

// Writes the objects for `source` under `options` to `out` (lines end in LF,
// or CR LF with `crlf`). The source must have been read with
// AnalysisEnvironment::keepPlaces for the chunk and tick fields. The summary
// object follows when the options ask for the summary. Returns false when
// writing failed.
bool writeJsonLines(CMidiSource& source, const AnalysisOptions& options, const JsonOutput& out, bool crlf);

}  // namespace seqlens
