#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::menuitems {

// GET /menu: every item of the business grouped by category, with the active outlet's sold-out
// marks.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// GET /menu/items/create: the editor for a new item.
[[nodiscard]] framework::http::Response create(framework::http::Context& context);
// POST /menu/items (multipart): creates an item. Field errors CATEGORY_NOT_FOUND, NAME_REQUIRED,
// DESCRIPTION_TOO_LONG, INVALID_PRICE, TOO_MANY_VARIANTS, VARIANT_NAME_REQUIRED,
// INVALID_MODIFIER, INVALID_PHOTO, PHOTO_TOO_LARGE and the standard length and distinct messages.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// GET /menu/items/{item}/edit: the editor for an existing item.
[[nodiscard]] framework::http::Response edit(framework::http::Context& context);
// PUT /menu/items/{item} (multipart, POST with _method=put): rewrites an item; errors as store.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);
// DELETE /menu/items/{item}: deletes an item and its photo.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::menuitems
