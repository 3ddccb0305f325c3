/*
 * Migrates a temporary SQLite database from empty for each test, then sends it raw SQL and checks
 * what the tables accept, refuse, cascade or clear. The fixture leases one connection for the
 * whole test, and its seeding helper builds a linked set of rows for one business and hands back
 * the ids that the tests delete or update. The checks read row counts, stored values and the kind
 * of constraint that failed. No application code sits in between, so the outcomes come from the
 * migrations and the database layer alone.
 */
#include "app/database/migrations/migrations.hpp"

#include "framework/database/database.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/testing.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the schema promises (cascades, restricts, unique keys) and the CHECK rules of the column
// kinds, on a freshly migrated database.
namespace bilumo::app::database::migrations {
namespace {

using bilumo::framework::database::Connection;
using bilumo::framework::database::Step;

// The cascade test relies on seed() adding exactly one row to each of these tables. A table listed
// here without an insert in seed() would count 0 before and after, and pass without proving
// anything. The businesses and sessions tables are left out because that test checks them
// separately.
const std::vector<std::string> kBusinessTables = {
    "outlets",        "users",         "outlet_user",     "devices",          "categories",
    "items",          "item_variants", "modifier_groups", "modifier_options", "item_modifier_group",
    "sold_out_items", "order_sources", "orders",          "order_rounds",     "order_items",
    "payments",       "order_events",  "order_counters"};

// Row ids collected by seed(). Rows whose id no test needs, such as devices and payments, are
// inserted without being recorded here.
struct Seeded {
    std::int64_t business = 0, outlet = 0, user = 0, category = 0, item = 0, variant = 0, group = 0,
                 source = 0, order = 0, line = 0;
};

class SchemaRules : public ::testing::Test {
  protected:
    // The migrations run before the connection is leased. A failed ASSERT here makes GoogleTest
    // skip the test body, so no test runs on a half-built schema.
    void SetUp() override {
        auto ran = bilumo::framework::database::run_migrations(*database_, all());
        ASSERT_TRUE(ran) << ran.error().message();
        auto lease = database_->connection();
        ASSERT_TRUE(lease);
        // The lease moves into the fixture because the local result ends with SetUp, while db()
        // needs the connection until the test is over.
        lease_ = std::move(*lease);
    }
    Connection& db() { return lease_.get(); }

    // EXPECT is used because ASSERT cannot appear in a function that returns a value, so the test
    // carries on after a failed insert. SQLite then still reports the rowid of the last insert
    // that worked, and later rows may link to the wrong parent; the first failure printed is the
    // one to trust.
    template <class... Args> std::int64_t insert(const std::string& sql, const Args&... args) {
        auto done = db().run(sql, args...);
        EXPECT_TRUE(done) << sql << ": " << done.error().message();
        return db().last_insert_rowid();
    }

    // The table name and the condition are pasted into the SQL as they are, and the default
    // condition "1" holds for every row. On failure it returns -1, which no real count can equal,
    // so even a check for 0 rows fails instead of passing by accident.
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        auto statement = db().prepare("SELECT COUNT(*) FROM \"" + table + "\" WHERE " + where);
        EXPECT_TRUE(statement) << statement.error().message();
        if (!statement || !statement->step()) return -1;
        return statement->column_int64(0);
    }

