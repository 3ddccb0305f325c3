/*
 * Registers the POST addresses that create an order, or create a round or payment beneath the
 * existing order named by `{order}`.
 */
#include "app/routes/order_routes.hpp"

#include "app/handlers/orderpayments/orderpayments.hpp"
#include "app/handlers/orderrounds/orderrounds.hpp"
#include "app/handlers/orders/orders.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

void order_routes(framework::http::Group& workspace) {
    workspace.post("/orders", h::orders::store);
    workspace.post("/orders/{order}/rounds", h::orderrounds::store);
    workspace.post("/orders/{order}/payments", h::orderpayments::store);
}

} // namespace bilumo::app::routes
