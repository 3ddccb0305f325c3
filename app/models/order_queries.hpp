#pragma once

#include "app/models/business.hpp"
#include "app/models/item.hpp"
#include "app/models/order.hpp"
#include "app/models/outlet.hpp"
#include "app/models/register_menu.hpp"
#include "framework/database/connection.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bilumo::app::models {

// The reads behind the order screens. Each loads its relations in one query per child table,
// so the number of statements never depends on how many orders or items there are.

// The outlet's open bills: unpaid, not cancelled, of any business date, with details, by
// created_at then id. Five queries.
[[nodiscard]] Result<std::vector<Order>>
open_bills(bilumo::framework::database::Connection& connection, std::int64_t outlet_id);

// The outlet's orders of one business date with their lines (`items` by round, then id), newest
// first (created_at, then id, descending). Two queries.
[[nodiscard]] Result<std::vector<Order>>
orders_of_day(bilumo::framework::database::Connection& connection, std::int64_t outlet_id,
              std::chrono::year_month_day date);

// The outlet's orders the kitchen still works on (new, preparing, ready), of any business date
// and payment status, oldest first (created_at, then id), with `rounds` by number and `items` by
// round then id; payments and events are not loaded. Three queries.
[[nodiscard]] Result<std::vector<Order>>
kitchen_orders(bilumo::framework::database::Connection& connection, std::int64_t outlet_id);

// The input of the daily report: the business's orders of `outlet_ids` on that business date in
// ascending id order, each with `items` (by round, then id) and `payments` (by id). Three queries.
[[nodiscard]] Result<std::vector<Order>>
report_orders(bilumo::framework::database::Connection& connection, std::int64_t business_id,
              std::span<const std::int64_t> outlet_ids, std::chrono::year_month_day date);

// What a public receipt shows: the order with details, its outlet and the outlet's business.
struct ReceiptSource {
    Order order;
    Outlet outlet;
    Business business;
};

// The order whose receipt_token is `token`, with its outlet and business; none when no order has
// that token.
[[nodiscard]] Result<std::optional<ReceiptSource>>
find_receipt(bilumo::framework::database::Connection& connection, std::string_view token);

// The register's menu in one snapshot of the connection: the business's categories in display
// order; its active items, ordered by sort_order then id and then stably by their category's
// position, each with ordered variants and `sold_out` for the outlet; each item's group ids in
// link order; and every linked group once with its ordered options. Seven queries, however many
// items there are.
[[nodiscard]] Result<RegisterMenu>
register_menu(bilumo::framework::database::Connection& connection, std::int64_t business_id,
              std::int64_t outlet_id);

} // namespace bilumo::app::models
