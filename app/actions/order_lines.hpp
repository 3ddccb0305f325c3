#pragma once

#include "app/models/item.hpp"
#include "app/models/order_item.hpp"
#include "app/support/pricing/pricing.hpp"
#include "framework/database/connection.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bilumo::app::actions {

// An order has at most this many lines in all, over every round.
inline constexpr std::size_t kMaxOrderLines = 100;
inline constexpr std::size_t kMaxLineNoteChars = 140;

// One line as the register sends it.
struct LineInput {
    std::optional<std::int64_t> item_id;
    std::optional<std::int64_t> variant_id;
    std::vector<std::int64_t> modifier_option_ids;
    std::int64_t quantity = 0;
    std::string note;
};

// A line checked against the menu: the order_items row to write (order_id left 0) and what
// pricing needs.
struct ResolvedLine {
    models::OrderItem item;
    support::pricing::Line pricing;
};

// Resolves each line, in request order, against `items` (the business's active items among the
// lines' ids, with variants, groups with options, and sold_out set). Every refusal is on `items`:
// EMPTY_ORDER, TOO_MANY_LINES, ITEM_UNAVAILABLE, ITEM_SOLD_OUT|itemName=…, VARIANT_REQUIRED,
// INVALID_MODIFIER, MODIFIER_SELECTION|group=…, NOTE_TOO_LONG, and the line codes of pricing.
// The first line that fails ends the resolution.
[[nodiscard]] Result<std::vector<ResolvedLine>> resolve_lines(std::span<const LineInput> lines,
                                                              std::span<const models::Item> items,
                                                              std::int32_t round);

// The same against the menu as it is now: loads the items the lines name (a fixed number of
// queries) and resolves. Reads only; runs before any write transaction.
[[nodiscard]] Result<std::vector<ResolvedLine>>
resolve_against_menu(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                     std::int64_t outlet_id, std::span<const LineInput> lines, std::int32_t round);

} // namespace bilumo::app::actions
