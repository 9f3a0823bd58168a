// seqlens-bench-gen: writes the benchmark file.
//   seqlens-bench-gen OUTPUT.mid [NOTES_PER_TRACK (default 400000)] [CHANNEL_TRACKS (default 16)]
// Prints the number of events the reader will make of it.
#include <cstdio>
#include <cstdlib>

#include "bench/smf_generator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: seqlens-bench-gen OUTPUT.mid [NOTES_PER_TRACK] [CHANNEL_TRACKS]\n");
        return 2;
    }
    unsigned long notes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 400000;
    int tracks = argc > 3 ? std::atoi(argv[3]) : 16;
    if (notes == 0 || notes > 100000000 || tracks < 1 || tracks > 16) {
        std::fprintf(stderr, "seqlens-bench-gen: notes 1..100000000, tracks 1..16\n");
        return 2;
    }
    seqlens::bench::GeneratedFile file = seqlens::bench::generateSmf(static_cast<uint32_t>(notes), tracks);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) != file.bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(file.events));
    return 0;
}
