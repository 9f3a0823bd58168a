#include "picture/gathering.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/names.h"
#include "picture/picture_text.h"
#include "refdata/gm_names.h"
#include "refdata/instrument_definition.h"
#include "sysex/sysex_family.h"

namespace seqlens::picture {

namespace {

bool isChunkHeader(const CMidiEvent& event) {
    const EventKindRecord* row = event.kindRow();
    return row && row->chunkId;
}

// The name the protocol would give a program, without formatting the event.
std::string programName(SourceContext& ctx, const BankProgram& bank) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names;
        NullMessageSink quiet;
        definition->LookupPatchNames(bank.bankNumber(), bank.program, -1, names, quiet);
        if (!names.patch.empty()) return names.patch;
    }
    if (bank.isPercussion()) return strFormat("Drum kit %i", bank.program + 1);
    const char* name = gmProgramName(bank.program);
    return *name ? name : strFormat("Program %i", bank.program + 1);
}

std::string drumKeyName(SourceContext& ctx, int key, const BankProgram& bank) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names;
        NullMessageSink quiet;
        definition->LookupPatchNames(bank.bankNumber(), bank.program, key, names, quiet);
        if (!names.note.empty()) return names.note;
    }
    return gmPercussionName(key);
}

}  // namespace

Gathering::Gathering(SourceContext& ctx) : ctx_(ctx), open_(16 * 128) {}

Gathering::Gathering(SourceContext& ctx, Axis axis)
    : ctx_(ctx), started_(true), growing_(false), axis_(std::move(axis)), open_(16 * 128) {}

void Gathering::start() {
    // The header has been read when the first event comes: the clock is known.
    started_ = true;
    axis_.seconds = ctx_.timeBase.smpte();
    axis_.base = ctx_.timeBase;
    axis_.meters = MeterMap(ctx_.timeBase.ppqn);
}

Axis Gathering::wholeAxis() const {
    Axis whole = axis_;
    whole.meters = MeterMap(survey_.meterChanges, axis_.base.ppqn);
    return whole;
}

bool Gathering::consume(CMidiEvent& event) {
    if (!started_) start();
    surveyEvent(event);
    place(event);
    return true;
}

void Gathering::surveyEvent(const CMidiEvent& event) {
    Survey& s = survey_;
    uint32_t category = event.categoryMask();
    if (category & Category::NoteOn) {
        int key = event.byteAt(1) & 0x7F;
        if (event.usesDrumBank()) {
            s.drumKeys[static_cast<size_t>(key)] = true;
        } else {
            s.lowKey = std::min(s.lowKey, key);
            s.highKey = std::max(s.highKey, key);
        }
    } else if (category & Category::ControlChange) {
        for (size_t lane = 0; lane < 3; ++lane)
            if (event.length() >= 3 && event.byteAt(1) == LaneControllers[lane]) s.controllers[lane] = true;
    } else if (category & Category::ProgramChange) {
        s.programs = true;
    } else if (category & Category::SysEx) {
        s.sysex = true;
    } else if (category & Category::MetaGroup) {
        switch (event.kind()) {
            case EventKind::TimeSignature: {
                const auto& signature = static_cast<const CTimeSignatureEvent&>(event);
                s.meterChanges.push_back({int64_t{event.time().bar}, signature.newNumerator(),
                                          signature.newDenominator(), 0});
                break;
            }
            case EventKind::Tempo:
                s.tempo = true;
                if (s.firstTempo < 0)
                    s.firstTempo = static_cast<const CTempoEvent&>(event).microsecondsPerQuarter();
                break;
            case EventKind::Marker: s.texts = true; break;
            case EventKind::Lyric: s.lyrics = true; break;
            case EventKind::SequencerSpecific: {
                const auto& meta = static_cast<const CMetaEvent&>(event);
                if (meta.payloadAt(0) == 0x43 && meta.payloadAt(1) == 0x7B &&
                    (meta.payloadAt(2) == 0x01 || meta.payloadAt(2) == 0x02))
                    s.texts = true;
                break;
            }
            case EventKind::CASM: s.casm = true; break;
            case EventKind::TrackName:
                if (s.songName.empty() && static_cast<const CTrackNameEvent&>(event).chunkNumber() == 1)
                    s.songName = cutAtZero(static_cast<const CMetaEvent&>(event).payloadText());
                break;
            default: break;
        }
    }
}

double Gathering::unitOf(const TimeStamp& t) {
    if (axis_.seconds) return secondsOf(t, axis_.base);
    lowBar_ = std::min(lowBar_, int64_t{t.bar});
    highBar_ = std::max(highBar_, int64_t{t.bar});
    // Most events stand in the bar of the one before.
    if (!cached_ || cachedBar_ != t.bar) {
        cachedBar_ = t.bar;
        cachedStart_ = axis_.meters.barStart(t.bar);
        cached_ = true;
    }
    return cachedStart_ + axis_.meters.withinBar(t, denominator_);
}

void Gathering::takeMeter(const MeterSegment& change) {
    if (!growing_) return;
    MeterMap::Unmoved unmoved = axis_.meters.add(change);
    cached_ = false;
    if (lowBar_ <= highBar_ && (lowBar_ < unmoved.from || highBar_ > unmoved.to)) placedRight_ = false;
}

