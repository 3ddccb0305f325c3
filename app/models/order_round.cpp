/*
 * Turns an order's kitchen round into a JSON object, writing the status as its text form and
 * passing both optional timestamps through the shared JSON helper.
 */
#include "app/models/order_round.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

boost::json::object to_json(const OrderRound& round) {
    boost::json::object out;
    out["id"] = round.id;
    out["order_id"] = round.order_id;
    out["number"] = round.number;
    out["status"] = to_string(round.status);
    out["created_by_name"] = round.created_by_name;
    out["created_at"] = json_fields::timestamp(round.created_at);
    out["updated_at"] = json_fields::timestamp(round.updated_at);
    return out;
}

} // namespace bilumo::app::models
