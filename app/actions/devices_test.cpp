/*
 * Checks device pairing, unpairing and PIN sign-in by running the real actions against the
 * fixture's database. A test seeds people and devices, then sends PINs through one limiter and one
 * hashing gate, so attempts counted by one call affect the calls after it. Outcomes are compared
 * as short "field code" strings. Lock expiry is reached by advancing the database's clock rather
 * than by waiting.
 */
#include "app/actions/devices.hpp"

#include "app/models/device_store.hpp"
#include "app/models/store_test_fixture.hpp"
#include "app/models/user_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/password.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::Role;
using models::store_fixture::must;
namespace errors = support::errors;

// Used both to hash the seeded PINs and as the cost given to check_pin, so the two sides agree.
constexpr int kCost = 4;

class DevicesTest : public models::store_fixture::StoreTest {
  protected:
    // Two outlets of one business let a test tell "wrong outlet" apart from "wrong business".
    DevicesTest() {
        business_ = seed_business().id;
        outlet_a_ = seed_outlet(business_, "Cabang A").id;
        outlet_b_ = seed_outlet(business_, "Cabang B").id;
    }

    // Stores a user and links them to the given outlets. A `business` of 0 means the fixture's own
    // business. Without a PIN, neither the hash nor the length is set, which differs from having
    // an empty PIN.
    std::int64_t person(const std::string& name, Role role, std::vector<std::int64_t> outlets,
                        const std::optional<std::string>& pin, bool active = true,
                        std::int64_t business = 0) {
        models::User user;
        user.business_id = business != 0 ? business : business_;
        user.name = name;
        user.role = role;
        user.is_active = active;
        if (pin) {
            user.pin_hash = must(framework::auth::hash_password(*pin, kCost));
            user.pin_length = static_cast<std::int16_t>(pin->size());
        }
        // The user goes in first because the outlet_user rows need the generated id.
        const auto id = write([&](auto& tx) { return models::insert_user(tx, user); }).id;
        for (auto outlet : outlets) {
            exec("INSERT INTO outlet_user (outlet_id, user_id) VALUES (" + std::to_string(outlet) +
                 ", " + std::to_string(id) + ")");
        }
        return id;
    }

    // Passes no old token, so a repeated call adds another device instead of replacing the
    // previous one.
    models::Device device_at(std::int64_t outlet) {
        return must(pair_device(*database_, business_, outlet, "Tablet", std::nullopt)).device;
    }

    // Goes through the shared limiter_, so wrong PINs add up across calls and devices within a
    // test.
    Result<models::User> attempt(const models::Device& device, std::int64_t user,
                                 const std::string& pin) {
        return check_pin(*database_, limiter_, hashing_, device, user, pin, kCost);
    }

    // Gives "ok" or the refused field and code, for example "pin INVALID_PIN", so a failed
    // expectation shows which refusal came back.
    static std::string code_of(const Result<models::User>& result) {
        if (result) return "ok";
        return result.error().field + " " + result.error().code;
    }

    std::int64_t business_ = 0;
    std::int64_t outlet_a_ = 0;
    std::int64_t outlet_b_ = 0;
    // Built on the same database whose clock the lock test advances.
    framework::auth::RateLimiter limiter_{*database_};
    framework::auth::HashingGate hashing_{2, 3};
};

// The owner is accepted without any outlet link, while a cashier needs a link to the device's
// outlet. Wrong PIN, wrong outlet, no PIN, inactive, other business and unknown id are all refused
// with the same code, so the answer does not reveal which condition failed.
TEST_F(DevicesTest, OnlyTheDevicesTerminalStaffMaySignInWithTheirPin) {
    const auto owner = person("Zaki", Role::owner, {}, "1111");
    const auto at_a = person("Ani", Role::cashier, {outlet_a_}, "2222");
    const auto at_b = person("Budi", Role::cashier, {outlet_b_}, "3333");
    const auto no_pin = person("Dodi", Role::cashier, {outlet_a_}, std::nullopt);
    const auto inactive = person("Eka", Role::cashier, {outlet_a_}, "4444", false);
    const auto elsewhere =
        person("Fajar", Role::owner, {}, "5555", true, seed_business("Warung Lain").id);
    const auto device = device_at(outlet_a_);

    struct Case {
        std::int64_t user;
        const char* pin;
        std::string expected;
    };
    const std::string invalid = "pin " + std::string(errors::kInvalidPin);
    // Nobody here reaches five failures, so a lock cannot hide the expected code: Ani, for
    // instance, collects one for "2223" and one more on outlet B's terminal.
    const Case cases[] = {
        {owner, "1111", "ok"},        {at_a, "2222", "ok"},    {at_a, "2223", invalid},
        {at_b, "3333", invalid},      {no_pin, "", invalid},   {inactive, "4444", invalid},
        {elsewhere, "5555", invalid}, {9999, "1111", invalid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_of(attempt(device, c.user, c.pin)), c.expected) << c.user << " " << c.pin;
    }
    // On a terminal of outlet B the cashier of B is staff and the cashier of A is not.
    const auto other = device_at(outlet_b_);
    EXPECT_EQ(code_of(attempt(other, at_b, "3333")), "ok");
    EXPECT_EQ(code_of(attempt(other, at_a, "2222")), invalid);
}

