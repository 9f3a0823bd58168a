// SPDX-License-Identifier: MIT
// The vocabulary of the filters, in one table: every kind of event with its
// bits in the three filter words, the meta type byte or chunk id it is read
// from, the names the command line accepts for it, the caption of its check
// box in the dialog and its stable name in machine-readable output. The event
// model, the output pass, the command line and the dialog all take their bits
// and names from here, so adding a kind or a filter name is one row.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace seqlens {

// The kinds, in the order of the table's rows.
enum class EventKind : uint8_t {
    NoteOff,
    NoteOn,
    Aftertouch,
    ControlChange,  // also the assembled RPN and NRPN events
    ProgramChange,
    ChannelPressure,
    PitchWheel,
    SysEx,
    System,  // system common and real-time messages
    SequenceNumber,
    Text,
    Copyright,
    TrackName,
    InstrumentName,
    Lyric,
    Marker,
    CuePoint,
    ChannelPrefix,
    Port,
    EndOfTrack,
    Tempo,
    SmpteOffset,
    TimeSignature,
    KeySignature,
    SequencerSpecific,
    MThd,  // the chunk headers share the filter bits of End of Track
    MTrk,
    XFIH,
    XFKM,
    CASM,
    OTSc,
    FNRc,
    Rpn,   // the controllers of a registered or non-registered parameter number,
    Nrpn,  // gathered: control changes to the filters and to machines
    // An event of no kind (no row): it is shown by no filter.
    None = 63,
};

// Columns: kind; name in machine-readable output; event-mask category bit
// (`categoryMask`); channel-mask kind bit (channel messages, else 0); meta-mask
// bit (`metaKind`, one bit, else 0); meta type byte (the tt of FF tt, else
// -1); chunk id (chunk headers, else null); command-line filter names, the
// first one listed in --help (null where an earlier row with the same bits
// makes the choice); dialog check box caption (null for none).
struct EventKindRecord {
    EventKind kind;
    const char* json;
    uint32_t category;
    uint32_t channelKind;
    uint32_t metaKind;
    int16_t metaTypeByte;
    const char* chunkId;
    std::array<const char*, 2> cliNames;
    const char* caption;
};

