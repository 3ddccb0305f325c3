#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::categoryorder {

// PUT /menu/categories/order: body `ids`, the categories in their new order (distinct). `ids`
// CATEGORY_NOT_FOUND when one is not a category of the business.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);

} // namespace bilumo::app::handlers::categoryorder
