#pragma once

#include "app/actions/before_commit.hpp"
#include "app/actions/order_lines.hpp"
#include "app/actions/order_numbering.hpp"
#include "app/actions/payments.hpp"
#include "app/events/announce.hpp"
#include "app/models/enums.hpp"
#include "app/models/order.hpp"
#include "app/models/outlet.hpp"
#include "app/support/pricing/pricing.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::actions {

// A new order as the register sends it, validated and with its texts already normalised (the
// WhatsApp number, the delivery reference, driver name and plate).
struct OrderInput {
    models::OrderType type = models::OrderType::dine_in;
    std::string table_number;
    std::int64_t source_id = 0;
    std::string customer_name;
    std::optional<std::string> customer_whatsapp;
    std::string delivery_ref;
    std::string driver_name;
    std::string driver_plate;
    std::string note;
    std::vector<LineInput> items;
    std::optional<support::pricing::Discount> discount;
    std::int64_t expected_total = 0;
    std::optional<PaymentInput> payment;
};

// Places an order for the outlet with `actor` as the staff member who took it. The menu is read
// and the order priced before the write transaction; inside it the order is numbered, written with
// round 1, its lines and its `created` event, and paid when a payment came with it. OrderPlaced is
// announced after the commit. Refusals, in order: SOURCE_REQUIRED on `source_id`; the line and
// pricing codes on `items`; PRICE_CHANGED on `expected_total`; the payment codes on `payment`
// (which leave nothing behind, not even a used number). Returns the stored order with its rounds,
// items and events, and its payments when paid at once. `before_commit` joins the transaction.
[[nodiscard]] Result<models::Order> place_order(bilumo::framework::database::Database& database,
                                                const events::Listeners& listeners,
                                                const models::Outlet& outlet,
                                                const OrderInput& input, const std::string& actor,
                                                const NumberPicker& pick = random_number_picker(),
                                                const BeforeCommit& before_commit = {});

} // namespace bilumo::app::actions
