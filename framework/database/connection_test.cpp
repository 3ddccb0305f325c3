/*
 * Exercises the connection layer against real SQLite files: settings at opening, binding and
 * reading values, statement reuse, and how failures come back. The fixture leases one pooled
 * connection and creates two related tables before each of its tests; as gtest builds a new
 * fixture per test, row ids start again at 1, and several expectations count on that. Statements
 * are made with prepare() or query(), advanced with step(), and their columns read while a row is
 * current. The last test leaves the fixture aside and opens a damaged file, to pin down when the
 * error appears.
 */
#include "framework/database/connection.hpp"

#include "framework/database/database.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/testing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace bilumo::framework::database {
namespace {

// Returns the first column of the first row as text, so numeric settings are compared as strings
// such as "1". The SQL must yield a row.
std::string pragma(Connection& connection, const char* sql) {
    auto statement = connection.prepare(sql);
    EXPECT_TRUE(statement) << statement.error().message();
    auto step = statement->step();
    EXPECT_TRUE(step && *step == Step::row);
    return statement->column_text(0);
}

// Members are destroyed in reverse order, so lease_ returns its connection while database_ still
// exists. Swapping the two declarations would break the rule that a Database outlives its leases.
class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto lease = database_->connection();
        ASSERT_TRUE(lease) << lease.error().message();
        lease_ = std::move(*lease);
        // A fatal failure here makes gtest skip the test body, so tests may take both tables for
        // granted. pets refers to people so that foreign keys can be tested.
        ASSERT_TRUE(
            connection().exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                              "email TEXT UNIQUE, age INTEGER, active INTEGER NOT NULL DEFAULT 1);"
                              "CREATE TABLE pets (id INTEGER PRIMARY KEY, "
                              "person_id INTEGER NOT NULL REFERENCES people (id));"));
    }
    Connection& connection() { return lease_.get(); }

    testing::TemporaryDatabase database_;
    PooledConnection lease_;
};

