#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// An answer that relays this connection to host:port (see TunnelBody). The request goes on with
// `strip_prefix` removed from its path when the path starts with it as whole segments
// ("/live/app/x" becomes "/app/x", "/live" becomes "/", "/lively" stays), its query kept, Host
// naming the target, and without forwarding headers (Forwarded, X-Forwarded-*, X-Real-IP) or the
// client's hop-by-hop ones. A WebSocket upgrade keeps Connection and Upgrade so the switch passes
// through; any other request asks the target to close after its answer, because the relay cannot
// rewrite the requests that would follow on the same connection.
[[nodiscard]] Response relay_to(const Request& request, std::string host, std::uint16_t port,
                                std::string_view strip_prefix);

// The request head (and body) the relay sends to the target. Nothing when a field could break
// the head: a method that is not a token, a target with spaces or control characters, a header
// name that is not a token or a value with CR, LF or NUL, or no host or port to go to.
[[nodiscard]] std::optional<std::string> tunnel_request(const TunnelBody& tunnel);

} // namespace bilumo::framework::http
