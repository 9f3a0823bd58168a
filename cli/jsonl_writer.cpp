#include "cli/jsonl_writer.h"

#include <cstring>
#include <string>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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

// Texts of a file are bytes: each byte is the code point of the same number,
// so the output is valid UTF-8 and the bytes can always be recovered.
// RapidJSON transcodes from this encoding to UTF-8 while it escapes.
struct ByteText {
    using Ch = char;
    enum { supportUnicode = 1 };

    template <typename OutputStream>
    static void Encode(OutputStream& os, unsigned codepoint) {
        os.Put(static_cast<Ch>(codepoint & 0xFF));
    }
    template <typename OutputStream>
    static void EncodeUnsafe(OutputStream& os, unsigned codepoint) {
        rapidjson::PutUnsafe(os, static_cast<Ch>(codepoint & 0xFF));
    }
    template <typename InputStream>
    static bool Decode(InputStream& is, unsigned* codepoint) {
        *codepoint = static_cast<unsigned char>(is.Take());
        return true;
    }
    template <typename InputStream, typename OutputStream>
    static bool Validate(InputStream& is, OutputStream& os) {
        os.Put(is.Take());
        return true;
    }
};

using Buffer = rapidjson::StringBuffer;
using Writer = rapidjson::Writer<Buffer, ByteText, rapidjson::UTF8<>>;

}  // namespace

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

class JsonLines {
public:
    JsonLines(CMidiSource& source, const JsonOutput& out, bool crlf)
        : source_(source), ctx_(source.context()), out_(out), crlf_(crlf), json_(buffer_) {}

    // `described`: what the decoder made of a SysEx event's message (null for other events).
    void event(size_t index, std::string_view line, bool hex, const SysExDescription* described) {
        const CMidiEvent& e = source_.event(index);
        json_.StartObject();
        const EventPlace* place = source_.place(index);
        number("pos", static_cast<int64_t>(e.filePosition()) + source_.layout().dataOffset);
        number("track", place ? place->chunk : 0);
        number("ticks", place ? place->ticks : 0);
        char stamp[TimeStamp::TextCapacity];
        text("time", std::string_view(stamp, e.time().write(stamp)));
        number("bar", e.time().bar);
        number("beat", e.time().beat);
        number("tick", e.time().tick);
        described_ = described;
        fields(e);
        text("line", line);
        if (hex) {
            hex_.clear();
            e.appendHexDump(hex_);
            if (!hex_.empty() && hex_.back() == '\n') hex_.pop_back();
            text("hex", hex_);
        }
        json_.EndObject();
        endLine();
    }

