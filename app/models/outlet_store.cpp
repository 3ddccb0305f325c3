/*
 * Reads and writes outlets and the links that assign them to users. Every query that returns
 * outlets selects outlet_columns() and maps its rows through outlet_from_row, so the column list
 * and the reader have to change together. Reads take a connection, while writes take a
 * transaction, whose time becomes the row's timestamps. Writes return the row as the database
 * holds it afterwards, not the object passed in.
 */
#include "app/models/outlet_store.hpp"

#include "app/models/roles.hpp"
#include "app/models/store_support.hpp"

namespace bilumo::app::models {

namespace ss = store_support;

// Built on the first call and shared from then on. The order is a contract with outlet_from_row,
// which reads by position: a column added or moved here needs the same change there. The table
// prefix keeps the names unambiguous when a query joins another table.
const std::string& outlet_columns() {
    static const std::string columns = ss::column_list("outlets", {"id",
                                                                   "business_id",
                                                                   "name",
                                                                   "address",
                                                                   "phone",
                                                                   "timezone",
                                                                   "tax_enabled",
                                                                   "tax_name",
                                                                   "tax_rate_bps",
                                                                   "service_charge_enabled",
                                                                   "service_charge_rate_bps",
                                                                   "kitchen_enabled",
                                                                   "checker_enabled",
                                                                   "random_order_numbers",
                                                                   "first_order_number",
                                                                   "receipt_footer",
                                                                   "receipt_payment_details",
                                                                   "is_active",
                                                                   "created_at",
                                                                   "updated_at"});
    return columns;
}

// Each read takes the next column, so the statements below must stay in the order of
// outlet_columns(). A first_column above 0 serves rows in which the outlet's columns follow those
// of something else.
Result<Outlet> outlet_from_row(const bilumo::framework::database::Statement& row,
                               int first_column) {
    ss::RowReader read(row, first_column);
    Outlet outlet;
    outlet.id = read.int64();
    outlet.business_id = read.int64();
    outlet.name = read.text();
    outlet.address = read.text();
    outlet.phone = read.optional_text();
    outlet.timezone = read.text();
    outlet.tax_enabled = read.boolean();
    outlet.tax_name = read.text();
    outlet.tax_rate_bps = read.int64();
    outlet.service_charge_enabled = read.boolean();
    outlet.service_charge_rate_bps = read.int64();
    outlet.kitchen_enabled = read.boolean();
    outlet.checker_enabled = read.boolean();
    outlet.random_order_numbers = read.boolean();
    outlet.first_order_number = read.int32();
    outlet.receipt_footer = read.text();
    outlet.receipt_payment_details = read.boolean();
    outlet.is_active = read.boolean();
    outlet.created_at = read.optional_timestamp();
    outlet.updated_at = read.optional_timestamp();
    // The reads above hand back plain values, so a failure among them surfaces only here. The
    // outlet must not be used before this check.
    if (auto done = read.finish(); !done) return done.error();
    return outlet;
}

namespace {

// Wraps outlet_from_row so that it can be called with the row alone; a default argument is lost
// when a function is passed as a value.
auto map_outlet = [](const bilumo::framework::database::Statement& row) {
    return outlet_from_row(row);
};

} // namespace

Result<std::optional<Outlet>> find_outlet(bilumo::framework::database::Connection& connection,
                                          std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + outlet_columns() + " FROM outlets WHERE outlets.id = ?",
                         map_outlet, id);
}

// An outlet of another business gives the same empty result as an id that does not exist, so
// callers cannot tell the two apart.
Result<std::optional<Outlet>>
find_outlet_of_business(bilumo::framework::database::Connection& connection,
                        std::int64_t business_id, std::int64_t id) {
    // The values are bound in the order of the placeholders, id first, which is the reverse of
    // this function's parameters. Both are 64-bit integers, so swapping them would still compile.
    return ss::query_one(connection,
                         "SELECT " + outlet_columns() +
                             " FROM outlets WHERE outlets.id = ? AND outlets.business_id = ?",
                         map_outlet, id, business_id);
}

// Lists inactive outlets too, after the active ones, since 1 sorts before 0 in descending order.
// The id at the end keeps the order stable between outlets of the same name.
Result<std::vector<Outlet>> outlets_of_business(bilumo::framework::database::Connection& connection,
                                                std::int64_t business_id) {
    return ss::query_all(connection,
                         "SELECT " + outlet_columns() +
                             " FROM outlets WHERE outlets.business_id = ?"
                             " ORDER BY outlets.is_active DESC, outlets.name, outlets.id",
                         map_outlet, business_id);
}

