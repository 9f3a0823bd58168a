// Channel voice messages (8n..En) and system common / real-time messages
// (F1..FE). The reader creates them; their lines are built on first request.
#pragma once

#include "core/event.h"
#include "refdata/gm_names.h"

namespace seqlens {

class InstrumentDefinitionFile;

// The instrument definition that names programs, drum keys and parameter
// numbers, or null while the user has chosen none.
InstrumentDefinitionFile* definitionInUse(SourceContext& ctx);

// Common base of the seven channel-message classes.
class CChannelEvent : public CMidiEvent {
public:
    using CMidiEvent::CMidiEvent;
};

// Bank select MSB / LSB and program in force for a channel. -1 / 0 / -1 by
// default, MSB -2 on channel index 9 (General MIDI percussion).
struct BankProgram {
    int32_t bankMsb = -1;
    int32_t bankLsb = 0;
    int32_t program = -1;

    static BankProgram defaultsFor(int channel) { return BankProgram{channel == 9 ? -2 : -1, 0, -1}; }
    // MSB x 128 + LSB: -128 General MIDI, -256 General MIDI percussion.
    int32_t bankNumber() const { return bankMsb * 128 + bankLsb; }
    // Banks whose programs are drum kits: MSB 64, 126 or 127 with LSB 0, and
    // General MIDI percussion on channel 10.
    bool isPercussion() const { return isPercussionBank(bankNumber()); }
};

class CNoteOffEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::NoteOff;
    CNoteOffEvent(SourceContext& ctx, const EventOrigin& origin);
    int16_t keyNumber() const override { return byteAt(1); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CNoteOnEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::NoteOn;
    CNoteOnEvent(SourceContext& ctx, const EventOrigin& origin);
    int16_t keyNumber() const override { return byteAt(1); }
    bool usesDrumBank() const override { return bank.isPercussion(); }

    // The bank and program of the channel's last program change (copied by the reader).
    BankProgram bank;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CAftertouchEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::Aftertouch;
    CAftertouchEvent(SourceContext& ctx, const EventOrigin& origin);
    int16_t keyNumber() const override { return byteAt(1); }

    // -1 / -1 / -1 until the reader copies the channel's last program change.
    BankProgram bank{-1, -1, -1};

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CControlChangeEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::ControlChange;
    CControlChangeEvent(SourceContext& ctx, const EventOrigin& origin);
    uint8_t controller() const { return byteAt(1); }
    uint8_t value() const { return byteAt(2); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CProgramChangeEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::ProgramChange;
    CProgramChangeEvent(SourceContext& ctx, const EventOrigin& origin);

    // Filled in by the reader: the bank in force and this program.
    BankProgram bank;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CChannelPressureEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::ChannelPressure;
    CChannelPressureEvent(SourceContext& ctx, const EventOrigin& origin);

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

class CPitchWheelEvent : public CChannelEvent {
public:
    static constexpr EventKind Kind = EventKind::PitchWheel;
    CPitchWheelEvent(SourceContext& ctx, const EventOrigin& origin);

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// System common and real-time messages: F1, F2, F3, F6, F8, F9, FA, FB, FC, FE.
// One class; the status byte tells the message (type codes 11..20).
class CSystemEvent : public CMidiEvent {
public:
    static constexpr EventKind Kind = EventKind::System;
    using CMidiEvent::CMidiEvent;
    uint8_t status() const { return byteAt(0); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

// The events of every file's bulk keep the size they have: the event base and
// the bank of a Note On (with 8-byte pointers; the WebAssembly build's take 4).
static_assert(sizeof(void*) != 8 || sizeof(CNoteOffEvent) == 48);
static_assert(sizeof(void*) != 8 || sizeof(CControlChangeEvent) == 48);
static_assert(sizeof(void*) != 8 || sizeof(CNoteOnEvent) == 64);

}  // namespace seqlens
