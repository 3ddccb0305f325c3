#pragma once

#include "framework/http/context.hpp"
#include "framework/result.hpp"

namespace bilumo::app::bootstrap {

// The one table from failure kind to answer: a refusal goes back with its field error, forbidden
// is the 403 error page with its code, not found 404, conflict 409, an unreadable body its 4xx,
// internal a logged 500.
[[nodiscard]] framework::http::Response answer_failure(framework::http::Context& context,
                                                       const Failure& failure);

} // namespace bilumo::app::bootstrap
