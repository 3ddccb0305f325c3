/*
 * Builds the JSON form of a user and answers questions about its password, PIN and invitation from
 * the fields of the record alone, without a database query.
 */
#include "app/models/user.hpp"

#include "app/models/business.hpp"
#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

boost::json::object to_json(const User& user) {
    boost::json::object out;
    out["id"] = user.id;
    out["business_id"] = user.business_id;
    out["name"] = user.name;
    out["email"] = json_fields::optional_text(user.email);
    out["email_verified_at"] = json_fields::timestamp(user.email_verified_at);
    out["pin_length"] = json_fields::optional_integer(user.pin_length);
    out["role"] = to_string(user.role);
    out["locale"] = user.locale;
    out["is_active"] = user.is_active;
    out["created_at"] = json_fields::timestamp(user.created_at);
    out["updated_at"] = json_fields::timestamp(user.updated_at);
    json_fields::add_relation(out, "business", user.business);
    json_fields::add_relation(out, "outlets", user.outlets);
    return out;
}

bool has_password(const User& user) {
    return !user.password_hash.empty();
}

bool has_pin(const User& user) {
    return user.pin_hash.has_value() && !user.pin_hash->empty();
}

bool invite_pending(const User& user, time::TimePoint now) {
    // A user without invited_at has no pending invitation, and that test must come first because
    // the dereference needs a value. Invited at second 1000, a user is pending at second 605799
    // and no longer at 605800.
    return user.invited_at.has_value() && now < *user.invited_at + kInvitationLifetime;
}

} // namespace bilumo::app::models
