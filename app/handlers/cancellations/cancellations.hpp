#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::cancellations {

// POST /orders/{order}/cancellation: cancels an order of the active outlet with a reason;
// success toast orders:toast.cancelled with the order's number, back. Field errors
// REASON_REQUIRED, REASON_TOO_LONG, ORDER_COMPLETED and STATUS_CHANGED on `reason`,
// STATUS_CHANGED on `expected_status`.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::cancellations
