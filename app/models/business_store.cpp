/*
 * Reads and writes rows of the businesses table. Queries select one shared column list and map
 * each row through one reader, so lookups, inserts and updates all return the same fully populated
 * struct. Writes take their timestamps from the transaction, which keeps everything written in it
 * at one time.
 */
#include "app/models/business_store.hpp"

#include "app/models/store_support.hpp"

namespace bilumo::app::models {

namespace ss = store_support;

// Built once on first use. The order must match the reads in business_from_row, which go by
// position rather than by name.
const std::string& business_columns() {
    static const std::string columns =
        ss::column_list("businesses", {"id", "name", "address", "whatsapp", "logo_path", "locale",
                                       "timezone", "created_at", "updated_at"});
    return columns;
}

// first_column lets a joined query place these columns after those of another table.
Result<Business> business_from_row(const bilumo::framework::database::Statement& row,
                                   int first_column) {
    ss::RowReader read(row, first_column);
    Business business;
    business.id = read.int64();
    business.name = read.text();
    business.address = read.text();
    business.whatsapp = read.optional_text();
    business.logo_path = read.optional_text();
    business.locale = read.text();
    business.timezone = read.text();
    business.created_at = read.optional_timestamp();
    business.updated_at = read.optional_timestamp();
    // Individual reads report nothing themselves; a column that could not be read surfaces here,
    // so the struct must not be used before this check.
    if (auto done = read.finish(); !done) return done.error();
    return business;
}

namespace {

// Wraps the reader so that its default first column applies, since the query helpers pass only the
// row.
auto map_business = [](const bilumo::framework::database::Statement& row) {
    return business_from_row(row);
};

// Leaves out id and both timestamps, so an update cannot move created_at. Unlike the insert, it
// uses plain set, so an emptied address or locale is written as it is.
ss::Columns writable(const Business& business) {
    ss::Columns columns;
    columns.set("name", business.name)
        .set("address", business.address)
        .set("whatsapp", business.whatsapp)
        .set("logo_path", business.logo_path)
        .set("locale", business.locale)
        .set("timezone", business.timezone);
    return columns;
}

} // namespace

Result<std::optional<Business>> find_business(bilumo::framework::database::Connection& connection,
                                              std::int64_t id) {
    return ss::query_one(
        connection, "SELECT " + business_columns() + " FROM businesses WHERE businesses.id = ?",
        map_business, id);
}

Result<Business> insert_business(bilumo::framework::database::Transaction& transaction,
                                 const Business& business) {
    ss::Columns columns;
    columns.set("name", business.name)
        .set_or_default("address", business.address)
        .set("whatsapp", business.whatsapp)
        .set("logo_path", business.logo_path)
        .set_or_default("locale", business.locale)
        .set_or_default("timezone", business.timezone)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "businesses", columns, business_columns(),
                                map_business);
}

Result<std::optional<Business>>
update_business(bilumo::framework::database::Transaction& transaction, const Business& business) {
    ss::Columns columns = writable(business);
    columns.set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "businesses", business.id, columns,
                                business_columns(), map_business);
}

// EXISTS yields exactly one row holding 0 or 1, even for an empty table, so one step is enough
// before reading the column.
Result<bool> any_business(bilumo::framework::database::Connection& connection) {
    auto statement = connection.query("SELECT EXISTS (SELECT 1 FROM businesses)");
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    return statement->column_int64(0) != 0;
}

} // namespace bilumo::app::models
