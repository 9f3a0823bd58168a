#include "cli/jsonl_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <rapidjson/internal/dtoa.h>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/chunk_events.h"
#include "events/meta_events.h"
#include "events/names.h"
#include "events/rpn_events.h"
#include "reader/source.h"
#include "refdata/gm_names.h"
#include "refdata/instrument_definition.h"
#include "render/summary.h"
#include "sysex/manufacturers.h"
#include "sysex/sysex_event.h"
#include "sysex/sysex_family.h"

namespace seqlens {
namespace {

// How a byte of a text is written in a JSON string: 0 as it is (below 80,
// else as the two bytes of its code point in UTF-8), a letter after a
// backslash, or 'u' as \u00XX.
constexpr std::array<char, 256> EscapeLetters = [] {
    std::array<char, 256> letters{};
    for (int c = 0; c < 0x20; ++c) letters[c] = 'u';
    letters['\b'] = 'b';
    letters['\t'] = 't';
    letters['\n'] = 'n';
    letters['\f'] = 'f';
    letters['\r'] = 'r';
    letters['"'] = '"';
    letters['\\'] = '\\';
    return letters;
}();

// The bytes a byte of a text gains when it is written in a JSON string.
constexpr std::array<uint8_t, 256> EscapeGrowth = [] {
    std::array<uint8_t, 256> growth{};
    for (int c = 0; c < 256; ++c)
        growth[c] = EscapeLetters[c] == 'u' ? 5 : EscapeLetters[c] != 0 || c >= 0x80 ? 1 : 0;
    return growth;
}();

// Escapes the bytes of `out` from `start` on as the content of a JSON string,
// in place: the text grows by what the escapes add, moved from the back. A
// text is so escaped once, where it was built.
void escapeFrom(std::string& out, size_t start) {
    size_t growth = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    for (size_t i = start; i < out.size(); ++i) growth += EscapeGrowth[bytes[i]];
    if (growth == 0) return;
    static constexpr char Hex[] = "0123456789ABCDEF";
    size_t from = out.size();
    out.resize(from + growth);
    char* text = out.data();
    size_t to = out.size();
    while (to > from) {  // the bytes in front of the first escape stay where they are
        auto c = static_cast<unsigned char>(text[--from]);
        char letter = EscapeLetters[c];
        if (letter == 'u') {
            text[--to] = Hex[c & 15];
            text[--to] = Hex[c >> 4];
            text[--to] = '0';
            text[--to] = '0';
            text[--to] = 'u';
            text[--to] = '\\';
        } else if (letter != 0) {
            text[--to] = letter;
            text[--to] = '\\';
        } else if (c >= 0x80) {
            text[--to] = static_cast<char>(0x80 | (c & 0x3F));
            text[--to] = static_cast<char>(0xC0 | (c >> 6));
        } else {
            text[--to] = static_cast<char>(c);
        }
    }
}

// Writes the members of JSON objects and the elements of arrays onto the
// end of a text, without blanks: a comma goes before each but the first of
// its object or array. Keys, numbers and plain texts are gathered by a
// LineBuilder and go on in one piece; a text that needs escapes is escaped
// where it lies at the end of the text. Everything is on the text after
// flush().
class JsonText {
public:
    explicit JsonText(std::string& out) : out_(out), piece_(out) {}

