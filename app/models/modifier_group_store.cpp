/*
 * Reads and writes modifier groups and their options as SQL over one connection. The column lists
 * and the row mappers work in pairs: the list fixes what a statement selects or returns, and the
 * mapper reads those columns back by position. Reads take a Connection, writes a Transaction,
 * whose time stamps the group rows. Groups come back bare; load_options and load_items_count then
 * fill a whole span of them with one query each, matching rows to groups in memory by id.
 */
#include "app/models/modifier_group_store.hpp"

#include "app/models/store_support.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace bilumo::app::models {

namespace ss = store_support;

// Built on the first call and kept for the life of the program. The order must stay that of the
// reads in modifier_group_from_row: swapping min_select and max_select in one place only would
// silently swap the limits.
const std::string& modifier_group_columns() {
    static const std::string columns =
        ss::column_list("modifier_groups", {"id", "business_id", "name", "min_select", "max_select",
                                            "sort_order", "created_at", "updated_at"});
    return columns;
}

const std::string& modifier_option_columns() {
    static const std::string columns = ss::column_list(
        "modifier_options", {"id", "modifier_group_id", "name", "price_delta", "sort_order"});
    return columns;
}

// The reads advance through the row one column at a time, so their order is the contract with
// modifier_group_columns. `first_column` lets the group sit further right in a wider row. The
// group may be used only once finish() has succeeded, as the single reads are not checked.
Result<ModifierGroup> modifier_group_from_row(const bilumo::framework::database::Statement& row,
                                              int first_column) {
    ss::RowReader read(row, first_column);
    ModifierGroup group;
    group.id = read.int64();
    group.business_id = read.int64();
    group.name = read.text();
    group.min_select = read.int16();
    group.max_select = read.int16();
    group.sort_order = read.int32();
    group.created_at = read.optional_timestamp();
    group.updated_at = read.optional_timestamp();
    if (auto done = read.finish(); !done) return done.error();
    return group;
}

// Follows modifier_option_columns in the same way; a column added there needs its read at the same
// place here.
Result<ModifierOption> modifier_option_from_row(const bilumo::framework::database::Statement& row,
                                                int first_column) {
    ss::RowReader read(row, first_column);
    ModifierOption option;
    option.id = read.int64();
    option.modifier_group_id = read.int64();
    option.name = read.text();
    option.price_delta = read.int64();
    option.sort_order = read.int32();
    if (auto done = read.finish(); !done) return done.error();
    return option;
}

namespace {

// Wrapped in a lambda because a default argument is lost when a function is passed by pointer;
// here first_column stays 0.
auto map_group = [](const bilumo::framework::database::Statement& row) {
    return modifier_group_from_row(row);
};
auto map_option = [](const bilumo::framework::database::Statement& row) {
    return modifier_option_from_row(row);
};

// Keeps the order of the groups and any repeated id; the result feeds the json_each lists below.
std::vector<std::int64_t> ids_of(std::span<const ModifierGroup> groups) {
    std::vector<std::int64_t> ids;
    ids.reserve(groups.size());
    for (const ModifierGroup& group : groups) ids.push_back(group.id);
    return ids;
}

} // namespace

// Looks at the id alone, whatever business owns the group; find_modifier_group_of checks the owner
// too.
Result<std::optional<ModifierGroup>>
find_modifier_group(bilumo::framework::database::Connection& connection, std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + modifier_group_columns() +
                             " FROM modifier_groups WHERE modifier_groups.id = ?",
                         map_group, id);
}

Result<std::vector<ModifierGroup>>
modifier_groups_of(bilumo::framework::database::Connection& connection, std::int64_t business_id) {
    return ss::query_all(connection,
                         "SELECT " + modifier_group_columns() +
                             " FROM modifier_groups WHERE modifier_groups.business_id = ?"
                             " ORDER BY modifier_groups.sort_order, modifier_groups.id",
                         map_group, business_id);
}