    // One row in every business-owned table, linked the way the application links them.
    Seeded seed(const std::string& tag) {
        // Parents are inserted before the rows that refer to them, since foreign keys are
        // enforced. The tag must differ between calls in one test, because the user's email and
        // the order's receipt token are built from it and both are unique.
        Seeded s;
        s.business = insert("INSERT INTO businesses (name) VALUES (?)", "Warung " + tag);
        s.outlet = insert("INSERT INTO outlets (business_id, name) VALUES (?, ?)", s.business,
                          "Outlet " + tag);
        s.user =
            insert("INSERT INTO users (name, email, business_id, role) VALUES (?, ?, ?, 'owner')",
                   "Owner " + tag, tag + "@example.com", s.business);
        insert("INSERT INTO outlet_user (outlet_id, user_id) VALUES (?, ?)", s.outlet, s.user);
        insert("INSERT INTO devices (business_id, outlet_id, name, token_hash) VALUES (?, ?, "
               "'Tablet', ?)",
               s.business, s.outlet, "hash-" + tag);
        s.category =
            insert("INSERT INTO categories (business_id, name, color) VALUES (?, 'Drinks', 'teal')",
                   s.business);
        s.item = insert("INSERT INTO items (business_id, category_id, name, price) VALUES (?, ?, "
                        "'Es Teh', 5000)",
                        s.business, s.category);
        s.variant = insert(
            "INSERT INTO item_variants (item_id, name, price) VALUES (?, 'Large', 7000)", s.item);
        s.group = insert("INSERT INTO modifier_groups (business_id, name) VALUES (?, 'Sugar')",
                         s.business);
        insert("INSERT INTO modifier_options (modifier_group_id, name) VALUES (?, 'Less')",
               s.group);
        insert("INSERT INTO item_modifier_group (item_id, modifier_group_id) VALUES (?, ?)", s.item,
               s.group);
        insert("INSERT INTO sold_out_items (outlet_id, item_id) VALUES (?, ?)", s.outlet, s.item);
        // Each seeded business gets the same code, which works because a code has to be unique
        // within one business and not across them.
        s.source = insert("INSERT INTO order_sources (business_id, code, name, is_marketplace) "
                          "VALUES (?, 'gofood', "
                          "'GoFood', 1)",
                          s.business);
        // The order stores the source's code, name and marketplace flag next to its id, so they
        // can outlive the source row.
        s.order =
            insert("INSERT INTO orders (business_id, outlet_id, number, business_date, type, "
                   "order_source_id, "
                   "source_code, source_name, source_is_marketplace, status, payment_status, "
                   "subtotal, total, "
                   "receipt_token, created_by_name, created_at, updated_at) VALUES (?, ?, 1, "
                   "'2026-01-15', "
                   "'delivery', ?, 'gofood', 'GoFood', 1, 'new', 'unpaid', 7000, 7000, ?, 'Owner', "
                   "'2026-01-15 03:00:00', '2026-01-15 03:00:00')",
                   s.business, s.outlet, s.source, "token-" + tag);
        insert("INSERT INTO order_rounds (order_id, number, status, created_by_name) VALUES (?, 1, "
               "'new', 'Owner')",
               s.order);
        // Item name, variant name and price are copied into the line in the same way; 7000 is the
        // variant's price, not the item's 5000.
        s.line = insert(
            "INSERT INTO order_items (order_id, item_id, item_name, variant_id, variant_name, "
            "unit_price, "
            "quantity, line_total, modifiers) VALUES (?, ?, 'Es Teh', ?, 'Large', 7000, 1, 7000, "
            "'[{\"option_id\":1,\"group_name\":\"Sugar\",\"option_name\":\"Less\",\"price_delta\":"
            "0}]')",
            s.order, s.item, s.variant);
        insert("INSERT INTO payments (order_id, method, amount, status, recorded_by_name) VALUES "
               "(?, 'cash', 7000, "
               "'succeeded', 'Owner')",
               s.order);
        insert("INSERT INTO order_events (order_id, type, actor_name, created_at) VALUES (?, "
               "'created', 'Owner', "
               "'2026-01-15 03:00:00')",
               s.order);
        // The last number 1 matches the number given to the order above, for the same outlet and
        // date.
        insert("INSERT INTO order_counters (outlet_id, business_date, last_number) VALUES (?, "
               "'2026-01-15', 1)",
               s.outlet);
        return s;
    }

