// The texts of the Yamaha keyboard and Clavinova messages (F0 43 73 01 ...):
// settings, guide, panel messages and the harmony echo types. Byte names
// count from F0 (b4 is the message kind, b5 onward its fields).
#pragma once

#include <cstdint>

#include "refdata/parameter_row.h"

namespace seqlens::keyboard {

// Settings (b4 = 11), fingering mode by b7 (b6 = 40).
inline constexpr CodeText FingeringModes[] = {
    {0x00, "Off "}, {0x01, "Single "}, {0x02, "Fingered "}, {0x04, "Full Keyboard "}, {0x07, "Multi Finger "},
};

// Settings, accompaniment part by b5 (b6 = 42).
inline constexpr CodeText AccompanimentParts[] = {
    {0x00, "All "}, {0x05, "Rythm "}, {0x0A, "Bass "}, {0x06, "Chord "}, {0x0D, "Pad "}, {0x07, "Phrase "},
};

// Settings, vocal harmony routing (b6 = 50): the part by b8 for b7 = 01 and b7 = 10.
inline constexpr CodeText PitchToNoteParts[] = {
    {0x00, "Right1 "}, {0x01, "Right2 "}, {0x02, "Left "}, {0x03, "Right3 "}, {0x04, "Upper "},
};
inline constexpr CodeText VocoderParts[] = {
    {0x00, "Off "}, {0x01, "Upper "}, {0x02, "Lower "},
};

// Guide (b4 = 1F): the hands by b6, the mode by b7.
inline constexpr CodeText GuideChannels[] = {
    {0x00, "RightCh=On, LeftCh=On, "},
    {0x01, "RightCh=Off, LeftCh=On, "},
    {0x02, "RightCh=On, LeftCh=Off, "},
    {0x03, "RightCh=Off, LeftCh=Off, "},
};
inline constexpr CodeText GuideModes[] = {
    {0x00, "Guide Off "}, {0x01, "Follow Lights "}, {0x02, "Any Key "}, {0x03, "Karaoke Key "}, {0x04, "Vocal Cue Time "},
};

// Harmony echo panel (b5 = 04): the settings by b7, value b8; b7 = 00
// (switch or type) has a shape of its own and is not a row.
inline constexpr CodeText EchoAssignmentTexts[] = {
    {0x00, "Right1"}, {0x01, "Right2"}, {0x02, "Right3"}, {0x03, "Left"}, {0x10, "Auto"}, {0x11, "Multi"},
};
inline constexpr TextChoice EchoAssignments{EchoAssignmentTexts, "Unknown"};
inline constexpr ParameterRow EchoSettings[] = {
    row(0x02, "Harmony Echo Assign %s", ValueRule::Choice, &EchoAssignments),
    row(0x03, "Chord Note Only: %s", ValueRule::OffOn),
    row(0x04, "Touch Limit: %i", ValueRule::Raw),
    row(0x05, "Harmony Echo Volume: %i", ValueRule::Raw),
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
inline constexpr CodeText PanelParts[] = {
    {0x00, "Right1"}, {0x01, "Right2"}, {0x02, "Right3"}, {0x03, "Left"},
};
// The settings by b7, value b8. Left hold is shown for the left part only.
inline constexpr uint32_t LeftHold = 0x02;
inline constexpr uint32_t LeftHoldPart = 0x03;
inline constexpr CodeText OctaveTexts[] = {
    {0x3E, "-2"}, {0x3F, "-1"}, {0x40, "0"}, {0x41, "1"}, {0x42, "2"},
};
inline constexpr TextChoice Octaves{OctaveTexts, "error"};
inline constexpr ParameterRow PartSwitches[] = {
    row(0x00, "Part %s %s ", ValueRule::PartSwitch),
    row(0x01, "DSP Variation %s %s ", ValueRule::PartSwitch),
    row(LeftHold, "Left Hold %s ", ValueRule::OffOn),
    row(0x03, "Octave %s %s ", ValueRule::PartChoice, &Octaves),
    row(0x04, "Voice Set Volume %s: %i", ValueRule::PartVolume),
    row(0x08, "DSP %s %s ", ValueRule::PartSwitch),
};

// Score and lesson display panel (b5 = 12), by b7, value b8. Every value
// that has no name reads "?".
inline constexpr CodeText OffOnTexts[] = {{0x00, "OFF"}, {0x7F, "ON"}};
inline constexpr TextChoice OffOnQuery{OffOnTexts, "?"};
inline constexpr CodeText ScoreSizeTexts[] = {
    {0x00, "small "}, {0x01, "medium "}, {0x02, "large "}, {0x03, "very large "},
};
inline constexpr TextChoice ScoreSizes{ScoreSizeTexts, "?"};
inline constexpr CodeText QuantizeStepTexts[] = {
    {0x00, "1/4 "}, {0x01, "1/8 "}, {0x02, "1/16 "}, {0x03, "1/32 "},
};
inline constexpr TextChoice QuantizeSteps{QuantizeStepTexts, "?"};
inline constexpr CodeText NoteNameSystemTexts[] = {
    {0x00, "ABC "}, {0x01, "Fixed Do "}, {0x02, "Movable Do "},
};
inline constexpr TextChoice NoteNameSystems{NoteNameSystemTexts, "?"};
// A score channel: b8 0..0F is the channel b8 + 1, else one of these.
inline constexpr CodeText ScoreChannelTexts[] = {{0x7E, "OFF "}, {0x7F, "AUTO "}};
inline constexpr TextChoice ScoreChannels{ScoreChannelTexts, "?"};

inline constexpr ParameterRow ScoreSettings[] = {
    row(0x00, "Left Part %s", ValueRule::Choice, &OffOnQuery),
    row(0x01, "Right Part %s", ValueRule::Choice, &OffOnQuery),
    row(0x02, "Lyrics Part Score %s", ValueRule::Choice, &OffOnQuery),
    row(0x03, "Chord Part Score %s", ValueRule::Choice, &OffOnQuery),
    row(0x04, "Note Names Score %s", ValueRule::Choice, &OffOnQuery),
    row(0x05, "Score representation %s", ValueRule::Choice, &ScoreSizes),
    row(0x06, "Left channel ", ValueRule::Channel, &ScoreChannels),
    row(0x07, "Right channel ", ValueRule::Channel, &ScoreChannels),
    row(0x08, "Quantize Triole %s", ValueRule::Choice, &OffOnQuery),
    row(0x09, "Quantize %s", ValueRule::Choice, &QuantizeSteps),
    row(0x0A, "Note Names %s", ValueRule::Choice, &NoteNameSystems),
    row(0x0B, "Note colour %s", ValueRule::Choice, &OffOnQuery),
};

// Song control panel (b5 = 19), by b8.
inline constexpr CodeText SongControls[] = {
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

// Messages that carry a file name (b4 = 52): the bytes b4 .. b9 that make the
// kind, its text, and the name from b10 up to the 00 (or the F7) that ends
// it. Only the kinds listed here show bytes as text: in every other message
// the data bytes are numbers, however printable they look.
inline constexpr int NamePrefixBytes = 6;
inline constexpr int32_t FirstNameByte = 4 + NamePrefixBytes;
struct NameMessage {
    uint8_t prefix[NamePrefixBytes];
    const char* text;
    const char* parameter;  // what the name is, for output that lists it as a field
};
inline constexpr NameMessage NameMessages[] = {
    // Loads a registration bank by its path, "USB:/Folder/Song.T556.rgt"
    // (Genos; PSR Tutorial forum, "select a Registration" via SysEx).
    {{0x52, 0x26, 0x03, 0x00, 0x00, 0x00}, "Load Registration Bank ", "Registration Bank"},
};

}  // namespace seqlens::keyboard
