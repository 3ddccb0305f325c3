#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/models/category.hpp"
#include "app/models/enums.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

namespace bilumo::app::actions {

// A category's editable fields, validated already (name trimmed, at most 40 characters).
struct CategoryInput {
    std::string name;
    models::CategoryColor color = models::CategoryColor::slate;
};

// Adds a category at the end: its sort_order is the number of categories the business had before.
[[nodiscard]] Result<models::Category> add_category(bilumo::framework::database::Database& database,
                                                    std::int64_t business_id,
                                                    const CategoryInput& input);

// Renames and recolours a category of the business; sort_order stays. Not found for an id of
// another business.
[[nodiscard]] Result<models::Category>
change_category(bilumo::framework::database::Database& database, std::int64_t business_id,
                std::int64_t category_id, const CategoryInput& input);

// Deletes an empty category of the business. Refusal: `category` CATEGORY_NOT_EMPTY while items
// point to it; not found for an id of another business.
[[nodiscard]] Result<models::Category>
delete_category(bilumo::framework::database::Database& database, std::int64_t business_id,
                std::int64_t category_id);

// Gives the listed categories sort_order 0, 1, 2, ... in the order of `ids`; the others keep
// theirs. Refusal: `ids` CATEGORY_NOT_FOUND when an id is not a category of the business (then
// nothing changes).
[[nodiscard]] Result<void> reorder_categories(bilumo::framework::database::Database& database,
                                              std::int64_t business_id,
                                              std::span<const std::int64_t> ids);

} // namespace bilumo::app::actions
