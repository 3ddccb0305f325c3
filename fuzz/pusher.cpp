// What a WebSocket client sends the broadcast server: the upgrade target, then text frames.
// The first line is the target, the rest one client message.
#include "framework/broadcast/protocol.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\n');
    const auto target = input.substr(0, split);
    (void)bilumo::framework::broadcast::check_handshake(target, "bilumo");
    if (split == std::string_view::npos) return 0;
    const auto message =
        bilumo::framework::broadcast::parse_client_message(input.substr(split + 1));
    using Kind = bilumo::framework::broadcast::ClientMessage::Kind;
    // Only a subscription names a channel to act on.
    if (message.kind == Kind::invalid && !message.channel.empty()) __builtin_trap();
    return 0;
}
