#pragma once

#include "app/models/user.hpp"
#include "framework/config/configuration.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::actions {

// An invitation just issued: the member with their new invited_at, and when its link lapses.
struct IssuedInvitation {
    models::User member;
    time::TimePoint sent;
    time::TimePoint expires_at;
};

// Starts a new invitation for a member of the business: invited_at becomes now, so every earlier
// link stops working. Refusal: `staff` STAFF_INACTIVE. Not found for another business's user.
[[nodiscard]] Result<IssuedInvitation>
issue_invitation(bilumo::framework::database::Database& database, std::int64_t business_id,
                 std::int64_t member_id);

// The key invitation links are signed with: the application key, as configured.
[[nodiscard]] std::string invitation_signing_key(const framework::config::Configuration& config);

// Appends the query parameter `signature`: lower-case hex HMAC-SHA256, keyed with `key`, of the
// link as given (path and query, no scheme or host, so the link works whichever address of this
// computer it is opened on).
[[nodiscard]] std::string sign_link(std::string_view link, std::string_view key);

// What a signed invitation link says, once its signature and expiry have been checked.
struct InvitationLink {
    std::int64_t user_id = 0;
    std::int64_t sent = 0;    // Unix seconds of the invited_at it was issued for
    std::int64_t expires = 0; // Unix seconds
};

// The link of a request to `path` with the (still encoded) `query`: none unless `signature` is
// the signature of the rest of the link, `expires` has not passed at `now`, and `sent` is a
// number.
[[nodiscard]] std::optional<InvitationLink>
read_invitation_link(std::int64_t user_id, std::string_view path, std::string_view query,
                     std::string_view key, time::TimePoint now);

// The member the link invites, while it still does: they exist, are active, and their invited_at
// is the one the link was issued for (a newer invitation or an accepted one voids it).
[[nodiscard]] Result<std::optional<models::User>>
invited_member(bilumo::framework::database::Connection& connection, const InvitationLink& link);

// Accepts the invitation: sets the member's e-mail (lower-case already) and password and clears
// invited_at, so the link works once. Refusals: `password` INVITE_INVALID (the link stopped
// working meanwhile); `email` EMAIL_TAKEN.
[[nodiscard]] Result<models::User>
accept_invitation(bilumo::framework::database::Database& database, const InvitationLink& link,
                  std::string_view email, std::string_view password, int password_cost);

} // namespace bilumo::app::actions