// The id and both timestamps in `group` are ignored, and its options are not written. The returned
// group is mapped from the stored row, so it carries the new id and any default the column
// supplied.
Result<ModifierGroup> insert_modifier_group(bilumo::framework::database::Transaction& transaction,
                                            const ModifierGroup& group) {
    ss::Columns columns;
    columns.set("business_id", group.business_id)
        .set("name", group.name)
        .set("min_select", group.min_select)
        .set("max_select", group.max_select)
        .set_or_default("sort_order", group.sort_order)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "modifier_groups", columns,
                                modifier_group_columns(), map_group);
}

// Unlike the insert, sort_order is set as given, so a 0 is stored as 0. business_id is not among
// the written columns, so a group cannot change its business here.
Result<std::optional<ModifierGroup>>
update_modifier_group(bilumo::framework::database::Transaction& transaction,
                      const ModifierGroup& group) {
    ss::Columns columns;
    columns.set("name", group.name)
        .set("min_select", group.min_select)
        .set("max_select", group.max_select)
        .set("sort_order", group.sort_order)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "modifier_groups", group.id, columns,
                                modifier_group_columns(), map_group);
}

Result<ModifierOption> insert_modifier_option(bilumo::framework::database::Transaction& transaction,
                                              const ModifierOption& option) {
    ss::Columns columns;
    columns.set("modifier_group_id", option.modifier_group_id)
        .set("name", option.name)
        .set("price_delta", option.price_delta)
        .set_or_default("sort_order", option.sort_order);
    return ss::insert_returning(transaction.connection(), "modifier_options", columns,
                                modifier_option_columns(), map_option);
}

Result<std::vector<ModifierOption>>
ordered_options(bilumo::framework::database::Connection& connection, std::int64_t group_id) {
    return ss::query_all(connection,
                         "SELECT " + modifier_option_columns() +
                             " FROM modifier_options WHERE modifier_options.modifier_group_id = ?"
                             " ORDER BY modifier_options.sort_order, modifier_options.id",
                         map_option, group_id);
}

// Fetches the options of all groups unsorted, sorts them into buckets by group id, then hands each
// group its bucket and orders it. Each group should appear once in `groups`, because its bucket is
// moved out rather than copied.
Result<void> load_options(bilumo::framework::database::Connection& connection,
                          std::span<ModifierGroup> groups) {
    if (groups.empty()) return {};
    // The ids travel as one JSON array in a single parameter, so the SQL text is the same for two
    // groups or two hundred.
    auto options =
        ss::query_all(connection,
                      "SELECT " + modifier_option_columns() +
                          " FROM modifier_options WHERE modifier_options.modifier_group_id IN"
                          " (SELECT value FROM json_each(?))",
                      map_option, ss::id_array(ids_of(groups)));
    if (!options) return options.error();
    std::unordered_map<std::int64_t, std::vector<ModifierOption>> by_group;
    for (ModifierOption& option : *options)
        by_group[option.modifier_group_id].push_back(std::move(option));
    // A group without options gets an empty list, not an unset one, so it counts as loaded and the
    // sort below can dereference it.
    for (ModifierGroup& group : groups) {
        auto found = by_group.find(group.id);
        group.options =
            found == by_group.end() ? std::vector<ModifierOption>{} : std::move(found->second);
        // Ordered here rather than by SQLite's sorter, which costs more on a big menu.
        std::sort(group.options->begin(), group.options->end(),
                  [](const ModifierOption& a, const ModifierOption& b) {
                      // The id decides ties, since std::sort does not keep equal elements in
                      // place: (sort_order, id) pairs (2, 5), (1, 9), (1, 7) end up as ids 7, 9,
                      // 5.
                      return a.sort_order != b.sort_order ? a.sort_order < b.sort_order
                                                          : a.id < b.id;
                  });
    }
    return {};
}

// The link's sort_order decides, not the group's own, so two items can show the same groups in
// different orders.
Result<std::vector<ModifierGroup>>
groups_in_item_order(bilumo::framework::database::Connection& connection, std::int64_t item_id) {
    return ss::query_all(
        connection,
        "SELECT " + modifier_group_columns() +
            " FROM item_modifier_group"
            " JOIN modifier_groups ON modifier_groups.id = item_modifier_group.modifier_group_id"
            " WHERE item_modifier_group.item_id = ?"
            " ORDER BY item_modifier_group.sort_order, modifier_groups.id",
        map_group, item_id);
}