inline constexpr std::array<EventKindRecord, 34> EventKinds{{
    {EventKind::NoteOff, "note_off", 0x1, 0x10000, 0, -1, nullptr, {"notes"}, "Notes"},
    {EventKind::NoteOn, "note_on", 0x2, 0x10000, 0, -1, nullptr, {}, nullptr},
    {EventKind::Aftertouch, "aftertouch", 0x4, 0x20000, 0, -1, nullptr, {"aftertouch"}, "Aftertouch"},
    {EventKind::ControlChange, "control_change", 0x8, 0x40000, 0, -1, nullptr, {"control"}, "ControlChange"},
    {EventKind::ProgramChange, "program_change", 0x10, 0x80000, 0, -1, nullptr, {"program"}, "ProgramChange"},
    {EventKind::ChannelPressure, "channel_pressure", 0x20, 0x100000, 0, -1, nullptr, {"pressure"},
     "ChannelPressure"},
    {EventKind::PitchWheel, "pitch_wheel", 0x40, 0x200000, 0, -1, nullptr, {"pitchwheel", "pitch"}, "PitchWheel"},
    {EventKind::SysEx, "sysex", 0x80, 0, 0, -1, nullptr, {"sysex"}, "Select / Deselect"},
    {EventKind::System, "system", 0x100, 0, 0, -1, nullptr, {"system"}, nullptr},
    {EventKind::SequenceNumber, "sequence_number", 0x200, 0, 0x1, 0x00, nullptr, {"sequence", "seqnum"}, "SequNo"},
    {EventKind::Text, "text", 0x400, 0, 0x2, 0x01, nullptr, {"text"}, "Text"},
    {EventKind::Copyright, "copyright", 0x800, 0, 0x4, 0x02, nullptr, {"copyright"}, "Copyright"},
    {EventKind::TrackName, "track_name", 0x1000, 0, 0x8, 0x03, nullptr, {"name"}, "Song/Track"},
    {EventKind::InstrumentName, "instrument_name", 0x2000, 0, 0x10, 0x04, nullptr, {"instrument"}, "Instrument"},
    {EventKind::Lyric, "lyric", 0x4000, 0, 0x20, 0x05, nullptr, {"lyric"}, "Lyric"},
    {EventKind::Marker, "marker", 0x8000, 0, 0x40, 0x06, nullptr, {"marker"}, "Marker"},
    {EventKind::CuePoint, "cue_point", 0x10000, 0, 0x80, 0x07, nullptr, {"cue"}, "CuePoint"},
    {EventKind::ChannelPrefix, "channel_prefix", 0x20000, 0, 0x100, 0x20, nullptr, {"prefix"}, "ChanPrefix"},
    {EventKind::Port, "port", 0x40000, 0, 0x200, 0x21, nullptr, {"port"}, "MIDIPort"},
    {EventKind::EndOfTrack, "end_of_track", 0x80000, 0, 0x400, 0x2F, nullptr, {"chunks"}, "Chunk Events"},
    {EventKind::Tempo, "tempo", 0x100000, 0, 0x800, 0x51, nullptr, {"tempo"}, "Tempo"},
    {EventKind::SmpteOffset, "smpte_offset", 0x200000, 0, 0x1000, 0x54, nullptr, {"smpte"}, "SmpteOffs."},
    {EventKind::TimeSignature, "time_signature", 0x400000, 0, 0x2000, 0x58, nullptr, {"timesig"}, "TimeSignat."},
    {EventKind::KeySignature, "key_signature", 0x800000, 0, 0x4000, 0x59, nullptr, {"keysig"}, "KeySignat."},
    {EventKind::SequencerSpecific, "sequencer_specific", 0x1000000, 0, 0x8000, 0x7F, nullptr, {"xf"}, "XF"},
    {EventKind::MThd, "mthd", 0x80000, 0, 0x400, -1, "MThd", {}, nullptr},
    {EventKind::MTrk, "mtrk", 0x80000, 0, 0x400, -1, "MTrk", {}, nullptr},
    {EventKind::XFIH, "xfih", 0x80000, 0, 0x400, -1, "XFIH", {}, nullptr},
    {EventKind::XFKM, "xfkm", 0x80000, 0, 0x400, -1, "XFKM", {}, nullptr},
    {EventKind::CASM, "casm", 0x80000, 0, 0x400, -1, "CASM", {}, nullptr},
    {EventKind::OTSc, "otsc", 0x80000, 0, 0x400, -1, "OTSc", {}, nullptr},
    {EventKind::FNRc, "fnrc", 0x80000, 0, 0x400, -1, "FNRc", {}, nullptr},
    {EventKind::Rpn, "control_change", 0x8, 0x40000, 0, -1, nullptr, {}, nullptr},
    {EventKind::Nrpn, "control_change", 0x8, 0x40000, 0, -1, nullptr, {}, nullptr},
}};

constexpr const EventKindRecord& eventKind(EventKind kind) { return EventKinds[static_cast<size_t>(kind)]; }
// The row of a kind, or null for EventKind::None.
constexpr const EventKindRecord* findKind(EventKind kind) {
    return static_cast<size_t>(kind) < EventKinds.size() ? &EventKinds[static_cast<size_t>(kind)] : nullptr;
}

namespace detail {
constexpr bool rowsInKindOrder() {
    for (size_t i = 0; i < EventKinds.size(); ++i)
        if (static_cast<size_t>(EventKinds[i].kind) != i) return false;
    return true;
}
}  // namespace detail
static_assert(detail::rowsInKindOrder(), "the rows of EventKinds follow the order of EventKind");
static_assert(EventKinds.size() < static_cast<size_t>(EventKind::None), "EventKind::None is no row");

