#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::orderpayments {

// POST /orders/{order}/payments: settles an open bill; flash `paidOrder`, back.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::orderpayments
