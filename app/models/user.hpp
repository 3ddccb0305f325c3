#pragma once

#include "app/models/enums.hpp"
#include "app/models/outlet.hpp"
#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

struct Business;

// A staff member or account. The password hash, PIN hash, remember token and invitation time
// never leave the server: to_json leaves them out.
struct User {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::string name;
    std::optional<std::string> email;
    std::optional<time::TimePoint> email_verified_at;
    std::string password_hash;           // hidden; column default "" (no password)
    std::optional<std::string> pin_hash; // hidden
    std::optional<std::int16_t> pin_length;
    Role role = Role::cashier;
    std::string locale; // column default "id"
    bool is_active = true;
    std::optional<std::string> remember_token; // hidden
    std::optional<time::TimePoint> invited_at; // hidden
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;

    BelongsTo<Business> business;
    HasMany<Outlet> outlets; // many-to-many through outlet_user
};

[[nodiscard]] boost::json::object to_json(const User& user);

// How long an invitation link stays usable after it was issued.
inline constexpr std::chrono::seconds kInvitationLifetime{604800};

[[nodiscard]] bool has_password(const User& user);
// A stored, non-empty PIN hash.
[[nodiscard]] bool has_pin(const User& user);
// True while `now` is strictly before invited_at + 7 days; exactly 7 days later it has lapsed.
[[nodiscard]] bool invite_pending(const User& user, time::TimePoint now);

} // namespace bilumo::app::models
