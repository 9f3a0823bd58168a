#include "events/channel_events.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/text.h"
#include "events/names.h"
#include "refdata/gm_names.h"
#include "refdata/instrument_definition.h"

namespace seqlens {

CNoteOffEvent::CNoteOffEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin) {
    countOne(ctx.summary.noteOffTotal);
    countOne(ctx.summary.noteOff[byteAt(0) & 15u]);
}

CNoteOnEvent::CNoteOnEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin),
      bank(BankProgram::defaultsFor(byteAt(0) & 15)) {
    SummaryState& s = ctx.summary;
    countOne(s.noteOnTotal);
    countOne(s.noteOn[byteAt(0) & 15u]);
    // Notes sounding in list order; meaningful for format 0 only.
    int32_t sounding = s.noteOnTotal - s.noteOffTotal;
    if (sounding > s.polyphonyMax) {
        s.polyphonyMax = sounding;
        s.polyphonyTime = timeText();
    }
}

CAftertouchEvent::CAftertouchEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin) {
    countOne(ctx.summary.aftertouch);
}

CControlChangeEvent::CControlChangeEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin) {
    countOne(ctx.summary.controlChange);
}

CProgramChangeEvent::CProgramChangeEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin),
      bank(BankProgram::defaultsFor(byteAt(0) & 15)) {
    countOne(ctx.summary.programChange);
}

CChannelPressureEvent::CChannelPressureEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin) {
    countOne(ctx.summary.channelPressure);
}

CPitchWheelEvent::CPitchWheelEvent(SourceContext& ctx, const EventOrigin& origin)
    : CChannelEvent(ctx, origin) {
    countOne(ctx.summary.pitchWheel);
}

InstrumentDefinitionFile* definitionInUse(SourceContext& ctx) {
    return ctx.env.definitionInUse ? ctx.env.instruments : nullptr;
}

namespace {

// The names a definition gives a bank, program and (for note >= 0) drum key.
PatchNames lookupPatch(InstrumentDefinitionFile& definition, SourceContext& ctx, const BankProgram& bank,
                       int32_t note) {
    PatchNames names;
    definition.LookupPatchNames(bank.bankNumber(), bank.program, note, names, ctx.sink());
    if (names.unknownPatch) ctx.lineFacts.unknownName();
    return names;
}

// How a controller value is shown.
enum class ControllerValue { Plain, Switch, Centred };

ControllerValue valueRuleOf(int controller) {
    if (controller >= 64 && controller <= 67) return ControllerValue::Switch;
    if (controller >= 71 && controller <= 74) return ControllerValue::Centred;
    return ControllerValue::Plain;
}

}  // namespace

// The lines of channel messages are built field by field: there are
// millions of them. Every one starts "<time>\tchan <%2.2d>\t<kind>\t".

namespace {

LineBuilder& channelHead(LineBuilder& b, const CChannelEvent& event, std::string_view kind) {
    putTime(b, event.time()).text("\tchan ").zeroPadded(event.channel() + 1, 2).ch('\t').text(kind).ch('\t');
    return b;
}

// "note %s%i%s" of every note a data byte can give, built once from the
// note names: notes are the bulk of every file.
struct NoteFields {
    static constexpr int Notes = 128;
    std::array<std::array<char, 16>, Notes> text{};
    std::array<uint8_t, Notes> length{};
};

const NoteFields& noteFields() {
    static const NoteFields fields = [] {
        NoteFields built;
        for (int note = 0; note < NoteFields::Notes; ++note) {
            std::string field = "note " + NoteName(note);
            size_t n = std::min(field.size(), built.text[0].size());
            std::copy_n(field.data(), n, built.text[note].data());
            built.length[note] = static_cast<uint8_t>(n);
        }
        return built;
    }();
    return fields;
}

// "note %s%i%s" with the parts of the note name.
LineBuilder& noteField(LineBuilder& b, int note) {
    if (note >= 0 && note < NoteFields::Notes) {
        // The whole entry is copied (one fixed-size move), the line takes its length.
        const NoteFields& fields = noteFields();
        std::memcpy(b.room(sizeof fields.text[note]), fields.text[note].data(), sizeof fields.text[note]);
        b.advance(fields.length[note]);
        return b;
    }
    NoteNameParts name = noteNameParts(note);
    return b.text("note ").cstr(name.pitchClass).decimal(name.octave).cstr(name.pad);
}

}  // namespace

void CNoteOffEvent::buildLine(SourceContext&, std::string& line) {
    LineBuilder b(line);
    noteField(channelHead(b, *this, "Note Off"), byteAt(1));
}

void CNoteOnEvent::buildLine(SourceContext& ctx, std::string& line) {
    int note = byteAt(1);
    int velocity = byteAt(2);
    if (velocity == 0) {
        LineBuilder b(line);
        noteField(channelHead(b, *this, "Note Off"), note);
        return;
    }
    InstrumentDefinitionFile* definition = definitionInUse(ctx);
    if (usesDrumBank() && definition) {
        PatchNames names = lookupPatch(*definition, ctx, bank, note);
        LineBuilder b(line);
        noteField(channelHead(b, *this, "Note On "), note).text(" \"").text(names.note.c_str()).text("\"\tvel ");
        b.zeroPadded(velocity, 3);
        return;
    }
    LineBuilder b(line);
    noteField(channelHead(b, *this, "Note On "), note).text("\tvel ").zeroPadded(velocity, 3);
}

