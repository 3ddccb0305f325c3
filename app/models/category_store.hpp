#pragma once

#include "app/models/category.hpp"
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

// The columns category_from_row reads, in its order, qualified with "categories.".
[[nodiscard]] const std::string& category_columns();
[[nodiscard]] Result<Category> category_from_row(const bilumo::database::Statement& row,
                                                 int first_column = 0);

[[nodiscard]] Result<std::optional<Category>>
find_category(bilumo::database::Connection& connection, std::int64_t id);

// The business's categories in display order: sort_order, then id.
[[nodiscard]] Result<std::vector<Category>> categories_of(bilumo::database::Connection& connection,
                                                          std::int64_t business_id);

// Inserts with both timestamps at the transaction's time; sort_order 0 takes the column default.
[[nodiscard]] Result<Category> insert_category(bilumo::database::Transaction& transaction,
                                               const Category& category);
// Writes name, color and sort_order, with updated_at at the transaction's time; none when missing.
[[nodiscard]] Result<std::optional<Category>>
update_category(bilumo::database::Transaction& transaction, const Category& category);

// Sets items_count (the number of items pointing to it) on every category, in one query.
[[nodiscard]] Result<void> load_items_count(bilumo::database::Connection& connection,
                                            std::span<Category> categories);

} // namespace bilumo::app::models
