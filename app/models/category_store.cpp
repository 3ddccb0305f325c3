/*
 * Reads, writes and counts rows of the categories table in SQLite. Full-row queries share one
 * column list and one row reader, while the counting functions go through a small helper that
 * returns a single number. Some functions filter by business as well as id and others by id alone,
 * so callers of the latter must already know whose category it is. Item counts are not part of the
 * row and are filled in by a separate call.
 */
#include "app/models/category_store.hpp"

#include "app/models/store_support.hpp"

#include <unordered_map>

namespace bilumo::app::models {

namespace ss = store_support;

// Built once; its order has to stay in step with the positional reads in category_from_row.
const std::string& category_columns() {
    static const std::string columns =
        ss::column_list("categories", {"id", "business_id", "name", "color", "sort_order",
                                       "created_at", "updated_at"});
    return columns;
}

Result<Category> category_from_row(const bilumo::framework::database::Statement& row,
                                   int first_column) {
    ss::RowReader read(row, first_column);
    Category category;
    category.id = read.int64();
    category.business_id = read.int64();
    category.name = read.text();
    // The color is stored as text and parsed back here, so parse_category_color must accept
    // whatever to_string writes.
    category.color = read.enumeration(parse_category_color);
    category.sort_order = read.int32();
    category.created_at = read.optional_timestamp();
    category.updated_at = read.optional_timestamp();
    // Conversion problems from the reads above are reported here, before the category is handed
    // out.
    if (auto done = read.finish(); !done) return done.error();
    return category;
}

namespace {

// Supplies the default first column, as the query helpers call it with the row alone.
auto map_category = [](const bilumo::framework::database::Statement& row) {
    return category_from_row(row);
};

} // namespace

Result<std::optional<Category>> find_category(bilumo::framework::database::Connection& connection,
                                              std::int64_t id) {
    return ss::query_one(
        connection, "SELECT " + category_columns() + " FROM categories WHERE categories.id = ?",
        map_category, id);
}

// The id breaks ties, so categories sharing a sort_order, such as several still at the default,
// keep a steady order.
Result<std::vector<Category>> categories_of(bilumo::framework::database::Connection& connection,
                                            std::int64_t business_id) {
    return ss::query_all(connection,
                         "SELECT " + category_columns() +
                             " FROM categories WHERE categories.business_id = ?"
                             " ORDER BY categories.sort_order, categories.id",
                         map_category, business_id);
}

Result<Category> insert_category(bilumo::framework::database::Transaction& transaction,
                                 const Category& category) {
    ss::Columns columns;
    columns.set("business_id", category.business_id)
        .set("name", category.name)
        .set("color", to_string(category.color))
        .set_or_default("sort_order", category.sort_order)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "categories", columns, category_columns(),
                                map_category);
}

// business_id is not among the written columns, so an update cannot move a category to another
// business. A sort_order of 0 is written as 0 here, whereas the insert leaves it to the column
// default.
Result<std::optional<Category>>
update_category(bilumo::framework::database::Transaction& transaction, const Category& category) {
    ss::Columns columns;
    columns.set("name", category.name)
        .set("color", to_string(category.color))
        .set("sort_order", category.sort_order)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "categories", category.id, columns,
                                category_columns(), map_category);
}

