// The SysEx decoder of one parsed source: the message buffer with its address
// views, the result text and its appenders, and the memory that decoders keep
// from one message to the next (the effect types selected so far).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "core/source_context.h"
#include "sysex/effect_memory.h"

namespace seqlens {

class SysExDecoder final : public SysExDescriber {
public:
    static constexpr int32_t BufferSize = 512;

    // Decodes one message from its bytes after F0.
    SysExDescription describe(std::span<const uint8_t> body, SourceContext& ctx) override;
    // The text of a message with F0 in front: `count` includes it.
    std::string decode(const uint8_t* bytes, int32_t count, SourceContext& ctx) {
        return describe(afterF0(bytes, count), ctx).text;
    }
    // Takes a message (its bytes after F0) into the buffer and empties the
    // result, without dispatching it (describe does this first; tests drive
    // one decoder with it).
    void load(std::span<const uint8_t> body, SourceContext& ctx);
    void load(const uint8_t* bytes, int32_t count, SourceContext& ctx) { load(afterF0(bytes, count), ctx); }

    // Message byte `n` counted from F0 (byte 1 = manufacturer ID); 0 past the
    // end of the message or of the 512-byte buffer.
    uint8_t byte(int32_t n) const {
        return n >= 1 && n <= BufferSize ? buffer_[n - 1] : 0;
    }
    int32_t length() const { return length_; }
    uint32_t highAddress() const { return byte(4); }
    uint32_t midAddress() const { return byte(5); }
    uint32_t lowAddress() const { return byte(6); }
    uint32_t data1() const { return byte(7); }
    uint32_t data2() const { return byte(8); }

    // Appenders of every decoder.
    void appendFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void appendText(const char* text) { result_ += text; }
    void appendNotDocumentedByYamaha() { result_ += "not documented by Yamaha "; }
    void appendNotYetDocumented() { result_ += "(not yet documented!)"; }
    void appendUnknownValue() { result_ += "(unkown!) "; }
    const std::string& result() const { return result_; }

    // The one parameter the message sets, as its table row names it: the
    // row's text before the value, and the value as the text shows it
    // (describe answers them with the text).
    void noteParameter(std::string name, std::string value) {
        parameter_ = std::move(name);
        value_ = std::move(value);
    }

    // The context of the message being decoded (valid after load).
    SourceContext& context() const { return *ctx_; }

    EffectTypeMemory effects;

private:
    static std::span<const uint8_t> afterF0(const uint8_t* bytes, int32_t count) {
        return count > 1 ? std::span<const uint8_t>(bytes + 1, static_cast<size_t>(count - 1))
                         : std::span<const uint8_t>();
    }
    void dispatch();

    uint8_t buffer_[BufferSize] = {};
    int32_t length_ = 0;
    std::string result_;
    std::string parameter_, value_;
    SourceContext* ctx_ = nullptr;
};

}  // namespace seqlens
