#pragma once

#include "framework/database/migrator.hpp"

#include <vector>

namespace bilumo::app::database::migrations {

// Every schema migration, in the order it is applied; names are what the `migrations` table
// records. Run with bilumo::framework::database::run_migrations.
[[nodiscard]] const std::vector<bilumo::framework::database::Migration>& all();

} // namespace bilumo::app::database::migrations
