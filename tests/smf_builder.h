// A tiny writer of Standard MIDI Files for tests: chunks and events are
// written as bytes the reader of the test can see.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace seqlens::test {

using Bytes = std::vector<uint8_t>;

inline void appendVarLen(Bytes& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

inline void appendBE(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One track's events: delta time, then the bytes as given.
class Track {
public:
    // An event: delta time and its bytes (status byte or, under running status, data bytes first).
    Track& ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        appendVarLen(data_, delta);
        data_.insert(data_.end(), bytes);
        return *this;
    }
    // The same with the bytes in a vector.
    Track& message(uint32_t delta, const Bytes& bytes) {
        appendVarLen(data_, delta);
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A meta event FF type len data.
    Track& meta(uint32_t delta, uint8_t type, const Bytes& payload) {
        appendVarLen(data_, delta);
        data_.push_back(0xFF);
        data_.push_back(type);
        appendVarLen(data_, static_cast<uint32_t>(payload.size()));
        data_.insert(data_.end(), payload.begin(), payload.end());
        return *this;
    }
    Track& text(uint32_t delta, uint8_t type, const std::string& text) {
        return meta(delta, type, Bytes(text.begin(), text.end()));
    }
    // F0 len data (data should end with F7).
    Track& sysex(uint32_t delta, const Bytes& body) {
        appendVarLen(data_, delta);
        data_.push_back(0xF0);
        appendVarLen(data_, static_cast<uint32_t>(body.size()));
        data_.insert(data_.end(), body.begin(), body.end());
        return *this;
    }
    Track& end(uint32_t delta = 0) { return meta(delta, 0x2F, {}); }
    // Raw bytes with no delta time.
    Track& raw(std::initializer_list<uint8_t> bytes) {
        data_.insert(data_.end(), bytes);
        return *this;
    }
    const Bytes& bytes() const { return data_; }

private:
    Bytes data_;
};

// A whole file: MThd then chunks.
class SmfBuilder {
public:
    SmfBuilder(uint16_t format, uint16_t tracks, uint16_t ppqn) {
        out_ = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
        appendBE(out_, format, 2);
        appendBE(out_, tracks, 2);
        appendBE(out_, ppqn, 2);
    }
    SmfBuilder& chunk(const char* id, const Bytes& content) {
        out_.insert(out_.end(), id, id + 4);
        appendBE(out_, static_cast<uint32_t>(content.size()), 4);
        out_.insert(out_.end(), content.begin(), content.end());
        return *this;
    }
    SmfBuilder& track(const Track& t) { return chunk("MTrk", t.bytes()); }
    SmfBuilder& raw(const Bytes& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return out_; }

private:
    Bytes out_;
};

// A format 0 file, PPQN 96, with the given events (each with delta time 0) and End of Track.
inline Bytes fileOf(const std::vector<Bytes>& events) {
    Bytes track;
    for (const Bytes& event : events) {
        track.push_back(0x00);
        track.insert(track.end(), event.begin(), event.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return SmfBuilder(0, 1, 96).chunk("MTrk", track).bytes();
}

// A RIFF "RMID" wrapper around `smf`: the MIDI file in its "data" chunk, 20
// bytes into the file (RIFF, size, RMID, data, size), or further on after the
// chunks `before`; the data chunk's length field says `declared` where given,
// else the size of `smf`.
inline Bytes rmid(const Bytes& smf, const Bytes& before = {}, std::optional<uint32_t> declared = std::nullopt) {
    Bytes inner = {'R', 'M', 'I', 'D'};
    inner.insert(inner.end(), before.begin(), before.end());
    inner.insert(inner.end(), {'d', 'a', 't', 'a'});
    const uint32_t length = declared ? *declared : static_cast<uint32_t>(smf.size());
    for (int i = 0; i < 4; ++i) inner.push_back(static_cast<uint8_t>(length >> (8 * i)));
    inner.insert(inner.end(), smf.begin(), smf.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(inner.size() >> (8 * i)));
    file.insert(file.end(), inner.begin(), inner.end());
    return file;
}

}  // namespace seqlens::test
