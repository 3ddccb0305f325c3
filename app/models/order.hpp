#pragma once

#include "app/models/enums.hpp"
#include "app/models/order_event.hpp"
#include "app/models/order_item.hpp"
#include "app/models/order_round.hpp"
#include "app/models/outlet.hpp"
#include "app/models/payment.hpp"
#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::models {

// An order as placed: it copies the source, tax name and both charge rates, so later setting
// changes never alter it. Loaded "with details" it also carries its rounds, items, payments and
// events.
struct Order {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::int64_t outlet_id = 0;
    std::int32_t number = 0;
    std::chrono::year_month_day business_date{};
    OrderType type = OrderType::dine_in;
    std::optional<std::string> table_number;
    std::optional<std::int64_t> order_source_id; // none once the source is deleted
    std::optional<std::string> source_code;
    std::string source_name;
    bool source_is_marketplace = false;
    std::optional<std::string> customer_name;
    std::optional<std::string> customer_whatsapp;
    std::optional<std::string> delivery_ref;
    std::optional<std::string> driver_name;
    std::optional<std::string> driver_plate;
    std::optional<std::string> note;
    OrderStatus status = OrderStatus::new_;
    PaymentStatus payment_status = PaymentStatus::unpaid;
    std::int64_t subtotal = 0;
    std::optional<std::string> discount_type;  // "amount" or "percent"
    std::optional<std::string> discount_value; // exact decimal text with two places, "5000.00"
    std::int64_t discount_amount = 0;
    std::int64_t service_charge_rate_bps = 0;
    std::int64_t service_charge_amount = 0;
    std::optional<std::string> tax_name;
    std::int64_t tax_rate_bps = 0;
    std::int64_t tax_amount = 0;
    std::int64_t total = 0;
    std::string receipt_token;
    std::optional<std::string> cancel_reason;
    std::string created_by_name;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
    std::optional<time::TimePoint> completed_at;
    std::optional<time::TimePoint> cancelled_at;
    std::optional<time::TimePoint> paid_at;

    BelongsTo<Outlet> outlet;
    HasMany<OrderRound> rounds;
    HasMany<OrderItem> items;
    HasMany<Payment> payments;
    HasMany<OrderEvent> events;
};

[[nodiscard]] boost::json::object to_json(const Order& order);

// An exact decimal ("5000", "12.5", "5000.00", "-3") written with exactly two fractional digits,
// as the discount column holds it. None when the text is not a plain decimal or needs more than two
// places (trailing zeros beyond them are dropped, never rounded).
[[nodiscard]] std::optional<std::string> decimal_text(std::string_view text);

} // namespace bilumo::app::models
