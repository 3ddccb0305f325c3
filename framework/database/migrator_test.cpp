#include "framework/database/migrator.hpp"

#include "framework/database/sqlite_failure.hpp"
#include "framework/database/testing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bilumo::framework::database {
namespace {

// Looks in sqlite_schema, which is rolled back with the transaction, so a table created by a
// failed step does not show up.
Result<bool> table_exists(Database& database, std::string_view name) {
    return database.read([&](Connection& connection) -> Result<bool> {
        auto statement =
            connection.query("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", name);
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        return *step == Step::row;
    });
}

// Returns name and batch pairs in the order they were inserted. A failed read is reported as a
// test failure and gives an empty list, so the caller's comparison goes on without dereferencing
// an error.
std::vector<std::pair<std::string, std::int64_t>> recorded(Database& database) {
    auto rows = database.read(
        [](Connection& connection) -> Result<std::vector<std::pair<std::string, std::int64_t>>> {
            auto statement =
                connection.query("SELECT migration, batch FROM migrations ORDER BY id");
            if (!statement) return statement.error();
            std::vector<std::pair<std::string, std::int64_t>> out;
            while (true) {
                auto step = statement->step();
                if (!step) return step.error();
                if (*step == Step::done) return out;
                out.emplace_back(statement->column_text(0), statement->column_int64(1));
            }
        });
    EXPECT_TRUE(rows) << rows.error().message();
    return rows ? *rows : decltype(recorded(database)){};
}

// A failed read gives a question mark, which matches neither the 0 nor the 1 the tests expect.
std::string foreign_keys_setting(Connection& connection) {
    auto statement = connection.prepare("PRAGMA foreign_keys");
    if (!statement || !statement->step()) return "?";
    return statement->column_text(0);
}

TEST(Migrator, AppliesPendingMigrationsInOrderAndRecordsThem) {
    testing::TemporaryDatabase database;
    std::vector<Migration> migrations = {
        sql_migration("0001_a", "CREATE TABLE a (id INTEGER PRIMARY KEY);"),
        sql_migration("0002_b",
                      "CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a (id));"),
    };
    std::vector<std::string> lines;
    auto ran = run_migrations(*database, migrations,
                              [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_EQ(*ran, (std::vector<std::string>{"0001_a", "0002_b"}));
    // Both steps ran in one call and share batch 1: the table was empty, so the highest batch
    // counted as 0.
    EXPECT_EQ(recorded(*database),
              (std::vector<std::pair<std::string, std::int64_t>>{{"0001_a", 1}, {"0002_b", 1}}));
    // One heading and one line per step. The timing varies from run to run, so the step lines are
    // matched in parts; rfind with position 0 tests for a prefix.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "Running migrations.");
    EXPECT_EQ(lines[1].rfind("  0001_a ", 0), 0U);
    EXPECT_NE(lines[1].find("DONE"), std::string::npos);
    EXPECT_NE(lines[2].find("0002_b"), std::string::npos);

    // Second run: nothing to do.
    lines.clear();
    // The table names both steps now, so nothing is pending, and the notice replaces the heading.
    auto again = run_migrations(*database, migrations,
                                [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(lines, (std::vector<std::string>{"Nothing to migrate."}));

    // A later build adds one: only it runs, in a new batch.
    migrations.push_back(sql_migration("0003_c", "CREATE TABLE c (id INTEGER PRIMARY KEY);"));
    auto later = run_migrations(*database, migrations);
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, (std::vector<std::string>{"0003_c"}));
    // The highest recorded batch was 1, so this run uses 2; the run in between applied nothing and
    // used up no number.
    EXPECT_EQ(recorded(*database).back(), (std::pair<std::string, std::int64_t>{"0003_c", 2}));
    auto applied = applied_migrations(*database);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->size(), 3U);
}

TEST(Migrator, FailureNamesTheMigrationAndLeavesThatStepUndone) {
    testing::TemporaryDatabase database;
    // The second script creates a table before it fails, so a missing rollback would leave half
    // behind. The third step would succeed on its own, so its absence shows that the run stops at
    // the first failure.
    std::vector<Migration> migrations = {
        sql_migration("0001_good", "CREATE TABLE good (id INTEGER PRIMARY KEY);"),
        sql_migration(
            "0002_bad",
            "CREATE TABLE half (id INTEGER PRIMARY KEY); INSERT INTO missing VALUES (1);"),
        sql_migration("0003_never", "CREATE TABLE never (id INTEGER PRIMARY KEY);"),
    };
    std::vector<std::string> lines;
    auto ran = run_migrations(*database, migrations,
                              [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().kind, Failure::Kind::internal);
    EXPECT_EQ(ran.error().message().rfind("migration 0002_bad: ", 0), 0U) << ran.error().message();
    // The text after the prefix is SQLite's own message, passed on unchanged.
    EXPECT_EQ(ran.error().message(), "migration 0002_bad: no such table: missing");
    EXPECT_TRUE(*table_exists(*database, "good"));
    EXPECT_FALSE(*table_exists(*database, "half"));
    EXPECT_FALSE(*table_exists(*database, "never"));
    // Just 0001_good is recorded, since its transaction was committed before the second began.
    EXPECT_EQ(recorded(*database).size(), 1U);
    EXPECT_NE(lines.back().find("0002_bad"), std::string::npos);

    // Fixed in a later build: the run resumes at the failed step.
    migrations[1] = sql_migration("0002_bad", "CREATE TABLE half (id INTEGER PRIMARY KEY);");
    // 0001_good is skipped, and the table half can be created now because the failed attempt was
    // rolled back.
    auto resumed = run_migrations(*database, migrations);
    ASSERT_TRUE(resumed) << resumed.error().message();
    EXPECT_EQ(*resumed, (std::vector<std::string>{"0002_bad", "0003_never"}));
}

TEST(Migrator, FunctionStepsSeeTheirOwnTransaction) {
    testing::TemporaryDatabase database;
    // Set from within the step, so the assertion below shows that apply() had opened the
    // transaction before calling it. The returned failure shows that a step written in code is
    // reported under its name just as a script is.
    bool inside = false;
    std::vector<Migration> migrations = {Migration{"0001_f",
                                                   [&](Connection& connection) -> Result<void> {
                                                       inside = connection.in_transaction();
                                                       return Failure::internal(
                                                           "refused on purpose");
                                                   },
                                                   false}};
    auto ran = run_migrations(*database, migrations);
    ASSERT_FALSE(ran);
    EXPECT_TRUE(inside);
    EXPECT_EQ(ran.error().message(), "migration 0001_f: refused on purpose");
}

TEST(Migrator, SuspendsForeignKeysForATableRebuildAndRestoresThem) {
    testing::TemporaryDatabase database(testing::with_idle_connections(1));
    // Holds the foreign_keys setting as read inside the step, where 0 means enforcement is off.
    std::string during;
    std::vector<Migration> migrations = {
        sql_migration("0001_tables",
                      "CREATE TABLE parents (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                      "CREATE TABLE children (id INTEGER PRIMARY KEY, "
                      "parent_id INTEGER NOT NULL REFERENCES parents (id) ON DELETE CASCADE);"
                      "INSERT INTO parents VALUES (1, 'p'); INSERT INTO children VALUES (1, 1);"),
        Migration{"0002_rebuild_parents",
                  [&](Connection& connection) -> Result<void> {
                      during = foreign_keys_setting(connection);
                      // Dropping a referenced table with enforcement on would delete (cascade) the
                      // children; suspended, they survive the rebuild.
                      return connection.exec(
                          "CREATE TABLE parents_new (id INTEGER PRIMARY KEY, name TEXT, note TEXT "
                          "DEFAULT '');"
                          "INSERT INTO parents_new (id, name) SELECT id, name FROM parents;"
                          "DROP TABLE parents; ALTER TABLE parents_new RENAME TO parents;");
                  },
                  true},
    };
    auto ran = run_migrations(*database, migrations);
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_EQ(during, "0");
    // The pool hands out the connection returned last, here the one that ran the rebuild, so a
    // setting left off would show up as 0.
    auto lease = database->connection();
    ASSERT_TRUE(lease);
    EXPECT_EQ(foreign_keys_setting(lease->get()), "1");
    auto children = lease->get().query("SELECT COUNT(*) FROM children");
    ASSERT_TRUE(children && children->step());
    // The child row still points at parent 1, which was copied; a cascade would have left 0 rows.
    EXPECT_EQ(children->column_int64(0), 1);
}

TEST(Migrator, SuspendedStepThatBreaksAForeignKeyFailsTheCheckAndRollsBack) {
    testing::TemporaryDatabase database(testing::with_idle_connections(1));
    // The new parents table stays empty, so child row 1 refers to a parent that is gone. With
    // enforcement suspended the script itself succeeds, and it is the check before COMMIT that
    // fails.
    std::vector<Migration> migrations = {
        sql_migration("0001_tables",
                      "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE children (id INTEGER PRIMARY KEY, "
                      "parent_id INTEGER NOT NULL REFERENCES parents (id));"
                      "INSERT INTO parents VALUES (1); INSERT INTO children VALUES (1, 1);"),
        sql_migration("0002_lose_parents",
                      "CREATE TABLE parents_new (id INTEGER PRIMARY KEY); DROP TABLE parents;"
                      "ALTER TABLE parents_new RENAME TO parents;",
                      true),
    };
    auto ran = run_migrations(*database, migrations);
    ASSERT_FALSE(ran);
    // The code set in apply() survives the renaming by named().
    EXPECT_TRUE(is_foreign_key_violation(ran.error()));
    EXPECT_EQ(ran.error().message(), "migration 0002_lose_parents: foreign key check failed: row 1 "
                                     "of children references a missing row "
                                     "of parents");
    auto lease = database->connection();
    ASSERT_TRUE(lease);
    // The failure path restores the setting too, after its rollback.
    EXPECT_EQ(foreign_keys_setting(lease->get()), "1");
    auto parents = lease->get().query("SELECT COUNT(*) FROM parents");
    ASSERT_TRUE(parents && parents->step());
    EXPECT_EQ(parents->column_int64(0), 1); // the rebuild was rolled back
}

TEST(Migrator, RefusesAListWithTheSameNameTwice) {
    testing::TemporaryDatabase database;
    // The scripts differ and both are valid: the name alone decides, and the list is refused
    // before the database is used.
    std::vector<Migration> migrations = {sql_migration("x", "SELECT 1"),
                                         sql_migration("x", "SELECT 2")};
    auto ran = run_migrations(*database, migrations);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().message(), "migration x: listed twice");
}

} // namespace
} // namespace bilumo::framework::database
