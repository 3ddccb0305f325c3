/*
 * Keeps the staff accounts of a business: listing, finding, adding, changing, deactivating and
 * activating members. Adding and changing share save_member, which runs its checks and its writes
 * in one transaction, so the rules on addresses, roles, owners and outlets are judged on the data
 * being changed. Lookups of a single member treat one of another business as missing. The list
 * joins users and their outlet links in memory, and to_json shapes a member for output without the
 * password or PIN hash.
 */
#include "app/actions/staff.hpp"

#include "app/models/roles.hpp"
#include "app/models/user_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/transaction.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <tuple>

namespace bilumo::app::actions {

namespace errors = support::errors;
using bilumo::framework::database::Transaction;
using models::Role;
using models::User;

namespace {

Failure refused(std::string field, std::string_view code) {
    return Failure::refused(std::move(field), std::string(code));
}

// Inactive members are included, because they can still be edited and activate_member has to find
// them.
Result<User> member_in(Transaction& transaction, std::int64_t business_id, std::int64_t member_id) {
    auto found = models::find_user_including_inactive(transaction.connection(), member_id);
    if (!found) return found.error();
    if (!*found || (*found)->business_id != business_id) return Failure::not_found();
    return std::move(**found);
}

// `member_id` is the member being saved, or nullopt for a new one. A member without an address
// passes at once.
Result<void> check_email_free(Transaction& transaction, const std::optional<std::string>& email,
                              std::optional<std::int64_t> member_id) {
    if (!email) return {};
    auto holder = models::find_user_by_email(transaction.connection(), *email);
    if (!holder) return holder.error();
    // Keeping one's own address is no clash: member 5 may save an address held by 5, but not one
    // held by 9. For a new member any holder is a clash.
    if (*holder && (!member_id || (*holder)->id != *member_id)) {
        return refused("email", errors::kEmailTaken);
    }
    return {};
}

// Owners work everywhere without links; everybody else needs at least one outlet of the business.
Result<std::vector<std::int64_t>> member_outlets(Transaction& transaction, std::int64_t business_id,
                                                 const MemberInput& input) {
    if (input.role == Role::owner) return std::vector<std::int64_t>{};
    if (input.outlet_ids.empty()) return refused("outlet_ids", errors::kOutletRequired);
    std::vector<std::int64_t> ids = input.outlet_ids;
    // Duplicates must go before the count is compared with the size: {3, 1, 3} becomes {1, 3} and
    // needs 2 owned outlets. Left in, the size would be 3 and a valid choice would be refused.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto owned = models::count_outlets_of_business(transaction.connection(), business_id, ids);
    if (!owned) return owned.error();
    // A mismatch means that at least one id is unknown or belongs to another business; the refusal
    // does not say which.
    if (*owned != static_cast<std::int64_t>(ids.size())) {
        return refused("outlet_ids", errors::kOutletNotFound);
    }
    return ids;
}

// Demoting or deactivating an active owner must leave another active owner behind.
Result<void> keep_an_owner(Transaction& transaction, const User& member) {
    // Anyone who is not an active owner passes, since losing them cannot reduce the number of
    // active owners.
    if (member.role != Role::owner || !member.is_active) return {};
    auto other =
        models::has_other_active_owner(transaction.connection(), member.business_id, member.id);
    if (!other) return other.error();
    // The refusal is on `role` for deactivate_member too, not on the `staff` field its own check
    // uses.
    if (!*other) return refused("role", errors::kLastOwner);
    return {};
}

// A unique violation can only be the e-mail: two saves of the same address raced past the check.
Failure email_race(const Failure& failure) {
    if (bilumo::framework::database::is_unique_violation(failure)) {
        return refused("email", errors::kEmailTaken);
    }
    return failure;
}

// Without `member_id` it adds a member, with one it changes that member. `actor_id` is whoever
// makes the change and serves only the own-role rule. The order of the checks decides which
// refusal is seen when several apply: address, own role, last owner, then outlets.
Result<User> save_member(bilumo::framework::database::Database& database, std::int64_t business_id,
                         std::optional<std::int64_t> actor_id,
                         std::optional<std::int64_t> member_id, const MemberInput& input,
                         int password_cost) {
    // Hashed before the write lock is taken: bcrypt is slow on purpose.
    std::optional<std::string> pin_hash;
    if (input.pin) {
        auto hashed = framework::auth::hash_password(*input.pin, password_cost);
        if (!hashed) return hashed.error();
        pin_hash = std::move(*hashed);
    }

    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    std::optional<User> existing;
    if (member_id) {
        auto found = member_in(*transaction, business_id, *member_id);
        if (!found) return found.error();
        existing = std::move(*found);
    }
    if (auto free = check_email_free(*transaction, input.email, member_id); !free) {
        return free.error();
    }
    if (existing) {
        // Compares with the stored role, so members may save their own profile as long as the role
        // stays the same.
        if (actor_id && existing->id == *actor_id && input.role != existing->role) {
            return refused("role", errors::kCannotChangeOwnRole);
        }
        // Only a new role other than owner can cost the business an owner, so saving an owner as
        // owner skips the query.
        if (input.role != Role::owner) {
            if (auto kept = keep_an_owner(*transaction, *existing); !kept) return kept.error();
        }
    }
    auto outlets = member_outlets(*transaction, business_id, input);
    if (!outlets) return outlets.error();

    // Starting from the stored row keeps what the input does not carry, such as the password hash
    // and the active flag. A new member starts from an empty User.
    User member = existing.value_or(User{});
    member.name = input.name;
    member.role = input.role;
    member.email = input.email;
    member.locale = input.locale;
    // Three outcomes: a new PIN replaces the old one and wins over `remove_pin`, `remove_pin`
    // alone clears it, and neither leaves it as stored. Hash and length must change together,
    // since the length cannot be read back from the hash: a PIN of six characters stores 6.
    if (pin_hash) {
        member.pin_hash = std::move(pin_hash);
        member.pin_length = static_cast<std::int16_t>(input.pin->size());
    } else if (existing && input.remove_pin) {
        member.pin_hash.reset();
        member.pin_length.reset();
    }

    User saved;
    if (existing) {
        auto updated = models::update_user(*transaction, member);
        if (!updated) return email_race(updated.error());
        if (!*updated) return Failure::not_found();
        saved = std::move(**updated);
    } else {
        // Set only for a new member, so an edit can neither move someone to another business nor
        // activate them again.
        member.business_id = business_id;
        member.is_active = true;
        auto inserted = models::insert_user(*transaction, member);
        if (!inserted) return email_race(inserted.error());
        saved = std::move(*inserted);
    }
    // Comes after the save because a new member has no id before it. The links are replaced as a
    // set, so a member who becomes an owner, with an empty list, loses the earlier ones.
    if (auto linked = models::replace_user_outlets(*transaction, saved.id, *outlets); !linked) {
        return linked.error();
    }
    // The commit gets the same translation as the writes, so a clash of addresses reported this
    // late is still refused on the field.
    if (auto committed = transaction->commit(); !committed) return email_race(committed.error());
    return saved;
}

} // namespace

// Says whether a password and a PIN exist, never their hashes. A missing address is written as
// null, so the key is present either way. `now` is passed in because a pending invitation depends
// on the time.
boost::json::object to_json(const Member& member, time::TimePoint now) {
    const User& user = member.user;
    boost::json::array outlet_ids;
    for (auto id : member.outlet_ids) outlet_ids.push_back(id);
    return boost::json::object{
        {"id", user.id},
        {"name", user.name},
        {"email", user.email ? boost::json::value(*user.email) : boost::json::value(nullptr)},
        {"role", models::to_string(user.role)},
        {"locale", user.locale},
        {"is_active", user.is_active},
        {"outlet_ids", std::move(outlet_ids)},
        {"has_password", models::has_password(user)},
        {"has_pin", models::has_pin(user)},
        {"pin_locked", member.pin_locked},
        {"invite_pending", models::invite_pending(user, now)},
    };
}

Result<std::vector<Member>> staff_members(bilumo::framework::database::Database& database,
                                          std::int64_t business_id) {
    // One connection serves both queries. The links are loaded for the whole business at once,
    // which spares a query per member.
    auto lease = database.connection();
    if (!lease) return lease.error();
    auto users = models::users_of_business(lease->get(), business_id);
    if (!users) return users.error();
    auto links = models::outlet_links_of_business(lease->get(), business_id);
    if (!links) return links.error();
    std::vector<Member> members;
    members.reserve(users->size());
    for (auto& user : *users) {
        // The user is moved out of the list here, so the lookup below has to read the id from
        // `member.user`. A member without links keeps the empty outlet list.
        Member member{std::move(user), {}};
        if (auto found = links->find(member.user.id); found != links->end()) {
            member.outlet_ids = found->second;
        }
        members.push_back(std::move(member));
    }
    // Active members come first, because false sorts before true, then role rank, name and id. An
    // inactive owner thus follows every active member, and the id settles equal names so the order
    // is the same each time. std::cref spares copying the names at each comparison.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return std::make_tuple(!a.user.is_active, models::role_rank(a.user.role),
                               std::cref(a.user.name), a.user.id) <
               std::make_tuple(!b.user.is_active, models::role_rank(b.user.role),
                               std::cref(b.user.name), b.user.id);
    });
    return members;
}