    void open() { put('{'); }
    void close() { put('}'); }
    // `name`: one of this program's own short keys.
    void key(std::string_view name) {
        if (needsComma()) piece_.ch(',');
        piece_.ch('"').text(name).ch('"').ch(':');
        last_ = ':';
    }
    void number(std::string_view name, int64_t value) {
        key(name);
        integer(value);
    }
    void real(std::string_view name, double value) {
        key(name);
        char* at = piece_.room(32);
        piece_.advance(static_cast<size_t>(rapidjson::internal::dtoa(value, at) - at));
        last_ = '0';
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        piece_.flush();
        appendJsonString(out_, value);
        last_ = '"';
    }
    // A text of letters, digits and punctuation that needs no escapes (a
    // time stamp, a name of this program's own).
    void plainText(std::string_view name, std::string_view value) {
        key(name);
        piece_.ch('"').text(value).ch('"');
        last_ = '"';
    }
    void flag(std::string_view name, bool value) {
        key(name);
        piece_.text(value ? std::string_view("true") : std::string_view("false"));
        last_ = 'e';
    }
    void null(std::string_view name) {
        key(name);
        piece_.text("null");
        last_ = 'l';
    }
    void openArray(std::string_view name) {
        key(name);
        put('[');
    }
    void element(int64_t value) {
        if (needsComma()) piece_.ch(',');
        integer(value);
    }
    void closeArray() { put(']'); }
    // Before an object that is an element of an array.
    void nextElement() {
        if (needsComma()) put(',');
    }
    // Ends the line and puts everything on the text.
    void endLine() {
        put('\n');
        piece_.flush();
    }
    // The key of a string value whose content the caller appends to the
    // text and closeText escapes; returns where the content begins.
    size_t openText(std::string_view name) {
        key(name);
        put('"');
        piece_.flush();
        return out_.size();
    }
    void closeText(size_t start) {
        escapeFrom(out_, start);
        put('"');
    }

private:
    void put(char c) {
        piece_.ch(c);
        last_ = c;
    }
    void integer(int64_t value) {
        piece_.decimal(value);
        last_ = '0';
    }
    bool needsComma() const { return last_ != '{' && last_ != '['; }

    std::string& out_;
    LineBuilder piece_;
    char last_ = '{';  // the last character written: no comma after '{' and '['
};

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out.append("\"", 1);
    size_t start = out.size();
    out.append(text);
    escapeFrom(out, start);
    out.append("\"", 1);
}

const char* jsonSysExFamily(SysExFamily family) {
    switch (family) {
        case SysExFamily::UniversalNonRealTime:
        case SysExFamily::UniversalRealTime: return "universal";
        case SysExFamily::Roland: return "gs";
        case SysExFamily::XgBulkDump:
        case SysExFamily::XgParameter:
        case SysExFamily::XgDumpRequest: return "xg";
        case SysExFamily::XgEffect: return "xg_effect";
        case SysExFamily::XgVocalHarmony: return "vocal_harmony";
        case SysExFamily::KeyboardStartStop:
        case SysExFamily::Keyboard: return "keyboard";
        case SysExFamily::StyleType:
        case SysExFamily::StyleControl: return "style";
        case SysExFamily::YamahaOther:
        case SysExFamily::Other: break;
    }
    return "other";
}

namespace {

const char* manufacturerText(uint8_t id) {
    switch (id) {
        case 0x7E: return "universal non-real-time";
        case 0x7F: return "universal real-time";
        default: return manufacturerName(id);
    }
}

// The text of a name table entry after its number and blank ("007 Main Volume").
std::string_view afterNumber(const char* entry) {
    std::string_view text(entry);
    size_t blank = text.find(' ');
    return blank == std::string_view::npos ? text : text.substr(blank + 1);
}

// The fields of one event after its place and time, and the summary.
class EventFields {
public:
    EventFields(JsonText& json, SourceContext& ctx, const SysExDescription* described)
        : json_(json), ctx_(ctx), described_(described) {}

    void fields(const CMidiEvent& e);

private:
    void channelFields(const CMidiEvent& e);
    void metaFields(const CMetaEvent& e);
    void sysExFields(const CMidiEvent& e);
    void noteFields(const CMidiEvent& e);
    InstrumentDefinitionFile* definition() const {
        return ctx_.env.definitionInUse ? ctx_.env.instruments : nullptr;
    }

