/*
 * Answers the daily report page for one business date and the day before it. The index handler
 * checks the permission, turns the query string into a Scope and a date, and passes both to
 * daily_prop twice. Each prop holds its own copy of the outlets and the date, and reads and
 * computes only when its closure runs. The Scope ties the parts together: its outlets decide which
 * orders are read and which live channels are watched, while its reference outlet decides which
 * day is today.
 */
#include "app/handlers/reports/reports.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/orderlist/order_props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_queries.hpp"
#include "app/services/app_context.hpp"
#include "app/support/reports/daily.hpp"
#include "framework/http/body.hpp"
#include "framework/page/render.hpp"
#include "framework/time/time_text.hpp"

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::handlers::reports {

namespace http = framework::http;
namespace page = framework::page;
using bilumo::framework::database::Connection;
using models::Permission;

namespace {

constexpr std::chrono::milliseconds kReportThrottle{5000};

// Which outlets the report covers, and the one whose zone gives "today".
struct Scope {
    std::vector<models::Outlet> outlets;
    models::Outlet reference;
    // True only when the query named one accessible outlet; index then sends that outlet's id, and
    // null otherwise.
    bool single = false;
};

// The whole text must be one number that fits 64 bits. For "12" the parse ends at the end of the
// text and gives 12; for "12a" it stops before the a, so the result is empty.
std::optional<std::int64_t> decimal_id(std::string_view text) {
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

// One accessible outlet when `outlet` names one; otherwise (absent, "all", not a number, an
// outlet the user may not see) every accessible outlet, with the active one as reference.
Scope scope_of(const middleware::Workspace& workspace, const boost::json::object& query) {
    if (const auto* outlet = query.if_contains("outlet"); outlet && outlet->is_string()) {
        if (const auto id = decimal_id(outlet->get_string())) {
            for (const auto& candidate : workspace.outlets) {
                if (candidate.id == *id) return {{candidate}, candidate, true};
            }
        }
    }
    return {workspace.outlets, workspace.outlet, false};
}

std::optional<std::chrono::year_month_day> query_date(const boost::json::object& query) {
    const auto* date = query.if_contains("date");
    if (!date || !date->is_string()) return std::nullopt;
    return time::parse_date(date->get_string());
}

// The closure owns its outlets and date but keeps only a reference to the database, which must
// therefore outlive the prop.
page::Prop daily_prop(bilumo::framework::database::Database& database, std::int64_t business_id,
                      std::vector<models::Outlet> outlets, std::chrono::year_month_day date) {
    return page::Prop([&database, business_id, outlets = std::move(outlets),
                       date]() -> Result<boost::json::value> {
        std::vector<std::int64_t> ids;
        ids.reserve(outlets.size());
        for (const auto& outlet : outlets) ids.push_back(outlet.id);
        // The snapshot covers only the reading of orders; the totals are computed after it has
        // ended.
        auto orders = database.snapshot(
            [&](Connection& c) { return models::report_orders(c, business_id, ids, date); });
        if (!orders) return orders.error();
        return boost::json::value(
            support::reports::to_json(support::reports::compute_daily(date, *orders, outlets)));
    });
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::reports_view); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& workspace = middleware::workspace_of(context);
    const auto& app = services::app(context);
    // Parameters that cannot be read are ignored, a whole unreadable query string included.
    auto parsed = http::parse_form(context.request().query);
    const boost::json::object query = parsed ? std::move(*parsed) : boost::json::object{};

    Scope scope = scope_of(workspace, query);
    const auto today = models::outlet_today(scope.reference, app.clock.now());
    auto date = query_date(query).value_or(today);
    // A future date is pulled back: with today at 10 May, a request for 12 May shows 10 May.
    if (std::chrono::sys_days(date) > std::chrono::sys_days(today)) date = today;
    // Going through sys_days lets the calendar handle month ends: 1 March 2024 minus one day is 29
    // February 2024.
    const std::chrono::year_month_day day_before{std::chrono::sys_days(date) -
                                                 std::chrono::days(1)};

    // These ids choose the live channels and come from the same outlets as the report, so the two
    // must stay in step.
    std::vector<std::int64_t> ids;
    for (const auto& outlet : scope.outlets) ids.push_back(outlet.id);
    const std::int64_t business_id = workspace.business.id;

    // Only `report` is live; `previous` is not tied to the order channels.
    return page::render(
        context, "Reports",
        {{"date", time::to_date_text(date)},
         {"today", time::to_date_text(today)},
         {"outlet_id",
          scope.single ? boost::json::value(scope.reference.id) : boost::json::value(nullptr)},
         {"time_zone", scope.reference.timezone},
         {"report", daily_prop(app.database, business_id, scope.outlets, date)
                        .live(orderlist::order_live(ids).throttle(kReportThrottle))},
         {"previous", daily_prop(app.database, business_id, scope.outlets, day_before)}});
}

} // namespace bilumo::app::handlers::reports