// The same ownership rule as member_in, on a plain read instead of a transaction. Deactivated
// members are found too.
Result<User> find_member(bilumo::framework::database::Database& database, std::int64_t business_id,
                         std::int64_t member_id) {
    auto found = database.read([&](bilumo::framework::database::Connection& connection) {
        return models::find_user_including_inactive(connection, member_id);
    });
    if (!found) return found.error();
    if (!*found || (*found)->business_id != business_id) return Failure::not_found();
    return std::move(**found);
}

Result<User> add_member(bilumo::framework::database::Database& database, std::int64_t business_id,
                        const MemberInput& input, int password_cost) {
    // The two nullopts mean no acting member and no existing one, which selects the insert and
    // skips the role checks.
    return save_member(database, business_id, std::nullopt, std::nullopt, input, password_cost);
}

Result<User> change_member(bilumo::framework::database::Database& database,
                           std::int64_t business_id, std::int64_t actor_id, std::int64_t member_id,
                           const MemberInput& input, int password_cost) {
    return save_member(database, business_id, actor_id, member_id, input, password_cost);
}

Result<User> deactivate_member(bilumo::framework::database::Database& database,
                               std::int64_t business_id, std::int64_t actor_id,
                               std::int64_t member_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto member = member_in(*transaction, business_id, member_id);
    if (!member) return member.error();
    // Checked before the last-owner rule, so a sole owner who tries this on themselves is told
    // about the self rule.
    if (member->id == actor_id) return refused("staff", errors::kCannotDeactivateSelf);
    if (auto kept = keep_an_owner(*transaction, *member); !kept) return kept.error();
    member->is_active = false;
    // An open invitation and a remembered sign-in would otherwise outlast the deactivation, so
    // both are cleared with the flag.
    member->invited_at.reset();
    member->remember_token.reset();
    auto updated = models::update_user(*transaction, *member);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();
    // Sign-ins end in the same transaction: if this fails, the member stays active, rather than
    // inactive with sign-ins still open.
    if (auto ended = models::end_user_sign_ins(*transaction, member->id); !ended) {
        return ended.error();
    }
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**updated);
}

// Needs no owner check, since activating can only add an owner. It sets the flag alone: the
// invitation and remember token cleared by deactivate_member do not come back.
Result<User> activate_member(bilumo::framework::database::Database& database,
                             std::int64_t business_id, std::int64_t member_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto member = member_in(*transaction, business_id, member_id);
    if (!member) return member.error();
    member->is_active = true;
    auto updated = models::update_user(*transaction, *member);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**updated);
}

} // namespace bilumo::app::actions
