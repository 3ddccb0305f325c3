#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::categories {

// GET /menu/categories: the business's categories in display order, each with items_count.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// POST /menu/categories: adds a category at the end. `name` NAME_REQUIRED, `color` INVALID_COLOR.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// PUT /menu/categories/{category}: renames and recolours; the same rules as store.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);
// DELETE /menu/categories/{category}: deletes an empty category; one with items stays and the
// answer carries the error toast CATEGORY_NOT_EMPTY.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::categories