    JsonText& json_;
    SourceContext& ctx_;
    // What the decoder made of a SysEx event's message (null for other events).
    const SysExDescription* described_;
    // Names looked up again for the fields: their messages are told when the
    // line is built, so these lookups keep theirs here.
    NullMessageSink quiet_;
};

void EventFields::fields(const CMidiEvent& e) {
    json_.plainText("kind", jsonKindName(e));
    const EventKindRecord* row = e.kindRow();
    if (!row) return;
    if (row->chunkId) {
        json_.text("chunk", std::string_view(reinterpret_cast<const char*>(e.data()), e.length() < 4 ? 0 : 4));
        if (e.kind() == EventKind::MThd) {
            const auto& header = static_cast<const CMThdEvent&>(e);
            json_.number("format", header.format());
            json_.number("tracks", header.numberOfTracks());
            json_.number("division", header.division());
        }
        return;
    }
    if (row->metaKind) {
        metaFields(static_cast<const CMetaEvent&>(e));
        return;
    }
    switch (e.kind()) {
        case EventKind::Rpn:
        case EventKind::Nrpn: {
            // The controllers gathered into one parameter change.
            const auto& group = static_cast<const CParameterNumberEvent&>(e);
            bool registered = e.kind() == EventKind::Rpn;
            json_.number("channel", group.channel() + 1);
            json_.plainText("parameter_type", registered ? "rpn" : "nrpn");
            json_.number("parameter", group.parameterNumber());
            json_.number("value", group.dataValue());
            InstrumentDefinitionFile* names = definition();
            if (names && names->namesParameters()) {
                std::string name = registered ? names->LookupRpnName(group.parameterNumber(), quiet_)
                                              : names->LookupNrpnName(group.parameterNumber(), quiet_);
                json_.text("parameter_name", name);
            }
            return;
        }
        case EventKind::SysEx: sysExFields(e); return;
        case EventKind::System: {
            // System common and real-time: the status byte and its value.
            const auto& system = static_cast<const CSystemEvent&>(e);
            json_.number("status", system.status());
            if (system.status() == 0xF2) json_.number("value", e.byteAt(1) + e.byteAt(2) * 128);
            else if (system.status() == 0xF1 || system.status() == 0xF3) json_.number("value", e.byteAt(1));
            return;
        }
        default:
            if (row->channelKind) channelFields(e);
            return;
    }
}

void EventFields::noteFields(const CMidiEvent& e) {
    int note = e.byteAt(1);
    json_.number("note", note);
    // The note's name without the blank of a two-character name.
    NoteNameParts parts = noteNameParts(note);
    std::string name;
    LineBuilder(name).cstr(parts.pitchClass).decimal(parts.octave);
    json_.plainText("note_name", name);
}

void EventFields::channelFields(const CMidiEvent& e) {
    json_.number("channel", e.channel() + 1);
    InstrumentDefinitionFile* names = definition();
    switch (e.kind()) {
        case EventKind::NoteOff:
            noteFields(e);
            json_.number("velocity", e.byteAt(2));
            return;
        case EventKind::NoteOn: {
            noteFields(e);
            json_.number("velocity", e.byteAt(2));
            const auto& on = static_cast<const CNoteOnEvent&>(e);
            if (names && on.bank.isPercussion()) {
                PatchNames found;
                names->LookupPatchNames(on.bank.bankNumber(), on.bank.program, e.byteAt(1), found, quiet_);
                json_.text("key_name", found.note);
            }
            return;
        }
        case EventKind::Aftertouch:
            noteFields(e);
            json_.number("value", e.byteAt(2));
            return;
        case EventKind::ControlChange: {
            int controller = e.byteAt(1);
            json_.number("controller", controller);
            if (controller < 128) json_.text("controller_name", afterNumber(controllerName(controller)));
            json_.number("value", e.byteAt(2));
            return;
        }
        case EventKind::ProgramChange: {
            const BankProgram& bank = static_cast<const CProgramChangeEvent&>(e).bank;
            json_.number("program", e.byteAt(1));
            if (bank.bankMsb >= 0) {
                json_.number("bank_msb", bank.bankMsb);
                json_.number("bank_lsb", bank.bankLsb);
            }
            if (names) {
                PatchNames found;
                names->LookupPatchNames(bank.bankNumber(), bank.program, -1, found, quiet_);
                json_.text("bank_name", found.bank);
                json_.text("program_name", found.patch);
            } else {
                json_.text("program_name", afterNumber(gmProgramName(e.byteAt(1))));
            }
            return;
        }
        case EventKind::ChannelPressure: json_.number("value", e.byteAt(1)); return;
        case EventKind::PitchWheel: json_.number("value", (e.byteAt(2) - 64) * 128 + e.byteAt(1)); return;
        default: return;
    }
}

void EventFields::metaFields(const CMetaEvent& e) {
    switch (e.metaTypeByte()) {
        case 0x00: json_.number("value", e.payloadAt(0) * 256 + e.payloadAt(1)); return;
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07: {
            // Up to a zero byte, as the line shows it.
            std::string_view payload(reinterpret_cast<const char*>(e.payload()),
                                     static_cast<size_t>(e.payloadLength()));
            json_.text("text", payload.substr(0, payload.find('\0')));
            return;
        }
        case 0x20: json_.number("value", e.payloadAt(0)); return;
        case 0x21: json_.number("port", e.payloadAt(0)); return;
        case 0x51: {
            int32_t tempo = static_cast<const CTempoEvent&>(e).microsecondsPerQuarter();
            json_.number("tempo_us", tempo);
            json_.real("bpm", tempo > 0 ? 60000000.0 / tempo : 0.0);
            return;
        }
        case 0x54:
            json_.number("hours", e.payloadAt(0));
            json_.number("minutes", e.payloadAt(1));
            json_.number("seconds", e.payloadAt(2));
            json_.number("frames", e.payloadAt(3));
            json_.number("subframes", e.payloadAt(4));
            return;
        case 0x58: {
            const auto& signature = static_cast<const CTimeSignatureEvent&>(e);
            json_.number("numerator", e.payloadAt(0));
            json_.number("denominator", signature.newDenominator());
            return;
        }
        case 0x59:
            json_.number("key", static_cast<int8_t>(e.payloadAt(0)));
            json_.flag("minor", e.payloadAt(1) != 0);
            return;
        case 0x7F: {
            json_.openArray("bytes");
            const uint8_t* payload = e.payload();
            for (int32_t i = 0; i < e.payloadLength(); ++i) json_.element(payload[i]);
            json_.closeArray();
            return;
        }
        default: return;
    }
}

void EventFields::sysExFields(const CMidiEvent& e) {
    std::span<const uint8_t> body = e.body();
    uint8_t id = body.empty() ? 0 : body[0];
    json_.text("manufacturer", manufacturerText(id));
    json_.number("manufacturer_id", id);
    json_.plainText("family", jsonSysExFamily(sysExFamily(body)));
    if (described_ && !described_->parameter.empty()) {
        json_.text("parameter", described_->parameter);
        json_.text("value_text", described_->value);
    }
    // The message from F0: in a MIDI file without the length field after F0.
    json_.openArray("bytes");
    json_.element(0xF0);
    for (uint8_t b : body) json_.element(b);
    json_.closeArray();
}

}  // namespace

void JsonLinesFormat::append(CMidiEvent& e, const EventPlace& place, SourceContext& ctx, bool hex,
                             std::string& block) const {
    // Mostly the line is built where it goes, after the fields. It is built
    // first when fields need what building it finds: a SysEx line and its
    // parameter come from one decoding, and the names of an instrument
    // definition are looked up for the fields after the line (a lookup that
    // fails tells its message once and leaves the definition unusable).
    std::string firstLine;
    std::optional<SysExDescription> described;
    const bool lineFirst = e.kind() == EventKind::SysEx || ctx.env.definitionInUse;
    if (e.kind() == EventKind::SysEx) described = static_cast<const SysExEvent&>(e).appendDescribed(ctx, firstLine);
    else if (lineFirst) e.appendLine(ctx, firstLine);

    JsonText json(block);
    json.open();
    json.number("pos", static_cast<int64_t>(e.filePosition()) + source_.layout().dataOffset);
    json.number("track", place.chunk);
    json.number("ticks", place.ticks);
    char stamp[TimeStamp::TextCapacity];
    json.plainText("time", std::string_view(stamp, e.time().write(stamp)));
    json.number("bar", e.time().bar);
    json.number("beat", e.time().beat);
    json.number("tick", e.time().tick);
    EventFields(json, ctx, described ? &*described : nullptr).fields(e);
    // The line is built where it goes and escaped there.
    size_t line = json.openText("line");
    if (lineFirst) block.append(firstLine);
    else e.appendLine(ctx, block);
    json.closeText(line);
    if (hex) {
        size_t dump = json.openText("hex");
        e.appendHexDump(block);
        if (block.size() > dump && block.back() == '\n') block.pop_back();
        json.closeText(dump);
    }
    json.close();
    json.endLine();
}

void JsonLinesFormat::writeSummary(CMidiSource& source, LineWriter& out) const {
    const SourceContext& ctx = source.context();
    const SummaryState& s = ctx.summary;
    const SourceLayout& layout = source.layout();
    std::string line;
    JsonText json(line);
    json.open();
    json.key("summary");
    json.open();
    const char* kind = "other";
    switch (ctx.fileKind) {
        case FileKind::Midi: kind = "midi"; break;
        case FileKind::Style: kind = "style"; break;
        case FileKind::SysExBank: kind = "sysex_bank"; break;
        default: break;
    }
    json.plainText("file_kind", kind);
    if (layout.smfFormatCode == SmfFormatCode::Format0) json.number("format", 0);
    else if (layout.smfFormatCode == SmfFormatCode::Format1) json.number("format", 1);
    else json.null("format");
    json.number("tracks", ctx.numberOfTracks);
    json.number("chunks", s.chunkCount);
    json.number("ppqn", ctx.timeBase.ppqn);
    json.number("bpm", summaryBeatsPerMinute(ctx));
    json.number("clocks_per_second", ctx.clocksPerSecond);
    if (layout.smfFormatCode == SmfFormatCode::Format0) json.number("clocks_in_song", layout.trackTickCount);
    json.text("song_name", s.songName);
    json.text("copyright", s.copyright);
    char stamp[TimeStamp::TextCapacity];
    json.plainText("last_time", std::string_view(stamp, ctx.latestTime.write(stamp)));

    SummaryContents c = summaryContents(source);
    json.key("contents");
    json.open();
    const std::pair<const char*, bool> contents[] = {
        {"gm", c.gm},         {"xg", c.xg},         {"xf", c.xf},
        {"gs", c.gs},         {"gm2", c.gm2},       {"lyrics", c.lyrics},
        {"chords", c.chords}, {"yamaha_style", c.yamahaStyle}, {"ots", c.ots},
        {"music_finder", c.musicFinder},            {"unknown_patches", c.unknownPatches},
    };
    for (const auto& [name, present] : contents) json.flag(name, present);
    json.close();

    json.key("counts");
    json.open();
    const std::pair<const char*, int32_t> counts[] = {
        {"note_on", s.noteOnTotal},     {"note_off", s.noteOffTotal},   {"control_change", s.controlChange},
        {"rpn", s.rpn},                 {"nrpn", s.nrpn},               {"aftertouch", s.aftertouch},
        {"channel_pressure", s.channelPressure}, {"pitch_wheel", s.pitchWheel},
        {"program_change", s.programChange},     {"meta", s.metaEvents}, {"sysex", s.sysEx},
    };
    for (const auto& [name, count] : counts) json.number(name, count);
    json.close();

    // Channels with notes, as the summary lists them.
    json.openArray("channels");
    for (size_t channel = 0; channel < s.noteOn.size(); ++channel) {
        if (s.noteOn[channel] < 1 && s.noteOff[channel] < 1) continue;
        json.nextElement();
        json.open();
        json.number("channel", static_cast<int64_t>(channel) + 1);
        json.number("note_on", s.noteOn[channel]);
        json.number("note_off", s.noteOff[channel]);
        json.close();
    }
    json.closeArray();
    if (layout.smfFormatCode == SmfFormatCode::Format0) {
        json.key("polyphony");
        json.open();
        json.number("max", s.polyphonyMax);
        json.text("time", s.polyphonyTime);
        json.close();
    }
    json.close();
    json.close();
    json.endLine();
    out.writeLines(line);
}

}  // namespace seqlens
