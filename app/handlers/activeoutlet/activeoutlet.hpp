#pragma once

#include <string>
#include <string_view>

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::activeoutlet {

// The section of a local page address: "/" + its first path segment ("/orders/15" gives
// "/orders"), still percent-encoded; "/" when there is none.
[[nodiscard]] std::string section_of(std::string_view referer);

// PUT /active-outlet: works in another accessible outlet from now on. 403 on a shared terminal,
// 404 for an outlet the user may not use.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);

} // namespace bilumo::app::handlers::activeoutlet