// Counts the link rows per group. GROUP BY gives no row for a group without links, so with links
// only for group 4, groups 4 and 6 yield one row, and 6 is set to 0 in the last loop.
Result<void> load_items_count(bilumo::framework::database::Connection& connection,
                              std::span<ModifierGroup> groups) {
    if (groups.empty()) return {};
    struct Count {
        std::int64_t group_id;
        std::int64_t items;
    };
    auto counts = ss::query_all(
        connection,
        "SELECT modifier_group_id, COUNT(*) FROM item_modifier_group"
        " WHERE modifier_group_id IN (SELECT value FROM json_each(?)) GROUP BY modifier_group_id",
        [](const bilumo::framework::database::Statement& row) -> Result<Count> {
            return Count{row.column_int64(0), row.column_int64(1)};
        },
        ss::id_array(ids_of(groups)));
    if (!counts) return counts.error();
    std::unordered_map<std::int64_t, std::int64_t> by_group;
    for (const Count& count : *counts) by_group[count.group_id] = count.items;
    for (ModifierGroup& group : groups) {
        auto found = by_group.find(group.id);
        group.items_count = found == by_group.end() ? 0 : found->second;
    }
    return {};
}

// Both conditions sit in the query, so a caller cannot tell a missing group from one of another
// business.
Result<std::optional<ModifierGroup>>
find_modifier_group_of(bilumo::framework::database::Connection& connection,
                       std::int64_t business_id, std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + modifier_group_columns() +
                             " FROM modifier_groups WHERE modifier_groups.id = ?"
                             " AND modifier_groups.business_id = ?",
                         map_group, id, business_id);
}

Result<std::int64_t> count_modifier_groups(bilumo::framework::database::Connection& connection,
                                           std::int64_t business_id) {
    auto count = ss::query_one(
        connection, "SELECT COUNT(*) FROM modifier_groups WHERE business_id = ?",
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            return row.column_int64(0);
        },
        business_id);
    if (!count) return count.error();
    // COUNT(*) without GROUP BY yields one row even when nothing matches, so the 0 is only a
    // fallback for the optional.
    return count->value_or(0);
}

// The row is chosen by option id alone and modifier_group_id is not compared, so the caller must
// know that the option belongs to the group being edited. An id that matches no row is not
// reported.
Result<void> update_modifier_option(bilumo::framework::database::Transaction& transaction,
                                    const ModifierOption& option) {
    return transaction.connection().run(
        "UPDATE modifier_options SET name = ?, price_delta = ?, sort_order = ? WHERE id = ?",
        option.name, option.price_delta, std::int64_t{option.sort_order}, option.id);
}

// With options 1, 2 and 3 and `keep` holding 2, options 1 and 3 go. An empty `keep` removes all of
// the group's options. An id of another group in `keep` has no effect, as the delete is confined
// to `group_id`.
Result<void> delete_modifier_options_except(bilumo::framework::database::Transaction& transaction,
                                            std::int64_t group_id,
                                            std::span<const std::int64_t> keep) {
    return transaction.connection().run("DELETE FROM modifier_options WHERE modifier_group_id = ?"
                                        " AND id NOT IN (SELECT value FROM json_each(?))",
                                        group_id, ss::id_array(keep));
}

Result<bool> delete_modifier_group(bilumo::framework::database::Transaction& transaction,
                                   std::int64_t id) {
    auto& connection = transaction.connection();
    auto removed = connection.run("DELETE FROM modifier_groups WHERE id = ?", id);
    if (!removed) return removed.error();
    // Must be read straight after the DELETE, before another statement on this connection replaces
    // the count. SQLite leaves cascaded rows out of it, so it reflects the group row alone.
    return connection.changes() > 0;
}

} // namespace bilumo::app::models