    // The placeholders are, in order: business id, outlet id, number, business date and receipt
    // token. The rest is fixed, so callers vary just the columns that take part in the unique
    // keys.
    std::string insert_order_sql() const {
        return "INSERT INTO orders (business_id, outlet_id, number, business_date, type, "
               "source_name, status, "
               "payment_status, subtotal, total, receipt_token, created_by_name) VALUES (?, ?, ?, "
               "?, 'takeaway', "
               "'Walk-in', 'new', 'unpaid', 0, 0, ?, 'Kasir')";
    }

    bilumo::framework::database::testing::TemporaryDatabase database_;
    // Declared after the database so that it is destroyed first; the connection is given back
    // while its database still exists.
    bilumo::framework::database::PooledConnection lease_;
};

TEST_F(SchemaRules, DeletingABusinessCascadesToEverythingItOwns) {
    Seeded doomed = seed("a");
    seed("b");
    insert("INSERT INTO sessions (id, user_id, payload, last_activity) VALUES ('s1', ?, 'x', "
           "'2026-01-15 03:00:00')",
           doomed.user);
    std::map<std::string, std::int64_t> before;
    for (const auto& table : kBusinessTables) {
        before[table] = count(table);
        // Two seeds give 2 rows per table, so half is a whole number. A failed count is caught
        // here too, as -1 % 2 is -1 in C++.
        ASSERT_EQ(before[table] % 2, 0) << table;
    }
    ASSERT_TRUE(db().run("DELETE FROM businesses WHERE id = ?", doomed.business));
    EXPECT_EQ(count("businesses"), 1);
    for (const auto& table : kBusinessTables) {
        // With 2 rows before, exactly 1 must remain: 2 would mean the cascade missed the table, 0
        // that it also took the other business's row.
        EXPECT_EQ(count(table), before[table] / 2) << table;
    }
    // Halved counts don't show whose rows went, so this confirms that it was the deleted
    // business's user.
    EXPECT_EQ(count("users", "business_id = " + std::to_string(doomed.business)), 0);
    EXPECT_EQ(count("sessions"), 1); // sessions reference users loosely (no foreign key)
}

TEST_F(SchemaRules, ACategoryThatHasItemsCannotBeDeleted) {
    Seeded s = seed("a");
    auto refused = db().run("DELETE FROM categories WHERE id = ?", s.category);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(bilumo::framework::database::is_foreign_key_violation(refused.error()))
        << refused.error().message();
    EXPECT_EQ(count("categories"), 1);
    // The seeded order line names this item but doesn't block the delete, because its reference is
    // cleared instead. Once the item is gone, the category can go as well.
    auto removed = db().run("DELETE FROM items WHERE category_id = ?", s.category);
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_TRUE(db().run("DELETE FROM categories WHERE id = ?", s.category));
}

TEST_F(SchemaRules, DeletingAnItemKeepsTheOrderLinesThatNamedIt) {
    Seeded s = seed("a");
    ASSERT_TRUE(db().run("DELETE FROM items WHERE id = ?", s.item));
    EXPECT_EQ(count("item_variants"), 0);
    EXPECT_EQ(count("item_modifier_group"), 0);
    EXPECT_EQ(count("sold_out_items"), 0);
    auto line = db().query("SELECT item_id, variant_id, item_name, variant_name, unit_price FROM "
                           "order_items WHERE id = ?",
                           s.line);
    ASSERT_TRUE(line);
    auto step = line->step();
    // A successful step can also mean that no row is left, so the result is compared with
    // Step::row before any column is read.
    ASSERT_TRUE(step && *step == Step::row);
    EXPECT_TRUE(line->is_null(0));
    // Only the item was deleted, yet the variant id is null too: the variant goes with its item,
    // and that second delete clears the line's reference.
    EXPECT_TRUE(line->is_null(1));
    EXPECT_EQ(line->column_text(2), "Es Teh");
    EXPECT_EQ(line->column_text(3), "Large");
    EXPECT_EQ(line->column_int64(4), 7000);
}

// Unlike deleting the item, this leaves the line's item id in place, and the copied variant name
// stays readable.
TEST_F(SchemaRules, DeletingAVariantOnlyClearsTheLinesVariant) {
    Seeded s = seed("a");
    ASSERT_TRUE(db().run("DELETE FROM item_variants WHERE id = ?", s.variant));
    EXPECT_EQ(count("order_items",
                    "variant_id IS NULL AND item_id IS NOT NULL AND variant_name = 'Large'"),
              1);
}

TEST_F(SchemaRules, DeletingAnOrderSourceKeepsItsOrdersWithTheirCopies) {
    Seeded s = seed("a");
    ASSERT_TRUE(db().run("DELETE FROM order_sources WHERE id = ?", s.source));
    EXPECT_EQ(count("orders", "id = " + std::to_string(s.order) +
                                  " AND order_source_id IS NULL AND source_code = 'gofood' AND "
                                  "source_name = 'GoFood' "
                                  "AND source_is_marketplace = 1"),
              1);
}

TEST_F(SchemaRules, UsersMayShareNoEmailButNotAnEmail) {
    Seeded s = seed("a");
    // SQLite treats NULLs as distinct in a unique key, so two users without an email don't clash.
    insert("INSERT INTO users (name, business_id, role) VALUES ('Kasir 1', ?, 'cashier')",
           s.business);
    insert("INSERT INTO users (name, business_id, role) VALUES ('Kasir 2', ?, 'cashier')",
           s.business);
    EXPECT_EQ(count("users", "email IS NULL AND password = ''"), 2);
    // The email is the one seed() built from the tag "a". The name and role differ from the
    // owner's, so the email is what clashes.
    auto taken = db().run(
        "INSERT INTO users (name, email, business_id, role) VALUES ('Copy', 'a@example.com', ?, "
        "'manager')",
        s.business);
    ASSERT_FALSE(taken);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(taken.error()));
}

