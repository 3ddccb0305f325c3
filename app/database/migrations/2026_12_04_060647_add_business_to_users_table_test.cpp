/*
 * Tests how migration 6 carries existing accounts into the new shape of `users`. The fixture stops
 * the migration run just before the rebuild, stores two users and a session, and leaves the rest
 * of the run to the test. One test supplies businesses and checks the kept rows; another supplies
 * none and checks that the failed run left the old table in place. A last test, without the
 * fixture, runs the whole list on a database that has no users.
 */
#include "app/database/migrations/migrations.hpp"

#include "framework/database/database.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/testing.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

// Migration 6 rebuilds `users` on a database that may already hold users.
namespace bilumo::app::database::migrations {
namespace {

using bilumo::framework::database::Connection;
using bilumo::framework::database::Step;

// Both the index of the rebuild in all() and the number of migrations before it: entries 0 to 4
// run first, entry 5 is the rebuild.
constexpr std::size_t kBeforeUsersRebuild = 5;
constexpr std::string_view kRebuild = "2026_12_04_060647_add_business_to_users_table";

class UsersRebuild : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stops at once if a migration was inserted or moved ahead of the rebuild, since the count
        // would then cut the list at the wrong place.
        ASSERT_EQ(all()[kBeforeUsersRebuild].name, kRebuild);
        // first(5) hands the runner a view of the leading migrations, so `users` still has its old
        // columns when the rows below go in.
        auto first = bilumo::framework::database::run_migrations(
            *database_, std::span(all()).first(kBeforeUsersRebuild));
        ASSERT_TRUE(first) << first.error().message();
        ASSERT_EQ(first->size(), kBeforeUsersRebuild);
        auto lease = database_->connection();
        ASSERT_TRUE(lease);
        lease_ = std::move(*lease);
        // Accounts in the shape of migration 1, before there were businesses.
        ASSERT_TRUE(db().run(
            "INSERT INTO users (name, email, email_verified_at, password, remember_token, "
            "created_at, updated_at) VALUES ('Ana', 'ana@example.com', '2026-01-02 03:04:05', "
            "'$2y$12$hash-a', 'remember-a', '2026-01-01 00:00:00', '2026-01-02 00:00:00')"));
        // Leaves the optional columns out, so the rebuild also has to copy a sparser row than
        // Ana's.
        ASSERT_TRUE(db().run(
            "INSERT INTO users (name, email, password) VALUES ('Budi', 'budi@example.com', "
            "'$2y$12$hash-b')"));
        // Belongs to user 1, Ana. `sessions` has no foreign key to `users`, so the row can outlast
        // her.
        ASSERT_TRUE(db().run(
            "INSERT INTO sessions (id, user_id, payload, last_activity) VALUES ('s', 1, 'p', "
            "'2026-01-02 00:00:00')"));
    }
    Connection& db() { return lease_.get(); }

    bilumo::framework::database::testing::TemporaryDatabase database_;
    // Declared after database_ so that it is destroyed first, while the database still exists.
    bilumo::framework::database::PooledConnection lease_;
};

