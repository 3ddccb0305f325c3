/*
 * Builds the JSON form of a payment record, with enums as their text and the optional fields and
 * timestamps passed through the json_fields helpers.
 */
#include "app/models/payment.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

// Boost.JSON objects keep insertion order, so the order of these assignments is the member order
// in the serialized text, and moving a line changes the output.
boost::json::object to_json(const Payment& payment) {
    boost::json::object out;
    out["id"] = payment.id;
    out["order_id"] = payment.order_id;
    out["method"] = to_string(payment.method);
    out["method_detail"] = json_fields::optional_text(payment.method_detail);
    out["amount"] = payment.amount;
    out["amount_received"] = json_fields::optional_integer(payment.amount_received);
    out["change_amount"] = json_fields::optional_integer(payment.change_amount);
    out["reference"] = json_fields::optional_text(payment.reference);
    out["status"] = to_string(payment.status);
    out["provider"] = payment.provider;
    out["recorded_by_name"] = payment.recorded_by_name;
    out["paid_at"] = json_fields::timestamp(payment.paid_at);
    out["created_at"] = json_fields::timestamp(payment.created_at);
    out["updated_at"] = json_fields::timestamp(payment.updated_at);
    return out;
}

} // namespace bilumo::app::models
