/*
 * Checks the user record without a database: what its JSON shows, when a password or PIN counts as
 * set, and how long an invitation stays pending. The JSON tests build a user in memory and inspect
 * the output of `to_json`, once as full text and once key by key. The remaining tests call the
 * small predicates directly, with the current time passed in, so no clock is needed.
 */
#include "app/models/user.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace bilumo::app::models {
namespace {

const time::TimePoint kInvited = *time::from_stored("2026-01-01 08:00:00");

// Each hash and token here contains the word "secret", so one text search over the JSON finds any
// of them that leaks.
User staff_with_secrets() {
    User user;
    user.id = 7;
    user.business_id = 1;
    user.name = "Dewi";
    user.email = "dewi@example.com";
    user.password_hash = "$2y$12$secret-password-hash";
    user.pin_hash = "$2y$12$secret-pin-hash";
    user.pin_length = 4;
    user.role = Role::cashier;
    user.locale = "id";
    user.remember_token = "secret-remember-token";
    user.invited_at = kInvited;
    user.created_at = time::from_stored("2026-01-15 03:00:00");
    user.updated_at = time::from_stored("2026-01-15 03:00:00");
    return user;
}

TEST(UserJson, HiddenFieldsNeverAppear) {
    User user = staff_with_secrets();
    const std::string text = boost::json::serialize(to_json(user));
    // Comparing the whole text also fixes the key order, the null for an unset `email_verified_at`
    // and the time format: stored "2026-01-15 03:00:00" comes out as "2026-01-15T03:00:00Z".
    EXPECT_EQ(
        text,
        R"({"id":7,"business_id":1,"name":"Dewi","email":"dewi@example.com","email_verified_at":null,)"
        R"("pin_length":4,"role":"cashier","locale":"id","is_active":true,)"
        R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z"})");
    // The closing quote in `pin"` matters: a bare "pin" would match the permitted key
    // `pin_length`.
    for (const char* secret : {"secret", "password", "remember", "invited", "pin\""}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

TEST(UserJson, AbsentPinLengthAndEmailAreNullAndOutletsOnlyWhenLoaded) {
    User user;
    user.id = 2;
    user.business_id = 1;
    user.name = "Budi";
    user.role = Role::kitchen;
    user.locale = "en";
    user.is_active = false;
    // Engages the optional with an empty list, which means loaded; once it is reset below, the key
    // disappears from the JSON altogether.
    user.outlets.emplace();
    Outlet outlet;
    outlet.id = 4;
    outlet.name = "Pusat";
    user.outlets->push_back(outlet);
    boost::json::object json = to_json(user);
    EXPECT_TRUE(json.at("pin_length").is_null());
    EXPECT_TRUE(json.at("email").is_null());
    EXPECT_FALSE(json.contains("business"));
    ASSERT_TRUE(json.contains("outlets"));
    EXPECT_EQ(json.at("outlets").as_array().at(0).as_object().at("name"), "Pusat");

    user.outlets.reset();
    EXPECT_FALSE(to_json(user).contains("outlets"));
}

TEST(UserRecord, PasswordAndPinPresence) {
    User user;
    EXPECT_FALSE(has_password(user));
    EXPECT_FALSE(has_pin(user));
    user.password_hash = "$2y$12$x";
    // An engaged but empty hash still counts as no PIN, so presence depends on the text and not on
    // the optional alone.
    user.pin_hash = "";
    EXPECT_TRUE(has_password(user));
    EXPECT_FALSE(has_pin(user));
    user.pin_hash = "$2y$12$y";
    EXPECT_TRUE(has_pin(user));
}

TEST(UserRecord, InvitePendingForStrictlyLessThanSevenDays) {
    struct Case {
        const char* name;
        std::optional<time::TimePoint> invited_at;
        std::chrono::seconds since_invite;
        bool pending;
    };
    // Seven days are 7 × 86,400 = 604,800 seconds. The rows sit one second either side of that
    // limit and on it, where the invitation is already over.
    const Case cases[] = {
        {"never invited", std::nullopt, std::chrono::seconds(0), false},
        {"just invited", kInvited, std::chrono::seconds(0), true},
        {"one second short of 7 days", kInvited, std::chrono::seconds(604799), true},
        {"exactly 7 days", kInvited, std::chrono::seconds(604800), false},
        {"after 7 days", kInvited, std::chrono::seconds(604801), false},
    };
    for (const Case& c : cases) {
        User user;
        user.invited_at = c.invited_at;
        EXPECT_EQ(invite_pending(user, kInvited + c.since_invite), c.pending) << c.name;
    }
}

} // namespace
} // namespace bilumo::app::models
