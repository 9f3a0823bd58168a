#!/usr/bin/env python3
"""Writes examples/example.mid, the small file the README analyses.

Format 1, 480 ticks per quarter: a conductor track (track name, time signature,
tempo) and a band track with an XG System On, bank select and program changes
on channels 1 and 10, a pitch bend sensitivity RPN group, a melody on channel 1
and a drum pattern on channel 10.
"""
import struct
import sys


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def meta(delta, kind, data):
    return var_len(delta) + bytes([0xFF, kind]) + var_len(len(data)) + data


def event(delta, *data):
    return var_len(delta) + bytes(data)


def sysex(delta, body):
    return var_len(delta) + bytes([0xF0]) + var_len(len(body)) + bytes(body)


conductor = (meta(0, 0x03, b"seqlens example")
             + meta(0, 0x58, bytes([4, 2, 24, 8]))          # 4/4
             + meta(0, 0x51, bytes([0x07, 0xA1, 0x20]))     # 120 beats per minute
             + meta(1920 * 2, 0x2F, b""))

band = meta(0, 0x03, b"Band")
band += sysex(0, [0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7])   # XG System On
band += event(0, 0xB0, 0, 0) + event(0, 0xB0, 32, 0) + event(0, 0xC0, 0)      # piano
band += event(0, 0xB9, 0, 127) + event(0, 0xB9, 32, 0) + event(0, 0xC9, 0)   # drum kit
band += (event(0, 0xB0, 101, 0) + event(0, 0xB0, 100, 0)                       # RPN 0:
         + event(0, 0xB0, 6, 2) + event(0, 0xB0, 38, 0))                       # bend range 2
melody = [60, 62, 64, 65, 67, 65, 64, 62]
drums = [36, 42, 38, 42, 36, 42, 38, 42]
for i, (note, drum) in enumerate(zip(melody, drums)):
    band += event(0, 0x90, note, 100) + event(0, 0x99, drum, 90)
    band += event(480, 0x80, note, 0) + event(0, 0x89, drum, 0)
band += meta(0, 0x2F, b"")

data = b"MThd" + struct.pack(">IHHH", 6, 1, 2, 480)
for track in (conductor, band):
    data += b"MTrk" + struct.pack(">I", len(track)) + track
path = sys.argv[1] if len(sys.argv) > 1 else "examples/example.mid"
with open(path, "wb") as f:
    f.write(data)