    void summary();
    bool finish() {
        flush();
        return written_;
    }

private:
    void key(const char* name) { json_.Key(name, static_cast<rapidjson::SizeType>(std::strlen(name))); }
    void number(const char* name, int64_t value) {
        key(name);
        json_.Int64(value);
    }
    void text(const char* name, std::string_view value) {
        key(name);
        json_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    void flag(const char* name, bool value) {
        key(name);
        json_.Bool(value);
    }
    void byteArray(const char* name, const uint8_t* bytes, int32_t count) {
        key(name);
        json_.StartArray();
        for (int32_t i = 0; i < count; ++i) json_.Uint(bytes[i]);
        json_.EndArray();
    }
    void endLine() {
        if (crlf_) buffer_.Put('\r');
        buffer_.Put('\n');
        json_.Reset(buffer_);
        if (buffer_.GetSize() >= (size_t{1} << 16)) flush();
    }
    void flush() {
        if (written_) written_ = out_(std::string_view(buffer_.GetString(), buffer_.GetSize()));
        buffer_.Clear();
    }

    void fields(const CMidiEvent& e);
    void channelFields(const CMidiEvent& e);
    void metaFields(const CMetaEvent& e);
    void sysExFields(const CMidiEvent& e);
    void noteFields(const CMidiEvent& e);
    InstrumentDefinitionFile* definition() const {
        return ctx_.env.definitionInUse ? ctx_.env.instruments : nullptr;
    }

    CMidiSource& source_;
    SourceContext& ctx_;
    const JsonOutput& out_;
    bool written_ = true;  // no write has failed
    bool crlf_;
    Buffer buffer_;
    Writer json_;
    std::string hex_;
    const SysExDescription* described_ = nullptr;
    // Names looked up again for the fields: their messages were told when
    // the lines were built, so these lookups keep theirs here.
    NullMessageSink quiet_;
};

void JsonLines::fields(const CMidiEvent& e) {
    text("kind", jsonKindName(e));
    const EventKindRecord* row = e.kindRow();
    if (!row) return;
    if (row->chunkId) {
        text("chunk", std::string_view(reinterpret_cast<const char*>(e.data()), e.length() < 4 ? 0 : 4));
        if (e.kind() == EventKind::MThd) {
            const auto& header = static_cast<const CMThdEvent&>(e);
            number("format", e.byteAt(8) * 256 + e.byteAt(9));
            number("tracks", header.numberOfTracks());
            number("division", header.division());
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
            number("channel", group.channel() + 1);
            text("parameter_type", registered ? "rpn" : "nrpn");
            number("parameter", group.parameterNumber());
            number("value", group.dataValue());
            InstrumentDefinitionFile* names = definition();
            if (names && names->namesParameters()) {
                std::string name = registered ? names->LookupRpnName(group.parameterNumber(), quiet_)
                                              : names->LookupNrpnName(group.parameterNumber(), quiet_);
                text("parameter_name", name);
            }
            return;
        }
        case EventKind::SysEx: sysExFields(e); return;
        case EventKind::System: {
            // System common and real-time: the status byte and its value.
            const auto& system = static_cast<const CSystemEvent&>(e);
            number("status", system.status());
            if (system.status() == 0xF2) number("value", e.byteAt(1) + e.byteAt(2) * 128);
            else if (system.status() == 0xF1 || system.status() == 0xF3) number("value", e.byteAt(1));
            return;
        }
        default:
            if (row->channelKind) channelFields(e);
            return;
    }
}

void JsonLines::noteFields(const CMidiEvent& e) {
    int note = e.byteAt(1);
    number("note", note);
    std::string name = NoteName(note);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    text("note_name", name);
}

void JsonLines::channelFields(const CMidiEvent& e) {
    number("channel", e.channel() + 1);
    InstrumentDefinitionFile* names = definition();
    switch (e.kind()) {
        case EventKind::NoteOff:
            noteFields(e);
            number("velocity", e.byteAt(2));
            return;
        case EventKind::NoteOn: {
            noteFields(e);
            number("velocity", e.byteAt(2));
            const auto& on = static_cast<const CNoteOnEvent&>(e);
            if (names && on.bank.isPercussion()) {
                PatchNames found;
                names->LookupPatchNames(on.bank.bankNumber(), on.bank.program, e.byteAt(1), found, quiet_);
                text("key_name", found.note);
            }
            return;
        }
        case EventKind::Aftertouch:
            noteFields(e);
            number("value", e.byteAt(2));
            return;
        case EventKind::ControlChange: {
            int controller = e.byteAt(1);
            number("controller", controller);
            if (controller < 128) text("controller_name", afterNumber(controllerName(controller)));
            number("value", e.byteAt(2));
            return;
        }
        case EventKind::ProgramChange: {
            const BankProgram& bank = static_cast<const CProgramChangeEvent&>(e).bank;
            number("program", e.byteAt(1));
            if (bank.bankMsb >= 0) {
                number("bank_msb", bank.bankMsb);
                number("bank_lsb", bank.bankLsb);
            }
            if (names) {
                PatchNames found;
                names->LookupPatchNames(bank.bankNumber(), bank.program, -1, found, quiet_);
                text("bank_name", found.bank);
                text("program_name", found.patch);
            } else {
                text("program_name", afterNumber(gmProgramName(e.byteAt(1))));
            }
            return;
        }
        case EventKind::ChannelPressure: number("value", e.byteAt(1)); return;
        case EventKind::PitchWheel: number("value", (e.byteAt(2) - 64) * 128 + e.byteAt(1)); return;
        default: return;
    }
}

void JsonLines::metaFields(const CMetaEvent& e) {
    switch (e.metaTypeByte()) {
        case 0x00: number("value", e.payloadAt(0) * 256 + e.payloadAt(1)); return;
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
            text("text", payload.substr(0, payload.find('\0')));
            return;
        }
        case 0x20: number("value", e.payloadAt(0)); return;
        case 0x21: number("port", e.payloadAt(0)); return;
        case 0x51: {
            int32_t tempo = static_cast<const CTempoEvent&>(e).microsecondsPerQuarter();
            number("tempo_us", tempo);
            key("bpm");
            json_.Double(tempo > 0 ? 60000000.0 / tempo : 0.0);
            return;
        }
        case 0x54:
            number("hours", e.payloadAt(0));
            number("minutes", e.payloadAt(1));
            number("seconds", e.payloadAt(2));
            number("frames", e.payloadAt(3));
            number("subframes", e.payloadAt(4));
            return;
        case 0x58: {
            const auto& signature = static_cast<const CTimeSignatureEvent&>(e);
            number("numerator", e.payloadAt(0));
            number("denominator", signature.newDenominator());
            return;
        }
        case 0x59:
            number("key", static_cast<int8_t>(e.payloadAt(0)));
            flag("minor", e.payloadAt(1) != 0);
            return;
        case 0x7F: byteArray("bytes", e.payload(), e.payloadLength()); return;
        default: return;
    }
}