// The sixth attempt carries the right PIN and is still refused, because the used-up count is
// looked at before the PIN.
TEST_F(DevicesTest, FiveWrongPinsLockThatUserOnEveryDeviceForFiveMinutes) {
    const auto ani = person("Ani", Role::cashier, {outlet_a_}, "2222");
    const auto citra = person("Citra", Role::manager, {outlet_a_}, "6666");
    const auto device = device_at(outlet_a_);
    const auto second_device = device_at(outlet_a_);

    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(code_of(attempt(device, ani, "0000")), "pin INVALID_PIN") << i;
    }
    EXPECT_EQ(code_of(attempt(device, ani, "2222")), "pin PIN_LOCKED");
    // Someone else on the same device is not locked; the same person on another device is, or
    // every new device would buy five more guesses.
    EXPECT_EQ(code_of(attempt(device, citra, "6666")), "ok");
    EXPECT_EQ(code_of(attempt(second_device, ani, "2222")), "pin PIN_LOCKED");
    EXPECT_TRUE(must(pin_locked(limiter_, ani)));
    EXPECT_FALSE(must(pin_locked(limiter_, citra)));

    // 299 seconds is still inside the 300-second window; 2 more make 301 and end it. The refused
    // attempt in between must not prolong the lock, or the last sign-in would fail.
    database_.clock().advance(std::chrono::seconds(299));
    EXPECT_EQ(code_of(attempt(device, ani, "2222")), "pin PIN_LOCKED");
    database_.clock().advance(std::chrono::seconds(2));
    EXPECT_EQ(code_of(attempt(device, ani, "2222")), "ok");
}

// Four wrong PINs stay one below the limit of five. If the right PIN did not clear them, the
// second round would bring the wrong ones to eight and its right PIN would be refused as locked.
TEST_F(DevicesTest, ARightPinForgetsEarlierWrongOnes) {
    const auto ani = person("Ani", Role::cashier, {outlet_a_}, "2222");
    const auto device = device_at(outlet_a_);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) ASSERT_FALSE(attempt(device, ani, "0000"));
        EXPECT_EQ(code_of(attempt(device, ani, "2222")), "ok") << round;
    }
    // This reads the count for the one device; the second round above already shows that the count
    // across devices was cleared too.
    EXPECT_EQ(must(limiter_.attempts(pin_attempts_key(device.id, ani))), 0);
}

TEST_F(DevicesTest, PairingStoresOnlyTheTokensHashAndReplacesTheBrowsersDevice) {
    auto first = must(pair_device(*database_, business_, outlet_a_, "Kasir 1", std::nullopt));
    EXPECT_EQ(first.token.size(), kDeviceTokenLength);
    // The cast matters because isalnum is undefined for negative char values.
    for (char c : first.token) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_EQ(first.device.token_hash, models::hash_device_token(first.token));

    // The browser moves from outlet A to outlet B, so replacement depends on the business, not on
    // the outlet.
    auto second = must(pair_device(*database_, business_, outlet_b_, "Kasir 2", first.token));
    EXPECT_NE(second.token, first.token);
    EXPECT_FALSE(must(models::find_device(*read(), first.device.id)).has_value());
    EXPECT_EQ(must(models::find_device(*read(), second.device.id))->outlet_id, outlet_b_);

    // A token of another business's device is not this business's to delete.
    const auto other_business = seed_business("Warung Lain").id;
    const auto other_outlet = seed_outlet(other_business, "Pusat").id;
    auto foreign = must(pair_device(*database_, other_business, other_outlet, "X", std::nullopt));
    // The foreign token does not make pairing fail: a new device is created and the other
    // business's device stays.
    must(pair_device(*database_, business_, outlet_a_, "Kasir 3", foreign.token));
    EXPECT_TRUE(must(models::find_device(*read(), foreign.device.id)).has_value());
    // A token of another business yields false rather than an error, which is why must() accepts
    // the result.
    EXPECT_FALSE(must(unpair_device(*database_, business_, foreign.token)));
    EXPECT_TRUE(must(unpair_device(*database_, business_, second.token)));
    EXPECT_FALSE(must(models::find_device(*read(), second.device.id)).has_value());
}

} // namespace
} // namespace bilumo::app::actions
