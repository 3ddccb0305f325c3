/*
 * Registers the changes to an order that already exists, named by `{order}` in the path. Status,
 * delivery and customer details are replaced with PUT, while a cancellation is created with POST.
 */
#include "app/routes/order_change_routes.hpp"

#include "app/handlers/cancellations/cancellations.hpp"
#include "app/handlers/orderdetails/orderdetails.hpp"
#include "app/handlers/orderstatus/orderstatus.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

void order_change_routes(framework::http::Group& workspace) {
    workspace.put("/orders/{order}/status", h::orderstatus::update);
    workspace.post("/orders/{order}/cancellation", h::cancellations::store);
    workspace.put("/orders/{order}/delivery", h::orderdetails::update_delivery);
    workspace.put("/orders/{order}/customer", h::orderdetails::update_customer);
}

} // namespace bilumo::app::routes
