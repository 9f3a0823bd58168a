#include "sysex/sysex_decoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sysex/manufacturers.h"
#include "sysex/sysex_routes.h"

namespace seqlens {

void SysExDecoder::load(std::span<const uint8_t> body, SourceContext& ctx) {
    result_.clear();
    parameter_.clear();
    value_.clear();
    std::memset(buffer_, 0, sizeof buffer_);
    length_ = static_cast<int32_t>(body.size());
    int32_t kept = length_ < BufferSize ? length_ : BufferSize;
    if (kept > 0) std::memcpy(buffer_, body.data(), static_cast<size_t>(kept));
    ctx_ = &ctx;
}

SysExDescription SysExDecoder::describe(std::span<const uint8_t> body, SourceContext& ctx) {
    load(body, ctx);
    dispatch();
    return {result_, std::move(parameter_), std::move(value_)};
}

void SysExDecoder::appendFormat(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) result_.append(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

bool routeOn(SysExDecoder& d, int32_t n, std::span<const SysExRoute> routes) {
    for (const SysExRoute& route : routes) {
        if (route.code == d.byte(n)) {
            route.decode(d);
            return true;
        }
    }
    return false;
}

namespace {

// Byte 1, the manufacturer ID.
constexpr SysExRoute Manufacturers[] = {
    {0x41, decodeRolandMessage},
    {0x43, decodeYamahaMessage},
    {0x7E, decodeUniversalNonRealTime},
    {0x7F, decodeUniversalRealTime},
};

}  // namespace

void SysExDecoder::dispatch() {
    if (!routeOn(*this, 1, Manufacturers)) decodeOtherManufacturer(*this);
}

}  // namespace seqlens
