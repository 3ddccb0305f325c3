/*
 * Renders the kitchen screen for the active outlet once the permission check has passed. The
 * orders are given to the page as a callback that reads them in one database snapshot when it is
 * run, and the prop is marked live with a value derived from the outlet's id.
 */
#include "app/handlers/kitchen/kitchen.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/orderlist/order_props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_queries.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/render.hpp"

namespace bilumo::app::handlers::kitchen {

namespace http = framework::http;
namespace page = framework::page;
using bilumo::framework::database::Connection;
using models::Permission;

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::kitchen_view); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& outlet = middleware::workspace_of(context).outlet;
    // The screen shows a notice instead of tickets.
    if (!outlet.kitchen_enabled) return page::render(context, "Kitchen", {});

    // The callback captures this id by value and so keeps no reference to the workspace; the
    // database is captured by reference and must outlive the prop.
    const std::int64_t outlet_id = outlet.id;
    auto& database = services::app(context).database;
    return page::render(
        context, "Kitchen",
        {{"orders", page::Prop([&database, outlet_id] {
                        return orderlist::json_list(database.snapshot(
                            [&](Connection& c) { return models::kitchen_orders(c, outlet_id); }));
                    }).live(orderlist::order_live(outlet_id))}});
}

} // namespace bilumo::app::handlers::kitchen
