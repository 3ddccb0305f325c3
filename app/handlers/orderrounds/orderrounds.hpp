#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::orderrounds {

// POST /orders/{order}/rounds: adds a round of lines to an open bill; flash `addedToOrder`, back.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::orderrounds
