#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::receipts {

// GET /r/{token}: the public receipt of the order holding that receipt token, in the business's
// language, never indexed. 404 RECEIPT_NOT_FOUND for a token too short to be one (without a
// lookup) or one no order holds.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);

} // namespace bilumo::app::handlers::receipts
