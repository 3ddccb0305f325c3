/*
 * Pairs devices with an outlet, unpairs them, and checks the PINs staff enter on them. A device is
 * stored with the hash of its token and found by hashing the token it presents; the plain token is
 * handed out once, when pairing succeeds. PIN attempts are counted under two keys, one for a
 * person on one device and one for the person across devices, and checking, locking and unlocking
 * must build them alike. Pairing has its own limit in count_pairing, which pair_device does not
 * call, so the caller has to.
 */
#include "app/actions/devices.hpp"

#include "app/actions/staff.hpp"
#include "app/models/device_store.hpp"
#include "app/models/user_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/password.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/database/transaction.hpp"

namespace bilumo::app::actions {

namespace errors = support::errors;

namespace {

// Deletes the device of `token_hash` when it belongs to the business; true when one was deleted.
Result<bool> delete_own_device(bilumo::framework::database::Transaction& transaction,
                               std::int64_t business_id, const std::string& token_hash) {
    // Lookup and deletion share the transaction. A device of another business gives the same false
    // as an unknown token, and stays.
    auto found = models::find_device_by_token_hash(transaction.connection(), token_hash);
    if (!found) return found.error();
    if (!*found || (*found)->business_id != business_id) return false;
    return models::delete_device(transaction, (*found)->id);
}

} // namespace

// Removing the old device and adding the new one commit together, so a failed insert leaves the
// old pairing in place.
Result<PairedDevice> pair_device(bilumo::framework::database::Database& database,
                                 std::int64_t business_id, std::int64_t outlet_id,
                                 std::string_view name, std::optional<std::string_view> old_token) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    if (old_token && !old_token->empty()) {
        // Only an error matters here: an old token that matches no device of this business does
        // not stop the pairing.
        auto deleted =
            delete_own_device(*transaction, business_id, models::hash_device_token(*old_token));
        if (!deleted) return deleted.error();
    }
    PairedDevice paired;
    paired.token = framework::crypto::random_alphanumeric(kDeviceTokenLength);
    models::Device device;
    device.business_id = business_id;
    device.outlet_id = outlet_id;
    device.name = std::string(name);
    // Only the hash goes into the device row, so the token cannot be read back from it later.
    device.token_hash = models::hash_device_token(paired.token);
    auto inserted = models::insert_device(*transaction, device);
    if (!inserted) return inserted.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    paired.device = std::move(*inserted);
    return paired;
}

Result<bool> unpair_device(bilumo::framework::database::Database& database,
                           std::int64_t business_id, std::string_view token) {
    // No transaction is begun for an empty token.
    if (token.empty()) return false;
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto deleted = delete_own_device(*transaction, business_id, models::hash_device_token(token));
    if (!deleted) return deleted.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return *deleted;
}

// Each pairing is counted for the user and for the client address, so changing only one of them
// does not escape the other limit.
Result<bool> count_pairing(framework::auth::RateLimiter& rate_limiter, std::int64_t user_id,
                           std::string_view client_address) {
    return rate_limiter.attempt(
        {{"pairing:user:" + std::to_string(user_id), kMaxPairings, kPairingWindow},
         {"pairing:address:" + std::string(client_address), kMaxPairings, kPairingWindow}});
}

// User 7 on device 3 gives "pin:3:7".
std::string pin_attempts_key(std::int64_t device_id, std::int64_t user_id) {
    return "pin:" + std::to_string(device_id) + ":" + std::to_string(user_id);
}

// User 7 gives "pin:user:7". The word stands where the other key has a device number, so the two
// forms cannot collide.
std::string user_pin_attempts_key(std::int64_t user_id) {
    return "pin:user:" + std::to_string(user_id);
}

// Asks only about the count across devices; a lock held under a single device's key is not
// reported here.
Result<bool> pin_locked(framework::auth::RateLimiter& rate_limiter, std::int64_t user_id) {
    return rate_limiter.too_many(user_pin_attempts_key(user_id), kMaxPinAttempts);
}

// The membership check comes first, so a business can only unlock its own people. For user 7 and
// devices 3 and 5 this clears "pin:user:7", "pin:3:7" and "pin:5:7"; a failure part way leaves the
// earlier ones cleared.
Result<models::User> unlock_pin(bilumo::framework::database::Database& database,
                                framework::auth::RateLimiter& rate_limiter,
                                std::int64_t business_id, std::int64_t user_id) {
    auto member = find_member(database, business_id, user_id);
    if (!member) return member.error();
    auto devices = database.read([&](bilumo::framework::database::Connection& connection) {
        return models::business_device_ids(connection, business_id);
    });
    if (!devices) return devices.error();
    if (auto cleared = rate_limiter.clear(user_pin_attempts_key(user_id)); !cleared) {
        return cleared.error();
    }
    for (const auto device_id : *devices) {
        if (auto cleared = rate_limiter.clear(pin_attempts_key(device_id, user_id)); !cleared) {
            return cleared.error();
        }
    }
    return member;
}

Result<models::User> check_pin(bilumo::framework::database::Database& database,
                               framework::auth::RateLimiter& rate_limiter,
                               framework::auth::HashingGate& hashing, const models::Device& device,
                               std::int64_t user_id, std::string_view pin, int password_cost) {
    auto refused = [](std::string_view code) { return Failure::refused("pin", std::string(code)); };
    auto staff = database.read([&](bilumo::framework::database::Connection& connection) {
        return models::terminal_staff(connection, device.business_id, device.outlet_id);
    });
    if (!staff) return staff.error();
    // Points into `staff`, which must stay alive and unchanged until the member is returned.
    const models::User* member = nullptr;
    for (const auto& person : *staff) {
        if (person.id == user_id) member = &person;
    }
    // A person who is not on this outlet's staff gets the same code as a wrong PIN, and nothing is
    // counted.
    if (member == nullptr) return refused(errors::kInvalidPin);

    const std::string device_key = pin_attempts_key(device.id, user_id);
    const std::string user_key = user_pin_attempts_key(user_id);
    // Counted before the PIN is verified, so requests running side by side cannot all slip in
    // under the limit.
    auto admitted = rate_limiter.attempt({{device_key, kMaxPinAttempts, kPinAttemptWindow},
                                          {user_key, kMaxPinAttempts, kPinAttemptWindow}});
    if (!admitted) return admitted.error();
    if (!*admitted) return refused(errors::kPinLocked);

    // Three outcomes: empty when the gate did not run the check, false for a wrong PIN, true for
    // the right one.
    auto verified = hashing.run([&] {
        return framework::auth::verify_password_or_spend(pin, member->pin_hash.value_or(""),
                                                         password_cost);
    });
    if (!verified) {
        // Turned away unchecked: this attempt does not count against the person.
        if (auto refunded = rate_limiter.refund(device_key); !refunded) return refunded.error();
        if (auto refunded = rate_limiter.refund(user_key); !refunded) return refunded.error();
        return refused(errors::kPinLocked);
    }
    // The attempt counted above stays, which is how wrong PINs add up to a lock.
    if (!*verified) return refused(errors::kInvalidPin);
    // A right PIN wipes this device's count and the one across devices; counts under the person's
    // keys for other devices remain.
    if (auto cleared = rate_limiter.clear(device_key); !cleared) return cleared.error();
    if (auto cleared = rate_limiter.clear(user_key); !cleared) return cleared.error();
    return *member;
}

} // namespace bilumo::app::actions
