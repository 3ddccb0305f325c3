/*
 * Builds the JSON of a customer's receipt from a business, an outlet and an order with its items
 * and payments loaded. receipt_json copies chosen fields one by one instead of reusing the
 * records' own to_json, so a field added to a record stays off the receipt until it is listed
 * here. It picks the payment through receipt_payment and renders it with payment_json.
 */
#include "app/models/receipt.hpp"

#include "app/models/json_fields.hpp"

#include <boost/json/array.hpp>

namespace bilumo::app::models {

namespace {

boost::json::object line_json(const OrderItem& item) {
    boost::json::array modifiers;
    // Only the option names go out, without prices or ids.
    for (const auto& modifier : item.modifiers) modifiers.emplace_back(modifier.option_name);
    return {
        {"item_name", item.item_name},
        {"variant_name", json_fields::optional_text(item.variant_name)},
        {"quantity", item.quantity},
        {"unit_price", item.unit_price},
        {"line_total", item.line_total},
        {"note", json_fields::optional_text(item.note)},
        {"modifiers", std::move(modifiers)},
    };
}

boost::json::value payment_json(const std::optional<Payment>& payment) {
    // Gives JSON null, so the receipt has a "payment" member even when there is nothing to show.
    if (!payment) return nullptr;
    return boost::json::object{
        {"method", to_string(payment->method)},
        {"method_detail", json_fields::optional_text(payment->method_detail)},
        {"amount_received", json_fields::optional_integer(payment->amount_received)},
        {"change_amount", json_fields::optional_integer(payment->change_amount)},
    };
}

} // namespace

// Looks at the outlet's switch before the payments, so an outlet that hides payment details gets
// none whatever the order holds.
std::optional<Payment> receipt_payment(const Order& order, const Outlet& outlet) {
    if (!outlet.receipt_payment_details || !order.payments) return std::nullopt;
    // Points into the order's payments during the search; the result is a copy, so it does not
    // depend on the order staying alive.
    const Payment* shown = nullptr;
    for (const Payment& payment : *order.payments) {
        const bool counts = payment.status == PaymentRecordStatus::succeeded ||
                            payment.status == PaymentRecordStatus::refunded;
        // Compares ids, so the order in which payments were loaded does not matter. With 4
        // succeeded, 7 refunded and 9 in some other status, 9 is skipped and 7 is shown.
        if (counts && (shown == nullptr || payment.id > shown->id)) shown = &payment;
    }
    if (shown == nullptr) return std::nullopt;
    return *shown;
}

boost::json::object receipt_json(const Business& business, const Outlet& outlet,
                                 const Order& order) {
    // Unloaded items would give an empty list, just like an order without lines, and no error
    // would point to the difference.
    boost::json::array lines;
    if (order.items) {
        for (const auto& item : *order.items) lines.push_back(line_json(item));
    }
    // Rates, tax name and amounts come from the order, not from the outlet, so changing the
    // outlet's rates later does not alter an old receipt. Names, addresses and the footer are read
    // from the records passed in.
    return {
        {"business",
         boost::json::object{{"name", business.name},
                             {"logo_url", json_fields::photo_url(business.logo_path)},
                             {"address", business.address},
                             {"whatsapp", json_fields::optional_text(business.whatsapp)}}},
        {"outlet", boost::json::object{{"name", outlet.name},
                                       {"address", outlet.address},
                                       {"receipt_footer", outlet.receipt_footer},
                                       {"timezone", outlet.timezone}}},
        {"order",
         boost::json::object{
             {"number", order.number},
             {"created_at", json_fields::timestamp(order.created_at)},
             {"type", to_string(order.type)},
             {"table_number", json_fields::optional_text(order.table_number)},
             {"customer_name", json_fields::optional_text(order.customer_name)},
             {"customer_whatsapp", json_fields::optional_text(order.customer_whatsapp)},
             {"status", to_string(order.status)},
             {"payment_status", to_string(order.payment_status)},
             {"subtotal", order.subtotal},
             {"discount_amount", order.discount_amount},
             {"service_charge_rate_bps", order.service_charge_rate_bps},
             {"service_charge_amount", order.service_charge_amount},
             {"tax_name", json_fields::optional_text(order.tax_name)},
             {"tax_rate_bps", order.tax_rate_bps},
             {"tax_amount", order.tax_amount},
             {"total", order.total},
             {"items", std::move(lines)},
         }},
        {"payment", payment_json(receipt_payment(order, outlet))},
    };
}

} // namespace bilumo::app::models
