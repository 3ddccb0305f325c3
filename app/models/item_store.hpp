#pragma once

#include "app/models/item.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace bilumo::app::models {

// The columns the row mappers read, in their order, qualified with the table name.
[[nodiscard]] const std::string& item_columns();
[[nodiscard]] const std::string& item_variant_columns();
[[nodiscard]] Result<Item> item_from_row(const bilumo::database::Statement& row,
                                         int first_column = 0);
[[nodiscard]] Result<ItemVariant> item_variant_from_row(const bilumo::database::Statement& row,
                                                        int first_column = 0);

[[nodiscard]] Result<std::optional<Item>> find_item(bilumo::database::Connection& connection,
                                                    std::int64_t id);

// The business's items by sort_order, then id; only active ones when `active_only`.
[[nodiscard]] Result<std::vector<Item>> items_of(bilumo::database::Connection& connection,
                                                 std::int64_t business_id, bool active_only);

// Inserts with both timestamps at the transaction's time; an empty description or sort_order 0
// takes the column default. Returns the stored row.
[[nodiscard]] Result<Item> insert_item(bilumo::database::Transaction& transaction,
                                       const Item& item);
// Writes every stored field but id, business_id and created_at, with updated_at at the
// transaction's time; none when missing.
[[nodiscard]] Result<std::optional<Item>> update_item(bilumo::database::Transaction& transaction,
                                                      const Item& item);
[[nodiscard]] Result<ItemVariant> insert_item_variant(bilumo::database::Transaction& transaction,
                                                      const ItemVariant& variant);

// An item's variants by sort_order, then id.
[[nodiscard]] Result<std::vector<ItemVariant>>
ordered_variants(bilumo::database::Connection& connection, std::int64_t item_id);
// Loads `variants` (ordered as above) into every item, in one query.
[[nodiscard]] Result<void> load_variants(bilumo::database::Connection& connection,
                                         std::span<Item> items);
// Loads `modifier_groups` into every item in its link order, each group with its ordered options
// when `with_options`.
[[nodiscard]] Result<void> load_modifier_groups(bilumo::database::Connection& connection,
                                                std::span<Item> items, bool with_options);

// Ids of the items marked sold out at the outlet (the input of mark_sold_out).
[[nodiscard]] Result<std::unordered_set<std::int64_t>>
sold_out_item_ids(bilumo::database::Connection& connection, std::int64_t outlet_id);

} // namespace bilumo::app::models
