// What a WebSocket client sends the broadcast server after the upgrade: frames, in reads of any
// size. The first byte picks the read size, the rest is the byte stream.
#include "framework/broadcast/wire.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bilumo::framework::broadcast;
    if (size == 0) return 0;
    constexpr std::size_t kMax = 512;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FrameReader reader(kMax);
    std::vector<WireMessage> out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t before = out.size();
        const bool finished = reader.finished();
        reader.feed(bytes.substr(at, piece), out);
        if (finished && out.size() != before) __builtin_trap(); // nothing after a close or failure
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& message = out[i];
        const bool last = i + 1 == out.size();
        switch (message.kind) {
        case WireMessage::Kind::text:
            if (!is_valid_utf8(message.payload)) __builtin_trap();
            [[fallthrough]];
        case WireMessage::Kind::binary:
            if (message.payload.size() > kMax) __builtin_trap();
            break;
        case WireMessage::Kind::ping:
        case WireMessage::Kind::pong:
            if (message.payload.size() > 125) __builtin_trap();
            break;
        case WireMessage::Kind::close:
        case WireMessage::Kind::failed:
            if (!last) __builtin_trap();
            break;
        }
    }
    return 0;
}