// Changes the caller's categories in place, and only after the query has succeeded; on failure
// their items_count stays as it was.
Result<void> load_items_count(bilumo::framework::database::Connection& connection,
                              std::span<Category> categories) {
    if (categories.empty()) return {};
    std::vector<std::int64_t> ids;
    ids.reserve(categories.size());
    for (const Category& category : categories) ids.push_back(category.id);
    struct Count {
        std::int64_t category_id;
        std::int64_t items;
    };
    // The ids travel as one JSON array in a single parameter, so the SQL text is the same for
    // however many categories there are.
    auto counts = ss::query_all(
        connection,
        "SELECT category_id, COUNT(*) FROM items WHERE category_id IN (SELECT value FROM "
        "json_each(?))"
        " GROUP BY category_id",
        [](const bilumo::framework::database::Statement& row) -> Result<Count> {
            return Count{row.column_int64(0), row.column_int64(1)};
        },
        ss::id_array(ids));
    if (!counts) return counts.error();
    std::unordered_map<std::int64_t, std::int64_t> by_category;
    for (const Count& count : *counts) by_category[count.category_id] = count.items;
    // GROUP BY returns no row for a category without items, so a missing entry means 0. For ids 1
    // and 2 with three items all in 1, the query gives only (1, 3), and category 2 is set to 0
    // here.
    for (Category& category : categories) {
        auto found = by_category.find(category.id);
        category.items_count = found == by_category.end() ? 0 : found->second;
    }
    return {};
}

namespace {

// Expects SQL whose first column is the number wanted; args are bound to its placeholders in
// order.
Result<std::int64_t> single_count(bilumo::framework::database::Connection& connection,
                                  std::string_view sql, const auto&... args) {
    auto count = ss::query_one(
        connection, sql,
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            return row.column_int64(0);
        },
        args...);
    if (!count) return count.error();
    // COUNT(*) without GROUP BY always returns a row, so the 0 is only a fallback for an empty
    // result.
    return count->value_or(0);
}

} // namespace

// Both conditions sit in the query, so a category of another business looks the same to the caller
// as one that does not exist.
Result<std::optional<Category>>
find_category_of(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                 std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + category_columns() +
                             " FROM categories WHERE categories.id = ?"
                             " AND categories.business_id = ?",
                         map_category, id, business_id);
}

Result<std::int64_t> count_categories(bilumo::framework::database::Connection& connection,
                                      std::int64_t business_id) {
    return single_count(connection, "SELECT COUNT(*) FROM categories WHERE business_id = ?",
                        business_id);
}

// IN tests each category row once, so repeats in ids add nothing. For ids 4, 4, 9 where only 4
// belongs to the business, the result is 1; a caller checking that all ids are valid must compare
// with the number of distinct ids.
Result<std::int64_t> count_categories_among(bilumo::framework::database::Connection& connection,
                                            std::int64_t business_id,
                                            std::span<const std::int64_t> ids) {
    return single_count(connection,
                        "SELECT COUNT(*) FROM categories WHERE business_id = ?"
                        " AND id IN (SELECT value FROM json_each(?))",
                        business_id, ss::id_array(ids));
}

Result<std::int64_t> count_category_items(bilumo::framework::database::Connection& connection,
                                          std::int64_t category_id) {
    return single_count(connection, "SELECT COUNT(*) FROM items WHERE category_id = ?",
                        category_id);
}

// Filtering by business keeps a list of ids from one business from reordering another's
// categories.
Result<bool> set_category_sort_order(bilumo::framework::database::Transaction& transaction,
                                     std::int64_t business_id, std::int64_t id,
                                     std::int32_t sort_order) {
    auto& connection = transaction.connection();
    auto updated = connection.run(
        "UPDATE categories SET sort_order = ?, updated_at = ? WHERE id = ? AND business_id = ?",
        std::int64_t{sort_order}, transaction.now_text(), id, business_id);
    if (!updated) return updated.error();
    // changes() describes the latest write on this connection, so it must be read before any other
    // statement writes. SQLite counts matched rows, so setting the same sort_order again still
    // gives true.
    return connection.changes() > 0;
}

// The row is chosen by id alone; find_category_of can establish beforehand that it belongs to the
// business.
Result<bool> delete_category(bilumo::framework::database::Transaction& transaction,
                             std::int64_t id) {
    auto& connection = transaction.connection();
    auto removed = connection.run("DELETE FROM categories WHERE id = ?", id);
    if (!removed) return removed.error();
    return connection.changes() > 0;
}

} // namespace bilumo::app::models
