#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::bootstrap {
class Application;
}

namespace bilumo::app::routes {

// The route table: which method and path reach which handler.
[[nodiscard]] framework::http::Response dispatch(bootstrap::Application& application,
                                                 framework::http::Request& request);

} // namespace bilumo::app::routes