// The category bits of the filters (bits 0..25 of the event mask).
namespace Category {
inline constexpr uint32_t NoteOff = eventKind(EventKind::NoteOff).category;
inline constexpr uint32_t NoteOn = eventKind(EventKind::NoteOn).category;
inline constexpr uint32_t Aftertouch = eventKind(EventKind::Aftertouch).category;
inline constexpr uint32_t ControlChange = eventKind(EventKind::ControlChange).category;
inline constexpr uint32_t ProgramChange = eventKind(EventKind::ProgramChange).category;
inline constexpr uint32_t ChannelPressure = eventKind(EventKind::ChannelPressure).category;
inline constexpr uint32_t PitchWheel = eventKind(EventKind::PitchWheel).category;
inline constexpr uint32_t SysEx = eventKind(EventKind::SysEx).category;
inline constexpr uint32_t System = eventKind(EventKind::System).category;
inline constexpr uint32_t EndOfTrack = eventKind(EventKind::EndOfTrack).category;  // also every chunk header
// The channel messages: every category with a channel kind bit.
inline constexpr uint32_t ChannelGroup = [] {
    uint32_t bits = 0;
    for (const EventKindRecord& row : EventKinds)
        if (row.channelKind) bits |= row.category;
    return bits;
}();
// Meta events and chunk headers: bits 9..25 (bit 25 is carried by no kind).
inline constexpr uint32_t MetaGroup = 0x3FFFE00;
}  // namespace Category

// The channel-message kind bits of the channel mask.
namespace KindBit {
inline constexpr uint32_t Notes = eventKind(EventKind::NoteOn).channelKind;
inline constexpr uint32_t Aftertouch = eventKind(EventKind::Aftertouch).channelKind;
inline constexpr uint32_t ControlChange = eventKind(EventKind::ControlChange).channelKind;
inline constexpr uint32_t ProgramChange = eventKind(EventKind::ProgramChange).channelKind;
inline constexpr uint32_t ChannelPressure = eventKind(EventKind::ChannelPressure).channelKind;
inline constexpr uint32_t PitchWheel = eventKind(EventKind::PitchWheel).channelKind;
// Every kind bit.
inline constexpr uint32_t All = [] {
    uint32_t bits = 0;
    for (const EventKindRecord& row : EventKinds) bits |= row.channelKind;
    return bits;
}();
}  // namespace KindBit

// The sixteen channel bits of the channel mask.
inline constexpr uint32_t AllChannelBits = 0xFFFF;

// Every bit of the meta mask that a kind carries.
inline constexpr uint32_t AllMetaKinds = [] {
    uint32_t bits = 0;
    for (const EventKindRecord& row : EventKinds) bits |= row.metaKind;
    return bits;
}();

// 1 shifted left by the channel number (0..15).
constexpr uint32_t ChannelBit(int channel) { return uint32_t{1} << (channel & 15); }

// The row of a meta type byte, or null for a type no kind is read from.
constexpr const EventKindRecord* findMetaTypeByte(uint8_t type) {
    for (const EventKindRecord& row : EventKinds)
        if (row.metaTypeByte == type) return &row;
    return nullptr;
}

// The number every event gives as its `kindCode`: one per class of message
// (the assembled RPN and NRPN events share the control change's). Tests and
// the machine-readable output tell kinds apart by it.
namespace KindCode {
inline constexpr int16_t None = -1;
inline constexpr int16_t FileHeader = 1;   // MThd
inline constexpr int16_t ChunkHeader = 2;  // MTrk, XFIH, XFKM, CASM, OTSc, FNRc
inline constexpr int16_t NoteOff = 3;      // and one more per channel message up to PitchWheel (9)
inline constexpr int16_t SysEx = 10;
inline constexpr int16_t FirstSystem = 11;  // one per status byte of SystemStatuses
inline constexpr int16_t Meta = 21;
}  // namespace KindCode

// The status bytes of the system messages the reader knows, in the order of their codes (11 to 20).
inline constexpr std::array<uint8_t, 10> SystemStatuses = {0xF1, 0xF2, 0xF3, 0xF6, 0xF8,
                                                           0xF9, 0xFA, 0xFB, 0xFC, 0xFE};

