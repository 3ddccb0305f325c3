/*
 * Reads and writes device rows, with one column list and one row mapper shared by the lookups and
 * the insert. Lookups take a plain connection; insert and delete take a transaction, so the caller
 * decides when they are committed. A lookup that matches no row is a success holding none,
 * distinct from a database error.
 */
#include "app/models/device_store.hpp"

#include "app/models/store_support.hpp"

namespace bilumo::app::models {

namespace ss = store_support;

// The order must match the reads in device_from_row, which go by position: swapping name and
// token_hash here alone would put the hash into the name. The string is built once and shared by
// reference.
const std::string& device_columns() {
    static const std::string columns =
        ss::column_list("devices", {"id", "business_id", "outlet_id", "name", "token_hash",
                                    "last_seen_at", "created_at", "updated_at"});
    return columns;
}

// first_column lets a wider SELECT place other columns in front: with 3, the eight device columns
// are read from positions 3 to 10.
Result<Device> device_from_row(const bilumo::framework::database::Statement& row,
                               int first_column) {
    ss::RowReader read(row, first_column);
    Device device;
    device.id = read.int64();
    device.business_id = read.int64();
    device.outlet_id = read.int64();
    device.name = read.text();
    device.token_hash = read.text();
    device.last_seen_at = read.optional_timestamp();
    device.created_at = read.optional_timestamp();
    device.updated_at = read.optional_timestamp();
    // The reads above hand back plain values without a check, so a failed one is reported here,
    // before the device is returned.
    if (auto done = read.finish(); !done) return done.error();
    return device;
}

namespace {

// Wraps device_from_row so that it can be called with the row alone; a default argument is lost
// when a function is passed as a callable.
auto map_device = [](const bilumo::framework::database::Statement& row) {
    return device_from_row(row);
};

} // namespace

Result<std::optional<Device>> find_device(bilumo::framework::database::Connection& connection,
                                          std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + device_columns() + " FROM devices WHERE devices.id = ?",
                         map_device, id);
}

// Expects the result of hash_device_token, not the token itself, which would match no row.
Result<std::optional<Device>>
find_device_by_token_hash(bilumo::framework::database::Connection& connection,
                          std::string_view token_hash) {
    return ss::query_one(
        connection, "SELECT " + device_columns() + " FROM devices WHERE devices.token_hash = ?",
        map_device, token_hash);
}

Result<std::vector<std::int64_t>>
business_device_ids(bilumo::framework::database::Connection& connection, std::int64_t business_id) {
    return ss::query_all(
        connection, "SELECT id FROM devices WHERE business_id = ? ORDER BY id",
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            return row.column_int64(0);
        },
        business_id);
}

// The id and timestamps in the given device are ignored; use the returned one, which is read back
// from the inserted row.
Result<Device> insert_device(bilumo::framework::database::Transaction& transaction,
                             const Device& device) {
    ss::Columns columns;
    columns.set("business_id", device.business_id)
        .set("outlet_id", device.outlet_id)
        .set("name", device.name)
        .set("token_hash", device.token_hash)
        .set("last_seen_at", device.last_seen_at)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "devices", columns, device_columns(),
                                map_device);
}

Result<bool> delete_device(bilumo::framework::database::Transaction& transaction, std::int64_t id) {
    bilumo::framework::database::Connection& connection = transaction.connection();
    if (auto deleted = connection.run("DELETE FROM devices WHERE id = ?", id); !deleted)
        return deleted.error();
    // Read straight after the DELETE on the same connection, before another statement can replace
    // the count. Zero means no row had the id, which is reported as false and not as an error.
    return connection.changes() > 0;
}

} // namespace bilumo::app::models
