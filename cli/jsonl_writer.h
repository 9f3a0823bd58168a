// JSON lines: the events a run shows as one JSON object per line, with the
// protocol line and the event's values as fields, and a last object with the
// summary's facts. The schema of the objects is docs/seqlens-jsonl.schema.json.
#pragma once

#include <string>
#include <string_view>

#include "render/output_pass.h"
#include "sysex/sysex_family.h"

namespace seqlens {

class CMidiSource;

// The "family" field of a SysEx message: the schema's eight values.
const char* jsonSysExFamily(SysExFamily family);

// Appends `text` as a JSON string: each byte the code point of the same
// number (so the output is UTF-8 and the bytes can always be recovered),
// quotes, backslashes and control characters escaped.
void appendJsonString(std::string& out, std::string_view text);

// JSON lines as a format of the output pass (runAnalysis): no header, one
// object per shown event, each built straight into the pass's block, and the
// summary object last. Lines end in a line feed.
class JsonLinesFormat final : public OutputFormat {
public:
    // `source`: the source the run reads; where its data begin in the file
    // (after a RIFF wrapper) is known before its first event.
    explicit JsonLinesFormat(const CMidiSource& source) : source_(source) {}

    void writeHeader(const SourceContext&, LineWriter&) const override {}
    void append(CMidiEvent& event, const EventPlace& place, SourceContext& ctx, bool hex,
                std::string& block) const override;
    void writeSummary(CMidiSource& source, LineWriter& out) const override;

private:
    const CMidiSource& source_;
};

}  // namespace seqlens
