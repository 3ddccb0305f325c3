#include "app/database/migrations/migrations.hpp"

#include "framework/database/database.hpp"
#include "framework/database/testing.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// The intended schema written out independently of the migrations, and compared with what
// SQLite reports (PRAGMA table_info, index_list/index_info, foreign_key_list) after a fresh run.
namespace bilumo::app::database::migrations {
namespace {

using bilumo::framework::database::Connection;
using bilumo::framework::database::Step;

// ---------------------------------------------------------------------------- expectations

struct ColumnSpec {
    std::string name;
    std::string type;
    bool not_null = true;
    std::optional<std::string> default_value; // as SQLite reports it: '' / 'id' / 0 / 1000
    // A composite key numbers its columns from 1, in key order.
    int primary_key = 0;                      // position in the primary key, 0 if not part of it
    // Compares all five fields, so a changed default or nullability fails the test just as a
    // changed name does.
    bool operator==(const ColumnSpec&) const = default;
};

// The ordering lets the specs live in a std::set, so the order in which SQLite lists indexes is
// irrelevant. The order of columns inside an index still counts, because it decides which lookups
// the index can serve.
struct IndexSpec {
    bool unique = false;
    std::vector<std::string> columns;
    bool partial = false;
    auto operator<=>(const IndexSpec&) const = default;
};

// The referenced column has no field here because actual_table requires it to be `id` for each
// key.
struct ForeignKeySpec {
    std::string from;
    std::string table;
    std::string on_delete;
    auto operator<=>(const ForeignKeySpec&) const = default;
};

// Columns are a vector because their position is part of what is checked; indexes and foreign keys
// are sets because their listing order carries no meaning.
struct TableSpec {
    std::vector<ColumnSpec> columns;
    std::set<IndexSpec> indexes; // without the primary key
    std::set<ForeignKeySpec> foreign_keys;
};

// GoogleTest finds these operators by argument-dependent lookup and uses them to print a failed
// comparison. A column without a default prints "-", while an empty-string default prints as two
// single quotes.
std::ostream& operator<<(std::ostream& out, const ColumnSpec& c) {
    return out << c.name << " " << c.type << (c.not_null ? " NOT NULL" : " NULL") << " DEFAULT "
               << c.default_value.value_or("-") << " PK " << c.primary_key;
}
// Each column is followed by a comma, so a unique index on email prints as UNIQUE(email,).
std::ostream& operator<<(std::ostream& out, const IndexSpec& i) {
    out << (i.unique ? "UNIQUE(" : "INDEX(");
    for (const auto& c : i.columns) out << c << ",";
    return out << ")";
}
std::ostream& operator<<(std::ostream& out, const ForeignKeySpec& f) {
    return out << f.from << " -> " << f.table << " ON DELETE " << f.on_delete;
}

// Passed as the not_null argument, so that text("phone", kNull) reads as a nullable column.
constexpr bool kNull = false;

// A single INTEGER primary key is the rowid in SQLite and has no index of its own, so nothing for
// it appears in the index sets below.
ColumnSpec id() {
    return {"id", "INTEGER", true, std::nullopt, 1};
}
// `def` is the SQL literal and not the value: an empty string is given as "''" with its quotes,
// and std::nullopt means there is no DEFAULT clause.
ColumnSpec text(std::string name, bool not_null = true,
                std::optional<std::string> def = std::nullopt) {
    return {std::move(name), "TEXT", not_null, std::move(def), 0};
}
// The default is text here too, as in "1000", because table_info returns the expression of the
// DEFAULT clause and not a number.
ColumnSpec integer(std::string name, bool not_null = true,
                   std::optional<std::string> def = std::nullopt) {
    return {std::move(name), "INTEGER", not_null, std::move(def), 0};
}
// Booleans, enumerations, timestamps and dates differ from integer/text only by CHECKs, which
// the behaviour tests below exercise.
ColumnSpec boolean(std::string name, bool value) {
    // A true default is expected back as the text "1", since the column is a plain INTEGER to
    // SQLite.
    return integer(std::move(name), true, value ? "1" : "0");
}
// `position` is the column's place in the key, counted from 1: in idempotency_keys, business_id
// has 1 and key has 2.
ColumnSpec key_text(std::string name, int position) {
    return {std::move(name), "TEXT", true, std::nullopt, position};
}
ColumnSpec key_integer(std::string name, int position) {
    return {std::move(name), "INTEGER", true, std::nullopt, position};
}
// Appends both columns at the end, so anything a later migration adds must go after them through
// concat and not into the list passed in.
std::vector<ColumnSpec> with_timestamps(std::vector<ColumnSpec> columns) {
    columns.push_back(text("created_at", kNull));
    columns.push_back(text("updated_at", kNull));
    return columns;
}
// Keeps a before b, which mirrors ALTER TABLE ADD COLUMN: SQLite places an added column after the
// existing ones.
std::vector<ColumnSpec> concat(std::vector<ColumnSpec> a, const std::vector<ColumnSpec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
IndexSpec unique(std::vector<std::string> columns) {
    return {true, std::move(columns)};
}
IndexSpec index(std::vector<std::string> columns) {
    return {false, std::move(columns)};
}
// The third value sets `partial`, which unique() and index() leave at its default of false.
IndexSpec partial_index(std::vector<std::string> columns) {
    return {false, std::move(columns), true};
}
// An index SQLite needs on a foreign-key column that the schema design does not list (see
// schema.hpp).
IndexSpec fk_index(std::string column) {
    // Used only where no other index or primary key starts with the column. In order_sources the
    // unique index on business_id and code already serves lookups by business_id, so no separate
    // entry is listed there.
    return {false, {std::move(column)}};
}

// Describes the schema after the last migration, so a table altered later appears in its final
// form. The runner's own `migrations` table is left out, and the test adds its name separately.
std::map<std::string, TableSpec> expected_schema() {
    std::map<std::string, TableSpec> tables;
    // The rebuild puts business_id and the columns after it behind the timestamps, hence the
    // concat. invited_at is last because a later migration appends it.
    tables["users"] = {
        concat(with_timestamps({id(), text("name"), text("email", kNull),
                                text("email_verified_at", kNull), text("password", true, "''"),
                                text("remember_token", kNull)}),
               {integer("business_id"), text("role"), text("pin", kNull),
                integer("pin_length", kNull), text("locale", true, "'id'"),
                boolean("is_active", true), text("invited_at", kNull)}),
        {unique({"email"}), fk_index("business_id")},
        {{"business_id", "businesses", "CASCADE"}}};
    // user_id carries an ordinary index and no foreign key, so index() is used here instead of
    // fk_index().
    tables["sessions"] = {{key_text("id", 1), integer("user_id", kNull), text("ip_address", kNull),
                           text("user_agent", kNull), text("payload"), text("last_activity")},
                          {index({"user_id"}), index({"last_activity"})},
                          {}};
    tables["cache"] = {
        {key_text("key", 1), text("value"), text("expiration")}, {index({"expiration"})}, {}};
    tables["cache_locks"] = {
        {key_text("key", 1), text("owner"), text("expiration")}, {index({"expiration"})}, {}};
    tables["jobs"] = {{id(), text("queue"), text("payload"), integer("attempts", true, "0"),
                       text("reserved_at", kNull), text("available_at"), text("created_at")},
                      {index({"queue", "id"})},
                      {}};
    tables["failed_jobs"] = {{id(), text("job_id"), text("connection"), text("queue"),
                              text("payload"), text("error"), text("failed_at")},
                             {unique({"job_id"}), index({"connection", "queue", "failed_at"})},
                             {}};
    tables["job_batches"] = {{key_text("id", 1), text("name", kNull), integer("total_jobs"),
                              integer("pending_jobs"), integer("failed_jobs"), text("options"),
                              text("created_at"), text("cancelled_at", kNull),
                              text("finished_at", kNull)},
                             {},
                             {}};
    // The composite key is the table's only index, and actual_table leaves primary-key indexes
    // out, so the expected set is empty.
    tables["job_batch_jobs"] = {
        {key_text("batch_id", 1), key_text("job_id", 2), text("status")}, {}, {}};
    tables["businesses"] = {
        with_timestamps({id(), text("name"), text("address", true, "''"), text("whatsapp", kNull),
                         text("logo_path", kNull), text("locale", true, "'id'"),
                         text("timezone", true, "'Asia/Jakarta'")}),
        {},
        {}};
    // The second list holds the columns that later migrations add, in the order those migrations
    // run. Swapping two of them would fail the comparison even though the names still match.
    tables["outlets"] = {
        concat(
            with_timestamps(
                {id(), integer("business_id"), text("name"), text("address", true, "''"),
                 text("phone", kNull), text("timezone", true, "'Asia/Jakarta'"),
                 boolean("tax_enabled", false), text("tax_name", true, "'PB1'"),
                 integer("tax_rate_bps", true, "1000"), boolean("service_charge_enabled", false),
                 integer("service_charge_rate_bps", true, "500"), boolean("kitchen_enabled", true),
                 text("receipt_footer", true, "''"), boolean("is_active", true)}),
            {boolean("random_order_numbers", false), boolean("receipt_payment_details", true),
             integer("first_order_number", true, "1"), boolean("checker_enabled", false)}),
        {fk_index("business_id")},
        {{"business_id", "businesses", "CASCADE"}}};
    // There is no id and no primary key; the unique pair keeps a user from being linked twice to
    // one outlet. It also serves lookups by outlet_id, while user_id comes second in it and needs
    // an index of its own.
    tables["outlet_user"] = {
        {integer("outlet_id"), integer("user_id")},
        {unique({"outlet_id", "user_id"}), fk_index("user_id")},
        {{"outlet_id", "outlets", "CASCADE"}, {"user_id", "users", "CASCADE"}}};
    tables["devices"] = {
        with_timestamps({id(), integer("business_id"), integer("outlet_id"), text("name"),
                         text("token_hash"), text("last_seen_at", kNull)}),
        {unique({"token_hash"}), fk_index("business_id"), fk_index("outlet_id")},
        {{"business_id", "businesses", "CASCADE"}, {"outlet_id", "outlets", "CASCADE"}}};
    tables["categories"] = {with_timestamps({id(), integer("business_id"), text("name"),
                                             text("color"), integer("sort_order", true, "0")}),
                            {fk_index("business_id")},
                            {{"business_id", "businesses", "CASCADE"}}};
    // category_id is the one foreign key in this schema that refuses a delete: a category cannot
    // be removed while an item refers to it. The others cascade or clear the link.
    tables["items"] = {
        with_timestamps({id(), integer("business_id"), integer("category_id"), text("name"),
                         text("description", true, "''"), text("photo_path", kNull),
                         integer("price"), integer("sort_order", true, "0"),
                         boolean("is_active", true)}),
        {index({"business_id", "category_id", "sort_order"}), fk_index("category_id")},
        {{"business_id", "businesses", "CASCADE"}, {"category_id", "categories", "RESTRICT"}}};
    tables["item_variants"] = {{id(), integer("item_id"), text("name"), integer("price"),
                                integer("sort_order", true, "0")},
                               {fk_index("item_id")},
                               {{"item_id", "items", "CASCADE"}}};
    tables["modifier_groups"] = {
        with_timestamps({id(), integer("business_id"), text("name"),
                         integer("min_select", true, "0"), integer("max_select", true, "1"),
                         integer("sort_order", true, "0")}),
        {fk_index("business_id")},
        {{"business_id", "businesses", "CASCADE"}}};
    tables["modifier_options"] = {{id(), integer("modifier_group_id"), text("name"),
                                   integer("price_delta", true, "0"),
                                   integer("sort_order", true, "0")},
                                  {fk_index("modifier_group_id")},
                                  {{"modifier_group_id", "modifier_groups", "CASCADE"}}};
    tables["item_modifier_group"] = {
        {integer("item_id"), integer("modifier_group_id"), integer("sort_order", true, "0")},
        {unique({"item_id", "modifier_group_id"}), fk_index("modifier_group_id")},
        {{"item_id", "items", "CASCADE"}, {"modifier_group_id", "modifier_groups", "CASCADE"}}};
    tables["sold_out_items"] = {
        {integer("outlet_id"), integer("item_id")},
        {unique({"outlet_id", "item_id"}), fk_index("item_id")},
        {{"outlet_id", "outlets", "CASCADE"}, {"item_id", "items", "CASCADE"}}};
    tables["order_sources"] = {
        with_timestamps({id(), integer("business_id"), text("code", kNull), text("name"),
                         boolean("is_marketplace", false), boolean("is_enabled", true),
                         integer("sort_order", true, "0")}),
        {unique({"business_id", "code"})},
        {{"business_id", "businesses", "CASCADE"}}};
    // Deleting an order source clears order_source_id, but source_name is NOT NULL and stays, so
    // the order can still show where it came from. The unique index lets the same number recur at
    // another outlet or on another business date, but not within one outlet and date. The two
    // partial indexes differ from the others in covering only the rows that match their WHERE
    // clause.
    tables["orders"] = {
        concat(with_timestamps({id(),
                                integer("business_id"),
                                integer("outlet_id"),
                                integer("number"),
                                text("business_date"),
                                text("type"),
                                text("table_number", kNull),
                                integer("order_source_id", kNull),
                                text("source_code", kNull),
                                text("source_name"),
                                boolean("source_is_marketplace", false),
                                text("customer_name", kNull),
                                text("customer_whatsapp", kNull),
                                text("delivery_ref", kNull),
                                text("driver_name", kNull),
                                text("driver_plate", kNull),
                                text("note", kNull),
                                text("status"),
                                text("payment_status"),
                                integer("subtotal"),
                                text("discount_type", kNull),
                                text("discount_value", kNull),
                                integer("discount_amount", true, "0"),
                                integer("service_charge_rate_bps", true, "0"),
                                integer("service_charge_amount", true, "0"),
                                text("tax_name", kNull),
                                integer("tax_rate_bps", true, "0"),
                                integer("tax_amount", true, "0"),
                                integer("total"),
                                text("receipt_token"),
                                text("cancel_reason", kNull),
                                text("created_by_name")}),
               {text("completed_at", kNull), text("cancelled_at", kNull), text("paid_at", kNull)}),
        {unique({"receipt_token"}), unique({"outlet_id", "business_date", "number"}),
         index({"business_id", "outlet_id", "business_date"}), fk_index("order_source_id"),
         partial_index({"outlet_id", "created_at"}),
         partial_index({"outlet_id", "status", "created_at"})},
        {{"business_id", "businesses", "CASCADE"},
         {"outlet_id", "outlets", "CASCADE"},
         {"order_source_id", "order_sources", "SET NULL"}}};
    tables["order_rounds"] = {with_timestamps({id(), integer("order_id"), integer("number"),
                                               text("status"), text("created_by_name")}),
                              {unique({"order_id", "number"})},
                              {{"order_id", "orders", "CASCADE"}}};
    // item_id and variant_id have to be nullable for SET NULL to work; on a NOT NULL column,
    // deleting the menu item would fail instead of clearing the link.
    tables["order_items"] = {{id(), integer("order_id"), integer("round", true, "1"),
                              integer("item_id", kNull), text("item_name"),
                              integer("variant_id", kNull), text("variant_name", kNull),
                              integer("unit_price"), integer("quantity"), text("note", kNull),
                              integer("line_total"), text("modifiers")},
                             {fk_index("order_id"), fk_index("item_id"), fk_index("variant_id")},
                             {{"order_id", "orders", "CASCADE"},
                              {"item_id", "items", "SET NULL"},
                              {"variant_id", "item_variants", "SET NULL"}}};
    // The index on order_id is not unique, so one order may have several payments.
    tables["payments"] = {
        with_timestamps({id(), integer("order_id"), text("method"), text("method_detail", kNull),
                         integer("amount"), integer("amount_received", kNull),
                         integer("change_amount", kNull), text("reference", kNull), text("status"),
                         text("provider", true, "'manual'"), text("recorded_by_name"),
                         text("paid_at", kNull)}),
        {fk_index("order_id")},
        {{"order_id", "orders", "CASCADE"}}};
    // created_at is written out instead of coming from with_timestamps because it is NOT NULL here
    // and the table has no updated_at.
    tables["order_events"] = {{id(), integer("order_id"), text("type"), text("from_status", kNull),
                               text("to_status", kNull), integer("round", kNull),
                               text("actor_name"), text("reason", kNull), text("created_at")},
                              {fk_index("order_id")},
                              {{"order_id", "orders", "CASCADE"}}};
    // One row exists for each outlet and business date. The primary key starts with outlet_id, so
    // that foreign key needs no further index.
    tables["order_counters"] = {{key_integer("outlet_id", 1), text("business_date", true),
                                 integer("last_number"), integer("random_floor", true, "100")},
                                {},
                                {{"outlet_id", "outlets", "CASCADE"}}};
    // text() always gives key position 0, so the second key column gets its position here. The
    // subscript 1 means business_date and must be changed if a column is put before it.
    tables["order_counters"].columns[1].primary_key = 2;
    tables["idempotency_keys"] = {{key_integer("business_id", 1), key_text("key", 2),
                                   text("fingerprint"), text("outcome"), text("created_at")},
                                  {index({"created_at"})},
                                  {{"business_id", "businesses", "CASCADE"}}};
    // is_enabled is written as an integer with default "1", which yields the same spec as
    // boolean("is_enabled", true).
    tables["printers"] = {
        with_timestamps({id(), integer("outlet_id"), text("name"), text("host"),
                         integer("port", true, "9100"), integer("paper", true, "58"),
                         text("role", true, "'both'"), integer("is_enabled", true, "1")}),
        {fk_index("outlet_id")},
        {{"outlet_id", "outlets", "CASCADE"}}};
    // printer_id has its own index so that deleting a printer can find its jobs without scanning
    // the table.
    tables["print_jobs"] = {
        with_timestamps({id(), integer("outlet_id"), integer("printer_id"), text("status"),
                         text("data"), integer("attempts", true, "0"),
                         text("next_attempt_at", kNull), text("error", kNull),
                         text("created_by_name"), text("printed_at", kNull)}),
        {fk_index("outlet_id"), fk_index("printer_id"), index({"status", "next_attempt_at"})},
        {{"outlet_id", "outlets", "CASCADE"}, {"printer_id", "printers", "CASCADE"}}};
    return tables;
}

// Kept apart from all() so that a renamed or moved migration fails a test. The `migrations` table
// stores these names, so a renamed step would no longer match the record in a database that has
// already been migrated.
const std::vector<std::string> kMigrationNames = {
    "0001_01_01_000000_create_users_table",
    "0001_01_01_000001_create_cache_table",
    "0001_01_01_000002_create_jobs_table",
    "2026_12_04_060636_create_businesses_table",
    "2026_12_04_060642_create_outlets_table",
    "2026_12_04_060647_add_business_to_users_table",
    "2026_12_04_060651_create_outlet_user_table",
    "2026_12_04_060656_create_devices_table",
    "2026_12_04_063429_create_categories_table",
    "2026_12_04_063433_create_items_table",
    "2026_12_04_063437_create_item_variants_table",
    "2026_12_04_063441_create_modifier_groups_table",
    "2026_12_04_063444_create_modifier_options_table",
    "2026_12_04_063448_create_item_modifier_group_table",
    "2026_12_04_063452_create_sold_out_items_table",
    "2026_12_04_065220_create_order_sources_table",
    "2026_12_04_065224_create_orders_table",
    "2026_12_04_065227_create_order_rounds_table",
    "2026_12_04_065231_create_order_items_table",
    "2026_12_04_065235_create_payments_table",
    "2026_12_04_065239_create_order_events_table",
    "2026_12_04_065243_create_order_counters_table",
    "2026_12_04_083242_add_invited_at_to_users_table",
    "2026_12_08_134311_add_receipt_and_numbering_options_to_outlets_table",
    "2026_12_11_235500_add_first_order_number_to_outlets_table",
    "2026_12_14_130000_add_checker_enabled_to_outlets_table",
    "2027_01_04_210000_create_idempotency_keys_table",
    "2027_01_04_210100_create_printers_table",
    "2027_01_04_210101_create_print_jobs_table",
    "2027_01_04_230000_add_random_floor_to_order_counters_table",
    "2027_01_04_230100_add_open_order_indexes_to_orders_table",
};

// ------------------------------------------------------------------------------ inspection

template <class Row>
std::vector<Row> rows(Connection& connection, const std::string& sql,
                      Row (*read)(bilumo::framework::database::Statement&)) {
    // `read` runs once for each row, while the statement stands on it, and has to copy out what it
    // needs before the next step. Callers name Row explicitly because a lambda cannot be used to
    // deduce a function pointer type; for the same reason of conversion, the lambda must not
    // capture anything.
    auto statement = connection.prepare(sql);
    // GoogleTest evaluates the streamed message only when the check fails, so error() is not
    // called on a successful result.
    EXPECT_TRUE(statement) << statement.error().message();
    std::vector<Row> out;
    // ASSERT_TRUE cannot be used in a function that returns a value, and EXPECT_TRUE does not stop
    // it. The explicit return keeps a failed statement from being stepped.
    if (!statement) return out;
    while (true) {
        auto step = statement->step();
        EXPECT_TRUE(step) << step.error().message();
        // An error part of the way through returns the rows read so far; the test has already been
        // marked as failed by then.
        if (!step || *step == Step::done) return out;
        out.push_back(read(*statement));
    }
}

TableSpec actual_table(Connection& connection, const std::string& table) {
    TableSpec wanted;
    wanted.columns =
        rows<ColumnSpec>(connection, "PRAGMA table_info(\"" + table + "\")", [](auto& s) {
            // Fields 1 to 5 of table_info are name, type, notnull, dflt_value and pk. Field 0 is
            // the column's position, which the order of the rows already gives.
            return ColumnSpec{s.column_text(1), s.column_text(2), s.column_bool(3),
                              s.column_optional_text(4), s.column_int(5)};
        });
    using IndexRow = std::tuple<std::string, bool, std::string, bool>;
    auto indexes = rows<IndexRow>(connection, "PRAGMA index_list(\"" + table + "\")", [](auto& s) {
        // Fields 1 to 4 of index_list are name, unique, origin and partial.
        return IndexRow{s.column_text(1), s.column_bool(2), s.column_text(3), s.column_bool(4)};
    });
    for (const auto& [name, is_unique, origin, is_partial] : indexes) {
        // The key is already checked through ColumnSpec::primary_key. The remaining origins are
        // "c" for CREATE INDEX and "u" for a UNIQUE constraint; they are treated alike, so either
        // way of declaring uniqueness satisfies the test.
        if (origin == "pk") continue;
        IndexSpec index{is_unique, {}, is_partial};
        // index_info returns one row for each indexed column, in index order, with the column name
        // in field 2.
        auto columns = rows<std::string>(connection, "PRAGMA index_info(\"" + name + "\")",
                                         [](auto& s) { return s.column_text(2); });
        index.columns = columns;
        wanted.indexes.insert(index);
    }
    using KeyRow = std::tuple<ForeignKeySpec, std::string>;
    auto keys = rows<KeyRow>(connection, "PRAGMA foreign_key_list(\"" + table + "\")", [](auto& s) {
        // In foreign_key_list, field 2 is the referenced table, 3 the local column, 4 the
        // referenced column and 6 the ON DELETE action. Field 5, the ON UPDATE action, is not
        // read.
        return KeyRow{ForeignKeySpec{s.column_text(3), s.column_text(2), s.column_text(6)},
                      s.column_text(4)};
    });
    for (const auto& [key, to] : keys) {
        EXPECT_EQ(to, "id") << table << "." << key.from;
        wanted.foreign_keys.insert(key);
    }
    return wanted;
}

// Names starting with sqlite_ belong to SQLite itself, such as sqlite_sequence, which it creates
// when a table uses AUTOINCREMENT. The runner's `migrations` table is included in the result.
std::set<std::string> table_names(Connection& connection) {
    auto names = rows<std::string>(
        connection,
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
        [](auto& s) { return s.column_text(0); });
    return {names.begin(), names.end()};
}

// GoogleTest creates a new fixture object for each test, so each starts from its own newly
// migrated database and cannot see what another test did.
class FreshSchema : public ::testing::Test {
  protected:
    void SetUp() override {
        auto ran = bilumo::framework::database::run_migrations(*database_, all());
        // A fatal failure in SetUp skips the test body, so no test inspects a half-migrated
        // schema.
        ASSERT_TRUE(ran) << ran.error().message();
        // The result has one entry for each migration applied; a smaller count would mean the
        // database was not empty at the start.
        ASSERT_EQ(ran->size(), all().size());
        auto lease = database_->connection();
        ASSERT_TRUE(lease);
        // Moved into the fixture so that the connection stays leased for the whole test;
        // connection() returns a reference that depends on it.
        lease_ = std::move(*lease);
    }
    Connection& connection() { return lease_.get(); }

    bilumo::framework::database::testing::TemporaryDatabase database_;
    // Declared after database_ so that it is destroyed first: members are destroyed in reverse
    // order, and the lease has to end before the database it came from.
    bilumo::framework::database::PooledConnection lease_;
};

// -------------------------------------------------------------------------------- the tests

TEST(MigrationList, HasPart31sNamesInOrder) {
    // Needs no database, so a misplaced or renamed entry is reported clearly even when the
    // migrations themselves cannot run.
    std::vector<std::string> names;
    for (const auto& migration : all()) names.push_back(migration.name);
    EXPECT_EQ(names, kMigrationNames);
}

TEST_F(FreshSchema, HasEveryTableColumnIndexAndForeignKeyOfPart31) {
    auto expected = expected_schema();
    // The runner creates this table to record what it has applied, so no migration in the list
    // does.
    std::set<std::string> expected_names{"migrations"};
    for (const auto& [name, wanted] : expected) expected_names.insert(name);
    // Comparing the full sets also catches a table that exists but is not expected, which the loop
    // below would never visit.
    EXPECT_EQ(table_names(connection()), expected_names);

    for (const auto& [name, wanted] : expected) {
        // Adds the table name to each failure in this pass, including those raised inside
        // actual_table. The EXPECT checks do not stop the loop, so one run lists the differences
        // of all tables.
        SCOPED_TRACE("table " + name);
        TableSpec actual = actual_table(connection(), name);
        EXPECT_EQ(actual.columns, wanted.columns);
        EXPECT_EQ(actual.indexes, wanted.indexes);
        EXPECT_EQ(actual.foreign_keys, wanted.foreign_keys);
    }
}

// In a STRICT table SQLite refuses a value that does not fit the column type, such as 'abc' in an
// INTEGER column, instead of storing it as text. `migrations` is excluded because the runner
// defines it.
TEST_F(FreshSchema, EveryTableIsStrict) {
    auto strict =
        rows<std::string>(connection(),
                          "SELECT name FROM pragma_table_list WHERE schema = 'main' AND "
                          "name NOT LIKE 'sqlite_%' AND name <> 'migrations' AND strict = 0",
                          [](auto& s) { return s.column_text(0); });
    // The list holds the tables that are not strict. front() is evaluated only when the check
    // fails, and then the list has at least one name.
    EXPECT_TRUE(strict.empty()) << strict.front();
}

TEST_F(FreshSchema, SecondRunAppliesNothing) {
    std::vector<std::string> lines;
    // SetUp has already applied the whole list, so this is the second run on the same database;
    // the callback collects the lines the runner reports.
    auto again = bilumo::framework::database::run_migrations(
        *database_, all(), [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(again) << again.error().message();
    // The result names only what this run applied, unlike applied_migrations below, which returns
    // the full record.
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(lines, (std::vector<std::string>{"Nothing to migrate."}));
    auto applied = bilumo::framework::database::applied_migrations(*database_);
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, kMigrationNames);
    auto batches = rows<std::int64_t>(connection(), "SELECT DISTINCT batch FROM migrations",
                                      [](auto& s) { return s.column_int64(0); });
    // The run in SetUp is recorded as batch 1, and a run with nothing to apply must not add
    // another batch number.
    EXPECT_EQ(batches, (std::vector<std::int64_t>{1}));
}

} // namespace
} // namespace bilumo::app::database::migrations