TEST_F(UsersRebuild, KeepsExistingUsersAndGivesThemTheFirstBusinessAsOwners) {
    // Ids 3 and 8 make the choice visible: the kept users must land in 3, the lowest id present,
    // and not in a fixed 1.
    ASSERT_TRUE(db().run("INSERT INTO businesses (id, name) VALUES (3, 'Warung Tiga')"));
    ASSERT_TRUE(db().run("INSERT INTO businesses (id, name) VALUES (8, 'Warung Delapan')"));
    auto rest = bilumo::framework::database::run_migrations(*database_, all());
    ASSERT_TRUE(rest) << rest.error().message();
    // 26 migrations less the 5 already applied leaves 21 for this run.
    EXPECT_EQ(rest->size(), all().size() - kBeforeUsersRebuild);

    // invited_at comes from a later migration than the rebuild, so this query needs the rest of
    // the list to have run as well.
    auto users = db().query(
        "SELECT id, name, email, email_verified_at, password, remember_token, created_at, "
        "updated_at, business_id, role, pin, pin_length, locale, is_active, invited_at "
        "FROM users ORDER BY id");
    ASSERT_TRUE(users);
    auto step = users->step();
    ASSERT_TRUE(step && *step == Step::row);
    EXPECT_EQ(users->column_int64(0), 1);
    EXPECT_EQ(users->column_text(1), "Ana");
    EXPECT_EQ(users->column_text(2), "ana@example.com");
    EXPECT_EQ(users->column_text(3), "2026-01-02 03:04:05");
    EXPECT_EQ(users->column_text(4), "$2y$12$hash-a");
    EXPECT_EQ(users->column_text(5), "remember-a");
    EXPECT_EQ(users->column_text(6), "2026-01-01 00:00:00");
    EXPECT_EQ(users->column_text(7), "2026-01-02 00:00:00");
    EXPECT_EQ(users->column_int64(8), 3);
    EXPECT_EQ(users->column_text(9), "owner");
    EXPECT_TRUE(users->is_null(10));
    EXPECT_TRUE(users->is_null(11));
    EXPECT_EQ(users->column_text(12), "id");
    EXPECT_TRUE(users->column_bool(13));
    EXPECT_TRUE(users->is_null(14));
    step = users->step();
    ASSERT_TRUE(step && *step == Step::row);
    EXPECT_EQ(users->column_text(1), "Budi");
    EXPECT_EQ(users->column_text(4), "$2y$12$hash-b");
    EXPECT_EQ(users->column_int64(8), 3);
    step = users->step();
    ASSERT_TRUE(step && *step == Step::done);

    // The new shape holds: no e-mail, no password, ids continue after the kept ones, the e-mail
    // stays unique, and the kept users cascade with their business.
    ASSERT_TRUE(
        db().run("INSERT INTO users (name, business_id, role) VALUES ('Kasir', 8, 'cashier')"));
    EXPECT_GT(db().last_insert_rowid(), 2);
    // Business 8 is not Ana's business, so the refusal shows that an e-mail is unique across
    // businesses.
    auto taken = db().run(
        "INSERT INTO users (name, email, business_id, role) VALUES ('x', 'ana@example.com', 8, "
        "'manager')");
    ASSERT_FALSE(taken);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(taken.error()));
    // Takes Ana and Budi with it; the cashier in business 8 is the one user left.
    ASSERT_TRUE(db().run("DELETE FROM businesses WHERE id = 3"));
    auto left = db().query("SELECT COUNT(*) FROM users");
    ASSERT_TRUE(left && left->step());
    EXPECT_EQ(left->column_int64(0), 1);
    auto sessions = db().query("SELECT COUNT(*) FROM sessions");
    ASSERT_TRUE(sessions && sessions->step());
    EXPECT_EQ(sessions->column_int64(0), 1);
}

TEST_F(UsersRebuild, FailsClearlyAndChangesNothingWhenUsersExistButNoBusiness) {
    std::vector<std::string> lines;
    auto rest = bilumo::framework::database::run_migrations(
        *database_, all(), [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_FALSE(rest);
    // The count in the message is the number of stored users, Ana and Budi.
    EXPECT_EQ(rest.error().message(), std::string("migration ") + std::string(kRebuild) +
                                          ": 2 existing users need a business, but the businesses "
                                          "table is empty; create the business first");
    auto applied = bilumo::framework::database::applied_migrations(*database_);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->size(), kBeforeUsersRebuild);
    // Still the old table with both rows, and foreign keys enforced again on the pooled connection.
    auto users = db().query("SELECT COUNT(*) FROM users");
    ASSERT_TRUE(users && users->step());
    EXPECT_EQ(users->column_int64(0), 2);
    auto columns =
        db().query("SELECT COUNT(*) FROM pragma_table_info('users') WHERE name = 'business_id'");
    ASSERT_TRUE(columns && columns->step());
    EXPECT_EQ(columns->column_int64(0), 0);
    auto pooled = database_->connection();
    ASSERT_TRUE(pooled);
    // SQLite keeps this setting per connection, so it is read on one leased from the pool after
    // the failed run.
    auto enforced = pooled->get().query("PRAGMA foreign_keys");
    ASSERT_TRUE(enforced && enforced->step());
    EXPECT_EQ(enforced->column_int64(0), 1);

    // Once the business exists, the same run succeeds.
    ASSERT_TRUE(db().run("INSERT INTO businesses (name) VALUES ('Warung')"));
    // The failed rebuild was not recorded as applied, so this run begins with it again and goes on
    // to the end of the list.
    auto retried = bilumo::framework::database::run_migrations(*database_, all());
    ASSERT_TRUE(retried) << retried.error().message();
}

// The rebuild meets an empty `users` table here, so there is nobody to assign and the missing
// business does not matter.
TEST(UsersRebuildOnEmptyTable, NeedsNoBusiness) {
    bilumo::framework::database::testing::TemporaryDatabase database;
    auto ran = bilumo::framework::database::run_migrations(*database, all());
    ASSERT_TRUE(ran) << ran.error().message();
}

} // namespace
} // namespace bilumo::app::database::migrations
