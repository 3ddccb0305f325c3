/*
 * Keeps the fixed table of seeders and looks them up by exact name.
 */
#include "app/database/seeders/seeders.hpp"

#include <algorithm>
#include <array>

namespace bilumo::app::database::seeders {

namespace {

const std::array<Seeder, 1> kSeeders{{
    {kDefaultSeeder, "two demo businesses, a week of sales and today's orders", seed_demo},
}};

} // namespace

std::span<const Seeder> all() {
    return kSeeders;
}

const Seeder* find(std::string_view name) {
    auto found = std::find_if(kSeeders.begin(), kSeeders.end(),
                              [&](const Seeder& seeder) { return seeder.name == name; });
    // The pointer leads into the static table, so it stays valid for the whole run and the caller
    // frees nothing.
    return found == kSeeders.end() ? nullptr : &*found;
}

} // namespace bilumo::app::database::seeders
