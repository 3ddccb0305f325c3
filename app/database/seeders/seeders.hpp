#pragma once

#include "app/database/seeders/demo_seeder.hpp"
#include "framework/result.hpp"

#include <span>
#include <string_view>

namespace bilumo::app::database::seeders {

// A seeder the seed command can run by name.
struct Seeder {
    std::string_view name;
    std::string_view description;
    Result<void> (*run)(const SeedContext& context);
};

// The application's seeders; `database` (the demo data) is the one run when none is named.
inline constexpr std::string_view kDefaultSeeder = "database";
[[nodiscard]] std::span<const Seeder> all();

// The seeder of that name, or null.
[[nodiscard]] const Seeder* find(std::string_view name);

} // namespace bilumo::app::database::seeders
