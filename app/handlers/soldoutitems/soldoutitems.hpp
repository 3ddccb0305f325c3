#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::soldoutitems {

// POST /menu/items/{item}/sold-out: marks the item sold out at the active outlet (again: no-op).
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// DELETE /menu/items/{item}/sold-out: makes the item available again at the active outlet.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::soldoutitems
