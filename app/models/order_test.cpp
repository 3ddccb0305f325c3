/*
 * Pins the exact JSON that an order produces, with and without its child records, and the rules by
 * which decimal_text normalizes a decimal. The JSON tests start from one sample order and compare
 * whole serialized strings, so renaming, adding or reordering a member breaks them. No database is
 * involved: ids, relations and timestamps are set by hand.
 */
#include "app/models/order.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace bilumo::app::models {
namespace {

// The stored form carries no zone and is read as UTC, which is why the expected JSON shows the
// same hour with a trailing Z.
const time::TimePoint kPlaced = *time::from_stored("2026-01-15 03:00:00");

// The figures are consistent with each other: 10% of 45000 is 4500, leaving 40500; a 5% service
// charge on that is 2025, giving 42525; 11% tax is 4677.75, rounded to 4678; the total is 47203.
// They are set by hand, so a change to one has to be carried through the rest and into
// kOrderFields.
Order placed_order() {
    Order order;
    order.id = 50;
    order.business_id = 1;
    order.outlet_id = 3;
    order.number = 12;
    order.business_date = *time::parse_date("2026-01-15");
    order.type = OrderType::takeaway;
    order.order_source_id = 1;
    order.source_code = "walk_in";
    order.source_name = "Walk-in";
    order.customer_name = "Rina";
    order.status = OrderStatus::new_;
    order.payment_status = PaymentStatus::paid;
    order.subtotal = 45000;
    order.discount_type = "percent";
    order.discount_value = "10.00";
    order.discount_amount = 4500;
    order.service_charge_rate_bps = 500;
    order.service_charge_amount = 2025;
    order.tax_name = "PB1";
    order.tax_rate_bps = 1100;
    order.tax_amount = 4678;
    order.total = 47203;
    order.receipt_token = "tok123";
    order.created_by_name = "Dewi";
    order.created_at = kPlaced;
    order.updated_at = kPlaced;
    order.paid_at = kPlaced;
    return order;
}

// The closing brace is left off on purpose, so a test can either close the object at once or
// append relation members first. Unset optionals appear as null here, whereas relations that were
// not loaded have no member at all.
const std::string kOrderFields =
    R"({"id":50,"business_id":1,"outlet_id":3,"number":12,"business_date":"2026-01-15","type":"takeaway",)"
    R"("table_number":null,"order_source_id":1,"source_code":"walk_in","source_name":"Walk-in",)"
    R"("source_is_marketplace":false,"customer_name":"Rina","customer_whatsapp":null,"delivery_ref":null,)"
    R"("driver_name":null,"driver_plate":null,"note":null,"status":"new","payment_status":"paid",)"
    R"("subtotal":45000,"discount_type":"percent","discount_value":"10.00","discount_amount":4500,)"
    R"("service_charge_rate_bps":500,"service_charge_amount":2025,"tax_name":"PB1","tax_rate_bps":1100,)"
    R"("tax_amount":4678,"total":47203,"receipt_token":"tok123","cancel_reason":null,)"
    R"("created_by_name":"Dewi","created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z",)"
    R"("completed_at":null,"cancelled_at":null,"paid_at":"2026-01-15T03:00:00Z")";

TEST(OrderJson, WithoutRelationsHasNoRelationMembers) {
    EXPECT_EQ(boost::json::serialize(to_json(placed_order())), kOrderFields + "}");
}

// Fills each relation by hand: emplace marks it as loaded, then the record is added.
TEST(OrderJson, WithDetailsCarriesEveryChildRecord) {
    Order order = placed_order();
    order.rounds.emplace();
    order.rounds->push_back(
        OrderRound{60, 50, 1, OrderStatus::preparing, "Dewi", kPlaced, kPlaced});

    // The round is not set, yet the expected JSON has round 1, so this also pins the field's
    // default. The line total is 2 x 23000 = 46000; it need not agree with the order's subtotal,
    // because serializing does no arithmetic.
    OrderItem line;
    line.id = 70;
    line.order_id = 50;
    line.item_id = 11;
    line.item_name = "Es Kopi Susu";
    line.variant_name = "Large"; // variant since deleted: id gone, name kept
    line.unit_price = 23000;
    line.quantity = 2;
    line.line_total = 46000;
    line.modifiers.push_back(OrderItemModifier{41, "Gula", "Less", 0});
    line.modifiers.push_back(OrderItemModifier{std::nullopt, "Topping", "Boba", 1000});
    order.items.emplace();
    order.items->push_back(line);

    Payment payment;
    payment.id = 80;
    payment.order_id = 50;
    payment.method = PaymentMethod::cash;
    payment.amount = 47203;
    // 50000 received for 47203 due leaves 2797 in change.
    payment.amount_received = 50000;
    payment.change_amount = 2797;
    payment.status = PaymentRecordStatus::succeeded;
    payment.provider = "manual";
    payment.recorded_by_name = "Dewi";
    payment.paid_at = kPlaced;
    payment.created_at = kPlaced;
    payment.updated_at = kPlaced;
    order.payments.emplace();
    order.payments->push_back(payment);

    OrderEvent created;
    created.id = 90;
    created.order_id = 50;
    created.type = OrderEventType::created;
    // from_status stays unset, as a newly created order has no earlier status, and is expected as
    // null.
    created.to_status = OrderStatus::new_;
    created.round = 1;
    created.actor_name = "Dewi";
    created.created_at = kPlaced;
    order.events.emplace();
    order.events->push_back(created);

    // The appended text starts with a comma because it continues kOrderFields, and its last brace
    // closes the order. Relations are expected in the order rounds, items, payments, events,
    // whatever order they were filled in.
    EXPECT_EQ(
        boost::json::serialize(to_json(order)),
        kOrderFields +
            R"(,"rounds":[{"id":60,"order_id":50,"number":1,"status":"preparing","created_by_name":"Dewi",)"
            R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z"}],)"
            R"("items":[{"id":70,"order_id":50,"round":1,"item_id":11,"item_name":"Es Kopi Susu","variant_id":null,)"
            R"("variant_name":"Large","unit_price":23000,"quantity":2,"note":null,"line_total":46000,)"
            R"("modifiers":[{"option_id":41,"group_name":"Gula","option_name":"Less","price_delta":0},)"
            R"({"option_id":null,"group_name":"Topping","option_name":"Boba","price_delta":1000}]}],)"
            R"("payments":[{"id":80,"order_id":50,"method":"cash","method_detail":null,"amount":47203,)"
            R"("amount_received":50000,"change_amount":2797,"reference":null,"status":"succeeded",)"
            R"("provider":"manual","recorded_by_name":"Dewi","paid_at":"2026-01-15T03:00:00Z",)"
            R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z"}],)"
            R"("events":[{"id":90,"order_id":50,"type":"created","from_status":null,"to_status":"new",)"
            R"("round":1,"actor_name":"Dewi","reason":null,"created_at":"2026-01-15T03:00:00Z"}]})");
}

TEST(OrderJson, LoadedEmptyListsAreEmptyArrays) {
    Order order = placed_order();
    // An empty list that is loaded differs from one that was never loaded: the first gives [], the
    // second no member.
    order.items.emplace();
    boost::json::object json = to_json(order);
    EXPECT_TRUE(json.at("items").as_array().empty());
    EXPECT_FALSE(json.contains("rounds"));
    EXPECT_FALSE(json.contains("outlet"));
}

// Extra digits are dropped only when they are zeros: "12.500" becomes "12.50", but "12.345" would
// lose value and gives none. A plus sign, leading zeros and the sign of "-0" disappear. Digits may
// be missing on one side of the point but not on both, and spaces and exponents are refused.
TEST(DecimalText, TwoPlacesExactlyOrNone) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"5000", "5000.00"},     {"5000.00", "5000.00"}, {"12.5", "12.50"},
        {"12.500", "12.50"},     {"0", "0.00"},          {"-0", "0.00"},
        {"-3", "-3.00"},         {"+7.1", "7.10"},       {"007.25", "7.25"},
        {".5", "0.50"},          {"5.", "5.00"},         {"12.345", std::nullopt},
        {"1e3", std::nullopt},   {"", std::nullopt},     {".", std::nullopt},
        {"1.2.3", std::nullopt}, {" 5", std::nullopt},   {"abc", std::nullopt},
    };
    // The quotes in the failure message make the empty text and the leading space visible.
    for (const Case& c : cases) EXPECT_EQ(decimal_text(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
} // namespace bilumo::app::models
