// The texts of the Yamaha keyboard and Clavinova messages (F0 43 73 01 ...):
// settings, guide, panel messages and the harmony echo types. Byte names
// count from F0 (b4 is the message kind, b5 onward its fields).
#pragma once

#include <cstdint>

#include "sysex/keyboard_coded_text.h"

namespace seqlens::keyboard {

// Settings (b4 = 11), fingering mode by b7 (b6 = 40).
inline constexpr CodedText FingeringModes[] = {
    {0x00, "Off "}, {0x01, "Single "}, {0x02, "Fingered "}, {0x04, "Full Keyboard "}, {0x07, "Multi Finger "},
};

// Settings, accompaniment part by b5 (b6 = 42).
inline constexpr CodedText AccompanimentParts[] = {
    {0x00, "All "}, {0x05, "Rythm "}, {0x0A, "Bass "}, {0x06, "Chord "}, {0x0D, "Pad "}, {0x07, "Phrase "},
};

// Settings, vocal harmony routing (b6 = 50): the part by b8 for b7 = 01 and b7 = 10.
inline constexpr CodedText PitchToNoteParts[] = {
    {0x00, "Right1 "}, {0x01, "Right2 "}, {0x02, "Left "}, {0x03, "Right3 "}, {0x04, "Upper "},
};
inline constexpr CodedText VocoderParts[] = {
    {0x00, "Off "}, {0x01, "Upper "}, {0x02, "Lower "},
};

// Guide (b4 = 1F): the hands by b6, the mode by b7.
inline constexpr CodedText GuideChannels[] = {
    {0x00, "RightCh=On, LeftCh=On, "},
    {0x01, "RightCh=Off, LeftCh=On, "},
    {0x02, "RightCh=On, LeftCh=Off, "},
    {0x03, "RightCh=Off, LeftCh=Off, "},
};
inline constexpr CodedText GuideModes[] = {
    {0x00, "Guide Off "}, {0x01, "Follow Lights "}, {0x02, "Any Key "}, {0x03, "Karaoke Key "}, {0x04, "Vocal Cue Time "},
};

// Harmony echo panel (b5 = 04): the settings by b7; b7 = 00 (switch or type)
// has a shape of its own and is not a row.
enum class EchoValue { Assign, OnOff, Decimal };
struct EchoSetting {
    uint32_t code;
    const char* label;
    EchoValue value;
};
inline constexpr EchoSetting EchoSettings[] = {
    {0x02, "Harmony Echo Assign ", EchoValue::Assign},
    {0x03, "Chord Note Only: ", EchoValue::OnOff},
    {0x04, "Touch Limit: ", EchoValue::Decimal},
    {0x05, "Harmony Echo Volume: ", EchoValue::Decimal},
};
inline constexpr CodedText EchoAssignments[] = {
    {0x00, "Right1"}, {0x01, "Right2"}, {0x02, "Right3"}, {0x03, "Left"}, {0x10, "Auto"}, {0x11, "Multi"},
};

// Harmony echo types by b9 (type) and b10 (variation).
struct EchoType {
    uint32_t type;
    uint32_t variation;
    const char* name;
};
inline constexpr uint32_t LastEchoType = 0x0C;
inline constexpr EchoType EchoTypes[] = {
    {0x00, 0x00, "Standard Duet"}, {0x00, 0x01, "Rock Duet"},     {0x00, 0x02, "Country Duet"},
    {0x01, 0x00, "Standard Trio"}, {0x01, 0x01, "Country Trio"},  {0x02, 0x00, "Full Chord"},
    {0x03, 0x00, "Block"},         {0x04, 0x00, "4-Way Close1"},  {0x04, 0x01, "4-Way Close2"},
    {0x05, 0x00, "4-Way Open"},    {0x06, 0x00, "1+5"},           {0x07, 0x00, "Octave"},
    {0x08, 0x00, "Strum"},         {0x09, 0x00, "Multi Assign"},  {0x0A, 0x00, "Echo"},
    {0x0B, 0x00, "Tremolo"},       {0x0C, 0x00, "Trill"},
};

// Part switches panel (b5 = 08): the part by b6, the switch kind by b7.
inline constexpr CodedText PanelParts[] = {
    {0x00, "Right1"}, {0x01, "Right2"}, {0x02, "Right3"}, {0x03, "Left"},
};
enum class SwitchValue { PartAndSwitch, LeftHold, PartAndOctave, PartVolume };
struct PartSwitch {
    uint32_t code;
    const char* format;  // "%s" fields in the order the value kind names them
    SwitchValue value;
};
inline constexpr PartSwitch PartSwitches[] = {
    {0x00, "Part %s %s ", SwitchValue::PartAndSwitch},
    {0x01, "DSP Variation %s %s ", SwitchValue::PartAndSwitch},
    {0x02, "Left Hold %s ", SwitchValue::LeftHold},
    {0x03, "Octave %s %s ", SwitchValue::PartAndOctave},
    {0x04, "Voice Set Volume %s: %i", SwitchValue::PartVolume},
    {0x08, "DSP %s %s ", SwitchValue::PartAndSwitch},
};
inline constexpr uint32_t LeftHoldPart = 0x03;
inline constexpr CodedText Octaves[] = {
    {0x3E, "-2"}, {0x3F, "-1"}, {0x40, "0"}, {0x41, "1"}, {0x42, "2"},
};

// Score and lesson display panel (b5 = 12), by b7. Every value that has no
// name reads "?".
inline constexpr CodedText OffOnQuery[] = {{0x00, "OFF"}, {0x7F, "ON"}};
inline constexpr CodedText ScoreSizes[] = {
    {0x00, "small "}, {0x01, "medium "}, {0x02, "large "}, {0x03, "very large "},
};
inline constexpr CodedText QuantizeSteps[] = {
    {0x00, "1/4 "}, {0x01, "1/8 "}, {0x02, "1/16 "}, {0x03, "1/32 "},
};
inline constexpr CodedText NoteNameSystems[] = {
    {0x00, "ABC "}, {0x01, "Fixed Do "}, {0x02, "Movable Do "},
};
// A score channel: b8 0..0F is the channel b8 + 1, else one of these.
inline constexpr uint32_t LastScoreChannel = 0x0F;
inline constexpr CodedText ScoreChannelChoices[] = {{0x7E, "OFF "}, {0x7F, "AUTO "}};

enum class ScoreValue { Named, Channel };
struct ScoreSetting {
    uint32_t code;
    const char* label;
    ScoreValue value;
    std::span<const CodedText> names;  // for Named
};
inline constexpr ScoreSetting ScoreSettings[] = {
    {0x00, "Left Part ", ScoreValue::Named, OffOnQuery},
    {0x01, "Right Part ", ScoreValue::Named, OffOnQuery},
    {0x02, "Lyrics Part Score ", ScoreValue::Named, OffOnQuery},
    {0x03, "Chord Part Score ", ScoreValue::Named, OffOnQuery},
    {0x04, "Note Names Score ", ScoreValue::Named, OffOnQuery},
    {0x05, "Score representation ", ScoreValue::Named, ScoreSizes},
    {0x06, "Left channel ", ScoreValue::Channel, {}},
    {0x07, "Right channel ", ScoreValue::Channel, {}},
    {0x08, "Quantize Triole ", ScoreValue::Named, OffOnQuery},
    {0x09, "Quantize ", ScoreValue::Named, QuantizeSteps},
    {0x0A, "Note Names ", ScoreValue::Named, NoteNameSystems},
    {0x0B, "Note colour ", ScoreValue::Named, OffOnQuery},
};

// Song control panel (b5 = 19), by b8.
inline constexpr CodedText SongControls[] = {
    {0x00, "Play Start "}, {0x01, "Play Stop "}, {0x02, "Play Pause "},
};

// Keyboard display (b5 = 09, b6 = 00): the action by b7 and b8, and for the
// save to a medium by b9 as well.
inline constexpr uint32_t AnyMedium = 0x100;
struct DisplayAction {
    uint32_t b7;
    uint32_t b8;
    uint32_t b9;  // AnyMedium: not looked at
    const char* text;
};
inline constexpr DisplayAction DisplayActions[] = {
    {0x00, 0x00, AnyMedium, " Copy"},
    {0x01, 0x00, AnyMedium, " Save FD"},
    {0x02, 0x01, 0x02, " Save HD"},
    {0x02, 0x01, 0x03, " Save Smart Media or USB"},
    {0x02, 0x01, 0x04, " Save USB Device"},
};

}  // namespace seqlens::keyboard
