/*
 * Issues invitations to members, signs and reads the links that carry them, and on acceptance
 * stores the member's email and password. The thread through it all is invited_at: issuing sets
 * it, the link repeats it as `sent`, and the link counts only while the two agree, so a later
 * invitation displaces an earlier one and accepting ends it. Signature and expiry are judged from
 * the link alone, the member's state from the database. Acceptance repeats the expiry and member
 * checks inside its own transaction.
 */
#include "app/actions/invitations.hpp"

#include "app/models/user_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/password.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/transaction.hpp"
#include "framework/http/body.hpp"

#include <boost/json.hpp>

#include <charconv>
#include <vector>

namespace bilumo::app::actions {

namespace errors = support::errors;

namespace {

// Returns the raw tick count, so it gives seconds only as long as TimePoint counts in seconds.
std::int64_t unix_seconds(time::TimePoint at) {
    return at.time_since_epoch().count();
}

// A whole query parameter of digits only; none for anything else.
std::optional<std::int64_t> number_of(const boost::json::object& fields, std::string_view name) {
    const auto* value = fields.if_contains(name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    std::string_view text = value->as_string();
    // from_chars would accept a leading minus, so "-5" has to be stopped here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Text such as "12a" parses as 12 but ends early, and a number too large for 64 bits sets the
    // error; both give none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

} // namespace

Result<IssuedInvitation> issue_invitation(bilumo::framework::database::Database& database,
                                          std::int64_t business_id, std::int64_t member_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // Inactive members are included so that they can be refused with a reason of their own. The
    // business is compared first, so another business gets not found whatever the member's state.
    auto found = models::find_user_including_inactive(transaction->connection(), member_id);
    if (!found) return found.error();
    if (!*found || (*found)->business_id != business_id) return Failure::not_found();
    models::User member = std::move(**found);
    if (!member.is_active) return Failure::refused("staff", std::string(errors::kStaffInactive));
    // Links that carry a different time stop matching from here on.
    member.invited_at = transaction->now();
    auto updated = models::update_user(*transaction, member);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    // Has to be the time stored in invited_at, because invited_member accepts a link only when the
    // two are equal.
    const time::TimePoint sent = transaction->now();
    return IssuedInvitation{std::move(**updated), sent, sent + models::kInvitationLifetime};
}

std::string invitation_signing_key(const framework::config::Configuration& config) {
    return config.get_or("APP_KEY", "");
}

// `link` must be the path and query exactly as read_invitation_link will receive them; a host in
// front would make the signed texts differ. For example, /a becomes /a?signature=... and /a?x=1
// becomes /a?x=1&signature=..., with the HMAC taken over the part before the signature.
std::string sign_link(std::string_view link, std::string_view key) {
    const char separator = link.find('?') == std::string_view::npos ? '?' : '&';
    return std::string(link) + separator +
           "signature=" + framework::crypto::hmac_sha256_hex(key, link);
}

// Gives none for every kind of bad link, without saying which. `user_id` goes into the result as
// given, so it must be the one that `path` names.
std::optional<InvitationLink> read_invitation_link(std::int64_t user_id, std::string_view path,
                                                   std::string_view query, std::string_view key,
                                                   time::TimePoint now) {
    // The signed text is the link without its signature parameter, the others kept as sent.
    std::optional<std::string_view> signature;
    std::string rest;
    std::string_view remaining = query;
    // Works on the raw text, since decoding or reordering would change what was signed:
    // expires=20&signature=ab&sent=10 leaves expires=20&sent=10.
    while (!remaining.empty()) {
        const auto end = remaining.find('&');
        std::string_view pair = remaining.substr(0, end);
        // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would start the
        // query over without end.
        remaining = end == std::string_view::npos ? std::string_view() : remaining.substr(end + 1);
        // Without an equals sign substr takes the whole pair, so a bare `signature` is recognised
        // as well and ends up empty.
        if (pair.substr(0, pair.find('=')) == "signature") {
            if (signature) return std::nullopt; // two signatures: which one was meant is unclear
            const auto equals = pair.find('=');
            signature =
                equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
            continue;
        }
        if (!rest.empty()) rest += '&';
        rest += pair;
    }
    if (!signature || signature->empty()) return std::nullopt;
    // No question mark when nothing else is left, matching a link that was signed without a query.
    const std::string signed_text =
        rest.empty() ? std::string(path) : std::string(path) + "?" + rest;
    // Takes the same time wherever the texts differ, so the timing does not tell how much of a
    // guess was right.
    if (!framework::crypto::equal_constant_time(
            framework::crypto::hmac_sha256_hex(key, signed_text), *signature)) {
        return std::nullopt;
    }

    // Parsed from `rest` after the signature has matched, so the values used are the signed ones.
    auto fields = framework::http::parse_form(rest);
    if (!fields) return std::nullopt;
    auto expires = number_of(*fields, "expires");
    auto sent = number_of(*fields, "sent");
    // The second of expiry still counts: with expires 1000, a `now` of 1000 passes and 1001 does
    // not.
    if (!expires || !sent || unix_seconds(now) > *expires) return std::nullopt;
    return InvitationLink{user_id, *sent, *expires};
}

Result<std::optional<models::User>>
invited_member(bilumo::framework::database::Connection& connection, const InvitationLink& link) {
    auto found = models::find_user_including_inactive(connection, link.user_id);
    if (!found) return found.error();
    // The order matters, as each dereference relies on the test before it. No user, an inactive
    // one, no open invitation and another send time all give the same empty value.
    if (!*found || !(*found)->is_active || !(*found)->invited_at ||
        unix_seconds(*(*found)->invited_at) != link.sent) {
        return std::optional<models::User>{};
    }
    return found;
}

Result<models::User> accept_invitation(bilumo::framework::database::Database& database,
                                       const InvitationLink& link, std::string_view email,
                                       std::string_view password, int password_cost) {
    // Done before the transaction begins, because password hashing is slow by design and would
    // otherwise hold the write lock meanwhile.
    auto hashed = framework::auth::hash_password(password, password_cost);
    if (!hashed) return hashed.error();

    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // Checked again under the write lock: a second accept, a newer invitation or a deactivation
    // may have come in since the page was read.
    auto member = invited_member(transaction->connection(), link);
    if (!member) return member.error();
    if (!*member || unix_seconds(transaction->now()) > link.expires) {
        return Failure::refused("password", std::string(errors::kInviteInvalid));
    }
    auto holder = models::find_user_by_email(transaction->connection(), email);
    if (!holder) return holder.error();
    // An address the member already holds is no conflict.
    if (*holder && (*holder)->id != (*member)->id) {
        return Failure::refused("email", std::string(errors::kEmailTaken));
    }
    models::User accepted = std::move(**member);
    accepted.email = std::string(email);
    accepted.password_hash = std::move(*hashed);
    // Leaves the link nothing to match, so using it a second time is refused.
    accepted.invited_at.reset();
    auto updated = models::update_user(*transaction, accepted);
    // Covers a unique violation that the lookup above did not foresee, at the update or at the
    // commit. Other failures pass through unchanged.
    auto email_race = [](const Failure& failure) {
        if (bilumo::framework::database::is_unique_violation(failure)) {
            return Failure::refused("email", std::string(errors::kEmailTaken));
        }
        return failure;
    };
    if (!updated) return email_race(updated.error());
    if (!*updated) return Failure::refused("password", std::string(errors::kInviteInvalid));
    if (auto committed = transaction->commit(); !committed) return email_race(committed.error());
    return std::move(**updated);
}

} // namespace bilumo::app::actions
