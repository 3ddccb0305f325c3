/*
 * Builds SQLite DDL as text and executes none of it. The column functions return a Column preset
 * with a storage type and, for kinds with a fixed form, a CHECK; callers chain further settings
 * and hand it to a Table. The Table holds columns and keys until one of its SQL methods renders
 * them, taking each column's text from Column::definition(). Names and text values pass through
 * the quoting functions, while types and CHECK expressions are pasted as given.
 */
#include "framework/database/schema.hpp"

#include <algorithm>
#include <utility>

namespace bilumo::framework::database::schema {

namespace {

// The single quotes are part of the pattern because it is pasted into a CHECK as an SQL literal.
// GLOB tests only digits and separators, so '2024-99-99 99:99:99' passes while '2024-1-5 10:00:00'
// fails.
constexpr std::string_view kTimestampPattern =
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'";
constexpr std::string_view kDatePattern = "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'";

std::string_view action(OnDelete on_delete) {
    switch (on_delete) {
    case OnDelete::cascade:
        return "CASCADE";
    case OnDelete::restrict:
        return "RESTRICT";
    case OnDelete::set_null:
        return "SET NULL";
    case OnDelete::no_action:
        return "NO ACTION";
    }
    // Reached only by a value outside the enumerators; NO ACTION is also SQLite's own default.
    return "NO ACTION";
}

// Pass quoted as true for column lists inside SQL, and false for pieces of an index name that is
// quoted later as a whole.
std::string join_names(const std::vector<std::string>& names, std::string_view separator,
                       bool quoted) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(quoted ? quote_identifier(names[i]) : names[i]);
    }
    return out;
}

std::vector<std::string> to_strings(std::initializer_list<std::string_view> columns) {
    std::vector<std::string> out;
    for (std::string_view column : columns) out.emplace_back(column);
    return out;
}

} // namespace