// Fields written with set_or_default are left out when zero or empty and take the schema's
// default. An outlet passed in with tax_rate_bps 0 is therefore stored with 1000, and the returned
// row shows it. The switches use plain set because false is a real choice there, not a missing
// value.
Result<Outlet> insert_outlet(bilumo::framework::database::Transaction& transaction,
                             const Outlet& outlet) {
    ss::Columns columns;
    columns.set("business_id", outlet.business_id)
        .set("name", outlet.name)
        .set_or_default("address", outlet.address)
        .set("phone", outlet.phone)
        .set_or_default("timezone", outlet.timezone)
        .set("tax_enabled", outlet.tax_enabled)
        .set_or_default("tax_name", outlet.tax_name)
        .set_or_default("tax_rate_bps", outlet.tax_rate_bps)
        .set("service_charge_enabled", outlet.service_charge_enabled)
        .set_or_default("service_charge_rate_bps", outlet.service_charge_rate_bps)
        .set("kitchen_enabled", outlet.kitchen_enabled)
        .set("checker_enabled", outlet.checker_enabled)
        .set("random_order_numbers", outlet.random_order_numbers)
        .set_or_default("first_order_number", outlet.first_order_number)
        .set_or_default("receipt_footer", outlet.receipt_footer)
        .set("receipt_payment_details", outlet.receipt_payment_details)
        .set("is_active", outlet.is_active)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "outlets", columns, outlet_columns(),
                                map_outlet);
}

// Writes every setting as given, without the defaults of the insert: a rate of 0 is stored as 0
// and an empty timezone as empty. Callers should therefore start from a loaded outlet and change
// what they need, as a freshly built one would overwrite the other settings. The business and
// created_at are not written, so an update cannot move an outlet to another business.
Result<std::optional<Outlet>> update_outlet(bilumo::framework::database::Transaction& transaction,
                                            const Outlet& outlet) {
    ss::Columns columns;
    columns.set("name", outlet.name)
        .set("address", outlet.address)
        .set("phone", outlet.phone)
        .set("timezone", outlet.timezone)
        .set("tax_enabled", outlet.tax_enabled)
        .set("tax_name", outlet.tax_name)
        .set("tax_rate_bps", outlet.tax_rate_bps)
        .set("service_charge_enabled", outlet.service_charge_enabled)
        .set("service_charge_rate_bps", outlet.service_charge_rate_bps)
        .set("kitchen_enabled", outlet.kitchen_enabled)
        .set("checker_enabled", outlet.checker_enabled)
        .set("random_order_numbers", outlet.random_order_numbers)
        .set("first_order_number", outlet.first_order_number)
        .set("receipt_footer", outlet.receipt_footer)
        .set("receipt_payment_details", outlet.receipt_payment_details)
        .set("is_active", outlet.is_active)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "outlets", outlet.id, columns,
                                outlet_columns(), map_outlet);
}

// Two routes lead to the same kind of list, active outlets sorted by name and then id. The role
// alone decides which one is taken, so links in outlet_user have no effect for a role that has all
// outlets.
Result<std::vector<Outlet>> accessible_outlets(bilumo::framework::database::Connection& connection,
                                               const User& user) {
    // Covers the whole business without the link table, so a new outlet shows up for these users
    // without being assigned.
    if (role_has_all_outlets(user.role)) {
        return ss::query_all(
            connection,
            "SELECT " + outlet_columns() +
                " FROM outlets WHERE outlets.business_id = ? AND outlets.is_active = 1"
                " ORDER BY outlets.name, outlets.id",
            map_outlet, user.business_id);
    }
    // The business is checked too, so a stray link can never open another business's outlet.
    return ss::query_all(
        connection,
        "SELECT " + outlet_columns() +
            " FROM outlets JOIN outlet_user ON outlet_user.outlet_id = outlets.id"
            " WHERE outlet_user.user_id = ? AND outlets.business_id = ? AND outlets.is_active = 1"
            " ORDER BY outlets.name, outlets.id",
        map_outlet, user.id, user.business_id);
}

// Returns the links as stored, in ascending id order. Unlike accessible_outlets it checks neither
// the role, the business nor whether the outlet is active, so the two can differ for the same
// user: a link to an inactive outlet appears here but not there.
Result<std::vector<std::int64_t>>
assigned_outlet_ids(bilumo::framework::database::Connection& connection, std::int64_t user_id) {
    return ss::query_all(
        connection, "SELECT outlet_id FROM outlet_user WHERE user_id = ? ORDER BY outlet_id",
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            // The query selects a single column, so it is read directly by index instead of
            // through a RowReader.
            return row.column_int64(0);
        },
        user_id);
}

} // namespace bilumo::app::models
