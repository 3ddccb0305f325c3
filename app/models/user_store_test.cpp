/*
 * Checks the user queries against a real test database, from insert through the finders to update.
 * Each test seeds users through `add`, which runs `insert_user` in a write transaction, then looks
 * at the returned row or reads it again through a finder. `must` unwraps a result whose failure
 * the test does not expect, so the assertions deal with values only. Times come from the fixture's
 * clock, which a test advances itself.
 */
#include "app/models/user_store.hpp"

#include "app/models/store_test_fixture.hpp"
#include "framework/database/sqlite_failure.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class UserStore : public store_fixture::StoreTest {
  protected:
    // Without an address the name falls back to "no e-mail", so the row still has one. The
    // password hash and locale stay as a new `User` has them, which lets the first test observe
    // the column defaults.
    User add(const std::optional<std::string>& email, bool active = true) {
        User user;
        user.business_id = business_.id;
        user.name = email.value_or("no e-mail");
        user.email = email;
        user.role = Role::cashier;
        user.is_active = active;
        return write([&](auto& tx) { return insert_user(tx, user); });
    }
    // Initialised after the fixture base is built, and anew for each test, so every user added has
    // a business to belong to.
    Business business_ = seed_business();
};

TEST_F(UserStore, EmptyPasswordAndLocaleTakeDefaultsAndHiddenFieldsRoundTrip) {
    User stored = add("dewi@example.com");
    EXPECT_EQ(stored.password_hash, "");
    EXPECT_FALSE(has_password(stored));
    EXPECT_EQ(stored.locale, "id");

    User full;
    full.business_id = business_.id;
    full.name = "Budi";
    full.password_hash = "$2y$12$hash";
    full.pin_hash = "$2y$12$pin";
    full.pin_length = 6;
    full.role = Role::kitchen;
    full.locale = "en";
    full.remember_token = "token";
    full.invited_at = database_.clock().now();
    // Reads the row through a finder instead of using what the insert returned, so the hidden
    // columns are checked on the read path too.
    User read_back = *must(find_user_including_inactive(
        *read(), write([&](auto& tx) { return insert_user(tx, full); }).id));
    EXPECT_EQ(read_back.password_hash, "$2y$12$hash");
    EXPECT_EQ(read_back.pin_hash, "$2y$12$pin");
    EXPECT_EQ(read_back.pin_length, 6);
    EXPECT_EQ(read_back.role, Role::kitchen);
    EXPECT_EQ(read_back.locale, "en");
    EXPECT_EQ(read_back.remember_token, "token");
    EXPECT_EQ(read_back.invited_at, database_.clock().now());
    EXPECT_FALSE(read_back.email.has_value());
}

TEST_F(UserStore, EmailIsUniqueButManyMayHaveNone) {
    add("dewi@example.com");
    add(std::nullopt);
    add(std::nullopt);
    User duplicate;
    duplicate.business_id = business_.id;
    duplicate.name = "Dewi 2";
    duplicate.email = "dewi@example.com";
    // Opens the transaction by hand to keep the failed result: `add` hands back a plain `User` and
    // leaves no error to inspect.
    auto transaction = must(database_->begin());
    auto inserted = insert_user(transaction, duplicate);
    ASSERT_FALSE(inserted);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(inserted.error()));
}

TEST_F(UserStore, FindersSkipDeactivatedUsers) {
    User active = add("dewi@example.com");
    User inactive = add("budi@example.com", false);

    EXPECT_TRUE(must(find_user_including_inactive(*read(), inactive.id)).has_value());
    EXPECT_FALSE(must(find_active_user(*read(), inactive.id)).has_value());
    EXPECT_EQ(must(find_active_user(*read(), active.id))->id, active.id);
    // An unknown id is a successful lookup with no user, not an error, so `must` passes and the
    // optional is empty.
    EXPECT_FALSE(must(find_active_user(*read(), 9999)).has_value());

    EXPECT_EQ(must(find_user_for_login(*read(), "dewi@example.com"))->id, active.id);
    EXPECT_FALSE(must(find_user_for_login(*read(), "budi@example.com")).has_value());
    // Exactly that e-mail: no case folding or trimming here.
    EXPECT_FALSE(must(find_user_for_login(*read(), "Dewi@example.com")).has_value());
    EXPECT_FALSE(must(find_user_for_login(*read(), "dewi@example.com ")).has_value());
}

TEST_F(UserStore, UpdateKeepsCreatedAtAndCanClearThePin) {
    User user = add("dewi@example.com");
    user.pin_hash = "$2y$12$pin";
    user.pin_length = 4;
    user = *write([&](auto& tx) { return update_user(tx, user); });
    EXPECT_TRUE(has_pin(user));
    database_.clock().advance(std::chrono::minutes(5));
    user.pin_hash.reset();
    user.pin_length.reset();
    User cleared = *write([&](auto& tx) { return update_user(tx, user); });
    EXPECT_FALSE(has_pin(cleared));
    EXPECT_FALSE(cleared.pin_length.has_value());
    // Both stamps start equal, so a gap of exactly five minutes shows that the update moved
    // `updated_at` and left `created_at` alone.
    EXPECT_EQ(*cleared.updated_at, *cleared.created_at + std::chrono::minutes(5));
}

} // namespace
} // namespace bilumo::app::models
