/*
 * Turns one audit trail event into a JSON object whose keys are the same for any event, with null
 * where a status is absent.
 */
#include "app/models/order_event.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

namespace {
// Gives JSON null for a missing status, so from_status and to_status remain as keys and a reader
// need not tell an absent key from an empty one.
boost::json::value optional_status(const std::optional<OrderStatus>& status) {
    if (!status) return nullptr;
    return boost::json::value(to_string(*status));
}
} // namespace

boost::json::object to_json(const OrderEvent& event) {
    boost::json::object out;
    out["id"] = event.id;
    out["order_id"] = event.order_id;
    out["type"] = to_string(event.type);
    out["from_status"] = optional_status(event.from_status);
    out["to_status"] = optional_status(event.to_status);
    out["round"] = json_fields::optional_integer(event.round);
    out["actor_name"] = event.actor_name;
    out["reason"] = json_fields::optional_text(event.reason);
    out["created_at"] = json_fields::timestamp(event.created_at);
    return out;
}

} // namespace bilumo::app::models
