// The first level of the SysEx dispatch: the manufacturer ID in byte 1, the
// names of the manufacturers nothing here decodes, and the decoders of the
// manufacturers that are decoded (universal messages, Roland, Yamaha).
#pragma once

#include <array>
#include <cstdint>

namespace seqlens {

class SysExDecoder;

// Names of the manufacturer IDs 00 to 45; an empty text where the ID has no
// name. IDs from 46 up have no entry.
inline constexpr std::array<const char*, 0x46> ManufacturerNames = {
    "",                     // 00: the extended three-byte IDs
    "Sequential Circuits",  // 01
    "Big Briar",            // 02
    "Octave / Plateau",     // 03
    "Moog",                 // 04
    "Passport Designs",     // 05
    "Lexicon",              // 06
    "Kurzweil",             // 07
    "Fender",               // 08
    "Gulbransen",           // 09
    "Delta Labs",           // 0A
    "Sound Comp.",          // 0B
    "General Electro",      // 0C
    "Techmar",              // 0D
    "Mattews Research",     // 0E
    "",                     // 0F
    "Oberheim",             // 10
    "PAIA",                 // 11
    "Simmons",              // 12
    "DigiDesign",           // 13
    "Fairlight",            // 14
    "JL Cooper",            // 15
    "Lowery",               // 16
    "Lin",                  // 17
    "Emu",                  // 18
    "",                     // 19
    "",                     // 1A
    "Peavey",               // 1B
    "",                     // 1C
    "",                     // 1D
    "",                     // 1E
    "",                     // 1F
    "Bon Tempi",            // 20
    "S.I.E.L.",             // 21
    "",                     // 22
    "SyntheAxe",            // 23
    "Hohner",               // 24
    "Crumar",               // 25
    "Solton",               // 26
    "Jellinghaus Ms",       // 27
    "CTS",                  // 28
    "PPG",                  // 29
    "",                     // 2A
    "",                     // 2B
    "",                     // 2C
    "",                     // 2D
    "",                     // 2E
    "Elka",                 // 2F
    "",                     // 30
    "",                     // 31
    "",                     // 32
    "",                     // 33
    "",                     // 34
    "",                     // 35
    "Cheetah",              // 36
    "",                     // 37
    "",                     // 38
    "",                     // 39
    "",                     // 3A
    "",                     // 3B
    "",                     // 3C
    "",                     // 3D
    "Waldorf",              // 3E
    "",                     // 3F
    "Kawai",                // 40
    "Roland",               // 41
    "Korg",                 // 42
    "Yamaha",               // 43
    "Casio",                // 44
    "Akai",                 // 45
};

// The name of manufacturer `id`: the table entry, or an empty text when the
// ID has none.
const char* manufacturerName(uint32_t id);

// Destinations of the universal controller destination setting, by number;
// every number from 6 up reads "unknown".
inline constexpr std::array<const char*, 6> ControllerDestinationNames = {
    "Pitch", "Filter Cutoff", "Amplitude", "LFO Pitch", "LFO Filter", "LFO Amplitude",
};
const char* controllerDestinationName(uint32_t destination);

// Decoders of the first dispatch level, each appending to the decoder's text.
void decodeUniversalNonRealTime(SysExDecoder& d);  // 7E
void decodeUniversalRealTime(SysExDecoder& d);     // 7F
void decodeRolandMessage(SysExDecoder& d);         // 41
void decodeYamahaMessage(SysExDecoder& d);         // 43
void decodeOtherManufacturer(SysExDecoder& d);     // every other ID

}  // namespace seqlens
