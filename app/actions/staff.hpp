#pragma once

#include "app/models/enums.hpp"
#include "app/models/user.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::actions {

// A line of the staff page: the user and their outlet links.
struct Member {
    models::User user;
    std::vector<std::int64_t> outlet_ids; // ascending; empty for owners
    // Too many wrong PINs across the terminals: PIN sign-in is refused until the window ends.
    bool pin_locked = false;
};

// id, name, email, role, locale, is_active, outlet_ids, has_password, has_pin, pin_locked and
// invite_pending (as of `now`).
[[nodiscard]] boost::json::object to_json(const Member& member, time::TimePoint now);

// The business's staff: active before inactive, then owner, manager, cashier, kitchen, then by
// name, then by id.
[[nodiscard]] Result<std::vector<Member>>
staff_members(bilumo::framework::database::Database& database, std::int64_t business_id);

// The user `member_id` of the business, active or not; not found for another business's user.
[[nodiscard]] Result<models::User> find_member(bilumo::framework::database::Database& database,
                                               std::int64_t business_id, std::int64_t member_id);

// The validated fields of the staff form. `email` is lower-case, `name` trimmed.
struct MemberInput {
    std::string name;
    models::Role role = models::Role::cashier;
    std::optional<std::string> email;
    std::optional<std::string> pin; // 4 to 6 digits
    std::string locale;
    std::vector<std::int64_t> outlet_ids; // as sent: duplicates and order do not matter
    bool remove_pin = false;              // ignored when `pin` is given
};

// Adds a member to the business: active, without password or invitation, with the PIN's bcrypt
// hash when one is given. Refusals: `email` EMAIL_TAKEN; `outlet_ids` OUTLET_REQUIRED,
// OUTLET_NOT_FOUND.
[[nodiscard]] Result<models::User> add_member(bilumo::framework::database::Database& database,
                                              std::int64_t business_id, const MemberInput& input,
                                              int password_cost);

// Changes a member of the business on behalf of the signed-in user `actor_id`. Refusals as
// add_member, and on `role`: CANNOT_CHANGE_OWN_ROLE, LAST_OWNER (demoting the last active owner).
// Not found for another business's user.
[[nodiscard]] Result<models::User> change_member(bilumo::framework::database::Database& database,
                                                 std::int64_t business_id, std::int64_t actor_id,
                                                 std::int64_t member_id, const MemberInput& input,
                                                 int password_cost);

// Deactivates a member: no sign-in of theirs works any more and a pending invitation is dropped.
// Refusals: `staff` CANNOT_DEACTIVATE_SELF; `role` LAST_OWNER. Not found for another business's
// user.
[[nodiscard]] Result<models::User>
deactivate_member(bilumo::framework::database::Database& database, std::int64_t business_id,
                  std::int64_t actor_id, std::int64_t member_id);

// Makes a member active again. Not found for another business's user.
[[nodiscard]] Result<models::User> activate_member(bilumo::framework::database::Database& database,
                                                   std::int64_t business_id,
                                                   std::int64_t member_id);

} // namespace bilumo::app::actions
