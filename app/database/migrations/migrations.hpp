#pragma once

#include "framework/database/migrator.hpp"

#include <vector>

namespace bilumo::app::database::migrations {

// The schema of Part 3.1, in the order it is applied; names are what the `migrations` table
// records. Run with bilumo::database::run_migrations.
[[nodiscard]] const std::vector<bilumo::database::Migration>& all();

} // namespace bilumo::app::database::migrations
