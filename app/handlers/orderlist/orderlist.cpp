/*
 * Renders the order page for one business day, either alone or beside one selected order. Both
 * handlers check the permission, read the optional `date` from the query string and settle on a
 * day, then hand over to one shared render function so that the page gets the same props either
 * way. They differ in the default day and in `selected`: the plain list uses the outlet's today
 * and null, the detail view uses the order's own business date and the order as JSON. Database
 * reads go through snapshots.
 */
#include "app/handlers/orderlist/orderlist.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/orderlist/order_props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_queries.hpp"
#include "app/models/order_store.hpp"
#include "app/services/app_context.hpp"
#include "framework/http/body.hpp"
#include "framework/page/render.hpp"
#include "framework/time/time_text.hpp"
#include "framework/validation/rule_set.hpp"
#include "framework/validation/rules.hpp"

#include <chrono>
#include <optional>

namespace bilumo::app::handlers::orderlist {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
using bilumo::framework::database::Connection;
using models::Permission;

namespace {

// The standard sentence of the web layer's date-format rule.
constexpr std::string_view kDateFormatMessage = "The date field must match the format Y-m-d.";

// The query's `date`: none when absent, field errors when it is not a calendar date.
struct DateQuery {
    // Empty together with `errors` when the query has no date; the handler then chooses the
    // default day.
    std::optional<std::chrono::year_month_day> date;
    // When set, the date is unusable and the handler must send these errors back before it looks
    // at `date`.
    std::optional<v::FieldErrors> errors;
};

// An unreadable query string is refused as a malformed request.
Result<DateQuery> read_query(const http::Context& context) {
    // There are three outcomes: a failure for a query that cannot be parsed, a DateQuery with
    // errors for a bad date, and a DateQuery without errors otherwise. For example, 2024-02-30 has
    // the right shape but is no calendar date, so it ends in the second.
    auto fields = http::parse_form(context.request().query);
    if (!fields) return fields.error();
    v::RuleSet rules;
    rules.field("date", {v::string(kDateFormatMessage),
                         v::satisfies(
                             [](const boost::json::value& value) {
                                 // get_string() does not check the value's kind, so is_string()
                                 // has to come first; swapping the two would be undefined
                                 // behaviour for a number or an array.
                                 return value.is_string() &&
                                        time::parse_date(value.get_string()).has_value();
                             },
                             kDateFormatMessage)});
    auto valid = v::validate(std::move(*fields), rules);
    if (!valid) return DateQuery{std::nullopt, valid.error()};
    return DateQuery{time::parse_date(valid->string("date")), std::nullopt};
}

http::Response render_list(http::Context& context, std::chrono::year_month_day date,
                           page::Prop selected) {
    // The day shown and the outlet's today are separate props, because `date` may be any day the
    // query asked for.
    const auto& outlet = middleware::workspace_of(context).outlet;
    const std::int64_t outlet_id = outlet.id;
    const auto& app = services::app(context);
    auto& database = app.database;
    const auto today = models::outlet_today(outlet, app.clock.now());
    return page::render(context, "Orders/Index",
                        {{"orders", page::Prop([&database, outlet_id, date] {
                                        // The query sits in a callable that can run after this
                                        // function's locals are gone. The outlet id and the date
                                        // are therefore copied, and only the database, which
                                        // belongs to the app context, is held by reference.
                                        return json_list(database.snapshot([&](Connection& c) {
                                            return models::orders_of_day(c, outlet_id, date);
                                        }));
                                    }).live(order_live(outlet_id))},
                         {"selected", std::move(selected)},
                         {"date", time::to_date_text(date)},
                         {"today", time::to_date_text(today)}});
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::orders_view); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto query = read_query(context);
    if (!query) return bootstrap::answer_failure(context, query.error());
    if (query->errors) return common::back_with(context, *query->errors);
    const auto& app = services::app(context);
    // The argument of value_or is evaluated even when the query has a date; it is merely discarded
    // then.
    const auto shown = query->date.value_or(
        models::outlet_today(middleware::workspace_of(context).outlet, app.clock.now()));
    return render_list(context, shown, page::Prop(nullptr));
}

http::Response show(http::Context& context) {
    if (auto allowed = common::require(context, Permission::orders_view); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto query = read_query(context);
    if (!query) return bootstrap::answer_failure(context, query.error());
    if (query->errors) return common::back_with(context, *query->errors);
    auto id = common::id_param(context, "order");
    if (!id) return bootstrap::answer_failure(context, id.error());

    // Read on every request that reaches here, so each live reload of `selected` sees the order
    // as it is now.
    const std::int64_t outlet_id = middleware::workspace_of(context).outlet.id;
    auto order = services::app(context).database.snapshot(
        [&](Connection& c) { return models::find_outlet_order_with_details(c, outlet_id, *id); });
    // The result has two layers: the outer one fails when the read itself fails, the inner one is
    // empty when this outlet has no such order. Both must be tested before `**order` is used.
    if (!order) return bootstrap::answer_failure(context, order.error());
    if (!*order) return bootstrap::answer_failure(context, Failure::not_found());

    // An explicit date wins over the order's own, so the list may show a day that does not contain
    // the selected order.
    const auto shown = query->date.value_or((*order)->business_date);
    return render_list(
        context, shown,
        page::Prop(boost::json::value(models::to_json(**order))).live(order_live(outlet_id)));
}

} // namespace bilumo::app::handlers::orderlist