void Gathering::closeAll(double at) {
    for (size_t i = 0; i < open_.size(); ++i) {
        for (const OpenNote& note : open_[i])
            placed_.notes.push_back({note.start, at, static_cast<uint8_t>(i / 128), static_cast<uint8_t>(i % 128),
                                     note.velocity, note.drum});
        open_[i].clear();
    }
}

void Gathering::finish() {
    if (!started_) start();  // no events: the clock of the header, if any
    for (size_t i = 0; i < open_.size(); ++i) {
        for (const OpenNote& note : open_[i])
            placed_.unended.push_back({note.start, note.start, static_cast<uint8_t>(i / 128),
                                       static_cast<uint8_t>(i % 128), note.velocity, note.drum});
        open_[i].clear();
    }
}

void Gathering::place(CMidiEvent& event) {
    Placed& p = placed_;
    uint32_t category = event.categoryMask();
    if (category & Category::EndOfTrack) {
        if (isChunkHeader(event)) return;  // stamped before the file's resolution is known
    }
    const double unit = unitOf(event.time());
    p.latest = std::max(p.latest, unit);
    if (category & (Category::NoteOn | Category::NoteOff)) {
        int channel = event.byteAt(0) & 15;
        int key = event.byteAt(1) & 0x7F;
        auto& notes = open_[static_cast<size_t>(channel) * 128 + static_cast<size_t>(key)];
        if (category & Category::NoteOn) {
            bool drum = event.usesDrumBank();
            notes.push_back({unit, event.byteAt(2), drum});
            p.plays[static_cast<size_t>(channel)] = true;
            if (drum) {
                p.drums[static_cast<size_t>(channel)] = true;
                if (!p.drumNames.count(key))
                    p.drumNames[key] = drumKeyName(ctx_, key, static_cast<const CNoteOnEvent&>(event).bank);
            }
        } else if (!notes.empty()) {
            // The earliest sounding note of the key ends.
            const OpenNote& note = notes.front();
            p.notes.push_back({note.start, unit, static_cast<uint8_t>(channel), static_cast<uint8_t>(key),
                               note.velocity, note.drum});
            notes.erase(notes.begin());
        }
        return;
    }
    if (category & Category::ControlChange) {
        int channel = event.byteAt(0) & 15;
        for (size_t lane = 0; lane < 3; ++lane) {
            if (event.length() < 3 || event.byteAt(1) != LaneControllers[lane]) continue;
            p.controllers.push_back({unit, static_cast<uint8_t>(lane), static_cast<uint8_t>(channel),
                                     static_cast<int8_t>(event.byteAt(2) & 0x7F)});
        }
        return;
    }
    if (category & Category::ProgramChange) {
        auto& change = static_cast<CProgramChangeEvent&>(event);
        int channel = change.channel();
        std::string name = programName(ctx_, change.bank);
        if (p.firstProgram[static_cast<size_t>(channel)].empty()) p.firstProgram[static_cast<size_t>(channel)] = name;
        p.programs.push_back({unit, channel, name});
        return;
    }
    if (category & Category::SysEx) {
        p.sysex.push_back({unit, sysExGroupOf(sysExFamily(event.body()))});
        return;
    }
    if (!(category & Category::MetaGroup)) return;
    switch (event.kind()) {
        case EventKind::TimeSignature: {
            const auto& signature = static_cast<const CTimeSignatureEvent&>(event);
            denominator_ = signature.newDenominator();
            takeMeter(survey_.meterChanges.back());
            break;
        }
        case EventKind::Tempo: {
            int32_t perQuarter = static_cast<const CTempoEvent&>(event).microsecondsPerQuarter();
            if (perQuarter > 0) p.tempo.push_back({unit, 60e6 / perQuarter});
            break;
        }
        case EventKind::Marker: {
            std::string text = cutAtZero(static_cast<const CMetaEvent&>(event).payloadText());
            if (!text.empty()) p.markers.push_back({unit, -1, std::move(text)});
            break;
        }
        case EventKind::Lyric: p.lyrics.push_back(unit); break;
        case EventKind::SequencerSpecific: {
            const auto& meta = static_cast<const CMetaEvent&>(event);
            if (meta.payloadAt(0) != 0x43 || meta.payloadAt(1) != 0x7B) break;
            if (meta.payloadAt(2) == 0x01)
                p.chords.push_back({unit, -1, ChordName(meta.payloadAt(3), meta.payloadAt(4), false)});
            else if (meta.payloadAt(2) == 0x02)
                p.chords.push_back({unit, -1, std::string("[") + rehearsalSectionName(meta.payloadAt(3)) + " " +
                                                  rehearsalVariationName(meta.payloadAt(3)) + "]"});
            break;
        }
        case EventKind::EndOfTrack: closeAll(unit); break;
        default: break;
    }
}

Gathering gather(CMidiSource& source) {
    SourceContext& ctx = source.context();
    auto walk = [&source](Gathering& gathering, bool again) {
        if (source.use() == SourceUse::OneShot) {
            NullMessageSink quiet;
            // A second reading has told its messages the first time.
            source.readOneShot(gathering, again ? &quiet : nullptr);
        } else {
            for (size_t i = 0; i < source.eventCount(); ++i) gathering.consume(source.event(i));
        }
        gathering.finish();
    };
    Gathering first(ctx);
    walk(first, false);
    if (first.placedRight()) return first;
    Gathering again(ctx, first.wholeAxis());
    walk(again, true);
    return again;
}

}  // namespace seqlens::picture