// Doubling an embedded double quote keeps it from ending the identifier: a"b becomes "a""b".
std::string quote_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string quote_text(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// ---------------------------------------------------------------------------------- column

Column& Column::default_text(std::string_view value) {
    // default_ holds finished SQL, so the text is quoted here and definition() appends it
    // unchanged.
    default_ = quote_text(value);
    return *this;
}

Column& Column::default_integer(std::int64_t value) {
    default_ = std::to_string(value);
    return *this;
}

Column& Column::references(std::string table, OnDelete on_delete) {
    references_ = std::move(table);
    on_delete_ = on_delete;
    return *this;
}

std::string Column::definition() const {
    std::string out = quote_identifier(name_) + " " + type_;
    // A primary key column returns early, so any default, check or reference set on it is left out
    // of the SQL. SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY.
    if (primary_key_) {
        out += " PRIMARY KEY AUTOINCREMENT NOT NULL";
        return out;
    }
    if (!nullable_) out += " NOT NULL";
    if (default_) out += " DEFAULT " + *default_;
    for (const std::string& expression : checks_) out += " CHECK (" + expression + ")";
    // An empty table name means no foreign key. The referenced column is fixed to "id", so the
    // parent table needs a column of that name.
    if (!references_.empty()) {
        out += " REFERENCES " + quote_identifier(references_) + " (\"id\") ON DELETE " +
               std::string(action(on_delete_));
    }
    return out;
}

Column id(std::string name) {
    Column column(std::move(name), "INTEGER");
    column.primary_key_ = true;
    return column;
}

Column integer(std::string name) {
    return Column(std::move(name), "INTEGER");
}

Column boolean(std::string name) {
    Column column(std::move(name), "INTEGER");
    // The name is read back from the column because the parameter has already been moved from.
    column.check(quote_identifier(column.name()) + " IN (0, 1)");
    return column;
}

Column string(std::string name) {
    return Column(std::move(name), "TEXT");
}

// A CHECK on a nullable column passes for NULL (the expression is NULL), so one form serves both.
Column timestamp(std::string name) {
    Column column(std::move(name), "TEXT");
    column.check(quote_identifier(column.name()) + " GLOB " + std::string(kTimestampPattern));
    return column;
}

Column date(std::string name) {
    Column column(std::move(name), "TEXT");
    column.check(quote_identifier(column.name()) + " GLOB " + std::string(kDatePattern));
    return column;
}

Column decimal(std::string name) {
    return Column(std::move(name), "TEXT");
}

Column json(std::string name) {
    Column column(std::move(name), "TEXT");
    column.check("json_valid(" + quote_identifier(column.name()) + ")");
    return column;
}

Column enumeration(std::string name, std::initializer_list<std::string_view> values) {
    Column column(std::move(name), "TEXT");
    std::string list;
    for (std::string_view value : values) {
        // An empty list reliably means the first value, since quote_text() returns at least two
        // quote characters even for an empty value.
        if (!list.empty()) list += ", ";
        list += quote_text(value);
    }
    column.check(quote_identifier(column.name()) + " IN (" + list + ")");
    return column;
}

Column foreign_id(std::string name, std::string table, OnDelete on_delete) {
    Column column(std::move(name), "INTEGER");
    column.references(std::move(table), on_delete);
    return column;
}

// ----------------------------------------------------------------------------------- table

Table& Table::timestamps() {
    add(timestamp("created_at").nullable());
    add(timestamp("updated_at").nullable());
    return *this;
}

Table& Table::primary_key(std::initializer_list<std::string_view> columns) {
    // Calling this again replaces the key, whereas unique() and index() add one per call. SQLite
    // rejects a second primary key, so don't combine this with an id() column.
    primary_key_ = to_strings(columns);
    return *this;
}

Table& Table::unique(std::initializer_list<std::string_view> columns) {
    keys_.push_back(Key{to_strings(columns), true});
    return *this;
}

Table& Table::index(std::initializer_list<std::string_view> columns) {
    keys_.push_back(Key{to_strings(columns), false});
    return *this;
}

std::vector<std::string> Table::column_names() const {
    std::vector<std::string> names;
    for (const Column& column : columns_) names.push_back(column.name());
    return names;
}

std::string Table::create_table_sql(std::string_view as_name) const {
    std::string out = "CREATE TABLE " + quote_identifier(as_name) + " (\n";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        out += "    " + columns_[i].definition();
        // The last column takes a comma only when the PRIMARY KEY clause follows it.
        if (i + 1 < columns_.size() || !primary_key_.empty()) out += ",";
        out += "\n";
    }
    if (!primary_key_.empty())
        out += "    PRIMARY KEY (" + join_names(primary_key_, ", ", true) + ")\n";
    out += ") STRICT;\n";
    return out;
}

// Works on a copy of the declared keys, adding one plain index for each foreign key column that
// leads no key. With primary key (user_id, role_id), both foreign keys, user_id is already served
// and only role_id gets an index.
std::string Table::index_sql() const {
    std::vector<Key> keys = keys_;
    auto leads = [&](const std::string& column) {
        if (!primary_key_.empty() && primary_key_.front() == column) return true;
        // front() requires each key to have at least one column.
        return std::any_of(keys.begin(), keys.end(),
                           [&](const Key& key) { return key.columns.front() == column; });
    };
    for (const Column& column : columns_) {
        if (column.is_foreign_key() && !leads(column.name()))
            keys.push_back(Key{{column.name()}, false});
    }
    std::string out;
    for (const Key& key : keys) {
        // Built from the table's own name, so unique (a, b) on "orders" gives "orders_a_b_unique".
        // After a rebuild under another name, run this SQL only once the table bears its final
        // name.
        std::string index_name =
            name_ + "_" + join_names(key.columns, "_", false) + (key.unique ? "_unique" : "_index");
        out += std::string(key.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
               quote_identifier(index_name) + " ON " + quote_identifier(name_) + " (" +
               join_names(key.columns, ", ", true) + ");\n";
    }
    return out;
}

std::string Table::create_sql() const {
    return create_table_sql(name_) + index_sql();
}

// Emits no index, so a foreign key column added this way needs its own CREATE INDEX. SQLite can't
// add a PRIMARY KEY column through ALTER TABLE, which rules out id() here.
std::string add_column_sql(std::string_view table, const Column& column) {
    return "ALTER TABLE " + quote_identifier(table) + " ADD COLUMN " + column.definition() + ";\n";
}

} // namespace bilumo::framework::database::schema
