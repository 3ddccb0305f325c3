#pragma once

#include "app/events/announce.hpp"
#include "app/models/business.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/storage/public_store.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::app::database::seeders {

// The personal password of every demo staff member with an e-mail.
inline constexpr std::string_view kDemoPassword = "kopi2026";

// What seeding writes through: the application's database, where its order announcements go
// (a broadcast server that is down costs nothing), the store item photos would go to, and the
// bcrypt cost of passwords and PINs.
struct SeedContext {
    bilumo::framework::database::Database& database;
    const events::Listeners& listeners;
    framework::storage::PublicStore store;
    int password_cost = framework::auth::kDefaultPasswordCost;
    std::string demo_password = std::string(kDemoPassword);
};

// Fills an empty database with the two demo businesses, a week of sales history at the coffee
// shop's outlets and today's five orders there, in that order, stopping at the first failure.
// Refuses (conflict) a database that already holds a business: a second run would duplicate the
// businesses and fail half-way on the demo e-mail addresses.
[[nodiscard]] Result<void> seed_demo(const SeedContext& context);

// The steps of seed_demo, for tests that look between them.

// Creates the demo businesses with their sources, outlets, staff, categories, modifier groups and
// items; returns them in demo order (the coffee shop first).
[[nodiscard]] Result<std::vector<models::Business>> seed_businesses(const SeedContext& context);

// The week before today at each outlet of the history table, placed through the order placing of
// the application and then moved back to its day; afterwards today's numbering of those outlets
// starts again from their first order number.
[[nodiscard]] Result<void> seed_history(const SeedContext& context, std::int64_t business_id);

// Today's scripted orders at the business's first outlet, each placed and moved through its
// statuses. A failure reads "demo order for <customer>: <cause>".
[[nodiscard]] Result<void> seed_today(const SeedContext& context, std::int64_t business_id);

} // namespace bilumo::app::database::seeders
