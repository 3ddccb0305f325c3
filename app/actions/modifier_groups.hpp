#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/modifier_group.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

namespace bilumo::app::actions {

// One option as the editor sends it; `id` names an existing option of the group to keep.
struct OptionInput {
    std::optional<std::int64_t> id;
    std::string name;
    std::int64_t price_delta = 0;
};

// A group as the editor sends it, validated already (selection rule within its bounds, 1 to 30
// options).
struct ModifierGroupInput {
    std::string name;
    std::int16_t min_select = 0;
    std::int16_t max_select = 1;
    std::vector<OptionInput> options;
};

// Adds a group at the end (sort_order = the number of groups before it) with its options.
[[nodiscard]] Result<models::ModifierGroup>
add_modifier_group(bilumo::framework::database::Database& database, std::int64_t business_id,
                   const ModifierGroupInput& input);

// Writes name and selection rule of a group of the business and makes its options those of the
// input: options named by id are updated, the others created, the rest deleted. sort_order stays.
// Not found for an id of another business.
[[nodiscard]] Result<models::ModifierGroup>
change_modifier_group(bilumo::framework::database::Database& database, std::int64_t business_id,
                      std::int64_t group_id, const ModifierGroupInput& input);

// Deletes a group of the business with its options and item links, even while items use it.
// Not found for an id of another business.
[[nodiscard]] Result<models::ModifierGroup>
delete_modifier_group(bilumo::framework::database::Database& database, std::int64_t business_id,
                      std::int64_t group_id);

} // namespace bilumo::app::actions
