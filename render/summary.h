// SPDX-License-Identifier: MIT
// The summary that may end a protocol: file kind, contents, tempo,
// resolution, counts and polyphony.
#pragma once

#include <cstdint>
#include <string>

#include "core/event.h"

namespace seqlens {

class CMidiSource;
class LineWriter;
struct SourceContext;

void writeSummary(CMidiSource& source, LineWriter& out);

// The summary names the sound sets whose system-on messages the file holds,
// shown or not. A kept source looks through its events; a one-shot reading
// tells each event here as it passes, and the flags land in the context.
// Every event passes here, most are not SysEx: the kind is looked at inline.
void recordSystemOnOfSysEx(const CMidiEvent& sysEx, SourceContext& ctx);
inline void recordSystemOn(const CMidiEvent& event, SourceContext& ctx) {
    if (event.kind() == EventKind::SysEx) recordSystemOnOfSysEx(event, ctx);
}

// The entries of the summary's contents line, as facts.
struct SummaryContents {
    bool gm = false, xg = false, xf = false, gs = false, gm2 = false, lyrics = false, chords = false;
    bool yamahaStyle = false, ots = false, musicFinder = false, unknownPatches = false;
};
SummaryContents summaryContents(CMidiSource& source);
// The contents line of the summary ("GM, XG, Lyrics"); empty when the source has none of them.
std::string summaryContentsLine(const SummaryContents& contents);
// The tempo the summary gives: clocks per second x 60 / PPQN, toward zero.
int32_t summaryBeatsPerMinute(const SourceContext& ctx);

}  // namespace seqlens