TEST_F(ConnectionTest, OpensWithTheArchitecturePragmas) {
    EXPECT_EQ(pragma(connection(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(pragma(connection(), "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(pragma(connection(), "PRAGMA busy_timeout"), "5000");
    EXPECT_EQ(pragma(connection(), "PRAGMA synchronous"), "2"); // FULL
}

TEST_F(ConnectionTest, BindsAndReadsTypedValues) {
    // An empty optional must be stored as NULL and a filled one as its plain value; the reads
    // below check both.
    std::optional<std::int64_t> no_age;
    std::optional<std::string> email = "ana@example.com";
    ASSERT_TRUE(
        connection().run("INSERT INTO people (name, email, age, active) VALUES (?, ?, ?, ?)", "Ana",
                         email, no_age, false));
    EXPECT_EQ(connection().last_insert_rowid(), 1);
    EXPECT_EQ(connection().changes(), 1);
    // active is left out here, so its default of 1 applies and reads back as true for Budi.
    ASSERT_TRUE(connection().run("INSERT INTO people (name, email, age) VALUES (?, ?, ?)",
                                 std::string("Budi"), std::nullopt, 41));

    auto statement =
        connection().query("SELECT id, name, email, age, active FROM people ORDER BY id");
    ASSERT_TRUE(statement);
    auto step = statement->step();
    ASSERT_TRUE(step && *step == Step::row);
    EXPECT_EQ(statement->column<std::int64_t>(0), 1);
    EXPECT_EQ(statement->column<std::string>(1), "Ana");
    EXPECT_EQ(statement->column<std::optional<std::string>>(2), "ana@example.com");
    EXPECT_EQ(statement->column_optional_int64(3), std::nullopt);
    EXPECT_FALSE(statement->column<bool>(4));
    EXPECT_EQ(statement->column_name(1), "name");
    step = statement->step();
    ASSERT_TRUE(step && *step == Step::row);
    EXPECT_TRUE(statement->is_null(2));
    EXPECT_EQ(statement->column_optional_text(2), std::nullopt);
    EXPECT_EQ(statement->column<std::optional<int>>(3), 41);
    EXPECT_TRUE(statement->column_bool(4));
    step = statement->step();
    ASSERT_TRUE(step && *step == Step::done);
}

TEST_F(ConnectionTest, EmptyTextIsNotNull) {
    // A default-constructed string_view has a null data pointer, which SQLite would bind as NULL.
    // The NOT NULL column would then refuse the row, so the insert already proves that empty text
    // was bound.
    ASSERT_TRUE(connection().run("INSERT INTO people (name) VALUES (?)", std::string_view()));
    auto statement = connection().query("SELECT name IS NULL, length(name) FROM people");
    ASSERT_TRUE(statement && statement->step());
    EXPECT_EQ(statement->column_int(0), 0);
    EXPECT_EQ(statement->column_int(1), 0);
}

TEST_F(ConnectionTest, CachesStatementsByTextAndResetsThemOnReuse) {
    const char* insert = "INSERT INTO people (name) VALUES (?)";
    // Only the growth is compared, since setting up the connection may already have cached
    // statements. Three runs of one text add a single entry.
    std::size_t before = connection().cached_statement_count();
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(connection().run(insert, name));
    EXPECT_EQ(connection().cached_statement_count(), before + 1);

    // One statement object rebound and rerun after it finished.
    auto statement = connection().prepare("SELECT name FROM people WHERE id = ?");
    ASSERT_TRUE(statement);
    for (std::int64_t id : {1, 2, 3}) {
        // The previous pass stopped on a row, not at done, and SQLite refuses to bind to a
        // statement in mid-run. bind() therefore has to rewind it first.
        statement->bind(1, id);
        auto step = statement->step();
        ASSERT_TRUE(step && *step == Step::row);
        // Ids follow insertion order, so id 2 gives 'a' + 2 - 1, which is "b".
        EXPECT_EQ(statement->column_text(0), std::string(1, static_cast<char>('a' + id - 1)));
    }
}

TEST_F(ConnectionTest, SameTextCanBeQueriedWhileItIsStillOpen) {
    for (const char* name : {"a", "b"})
        ASSERT_TRUE(connection().run("INSERT INTO people (name) VALUES (?)", name));
    // The inner query binds 2 while the outer one, bound to 1, is still on a row. If both shared
    // one statement, the inner bind would rewind the outer loop.
    const char* sql = "SELECT name FROM people WHERE id >= ? ORDER BY id";
    auto outer = connection().query(sql, 1);
    ASSERT_TRUE(outer);
    std::vector<std::string> seen;
    while (true) {
        auto step = outer->step();
        ASSERT_TRUE(step);
        if (*step == Step::done) break;
        auto inner = connection().query(sql, 2);
        ASSERT_TRUE(inner && inner->step());
        seen.push_back(outer->column_text(0) + inner->column_text(0));
    }
    // The outer query visits a, then b, while the inner one starts at id 2 and reads b each time:
    // "a" + "b", then "b" + "b".
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "bb"}));
}

TEST_F(ConnectionTest, TellsUniqueAndForeignKeyViolationsApart) {
    ASSERT_TRUE(
        connection().run("INSERT INTO people (name, email) VALUES (?, ?)", "Ana", "a@x.id"));
    auto again =
        connection().run("INSERT INTO people (name, email) VALUES (?, ?)", "Ani", "a@x.id");
    ASSERT_FALSE(again);
    EXPECT_TRUE(is_unique_violation(again.error()));
    EXPECT_FALSE(is_foreign_key_violation(again.error()));
    // The kind stays internal for a constraint failure, so callers must use the is_..._violation
    // helpers to tell the cause.
    EXPECT_EQ(again.error().kind, Failure::Kind::internal);
    EXPECT_NE(again.error().message().find("UNIQUE constraint failed: people.email"),
              std::string::npos);

    // Ana already holds id 1. SQLite gives a duplicate primary key another extended code than a
    // duplicate in a UNIQUE column, and both must count as unique violations.
    auto same_id = connection().run("INSERT INTO people (id, name) VALUES (1, 'x')");
    ASSERT_FALSE(same_id);
    EXPECT_TRUE(is_unique_violation(same_id.error()));

    // No person 99 exists. SQLite enforces the reference only because foreign_keys is switched on
    // for the connection.
    auto orphan = connection().run("INSERT INTO pets (person_id) VALUES (?)", 99);
    ASSERT_FALSE(orphan);
    EXPECT_TRUE(is_foreign_key_violation(orphan.error()));
    EXPECT_FALSE(is_unique_violation(orphan.error()));

    auto missing_name = connection().run("INSERT INTO people (name) VALUES (NULL)");
    ASSERT_FALSE(missing_name);
    EXPECT_TRUE(is_constraint_violation(missing_name.error()));
    EXPECT_FALSE(is_unique_violation(missing_name.error()));

    // The statement that failed is usable again.
    EXPECT_TRUE(
        connection().run("INSERT INTO people (name, email) VALUES (?, ?)", "Ani", "ani@x.id"));
}

TEST_F(ConnectionTest, RefusesBadSqlAndSeveralStatements) {
    auto bad = connection().prepare("SELEKT 1");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message().find("syntax error"), std::string::npos);
    auto two = connection().prepare("SELECT 1; SELECT 2");
    ASSERT_FALSE(two);
    // Blank text after the semicolon is not a second statement, so this one is accepted.
    EXPECT_TRUE(connection().prepare("SELECT 1;  "));
    // The first insert is valid, so the error has to come from further down the script.
    auto script = connection().exec(
        "INSERT INTO people (name) VALUES ('x'); INSERT INTO nowhere VALUES (1);");
    ASSERT_FALSE(script);
    EXPECT_NE(script.error().message().find("no such table: nowhere"), std::string::npos);
}

// bind() returns the statement for chaining, not a result, so a bad bind is remembered and
// reported by the next step().
TEST_F(ConnectionTest, BindErrorsSurfaceAtStep) {
    auto statement = connection().prepare("SELECT ?");
    ASSERT_TRUE(statement);
    statement->bind(2, 5); // out of range
    auto step = statement->step();
    ASSERT_FALSE(step);
    EXPECT_NE(step.error().message().find("column index out of range"), std::string::npos);
}

TEST_F(ConnectionTest, NamedParameters) {
    auto statement = connection().prepare("SELECT :a + :b");
    ASSERT_TRUE(statement);
    // The name passed to parameter_index() includes its colon.
    statement->bind(statement->parameter_index(":a"), 2).bind(statement->parameter_index(":b"), 3);
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column_int64(0), 5);
}

} // namespace
} // namespace bilumo::framework::database

