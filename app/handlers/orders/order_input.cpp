/*
 * Gives the order handlers the two things they need from the request besides its body: the order
 * named in the route and the name of the person acting. The order is searched for under the active
 * outlet's id, so callers need no outlet check of their own.
 */
#include "app/handlers/orders/order_input.hpp"

#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_store.hpp"
#include "app/services/app_context.hpp"

namespace bilumo::app::handlers::orders {

Result<models::Order> route_order(framework::http::Context& context) {
    auto id = common::id_param(context, "order");
    if (!id) return id.error();
    const std::int64_t outlet_id = middleware::workspace_of(context).outlet.id;
    // One snapshot: the order and its payments must not straddle another terminal's commit.
    auto order = services::app(context).database.snapshot(
        [&](bilumo::framework::database::Connection& connection) {
            return models::find_outlet_order_with_details(connection, outlet_id, *id);
        });
    if (!order) return order.error();
    // The outer result reports a failed read; an empty inner value means the read worked but
    // matched no order.
    if (!*order) return Failure::not_found();
    return std::move(**order);
}

std::string actor_name(const framework::http::Context& context) {
    const models::User* user = services::current_user(context);
    // Empty text when nobody is signed in, so callers never handle a null user.
    return user != nullptr ? user->name : std::string();
}

} // namespace bilumo::app::handlers::orders
