#pragma once

#include "app/models/enums.hpp"
#include "app/models/order.hpp"
#include "app/models/outlet.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bilumo::app::support::reports {

// Takings of one method_detail (card type, e-wallet provider, or none) within a method.
struct DetailTotal {
    std::optional<std::string> detail;
    std::int64_t amount = 0;
    std::int64_t count = 0;
};

struct MethodTotal {
    models::PaymentMethod method = models::PaymentMethod::cash;
    std::int64_t amount = 0;
    std::int64_t count = 0;
    std::vector<DetailTotal> details;
};

// Keyed by the source as copied onto the order, so a renamed or deleted source keeps its history.
struct SourceTotal {
    std::optional<std::string> source_code;
    std::string source_name;
    std::int64_t amount = 0;
    std::int64_t count = 0;
};

// All lines of one menu item ("item:<id>"), or of one deleted item by its name ("name:<name>").
struct ItemTotal {
    std::string key;
    std::optional<std::int64_t> item_id;
    std::string name;
    std::int64_t quantity = 0;
    std::int64_t revenue = 0;
};

struct HourTotal {
    int hour = 0;
    std::int64_t amount = 0;
    std::int64_t count = 0;
};

inline constexpr std::size_t kTopItemCount = 10;

// The sales summary of one business day. Amounts are whole Rupiah.
struct Daily {
    std::chrono::year_month_day date{};
    std::int64_t total_sales = 0;
    std::int64_t order_count = 0;
    std::int64_t average_order_value = 0;
    std::int64_t subtotal = 0;
    std::int64_t discount_total = 0;
    std::int64_t service_charge_total = 0;
    std::int64_t tax_total = 0;
    std::int64_t unpaid_count = 0;
    std::int64_t unpaid_amount = 0;
    std::int64_t cancelled_count = 0;
    std::vector<MethodTotal> by_payment_method; // amount descending, ties by first appearance
    std::vector<SourceTotal> by_source;         // amount descending, ties by first appearance
    std::vector<ItemTotal> top_items;           // at most kTopItemCount
    std::array<HourTotal, 24> by_hour{};        // hours 0 to 23, empty hours included
};

// Total over count rounded to the nearest Rupiah, halves up (for the non-negative totals that
// occur); 0 when there is no order.
[[nodiscard]] std::int64_t average_order_value(std::int64_t total, std::int64_t count);

// The report of `date` over `orders`, which the caller has already selected (the outlets in scope,
// that business date) and loaded in ascending id order with their items (by round, then id) and
// payments (by id); a relation that was not loaded counts as empty. Each order's hour is taken in
// the zone of its outlet among `outlets` (Asia/Jakarta when that zone name does not load), or in
// UTC when its outlet is not among them. An order without `created_at` counts everywhere except
// the hour buckets.
[[nodiscard]] Daily compute_daily(std::chrono::year_month_day date,
                                  std::span<const models::Order> orders,
                                  std::span<const models::Outlet> outlets);

// The form the reports screen receives: members in the order of the record, lists always arrays.
[[nodiscard]] boost::json::object to_json(const Daily& daily);

} // namespace bilumo::app::support::reports
