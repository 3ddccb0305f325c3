#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::ordersources {

// GET /settings/sources: every source of the business, enabled or not.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// POST /settings/sources: adds a custom source. `name` NAME_REQUIRED, NAME_TOO_LONG, SOURCE_EXISTS.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// PUT /settings/sources/{source}: renames, flags, enables or disables (absent fields stay).
[[nodiscard]] framework::http::Response update(framework::http::Context& context);
// DELETE /settings/sources/{source}: deletes a custom source.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::ordersources
