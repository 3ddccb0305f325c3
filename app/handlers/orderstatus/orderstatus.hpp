#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::orderstatus {

// PUT /orders/{order}/status: moves one round of an order of the active outlet one step (`to`,
// `expected_status`, `round` or null for the earliest unfinished one); back. Field errors
// INVALID_TRANSITION on `to`, `expected_status`, `round` or `status`, STATUS_CHANGED on `status`,
// ORDER_CANCELLED on `order`.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);

} // namespace bilumo::app::handlers::orderstatus