void JsonLines::sysExFields(const CMidiEvent& e) {
    std::span<const uint8_t> body = e.body();
    uint8_t id = body.empty() ? 0 : body[0];
    text("manufacturer", manufacturerText(id));
    number("manufacturer_id", id);
    text("family", jsonSysExFamily(sysExFamily(body)));
    if (described_ && !described_->parameter.empty()) {
        text("parameter", described_->parameter);
        text("value_text", described_->value);
    }
    // The message from F0: in a MIDI file without the length field after F0.
    key("bytes");
    json_.StartArray();
    json_.Uint(0xF0);
    for (uint8_t b : body) json_.Uint(b);
    json_.EndArray();
}

void JsonLines::summary() {
    const SummaryState& s = ctx_.summary;
    json_.StartObject();
    key("summary");
    json_.StartObject();
    const char* kind = "other";
    switch (ctx_.fileKind) {
        case FileKind::Midi: kind = "midi"; break;
        case FileKind::Style: kind = "style"; break;
        case FileKind::SysExBank: kind = "sysex_bank"; break;
        default: break;
    }
    text("file_kind", kind);
    key("format");
    if (source_.layout().smfFormatCode == SmfFormatCode::Format0) json_.Int(0);
    else if (source_.layout().smfFormatCode == SmfFormatCode::Format1) json_.Int(1);
    else json_.Null();
    number("tracks", ctx_.numberOfTracks);
    number("chunks", s.chunkCount);
    number("ppqn", ctx_.timeBase.ppqn);
    number("bpm", summaryBeatsPerMinute(ctx_));
    number("clocks_per_second", ctx_.clocksPerSecond);
    if (source_.layout().smfFormatCode == SmfFormatCode::Format0)
        number("clocks_in_song", source_.layout().trackTickCount);
    text("song_name", s.songName);
    text("copyright", s.copyright);
    char stamp[TimeStamp::TextCapacity];
    text("last_time", std::string_view(stamp, ctx_.latestTime.write(stamp)));

    SummaryContents c = summaryContents(source_);
    key("contents");
    json_.StartObject();
    const std::pair<const char*, bool> contents[] = {
        {"gm", c.gm},         {"xg", c.xg},         {"xf", c.xf},
        {"gs", c.gs},         {"gm2", c.gm2},       {"lyrics", c.lyrics},
        {"chords", c.chords}, {"yamaha_style", c.yamahaStyle}, {"ots", c.ots},
        {"music_finder", c.musicFinder},            {"unknown_patches", c.unknownPatches},
    };
    for (const auto& [name, present] : contents) flag(name, present);
    json_.EndObject();

    key("counts");
    json_.StartObject();
    const std::pair<const char*, int32_t> counts[] = {
        {"note_on", s.noteOnTotal},     {"note_off", s.noteOffTotal},   {"control_change", s.controlChange},
        {"rpn", s.rpn},                 {"nrpn", s.nrpn},               {"aftertouch", s.aftertouch},
        {"channel_pressure", s.channelPressure}, {"pitch_wheel", s.pitchWheel},
        {"program_change", s.programChange},     {"meta", s.metaEvents}, {"sysex", s.sysEx},
    };
    for (const auto& [name, count] : counts) number(name, count);
    json_.EndObject();

    // Channels with notes, as the summary lists them.
    key("channels");
    json_.StartArray();
    for (size_t channel = 0; channel < s.noteOn.size(); ++channel) {
        if (s.noteOn[channel] < 1 && s.noteOff[channel] < 1) continue;
        json_.StartObject();
        number("channel", static_cast<int64_t>(channel) + 1);
        number("note_on", s.noteOn[channel]);
        number("note_off", s.noteOff[channel]);
        json_.EndObject();
    }
    json_.EndArray();
    if (source_.layout().smfFormatCode == SmfFormatCode::Format0) {
        key("polyphony");
        json_.StartObject();
        number("max", s.polyphonyMax);
        text("time", s.polyphonyTime);
        json_.EndObject();
    }
    json_.EndObject();
    json_.EndObject();
    endLine();
}

}  // namespace

bool writeJsonLines(CMidiSource& source, const AnalysisOptions& options, const JsonOutput& out, bool crlf) {
    JsonLines json(source, out, crlf);
    if (options.eventMask == 0) return json.finish();
    SourceContext& ctx = source.context();
    std::string scratch;
    for (size_t i = 0; i < source.eventCount(); ++i) {
        CMidiEvent& event = source.event(i);
        EventShown shown = eventShown(event, options);
        if (!shown.shown) continue;
        if (event.kind() == EventKind::SysEx) {
            // The line and the parameter from one decoding.
            scratch.clear();
            SysExDescription described = static_cast<const SysExEvent&>(event).appendDescribed(ctx, scratch);
            json.event(i, scratch, shown.hex, &described);
        } else {
            json.event(i, event.lineView(ctx, scratch, &source.textStore()), shown.hex, nullptr);
        }
    }
    if (options.eventMask & EventSwitch::Summary) json.summary();
    return json.finish();
}

}  // namespace seqlens