TEST_F(SchemaRules, OrderNumbersAreUniquePerOutletAndBusinessDate) {
    Seeded a = seed("a");
    Seeded b = seed("b");
    std::string sql = insert_order_sql();
    // Seeded orders use number 1, so 7 is still free here. The second insert repeats outlet, date
    // and number with a fresh token, which leaves the number as the cause of the refusal.
    ASSERT_TRUE(db().run(sql, a.business, a.outlet, 7, "2026-01-15", "t1"));
    auto duplicate = db().run(sql, a.business, a.outlet, 7, "2026-01-15", "t2");
    ASSERT_FALSE(duplicate);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(duplicate.error()));
    EXPECT_TRUE(db().run(sql, a.business, a.outlet, 7, "2026-01-16", "t3")); // another day
    EXPECT_TRUE(db().run(sql, b.business, b.outlet, 7, "2026-01-15", "t4")); // another outlet
    // Number 8 is unused, so the clash can come only from the token t1, already taken by the first
    // order.
    auto same_token = db().run(sql, a.business, a.outlet, 8, "2026-01-15", "t1");
    ASSERT_FALSE(same_token);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(same_token.error()));
}

TEST_F(SchemaRules, OrderSourcesWithoutACodeMayCoexist) {
    Seeded s = seed("a");
    std::string sql = "INSERT INTO order_sources (business_id, code, name) VALUES (?, ?, ?)";
    EXPECT_TRUE(db().run(sql, s.business, std::nullopt, "Phone"));
    EXPECT_TRUE(db().run(sql, s.business, std::nullopt, "Instagram"));
    // The name is new, so the refusal comes from the code that seed() already gave this business.
    auto duplicate = db().run(sql, s.business, "gofood", "GoFood again");
    ASSERT_FALSE(duplicate);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(duplicate.error()));
}