void CAftertouchEvent::buildLine(SourceContext& ctx, std::string& line) {
    int note = byteAt(1);
    int pressure = byteAt(2);
    if (bank.isPercussion()) {
        // Without a definition the drum name stays empty: the quotes show anyway.
        std::string drum;
        if (InstrumentDefinitionFile* definition = definitionInUse(ctx))
            drum = lookupPatch(*definition, ctx, bank, note).note;
        LineBuilder b(line);
        noteField(channelHead(b, *this, "Aftertouch"), note).text(" \"").text(drum.c_str()).text("\"\tpress ");
        b.zeroPadded(pressure, 3);
        return;
    }
    LineBuilder b(line);
    noteField(channelHead(b, *this, "Aftertouch"), note).text("\tpress ").zeroPadded(pressure, 3);
}

void CControlChangeEvent::buildLine(SourceContext&, std::string& line) {
    int number = controller();
    int v = value();
    LineBuilder b(line);
    channelHead(b, *this, "ControlChange").ch('"');
    // A malformed file can carry a controller byte above 127: it is named
    // like the unassigned controllers.
    if (number < 128)
        b.cstr(controllerName(number));
    else
        b.zeroPadded(number, 3).text(" Unknown Controller");
    b.text("\"\t");
    switch (valueRuleOf(number)) {
        case ControllerValue::Switch: b.text(v < 64 ? "OFF" : "ON"); return;
        case ControllerValue::Centred: b.padded(v - 64, 4, 3); return;
        case ControllerValue::Plain: b.padded(v, 4, 3); return;
    }
}

void CProgramChangeEvent::buildLine(SourceContext& ctx, std::string& line) {
    if (InstrumentDefinitionFile* definition = definitionInUse(ctx)) {
        PatchNames names = lookupPatch(*definition, ctx, bank, -1);
        LineBuilder b(line);
        channelHead(b, *this, "ProgramChange").ch('"').text(names.bank.c_str()).text("\"\t\"");
        b.text(names.patch.c_str()).ch('"');
        return;
    }
    LineBuilder b(line);
    channelHead(b, *this, "ProgramChange").text(" voice ").zeroPadded(bank.program + 1, 2);
}

void CChannelPressureEvent::buildLine(SourceContext&, std::string& line) {
    LineBuilder b(line);
    channelHead(b, *this, "ChannelPressure").text("press ").zeroPadded(byteAt(1), 3);
}

void CPitchWheelEvent::buildLine(SourceContext&, std::string& line) {
    // 0 at the centre, -8192 (00 00) .. 8191 (7F 7F)
    int32_t pitch = (byteAt(2) - 64) * 128 + byteAt(1);
    LineBuilder b(line);
    channelHead(b, *this, "PitchWheel").decimal(pitch);
}

namespace {

// What follows the name of a system message.
enum class SystemValue { None, DataByte, FourteenBit };

// Status byte, name and the label of the value shown after it.
struct SystemMessage {
    uint8_t status;
    const char* name;
    const char* valueLabel;
    SystemValue value;
};

constexpr SystemMessage SystemMessages[] = {
    {0xF1, "QuarterFrame", "Timecode Value", SystemValue::DataByte},
    {0xF2, "PositionPointer", "Midi Beat", SystemValue::FourteenBit},
    {0xF3, "SongSelect", "Song", SystemValue::DataByte},
    {0xF6, "TuneRequest", "", SystemValue::None},
    {0xF8, "MidiClock", "", SystemValue::None},
    {0xF9, "Tick", "", SystemValue::None},
    {0xFA, "MidiStart", "", SystemValue::None},
    {0xFB, "MidiContinue", "", SystemValue::None},
    {0xFC, "MidiStop", "", SystemValue::None},
    {0xFE, "ActiveSense", "", SystemValue::None},
};

// The system messages in the order of their codes.
constexpr bool inCodeOrder() {
    if (std::size(SystemMessages) != SystemStatuses.size()) return false;
    for (size_t i = 0; i < SystemStatuses.size(); ++i)
        if (SystemMessages[i].status != SystemStatuses[i]) return false;
    return true;
}
static_assert(inCodeOrder(), "one line of SystemMessages per status of SystemStatuses, in their order");

const SystemMessage* findSystemMessage(uint8_t status) {
    for (const SystemMessage& message : SystemMessages)
        if (message.status == status) return &message;
    return nullptr;
}

}  // namespace

void CSystemEvent::buildLine(SourceContext&, std::string& line) {
    const SystemMessage* message = findSystemMessage(status());
    if (!message) return;
    appendFormat(line, "%s\t\"%s\"\t", timeText().c_str(), message->name);
    switch (message->value) {
        case SystemValue::None: break;
        case SystemValue::DataByte: appendFormat(line, "%s %i", message->valueLabel, byteAt(1)); break;
        case SystemValue::FourteenBit:
            appendFormat(line, "%s %i", message->valueLabel, byteAt(1) + 128 * byteAt(2));
            break;
    }
}

}  // namespace seqlens
