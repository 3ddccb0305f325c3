#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::reports {

// GET /reports: the daily report of one business date for one accessible outlet (query `outlet`)
// or all of them, beside the day before. `date` (YYYY-MM-DD) defaults to today in the reference
// outlet's zone and never goes past it; unreadable parameters count as absent. `report` is live on
// every in-scope outlet's order channel, at most one reload per 5 s. 403 without reports.view.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);

} // namespace bilumo::app::handlers::reports