TEST_F(SchemaRules, ColumnKindsRefuseValuesOutsideTheirForm) {
    Seeded s = seed("a");
    // Takes finished SQL with no bound values, which is why the ids are turned into text below.
    // Each statement breaks a single rule, and a refused one changes nothing, so the next starts
    // from the same rows.
    auto refused = [&](const std::string& sql) {
        auto result = db().run(sql);
        EXPECT_FALSE(result) << sql;
        if (!result) {
            EXPECT_TRUE(bilumo::framework::database::is_constraint_violation(result.error()))
                << result.error().message();
        }
    };
    std::string outlet = std::to_string(s.outlet);
    std::string business = std::to_string(s.business);
    refused("INSERT INTO users (name, business_id, role) VALUES ('x', " + business +
            ", 'boss')");                                                    // enum
    refused("UPDATE outlets SET tax_enabled = 2 WHERE id = " + outlet);      // boolean
    // In a strict table, text that can't be converted to an integer is refused; an ordinary SQLite
    // table would store it as text.
    refused("UPDATE outlets SET tax_rate_bps = 'ten' WHERE id = " + outlet); // strict
    // The updates without a WHERE depend on the seeded rows: on an empty table they would succeed
    // without testing any rule.
    refused("UPDATE orders SET created_at = '2026-01-15T03:00:00Z'");        // timestamp
    refused("UPDATE orders SET business_date = '15/01/2026'");               // date
    refused("UPDATE order_items SET modifiers = 'not json'");                // json
    refused("UPDATE order_rounds SET status = 'cancelled'");                 // no cancelled
    refused(
        "INSERT INTO users (name, business_id, role) VALUES ('x', 999, 'owner')"); // foreign key

    // A decimal stays the exact text it was given.
    ASSERT_TRUE(
        db().run("UPDATE orders SET discount_type = 'percent', discount_value = ? WHERE id = ?",
                 "12.50", s.order));
    // typeof shows how the value is stored. A numeric column would have turned "12.50" into 12.5
    // and lost the last zero.
    auto value = db().query(
        "SELECT typeof(discount_value), discount_value FROM orders WHERE id = ?", s.order);
    ASSERT_TRUE(value && value->step());
    EXPECT_EQ(value->column_text(0), "text");
    EXPECT_EQ(value->column_text(1), "12.50");
}

TEST_F(SchemaRules, DefaultsFillTheUnsetColumns) {
    Seeded s = seed("a");
    // seed() gives an outlet just its business and name, so the values read here come from the
    // schema. The column indexes below follow the order of this SELECT list and shift if a column
    // is added in the middle.
    auto outlet = db().query(
        "SELECT timezone, tax_name, tax_rate_bps, service_charge_rate_bps, kitchen_enabled, "
        "random_order_numbers, receipt_payment_details, first_order_number, checker_enabled "
        "FROM outlets WHERE id = ?",
        s.outlet);
    ASSERT_TRUE(outlet && outlet->step());
    EXPECT_EQ(outlet->column_text(0), "Asia/Jakarta");
    EXPECT_EQ(outlet->column_text(1), "PB1");
    EXPECT_EQ(outlet->column_int64(2), 1000);
    EXPECT_EQ(outlet->column_int64(3), 500);
    EXPECT_TRUE(outlet->column_bool(4));
    EXPECT_FALSE(outlet->column_bool(5));
    EXPECT_TRUE(outlet->column_bool(6));
    EXPECT_EQ(outlet->column_int64(7), 1);
    EXPECT_FALSE(outlet->column_bool(8));
    auto user =
        db().query("SELECT password, locale, is_active, pin FROM users WHERE id = ?", s.user);
    ASSERT_TRUE(user && user->step());
    EXPECT_EQ(user->column_text(0), "");
    EXPECT_EQ(user->column_text(1), "id");
    EXPECT_TRUE(user->column_bool(2));
    // The pin stays NULL when unset, unlike the password, which gets an empty string.
    EXPECT_TRUE(user->is_null(3));
}

} // namespace
} // namespace bilumo::app::database::migrations