// The code of an event of kind `kind` whose status byte is `status`.
constexpr int16_t kindCodeOf(EventKind kind, uint8_t status) {
    const EventKindRecord* row = findKind(kind);
    if (!row) return KindCode::None;
    if (kind == EventKind::MThd) return KindCode::FileHeader;
    if (row->chunkId) return KindCode::ChunkHeader;
    if (row->metaKind) return KindCode::Meta;
    if (row->channelKind) {
        // The channel kinds in table order; RPN and NRPN are control changes.
        for (EventKind channel = EventKind::NoteOff; channel <= EventKind::PitchWheel;
             channel = static_cast<EventKind>(static_cast<int>(channel) + 1))
            if (eventKind(channel).category == row->category)
                return static_cast<int16_t>(KindCode::NoteOff + static_cast<int>(channel));
    }
    if (kind == EventKind::SysEx) return KindCode::SysEx;
    if (kind == EventKind::System)
        for (size_t i = 0; i < SystemStatuses.size(); ++i)
            if (SystemStatuses[i] == status) return static_cast<int16_t>(KindCode::FirstSystem + i);
    return KindCode::None;
}

// The number a meta event gives as its `metaCode`, counting on from the
// kind codes (KindCode::Meta is 21): 22 for the first meta-mask bit, one
// more per bit; -1 for a row without a meta-mask bit.
constexpr int16_t metaCodeOf(const EventKindRecord& row) {
    return static_cast<int16_t>(row.metaKind ? 22 + std::countr_zero(row.metaKind) : -1);
}
constexpr int16_t metaCodeOf(EventKind kind) { return metaCodeOf(eventKind(kind)); }

// What choosing a row (by a command-line name or a check box) sets in the
// three filter words. A channel kind brings every category that shares its
// kind bit ("notes" is Note Off and Note On); a meta kind sets its meta-mask
// bit only (the meta categories follow whether any meta kind is chosen).
struct FilterBits {
    uint32_t event = 0;
    uint32_t channel = 0;
    uint32_t meta = 0;
};

constexpr FilterBits filterBits(const EventKindRecord& chosen) {
    FilterBits bits;
    if (chosen.metaKind) {
        bits.meta = chosen.metaKind;
    } else if (chosen.channelKind) {
        bits.channel = chosen.channelKind;
        for (const EventKindRecord& row : EventKinds)
            if (row.channelKind == chosen.channelKind) bits.event |= row.category;
    } else {
        bits.event = chosen.category;
    }
    return bits;
}

// The row that carries a command-line filter name (lower case), or null.
constexpr const EventKindRecord* findCliName(std::string_view name) {
    for (const EventKindRecord& row : EventKinds)
        for (const char* known : row.cliNames)
            if (known && name == known) return &row;
    return nullptr;
}

// Switches of the event mask beside the category bits.
namespace EventSwitch {
inline constexpr uint32_t Summary = 0x4000000;
inline constexpr uint32_t HexSysEx = 0x10000000;
inline constexpr uint32_t HexMeta = 0x20000000;
inline constexpr uint32_t HexChannel = 0x40000000;
}  // namespace EventSwitch

// Columns: switch bit; the categories whose lines get the hex dump (0 for a
// switch of the whole run); its names after --hex (null for none); dialog
// check box caption.
struct EventSwitchRecord {
    uint32_t bit;
    uint32_t categories;
    std::array<const char*, 2> hexNames;
    const char* caption;
};

inline constexpr std::array<EventSwitchRecord, 4> EventSwitches{{
    {EventSwitch::HexChannel, Category::ChannelGroup, {"midi", "channel"}, "Hexadecimal"},
    {EventSwitch::HexMeta, Category::MetaGroup, {"meta"}, "Hexadecimal"},
    {EventSwitch::HexSysEx, Category::SysEx, {"sysex"}, "Hexadecimal"},
    {EventSwitch::Summary, 0, {}, "Select / Deselect"},
}};

// The row of a switch bit (one of EventSwitch), or null.
constexpr const EventSwitchRecord* findSwitch(uint32_t bit) {
    for (const EventSwitchRecord& row : EventSwitches)
        if (row.bit == bit) return &row;
    return nullptr;
}

// The switch a --hex name (lower case) sets, or null.
constexpr const EventSwitchRecord* findHexName(std::string_view name) {
    for (const EventSwitchRecord& row : EventSwitches)
        for (const char* known : row.hexNames)
            if (known && name == known) return &row;
    return nullptr;
}

// Every hex dump switch.
inline constexpr uint32_t AllHexSwitches = [] {
    uint32_t bits = 0;
    for (const EventSwitchRecord& row : EventSwitches)
        if (row.categories) bits |= row.bit;
    return bits;
}();

}  // namespace seqlens
