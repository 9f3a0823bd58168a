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
    int16_t channel() const override { return static_cast<int16_t>(byteAt(0) & 15); }
    uint32_t channelBits() const override { return ChannelBit(channel()) | kindBit(); }

protected:
    virtual uint32_t kindBit() const = 0;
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
    CNoteOffEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::NoteOff; }
    int16_t kindCode() const override { return KindCode::NoteOff; }
    int16_t keyNumber() const override { return byteAt(1); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::Notes; }
};

class CNoteOnEvent : public CChannelEvent {
public:
    CNoteOnEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::NoteOn; }
    int16_t kindCode() const override { return KindCode::NoteOn; }
    int16_t keyNumber() const override { return byteAt(1); }
    bool usesDrumBank() const override { return bank.isPercussion(); }

    // The bank and program of the channel's last program change (copied by the reader).
    BankProgram bank;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::Notes; }
};

class CAftertouchEvent : public CChannelEvent {
public:
    CAftertouchEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::Aftertouch; }
    int16_t kindCode() const override { return KindCode::Aftertouch; }
    int16_t keyNumber() const override { return byteAt(1); }

    // -1 / -1 / -1 until the reader copies the channel's last program change.
    BankProgram bank{-1, -1, -1};

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::Aftertouch; }
};

class CControlChangeEvent : public CChannelEvent {
public:
    CControlChangeEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::ControlChange; }
    int16_t kindCode() const override { return KindCode::ControlChange; }
    uint8_t controller() const { return byteAt(1); }
    uint8_t value() const { return byteAt(2); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::ControlChange; }
};

class CProgramChangeEvent : public CChannelEvent {
public:
    CProgramChangeEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::ProgramChange; }
    int16_t kindCode() const override { return KindCode::ProgramChange; }

    // Filled in by the reader: the bank in force and this program.
    BankProgram bank;

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::ProgramChange; }
};

class CChannelPressureEvent : public CChannelEvent {
public:
    CChannelPressureEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::ChannelPressure; }
    int16_t kindCode() const override { return KindCode::ChannelPressure; }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::ChannelPressure; }
};

class CPitchWheelEvent : public CChannelEvent {
public:
    CPitchWheelEvent(SourceContext& ctx, const EventOrigin& origin);
    uint32_t categoryMask() const override { return Category::PitchWheel; }
    int16_t kindCode() const override { return KindCode::PitchWheel; }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
    uint32_t kindBit() const override { return KindBit::PitchWheel; }
};

// System common and real-time messages: F1, F2, F3, F6, F8, F9, FA, FB, FC, FE.
// One class; the status byte is the kind (type codes 11..20).
class CSystemEvent : public CMidiEvent {
public:
    using CMidiEvent::CMidiEvent;
    uint32_t categoryMask() const override { return Category::System; }
    int16_t kindCode() const override;
    uint8_t status() const { return byteAt(0); }

protected:
    void buildLine(SourceContext& ctx, std::string& line) override;
};

}  // namespace seqlens
