#pragma once

#include <string_view>

#include "app/bootstrap/application.hpp"
#include "desktop/lifetime.hpp"

namespace bilumo::desktop {

// "From this computer": the connection's own peer address is in 127.0.0.0/8 or is ::1. Forwarding
// headers are never consulted; an address that does not parse is not loopback.
[[nodiscard]] bool is_loopback(std::string_view peer_address);

// GET /desktop/alive and POST /desktop/closed: 204 from this computer, 403 "Forbidden" from any
// other address, which then changes nothing.
[[nodiscard]] std::vector<app::bootstrap::BareRoute> window_routes(Lifetime& lifetime);

// GET /live/{path...}: the live-update WebSocket relayed byte for byte to the broadcast server,
// which listens on the loopback interface only, so tablets reach it through the web port.
[[nodiscard]] app::bootstrap::BareRoute live_route(std::string host, std::uint16_t port);

} // namespace bilumo::desktop
