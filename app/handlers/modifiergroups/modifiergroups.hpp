#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::modifiergroups {

// GET /menu/modifiers: the business's groups with their options and items_count.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// POST /menu/modifiers: adds a group with its options. `name` NAME_REQUIRED; `options`
// OPTIONS_REQUIRED, TOO_MANY_OPTIONS; `min_select`, `max_select` INVALID_SELECTION_RULE;
// `options.N.name` OPTION_NAME_REQUIRED; `options.N.price_delta` INVALID_PRICE.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// PUT /menu/modifiers/{group}: the same rules; options are kept, created or deleted by id.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);
// DELETE /menu/modifiers/{group}: deletes the group, its options and its links to items.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::modifiergroups
