/*
 * Renders the register screen for users with pos_use. Categories, items, sources and open bills
 * are closures that query when evaluated, each in its own snapshot, so the four lists need not
 * show the same moment. The payment flag is worked out at once from the user's permissions.
 */
#include "app/handlers/pos/pos.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/orderlist/order_props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/category_store.hpp"
#include "app/models/order_queries.hpp"
#include "app/models/order_source_store.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/render.hpp"

namespace bilumo::app::handlers::pos {

namespace http = framework::http;
namespace page = framework::page;
using bilumo::framework::database::Connection;
using models::Permission;
using orderlist::json_list;

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::pos_use); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& workspace = middleware::workspace_of(context);
    // Both ids are copied because the closures below capture them by value; they then do not
    // depend on this function's locals.
    const std::int64_t business_id = workspace.business.id;
    const std::int64_t outlet_id = workspace.outlet.id;
    auto& database = services::app(context).database;

    return page::render(
        context, "Pos",
        {{"categories", page::Prop([&database, business_id] {
              return json_list(database.snapshot(
                  [&](Connection& c) { return models::categories_of(c, business_id); }));
          })},
         {"items", page::Prop([&database, business_id, outlet_id] {
              // Needs both ids: the menu belongs to the business, while sold-out marks belong to
              // the outlet.
              return json_list(database.snapshot([&](Connection& c) {
                  return models::pos_menu_items(c, business_id, outlet_id);
              }));
          })},
         {"sources", page::Prop([&database, business_id] {
              return json_list(database.snapshot(
                  [&](Connection& c) { return models::enabled_sources(c, business_id); }));
          })},
         {"openBills", page::Prop([&database, outlet_id] {
                           // The one live prop on this page. It is tied to the order channel of
                           // this outlet, matching the query, which is also limited to the outlet.
                           return json_list(database.snapshot(
                               [&](Connection& c) { return models::open_bills(c, outlet_id); }));
                       }).live(orderlist::order_live(outlet_id))},
         {"canTakePayment",
          page::Prop(boost::json::value(middleware::can(context, Permission::payments_record)))}});
}

} // namespace bilumo::app::handlers::pos
