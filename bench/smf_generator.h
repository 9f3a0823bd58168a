// Writes a large, valid format 1 Standard MIDI File for measurements: a tempo
// track and up to 16 channel tracks of notes (Note Off as Note On with
// velocity 0 under running status), with a controller and a pitch-wheel
// message every 50 notes. The content is fixed by the seed, so every run
// measures the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/smf_builder.h"

namespace seqlens::bench {

struct GeneratedFile {
    std::vector<uint8_t> bytes;
    uint64_t events = 0;  // every item the reader makes an event of, chunk headers included
};

inline GeneratedFile generateSmf(uint32_t notesPerTrack, int channelTracks = 16, uint32_t seed = 12345) {
    GeneratedFile file;
    std::vector<uint8_t>& out = file.bytes;
    auto be = [&](uint32_t value, int count) { test::appendBE(out, value, count); };
    auto varLen = [&](uint32_t value) { test::appendVarLen(out, value); };
    uint32_t state = seed;
    auto random = [&](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    // Chunk header with a length patched once the content is written.
    auto beginTrack = [&]() {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        file.events += 1;
        return out.size();
    };
    auto endTrack = [&](size_t start) {
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.events += 1;
        uint32_t length = static_cast<uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i) out[start - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    };

    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    be(1, 2);
    be(static_cast<uint32_t>(channelTracks + 1), 2);
    be(480, 2);
    file.events += 1;

    size_t start = beginTrack();
    out.insert(out.end(), {0x00, 0xFF, 0x03, 0x05, 'T', 'e', 'm', 'p', 'o'});
    out.insert(out.end(), {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    out.insert(out.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    file.events += 3;
    endTrack(start);

    for (int track = 0; track < channelTracks; ++track) {
        uint8_t channel = static_cast<uint8_t>(track & 15);
        start = beginTrack();
        out.insert(out.end(), {0x00, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(track * 7 & 0x7F)});
        file.events += 1;
        bool running = false;
        for (uint32_t note = 0; note < notesPerTrack; ++note) {
            if (note % 50 == 0) {
                varLen(random(60));
                out.insert(out.end(), {static_cast<uint8_t>(0xB0 | channel), 0x07, static_cast<uint8_t>(random(128))});
                varLen(random(60));
                uint32_t bend = random(16384);
                out.insert(out.end(), {static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(bend & 0x7F),
                                       static_cast<uint8_t>(bend >> 7)});
                file.events += 2;
                running = false;
            }
            uint8_t key = static_cast<uint8_t>(36 + random(60));
            varLen(random(120));
            if (!running) out.push_back(static_cast<uint8_t>(0x90 | channel));
            running = true;
            out.insert(out.end(), {key, static_cast<uint8_t>(1 + random(127))});
            varLen(30 + random(400));  // 1- and 2-byte delta times
            out.insert(out.end(), {key, 0x00});
            file.events += 2;
        }
        endTrack(start);
    }
    return file;
}

}  // namespace seqlens::bench
