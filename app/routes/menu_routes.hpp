#pragma once

#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// The menu's routes, added inside the workspace group: `workspace` for the changes, `tabs` (the
// workspace group with the menu tabs middleware) for the menu pages.
void category_routes(framework::http::Group& workspace, framework::http::Group& tabs);
void item_routes(framework::http::Group& workspace, framework::http::Group& tabs);
// Bare routes of the public file store (/storage/{path...}), outside every middleware stack.
void storage_routes(framework::http::Group& root);

} // namespace bilumo::app::routes
