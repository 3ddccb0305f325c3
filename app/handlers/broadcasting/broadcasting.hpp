#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::broadcasting {

// The outlet id of an order channel name ("private-outlets.5.orders" or "outlets.5.orders").
[[nodiscard]] std::optional<std::int64_t> order_channel_outlet(std::string_view channel);

// POST /broadcasting/auth (form fields socket_id, channel_name): signs a private-channel
// subscription for a signed-in user who may see the outlet and whose role opens its orders.
// 401 without a user, 403 for an unknown or inactive outlet or a role without access, 404 for an
// outlet the user may not view; {"auth": "<key>:<signature>"} otherwise.
[[nodiscard]] framework::http::Response authorize(framework::http::Context& context);

} // namespace bilumo::app::handlers::broadcasting
