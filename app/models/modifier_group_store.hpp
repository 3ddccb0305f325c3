#pragma once

#include "app/models/modifier_group.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bilumo::app::models {

// The columns the row mappers read, in their order, qualified with the table name.
[[nodiscard]] const std::string& modifier_group_columns();
[[nodiscard]] const std::string& modifier_option_columns();
[[nodiscard]] Result<ModifierGroup>
modifier_group_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);
[[nodiscard]] Result<ModifierOption>
modifier_option_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);

[[nodiscard]] Result<std::optional<ModifierGroup>>
find_modifier_group(bilumo::framework::database::Connection& connection, std::int64_t id);

// The business's groups by sort_order, then id (without options or counts).
[[nodiscard]] Result<std::vector<ModifierGroup>>
modifier_groups_of(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// Inserts with both timestamps at the transaction's time; sort_order 0 takes the column default.
[[nodiscard]] Result<ModifierGroup>
insert_modifier_group(bilumo::framework::database::Transaction& transaction,
                      const ModifierGroup& group);
// Writes name, limits and sort_order, with updated_at at the transaction's time; none when missing.
[[nodiscard]] Result<std::optional<ModifierGroup>>
update_modifier_group(bilumo::framework::database::Transaction& transaction,
                      const ModifierGroup& group);
[[nodiscard]] Result<ModifierOption>
insert_modifier_option(bilumo::framework::database::Transaction& transaction,
                       const ModifierOption& option);

// A group's options by sort_order, then id.
[[nodiscard]] Result<std::vector<ModifierOption>>
ordered_options(bilumo::framework::database::Connection& connection, std::int64_t group_id);
// Loads `options` (ordered as above) into every group, in one query.
[[nodiscard]] Result<void> load_options(bilumo::framework::database::Connection& connection,
                                        std::span<ModifierGroup> groups);

// An item's groups in the order of its item_modifier_group links (sort_order, then group id).
[[nodiscard]] Result<std::vector<ModifierGroup>>
groups_in_item_order(bilumo::framework::database::Connection& connection, std::int64_t item_id);

// Sets items_count (the number of linked items) on every group, in one query.
[[nodiscard]] Result<void> load_items_count(bilumo::framework::database::Connection& connection,
                                            std::span<ModifierGroup> groups);

// The business's group with that id; none when missing or of another business.
[[nodiscard]] Result<std::optional<ModifierGroup>>
find_modifier_group_of(bilumo::framework::database::Connection& connection,
                       std::int64_t business_id, std::int64_t id);

[[nodiscard]] Result<std::int64_t>
count_modifier_groups(bilumo::framework::database::Connection& connection,
                      std::int64_t business_id);

// Writes name, price_delta and sort_order of the option.
[[nodiscard]] Result<void>
update_modifier_option(bilumo::framework::database::Transaction& transaction,
                       const ModifierOption& option);

// Deletes the group's options whose id is not in `keep`.
[[nodiscard]] Result<void>
delete_modifier_options_except(bilumo::framework::database::Transaction& transaction,
                               std::int64_t group_id, std::span<const std::int64_t> keep);

// Deletes the group; its options and item links go with it (cascade). False when there was none.
[[nodiscard]] Result<bool>
delete_modifier_group(bilumo::framework::database::Transaction& transaction, std::int64_t id);

} // namespace bilumo::app::models
