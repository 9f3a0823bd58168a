// Fuzz target: the live decoder. The first four bytes of the input seed the
// split points, the rest is the byte stream. It is fed in pieces of random
// sizes (1 to 300 bytes) and once whole, to a wire decoder with a small SysEx
// bound, and in pieces to a live source whose every line is built.
//
// Besides memory faults and undefined behaviour it stops when
// - the messages of the pieces differ from those of the whole stream (stray
//   bytes may come out in other runs, but the same bytes in the same order);
// - a message breaks the wire rules: a channel or System Common message of
//   the wrong length, a data byte where a status byte belongs, a status byte
//   inside a SysEx message, a SysEx message longer than the bound, a complete
//   SysEx message without its F7.
//
// Built as a libFuzzer target when the compiler has -fsanitize=fuzzer; else
// as a plain driver that replays the files named on its command line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reader/live_source.h"
#include "reader/midi_stream.h"

namespace {

using namespace seqlens;

constexpr size_t Bound = 64;

struct Message {
    std::vector<uint8_t> bytes;
    WireEnd end;
    bool inside;
    bool operator==(const Message&) const = default;
};

void check(bool promise) {
    if (!promise) std::abort();
}

size_t expectedLength(uint8_t status) {
    switch (status >> 4) {
        case 0xC:
        case 0xD: return 2;
        case 0xF:
            if (status == 0xF2) return 3;
            if (status == 0xF1 || status == 0xF3) return 2;
            return 1;
        default: return 3;
    }
}

class Collect final : public WireSink {
public:
    void message(const WireMessage& m) override {
        check(!m.bytes.empty());
        if (m.end == WireEnd::Stray) {
            stray.insert(stray.end(), m.bytes.begin(), m.bytes.end());
            return;
        }
        uint8_t status = m.bytes[0];
        check(status >= 0x80);
        for (size_t i = 1; i < m.bytes.size(); ++i) check(m.bytes[i] < 0x80 || (status == 0xF0 && i + 1 == m.bytes.size() && m.bytes[i] == 0xF7));
        if (status == 0xF0) {
            check(m.bytes.size() <= Bound + 1);
            if (m.end == WireEnd::Complete) check(m.bytes.back() == 0xF7);
            else check(m.bytes.back() != 0xF7);
        } else {
            check(m.end == WireEnd::Complete);
            check(m.bytes.size() == expectedLength(status));
            check(!m.insideSysEx || status >= 0xF8);
        }
        messages.push_back({std::vector<uint8_t>(m.bytes.begin(), m.bytes.end()), m.end, m.insideSysEx});
    }
    std::vector<Message> messages;
    std::vector<uint8_t> stray;
};

class Lines final : public LiveItemSink {
public:
    explicit Lines(LiveSource& source) : source_(source) {}
    void item(const LiveItem& item) override {
        line.clear();
        source_.appendLine(item, line);
        if (item.event) item.event->appendHexDump(line);
        bytes += line.size();
    }
    std::string line;
    size_t bytes = 0;

private:
    LiveSource& source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t seed = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
    std::span<const uint8_t> stream(data + 4, size - 4);
    auto nextPiece = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return size_t{1} + (seed >> 8) % 300;
    };

    MidiStreamDecoder whole(Bound), pieces(Bound);
    Collect wholeOut, piecesOut;
    whole.feed(stream, 0, wholeOut);
    whole.finish(wholeOut);
    LiveSource live;
    Lines lines(live);
    int64_t time = 0;
    for (size_t at = 0; at < stream.size();) {
        size_t n = std::min(nextPiece(), stream.size() - at);
        pieces.feed(stream.subspan(at, n), time, piecesOut);
        live.feed(stream.subspan(at, n), time, lines);
        at += n;
        time += 1000;
    }
    pieces.finish(piecesOut);
    live.finish(lines);
    check(wholeOut.messages == piecesOut.messages);
    check(wholeOut.stray == piecesOut.stray);
    check(whole.strayBytes() == pieces.strayBytes() && whole.droppedBytes() == pieces.droppedBytes());
    return 0;
}
