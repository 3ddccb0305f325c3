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
[[nodiscard]] Result<Item> item_from_row(const bilumo::framework::database::Statement& row,
                                         int first_column = 0);
[[nodiscard]] Result<ItemVariant>
item_variant_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);

[[nodiscard]] Result<std::optional<Item>>
find_item(bilumo::framework::database::Connection& connection, std::int64_t id);

// The business's items by sort_order, then id; only active ones when `active_only`.
[[nodiscard]] Result<std::vector<Item>>
items_of(bilumo::framework::database::Connection& connection, std::int64_t business_id,
         bool active_only);

// Inserts with both timestamps at the transaction's time; an empty description or sort_order 0
// takes the column default. Returns the stored row.
[[nodiscard]] Result<Item> insert_item(bilumo::framework::database::Transaction& transaction,
                                       const Item& item);
// Writes every stored field but id, business_id and created_at, with updated_at at the
// transaction's time; none when missing.
[[nodiscard]] Result<std::optional<Item>>
update_item(bilumo::framework::database::Transaction& transaction, const Item& item);
[[nodiscard]] Result<ItemVariant>
insert_item_variant(bilumo::framework::database::Transaction& transaction,
                    const ItemVariant& variant);

// An item's variants by sort_order, then id.
[[nodiscard]] Result<std::vector<ItemVariant>>
ordered_variants(bilumo::framework::database::Connection& connection, std::int64_t item_id);
// Loads `variants` (ordered as above) into every item, in one query.
[[nodiscard]] Result<void> load_variants(bilumo::framework::database::Connection& connection,
                                         std::span<Item> items);
// Loads `modifier_groups` into every item in its link order, each group with its ordered options
// when `with_options`.
[[nodiscard]] Result<void> load_modifier_groups(bilumo::framework::database::Connection& connection,
                                                std::span<Item> items, bool with_options);
// The groups linked to `items`, each once however many items share it, with its ordered options
// (by sort_order, then id), and per item (same index) its group ids in its link order. Three
// queries.
struct LinkedGroups {
    std::vector<ModifierGroup> groups;
    std::vector<std::vector<std::int64_t>> group_ids;
};
[[nodiscard]] Result<LinkedGroups>
load_linked_groups(bilumo::framework::database::Connection& connection,
                   std::span<const Item> items);

// Ids of the items marked sold out at the outlet (the input of mark_sold_out).
[[nodiscard]] Result<std::unordered_set<std::int64_t>>
sold_out_item_ids(bilumo::framework::database::Connection& connection, std::int64_t outlet_id);

// The item with that id when it belongs to the business; none otherwise.
[[nodiscard]] Result<std::optional<Item>>
find_item_of_business(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                      std::int64_t id);

// Deletes the item; its variants, group links and sold-out rows go with it (cascade), order lines
// keep their copies with a null item. False when there was no such item.
[[nodiscard]] Result<bool> delete_item(bilumo::framework::database::Transaction& transaction,
                                       std::int64_t id);

// Writes name, price and sort_order of a variant of `variant.item_id`; false when that item has
// no variant with this id.
[[nodiscard]] Result<bool>
update_item_variant(bilumo::framework::database::Transaction& transaction,
                    const ItemVariant& variant);
// Deletes every variant of the item whose id is not in `keep`.
[[nodiscard]] Result<void>
delete_variants_except(bilumo::framework::database::Transaction& transaction, std::int64_t item_id,
                       std::span<const std::int64_t> keep);

// Makes the item's modifier-group links exactly `group_ids`, each link's sort_order its position.
[[nodiscard]] Result<void>
replace_modifier_links(bilumo::framework::database::Transaction& transaction, std::int64_t item_id,
                       std::span<const std::int64_t> group_ids);
// How many of the distinct `group_ids` are modifier groups of the business.
[[nodiscard]] Result<std::int64_t>
count_business_modifier_groups(bilumo::framework::database::Connection& connection,
                               std::int64_t business_id, std::span<const std::int64_t> group_ids);

// Marks the item sold out at the outlet; a second mark changes nothing.
[[nodiscard]] Result<void> add_sold_out(bilumo::framework::database::Transaction& transaction,
                                        std::int64_t outlet_id, std::int64_t item_id);
// Removes the mark when there is one.
[[nodiscard]] Result<void> remove_sold_out(bilumo::framework::database::Transaction& transaction,
                                           std::int64_t outlet_id, std::int64_t item_id);

// The business's items (only active ones when `active_only`) grouped by category in category
// order (then sort_order, id), with ordered variants, groups (with their ordered options when
// `with_options`), and `sold_out` for the outlet. A fixed number of queries.
[[nodiscard]] Result<std::vector<Item>>
menu_items(bilumo::framework::database::Connection& connection, std::int64_t business_id,
           std::int64_t outlet_id, bool active_only, bool with_options);

// The menu list: every item of the business, active or not, grouped by category in category
// order (then sort_order, id), with ordered variants, groups without options, and `sold_out` for
// the outlet.
[[nodiscard]] Result<std::vector<Item>>
menu_list_items(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                std::int64_t outlet_id);
// The business's active items among `ids`, for pricing an order: each with its ordered variants,
// its groups in link order with their ordered options, and `sold_out` for the outlet. A fixed
// number of queries, however many lines the order has.
[[nodiscard]] Result<std::vector<Item>>
orderable_items(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                std::int64_t outlet_id, std::span<const std::int64_t> ids);
// An item of the business with its ordered variants and groups (without options), for the
// editor; none when the business has no such item.
[[nodiscard]] Result<std::optional<Item>>
editor_item(bilumo::framework::database::Connection& connection, std::int64_t business_id,
            std::int64_t id);

} // namespace bilumo::app::models
