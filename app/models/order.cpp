/*
 * Writes an order as a JSON object and brings decimal text into the two-place form used for
 * discounts. The two functions do not call each other: to_json writes discount_value as it stands,
 * so the text has to be in that form before the order is serialised.
 */
#include "app/models/order.hpp"

#include "app/models/json_fields.hpp"

#include <cstddef>

namespace bilumo::app::models {

boost::json::object to_json(const Order& order) {
    boost::json::object out;
    out["id"] = order.id;
    out["business_id"] = order.business_id;
    out["outlet_id"] = order.outlet_id;
    out["number"] = order.number;
    out["business_date"] = json_fields::date(order.business_date);
    out["type"] = to_string(order.type);
    out["table_number"] = json_fields::optional_text(order.table_number);
    out["order_source_id"] = json_fields::optional_integer(order.order_source_id);
    out["source_code"] = json_fields::optional_text(order.source_code);
    out["source_name"] = order.source_name;
    out["source_is_marketplace"] = order.source_is_marketplace;
    out["customer_name"] = json_fields::optional_text(order.customer_name);
    out["customer_whatsapp"] = json_fields::optional_text(order.customer_whatsapp);
    out["delivery_ref"] = json_fields::optional_text(order.delivery_ref);
    out["driver_name"] = json_fields::optional_text(order.driver_name);
    out["driver_plate"] = json_fields::optional_text(order.driver_plate);
    out["note"] = json_fields::optional_text(order.note);
    out["status"] = to_string(order.status);
    out["payment_status"] = to_string(order.payment_status);
    out["subtotal"] = order.subtotal;
    out["discount_type"] = json_fields::optional_text(order.discount_type);
    out["discount_value"] = json_fields::optional_text(order.discount_value);
    out["discount_amount"] = order.discount_amount;
    out["service_charge_rate_bps"] = order.service_charge_rate_bps;
    out["service_charge_amount"] = order.service_charge_amount;
    out["tax_name"] = json_fields::optional_text(order.tax_name);
    out["tax_rate_bps"] = order.tax_rate_bps;
    out["tax_amount"] = order.tax_amount;
    out["total"] = order.total;
    out["receipt_token"] = order.receipt_token;
    out["cancel_reason"] = json_fields::optional_text(order.cancel_reason);
    out["created_by_name"] = order.created_by_name;
    out["created_at"] = json_fields::timestamp(order.created_at);
    out["updated_at"] = json_fields::timestamp(order.updated_at);
    out["completed_at"] = json_fields::timestamp(order.completed_at);
    out["cancelled_at"] = json_fields::timestamp(order.cancelled_at);
    out["paid_at"] = json_fields::timestamp(order.paid_at);
    // From here on a key can be missing altogether, while the optional fields above keep their key
    // and hold null. A reader can thus tell a relation that was not loaded from one that is loaded
    // but empty.
    json_fields::add_relation(out, "outlet", order.outlet);
    json_fields::add_relation(out, "rounds", order.rounds);
    json_fields::add_relation(out, "items", order.items);
    json_fields::add_relation(out, "payments", order.payments);
    json_fields::add_relation(out, "events", order.events);
    return out;
}

// Works on the text alone, with no floating point, so no digit is changed by rounding. "+012.5"
// loses its plus, splits into "012" and "5", and comes out as "12.50"; "-3" becomes "-3.00".
std::optional<std::string> decimal_text(std::string_view text) {
    std::string sign;
    // Takes off one sign only; in "--5" the second one stays in the text and fails the digit
    // check.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-') sign = "-";
        text.remove_prefix(1);
    }
    std::string_view whole = text;
    std::string_view fraction;
    // Splits at the first point, so in "1.2.3" the fraction is "2.3" and its point is refused as a
    // non-digit.
    if (auto point = text.find('.'); point != std::string_view::npos) {
        whole = text.substr(0, point);
        fraction = text.substr(point + 1);
    }
    auto all_digits = [](std::string_view part) {
        for (char c : part) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    };
    // all_digits accepts an empty part, so ".5" and "5." pass, and the case where both parts are
    // empty, as in "", "-" or ".", needs its own test.
    if ((whole.empty() && fraction.empty()) || !all_digits(whole) || !all_digits(fraction))
        return std::nullopt;
    while (fraction.size() > 2 && fraction.back() == '0') fraction.remove_suffix(1);
    // Only digits that carry value are still beyond the second place: "1.500" was cut to "1.50",
    // while "1.505" ends here.
    if (fraction.size() > 2) return std::nullopt;

    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    std::string out(whole.empty() ? std::string_view("0") : whole);
    out += '.';
    out += fraction;
    // The fraction has at most two digits by now, so the unsigned subtraction cannot wrap; "5"
    // gains one zero and an empty fraction two.
    out.append(2 - fraction.size(), '0');
    // "-0.00" and "0.00" are the same number; keep one spelling.
    if (out != "0.00") out.insert(0, sign);
    return out;
}

} // namespace bilumo::app::models
