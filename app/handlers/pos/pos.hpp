#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::pos {

// GET /pos: the register. The active menu (categories, active items with variants, their group
// ids and this outlet's sold-out marks, and the linked modifier groups with options once each in
// `modifierGroups`), the enabled sources, the outlet's open bills (live) and whether the user may
// take payments. 403 without pos.use.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);

} // namespace bilumo::app::handlers::pos
