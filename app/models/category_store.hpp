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
[[nodiscard]] Result<Category> category_from_row(const bilumo::framework::database::Statement& row,
                                                 int first_column = 0);

[[nodiscard]] Result<std::optional<Category>>
find_category(bilumo::framework::database::Connection& connection, std::int64_t id);

// The business's categories in display order: sort_order, then id.
[[nodiscard]] Result<std::vector<Category>>
categories_of(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// Inserts with both timestamps at the transaction's time; sort_order 0 takes the column default.
[[nodiscard]] Result<Category>
insert_category(bilumo::framework::database::Transaction& transaction, const Category& category);
// Writes name, color and sort_order, with updated_at at the transaction's time; none when missing.
[[nodiscard]] Result<std::optional<Category>>
update_category(bilumo::framework::database::Transaction& transaction, const Category& category);

// Sets items_count (the number of items pointing to it) on every category, in one query.
[[nodiscard]] Result<void> load_items_count(bilumo::framework::database::Connection& connection,
                                            std::span<Category> categories);

// The business's category with that id; none when missing or of another business.
[[nodiscard]] Result<std::optional<Category>>
find_category_of(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                 std::int64_t id);

[[nodiscard]] Result<std::int64_t>
count_categories(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// How many of `ids` are categories of the business (each distinct id counted once).
[[nodiscard]] Result<std::int64_t>
count_categories_among(bilumo::framework::database::Connection& connection,
                       std::int64_t business_id, std::span<const std::int64_t> ids);

// Number of items pointing to the category.
[[nodiscard]] Result<std::int64_t>
count_category_items(bilumo::framework::database::Connection& connection, std::int64_t category_id);

// Sets sort_order (and updated_at) on the business's category; false when there is none.
[[nodiscard]] Result<bool>
set_category_sort_order(bilumo::framework::database::Transaction& transaction,
                        std::int64_t business_id, std::int64_t id, std::int32_t sort_order);

// Deletes the row; false when there was none. Fails with a foreign-key violation while items
// still point to it.
[[nodiscard]] Result<bool> delete_category(bilumo::framework::database::Transaction& transaction,
                                           std::int64_t id);

} // namespace bilumo::app::models
