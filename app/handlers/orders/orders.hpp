#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::orders {

// POST /orders: places an order at the active outlet; flash `placedOrder`, back.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::orders