namespace bilumo::framework::database {
namespace {

TEST(DatabaseOpen, ADamagedFileFailsAtFirstUseWithSqlitesMessage) {
    // It also lends its clock, which Database keeps by reference, so it is declared before the
    // database and destroyed after it.
    testing::TemporaryDatabase scratch; // only for its folder
    auto file = scratch.folder() / "damaged.sqlite";
    {
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // An empty file would pass as a new database, so the file needs content that does not
        // start with SQLite's header.
        std::string junk(4096, 'x');
        std::fwrite(junk.data(), 1, junk.size(), out);
        std::fclose(out);
    }
    DatabaseOptions options;
    options.file = file;
    auto database = Database::open(options, scratch.clock());
    // Database::open() rejects only an empty path and does not touch the file, so it succeeds even
    // here.
    ASSERT_TRUE(database);
    auto lease = (*database)->connection();
    ASSERT_FALSE(lease);
    EXPECT_EQ(lease.error().message(),
              "opening database " + file.string() + ": file is not a database");
    // begin() opens the write connection before queueing for the lock and returns on failure with
    // no writer recorded. The second call therefore tries the file again and reports the same
    // error.
    auto transaction = (*database)->begin();
    ASSERT_FALSE(transaction);
    EXPECT_TRUE((*database)->begin().error().message().find("file is not a database") !=
                std::string::npos);
}

} // namespace
} // namespace bilumo::framework::database
