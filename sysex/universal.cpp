// Universal non-real-time (7E) and real-time (7F) messages, dispatched on the
// sub-IDs in bytes 3 and 4. The device number in byte 2 is not looked at, and
// of a message with several slots or pairs only the first one is shown.
#include "sysex/manufacturers.h"
#include "sysex/sysex_decoder.h"
#include "sysex/sysex_routes.h"

namespace seqlens {
namespace {

constexpr const char* UnknownNonRealTime = "unknown Universal Non Real Time";
constexpr const char* UnknownRealTime = "unknown Universal Real Time";

// 7E 08 08: scale/octave tuning, one-byte form: three channel-mask bytes,
// then the tuning of C (an offset from 40).
void decodeScaleTuning(SysExDecoder& d) {
    if (d.byte(4) != 0x08) {
        d.appendText(UnknownNonRealTime);
        return;
    }
    d.appendFormat("Scale/Octave Tuning (GM2), byte1(hex)=%2.2x, byte2(hex)=%2.2x, byte3(hex)=%2.2x, cent=%i",
                   d.byte(5), d.byte(6), d.byte(7), static_cast<int8_t>(d.byte(8)) - 64);
}

// 7E 09: General MIDI system on and off.
void decodeGeneralMidi(SysExDecoder& d) {
    switch (d.byte(4)) {
        case 0x01: d.appendText("Turn General Midi System On"); break;
        case 0x02: d.appendText("Turn General Midi System Off"); break;
        case 0x03: d.appendText("Turn General Midi2 (GM2) System On"); break;
        default: d.appendText(UnknownNonRealTime); break;
    }
}

constexpr SysExRoute NonRealTimeMessages[] = {
    {0x08, decodeScaleTuning},
    {0x09, decodeGeneralMidi},
};

// 7F 04: device control. Values are LSB (byte 5) and MSB (byte 6).
void decodeMasterVolume(SysExDecoder& d) { d.appendFormat("Master Volume, val=%i", d.byte(5) + 128 * d.byte(6)); }

void decodeMasterFineTuning(SysExDecoder& d) {
    d.appendFormat("Master Fine Tuning, val=%i", d.byte(5) + 128 * d.byte(6));
}

void decodeMasterCoarseTuning(SysExDecoder& d) { d.appendFormat("Master Coarse Tuning, val=%i", d.byte(6)); }

// Global parameter control: slot path length, parameter and value widths
// (bytes 5 to 7), the slot path (bytes 8 and 9), then parameter and value.
// Only the second byte of the slot path is looked at.
void decodeGlobalParameter(SysExDecoder& d) {
    if (d.byte(9) == 0x01)
        d.appendFormat("Reverb Parameter, pp=%i, vv=%i", d.byte(10), d.byte(11));
    else if (d.byte(9) == 0x02)
        d.appendFormat("Chorus Parameter, pp=%i, vv=%i", d.byte(10), d.byte(11));
    else
        d.appendText(UnknownRealTime);
}

constexpr SysExRoute DeviceControlMessages[] = {
    {0x01, decodeMasterVolume},
    {0x03, decodeMasterFineTuning},
    {0x04, decodeMasterCoarseTuning},
    {0x05, decodeGlobalParameter},
};

void decodeDeviceControl(SysExDecoder& d) {
    if (!routeOn(d, 4, DeviceControlMessages)) d.appendText(UnknownRealTime);
}

// 7F 09 01: channel pressure; channel, then the first destination and range.
void decodeChannelPressureDestination(SysExDecoder& d) {
    d.appendFormat("Aftertouch %s , chan=%i, data(hex)=%2.2x", controllerDestinationName(d.byte(6)), d.byte(5) + 1,
                   d.byte(7));
}

// 7F 09 03: control change; channel, controller, then the first destination
// and range.
void decodeControlChangeDestination(SysExDecoder& d) {
    d.appendFormat("Control Change %s, chan=%i, contr-no(hex)=%2.2x, data(hex)=%2.2x",
                   controllerDestinationName(d.byte(7)), d.byte(5) + 1, d.byte(6), d.byte(8));
}

constexpr SysExRoute ControllerDestinationMessages[] = {
    {0x01, decodeChannelPressureDestination},
    {0x03, decodeControlChangeDestination},
};

void decodeControllerDestination(SysExDecoder& d) {
    if (!routeOn(d, 4, ControllerDestinationMessages)) d.appendText(UnknownRealTime);
}

// 7F 0A: key-based instrument control (byte 4 is not checked): channel, key,
// then the first controller and value.
void decodeKeyBasedControl(SysExDecoder& d) {
    d.appendFormat("Key-Based Instrument Control, chan=%i, key=%i, contr-no(hex)=%2.2x, data(hex)=%2.2x",
                   d.byte(5) + 1, d.byte(6), d.byte(7), d.byte(8));
}

constexpr SysExRoute RealTimeMessages[] = {
    {0x04, decodeDeviceControl},
    {0x09, decodeControllerDestination},
    {0x0A, decodeKeyBasedControl},
};

}  // namespace

const char* controllerDestinationName(uint32_t destination) {
    return destination < ControllerDestinationNames.size() ? ControllerDestinationNames[destination] : "unknown";
}

void decodeUniversalNonRealTime(SysExDecoder& d) {
    if (!routeOn(d, 3, NonRealTimeMessages)) d.appendText(UnknownNonRealTime);
}

void decodeUniversalRealTime(SysExDecoder& d) {
    if (!routeOn(d, 3, RealTimeMessages)) d.appendText(UnknownRealTime);
}

}  // namespace seqlens
