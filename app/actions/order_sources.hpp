#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/order_source.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

namespace bilumo::app::actions {

// Adds a custom source (no code, enabled, placed after every other source). Refuses `name` with
// SOURCE_EXISTS when the business has a source of that name in any letter case.
[[nodiscard]] Result<models::OrderSource>
add_source(bilumo::framework::database::Database& database, std::int64_t business_id,
           const std::string& name, bool is_marketplace);

// The fields a change carries; absent ones stay as they are. `name` is trimmed already.
struct SourceChange {
    std::optional<std::string> name;
    std::optional<bool> is_marketplace;
    std::optional<bool> is_enabled;
};

// Changes a source of the business. Refusals: `name` SOURCE_EXISTS, `name` SYSTEM_SOURCE (a
// built-in source's name or flag), `source` LAST_SOURCE (disabling the only enabled source); not
// found for another business's source.
[[nodiscard]] Result<models::OrderSource>
change_source(bilumo::framework::database::Database& database, std::int64_t business_id,
              std::int64_t source_id, const SourceChange& change);

// Deletes a custom source; orders keep their copied source details. Refusals: `source`
// SYSTEM_SOURCE, `source` LAST_SOURCE; not found for another business's source.
[[nodiscard]] Result<models::OrderSource>
delete_source(bilumo::framework::database::Database& database, std::int64_t business_id,
              std::int64_t source_id);

} // namespace bilumo::app::actions
