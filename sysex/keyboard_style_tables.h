// The texts of the style control messages (F0 43 7E ...): style sections,
// their switch. The chord names are the style chord tables of refdata/gm_names.h.
#pragma once

#include <cstdint>
#include <iterator>

#include "refdata/parameter_row.h"

namespace seqlens::keyboard {

// Section control (b3 = 00): the section by b4, the switch by b5.
inline constexpr CodeText StyleSections[] = {
    {0x00, "INTRO A"},
    {0x01, "INTRO B"},
    {0x02, "INTRO C"},
    {0x03, "INTRO D"},
    {0x07, "INTRO B PSR-8000"},
    {0x08, "MAIN A"},
    {0x09, "MAIN B"},
    {0x0A, "MAIN C"},
    {0x0B, "MAIN D"},
    {0x0F, "MAIN B PSR-8000"},
    {0x10, "FILL IN AA"},
    {0x11, "FILL IN BB"},
    {0x12, "FILL IN CC"},
    {0x13, "FILL IN DD"},
    {0x17, "FILL IN BB"},
    {0x18, "FILL IN AB PSR-8000 or BREAK FILL"},
    {0x1F, "FILL IN BA PSR-8000"},
    {0x20, "ENDING A"},
    {0x21, "ENDING B"},
    {0x22, "ENDING C"},
    {0x23, "ENDING D"},
    {0x27, "ENDING B PSR-8000"},
};
inline constexpr const char* UnknownStyleSection = "Unknown Switch";
inline constexpr CodeText SectionSwitches[] = {{0x00, "Off"}, {0x7F, "On"}};
inline constexpr const char* UnknownSectionSwitch = "Unknown Switch On/Off";

// Chord control type 2 lists at most this many notes.
inline constexpr int MaxChordNotes = 10;

}  // namespace seqlens::keyboard
