/*
 * Registers named GET pages only, in two functions because their groups differ: `build` adds the
 * workspace pages behind sign-in, and the receipt page, found by `{token}` instead of an order id,
 * ahead of it.
 */
#include "app/routes/order_page_routes.hpp"

#include "app/handlers/kitchen/kitchen.hpp"
#include "app/handlers/orderlist/orderlist.hpp"
#include "app/handlers/pos/pos.hpp"
#include "app/handlers/receipts/receipts.hpp"
#include "app/handlers/reports/reports.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

void order_page_routes(framework::http::Group& workspace) {
    workspace.get("/pos", h::pos::index, "pos");
    workspace.get("/orders", h::orderlist::index, "orders");
    workspace.get("/orders/{order}", h::orderlist::show, "orders.show");
    workspace.get("/kitchen", h::kitchen::index, "kitchen");
    workspace.get("/reports", h::reports::index, "reports");
}

void receipt_routes(framework::http::Group& web) {
    web.get("/r/{token}", h::receipts::show, "receipt");
}

} // namespace bilumo::app::routes
