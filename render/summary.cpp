#include "render/summary.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "core/event.h"
#include "core/text.h"
#include "reader/source.h"
#include "render/protocol.h"

namespace seqlens {
namespace {

// The sound sets a file switches on.
struct SystemFlags {
    bool gm = false;
    bool xg = false;
    bool gs = false;
    bool gm2 = false;
};

// One byte of a message compared under a mask: {value} must match whole,
// {value, 0xF0} only in its high nibble, {0, 0} is not compared.
struct MaskedByte {
    uint8_t value;
    uint8_t mask = 0xFF;
};

// A system-on message by the bytes after F0, whatever device it addresses,
// and the flag it sets.
struct SystemOnMessage {
    MaskedByte bytes[9];
    int count;
    bool SystemFlags::*flag;
};

constexpr MaskedByte AnyDevice{0, 0};

constexpr SystemOnMessage SystemOnMessages[] = {
    // General MIDI System On: 7E dev 09 01
    {{{0x7E}, AnyDevice, {0x09}, {0x01}}, 4, &SystemFlags::gm},
    // General MIDI 2 System On: 7E dev 09 03
    {{{0x7E}, AnyDevice, {0x09}, {0x03}}, 4, &SystemFlags::gm2},
    // XG System On: 43 1n 4C 00 00 7E 00
    {{{0x43}, {0x10, 0xF0}, {0x4C}, {0x00}, {0x00}, {0x7E}, {0x00}}, 7, &SystemFlags::xg},
    // GS reset: 41 dev 42 12 40 00 7F 00 41
    {{{0x41}, AnyDevice, {0x42}, {0x12}, {0x40}, {0x00}, {0x7F}, {0x00}, {0x41}}, 9, &SystemFlags::gs},
};

bool matches(const SystemOnMessage& message, std::span<const uint8_t> body) {
    if (body.size() < static_cast<size_t>(message.count)) return false;
    for (int i = 0; i < message.count; ++i)
        if ((body[i] & message.bytes[i].mask) != message.bytes[i].value) return false;
    return true;
}

// GM, XG, GS and GM2 as the file holds them: set by the system-on messages
// anywhere in the file, whether or not a run has shown them, and for every
// device number (a sound module answers its own; the file says what it wants).
void matchSystemOn(const CMidiEvent& event, SystemFlags& flags) {
    if (event.kind() != EventKind::SysEx) return;
    for (const SystemOnMessage& message : SystemOnMessages)
        if (matches(message, event.body())) flags.*message.flag = true;
}

SystemFlags systemFlags(CMidiSource& source) {
    const SourceContext& ctx = source.context();
    SystemFlags flags{ctx.summary.gm, ctx.summary.xg, ctx.summary.gs, ctx.summary.gm2};
    for (size_t i = 0; i < source.eventCount(); ++i) matchSystemOn(source.event(i), flags);
    return flags;
}

// Clocks per second x 60 / PPQN, rounded toward zero. Without a resolution
// there is no tempo to tell: 0. Worked wide, so no product overflows.
int32_t beatsPerMinute(int32_t clocksPerSecond, int32_t ppqn) {
    if (ppqn == 0) return 0;
    int64_t bpm = int64_t{clocksPerSecond} * 60 / ppqn;
    bpm = std::clamp<int64_t>(bpm, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(bpm);
}

}  // namespace

void recordSystemOnOfSysEx(const CMidiEvent& event, SourceContext& ctx) {
    SystemFlags flags{ctx.summary.gm, ctx.summary.xg, ctx.summary.gs, ctx.summary.gm2};
    matchSystemOn(event, flags);
    ctx.summary.gm = flags.gm;
    ctx.summary.xg = flags.xg;
    ctx.summary.gs = flags.gs;
    ctx.summary.gm2 = flags.gm2;
}


SummaryContents summaryContents(CMidiSource& source) {
    const SourceContext& ctx = source.context();
    const SummaryState& s = ctx.summary;
    SystemFlags system = systemFlags(source);
    SummaryContents c;
    c.gm = system.gm;
    c.xg = system.xg;
    c.xf = s.xf;
    c.gs = system.gs;
    c.gm2 = system.gm2;
    c.lyrics = s.lyrics;
    c.chords = s.chords;
    c.yamahaStyle = s.styleMarkers == 2;  // one "SFF1" and one "SInt" marker
    c.ots = s.ots;
    c.musicFinder = s.musicFinder;
    c.unknownPatches = ctx.env.definitionInUse && s.unknownPatches;
    return c;
}

std::string summaryContentsLine(const SummaryContents& c) {
    // Entry, and whether the source has it, in the order of the line.
    const std::pair<const char*, bool> entries[] = {
        {"GM, ", c.gm},         {"XG, ", c.xg},         {"XF, ", c.xf},
        {"GS, ", c.gs},         {"GM2, ", c.gm2},       {"Lyrics, ", c.lyrics},
        {"Chords, ", c.chords}, {"YAMAHA Style, ", c.yamahaStyle}, {"OTS, ", c.ots},
        {"MusicFinder Data, ", c.musicFinder},          {"unknown Patches, ", c.unknownPatches},
    };
    std::string line;
    for (const auto& [entry, present] : entries)
        if (present) line += entry;
    if (line.size() >= 2) line.resize(line.size() - 2);
    return line;
}

int32_t summaryBeatsPerMinute(const SourceContext& ctx) { return beatsPerMinute(ctx.clocksPerSecond, ctx.timeBase.ppqn); }

void writeSummary(CMidiSource& source, LineWriter& out) {
    const SourceContext& ctx = source.context();
    const SummaryState& s = ctx.summary;
    bool formatZero = source.layout().smfFormatCode == SmfFormatCode::Format0;

    out.writeLine("\nSummary");

    std::string kindLine;
    switch (ctx.fileKind) {
        case FileKind::Midi: kindLine = "MIDI-File, "; break;
        case FileKind::SysExBank: kindLine = "Cakewalk SysEx-Bank "; break;
        case FileKind::Style: kindLine = "Style-File, "; break;
        default: kindLine = "Unkown Type"; break;
    }
    if (source.layout().smfFormatCode == SmfFormatCode::Format0) kindLine += "Format SMF0, ";
    if (source.layout().smfFormatCode == SmfFormatCode::Format1) kindLine += "Format SMF1, ";
    if (ctx.fileKind == FileKind::SysExBank) {
        out.writeLine(kindLine);
        out.writeLine(strFormat("%i\tSystem exclusive", s.sysEx));
        return;
    }
    if (ctx.numberOfTracks < 2)
        appendFormat(kindLine, "%i MIDI-Track, altogether %i Tracks/Chunks,", ctx.numberOfTracks, s.chunkCount);
    else
        appendFormat(kindLine, "%i MIDI-Tracks, altogether %i Tracks/Chunks,", ctx.numberOfTracks, s.chunkCount);
    out.writeLine(kindLine);

    std::string contents = summaryContentsLine(summaryContents(source));
    if (!contents.empty()) out.writeLine(contents);
    if (!s.songName.empty()) out.writeLine(strFormat("Songname \"%s\"", s.songName.c_str()));
    if (!s.copyright.empty()) out.writeLine(strFormat("Copyright \"%s\"", s.copyright.c_str()));
    out.writeLine(strFormat("Last time\t%s", ctx.latestTime.text().c_str()));
    out.writeLine(strFormat("%i\tBeats per minute (tempo)", beatsPerMinute(ctx.clocksPerSecond, ctx.timeBase.ppqn)));
    if (ctx.timeBase.smpte())
        out.writeLine(ctx.timeBase.smpteText());
    else
        out.writeLine(strFormat("%i\tClocks per quarter (PPQN)", ctx.timeBase.ppqn));
    out.writeLine(strFormat("%i\tClocks per second", ctx.clocksPerSecond));
    if (formatZero) out.writeLine(strFormat("%lld\tClocks in song", static_cast<long long>(source.layout().trackTickCount)));
    out.writeLine(strFormat("%i\tNote on", s.noteOnTotal));
    out.writeLine(strFormat("%i\tNote off", s.noteOffTotal));
    for (size_t channel = 0; channel < s.noteOn.size(); ++channel) {
        if (s.noteOn[channel] < 1 && s.noteOff[channel] < 1) continue;
        out.writeLine(strFormat("chan %2.2i\t\t%i Note on\t%i Note off", static_cast<int>(channel) + 1,
                                s.noteOn[channel], s.noteOff[channel]));
    }
    out.writeLine(strFormat("%i\tControl change", s.controlChange));
    out.writeLine(strFormat("%i\tRPN", s.rpn));
    out.writeLine(strFormat("%i\tNRPN", s.nrpn));
    out.writeLine(strFormat("%i\tAftertouch", s.aftertouch));
    out.writeLine(strFormat("%i\tChannel pressure", s.channelPressure));
    out.writeLine(strFormat("%i\tPitch wheel", s.pitchWheel));
    out.writeLine(strFormat("%i\tProgram change", s.programChange));
    out.writeLine(strFormat("%i\tMeta events", s.metaEvents));
    out.writeLine(strFormat("%i\tSystem exclusive", s.sysEx));
    // The counts run track after track, so only a single track tells the polyphony.
    if (formatZero) out.writeLine(strFormat("%i\tMax. polyphony at %s", s.polyphonyMax, s.polyphonyTime.c_str()));
}

}  // namespace seqlens
