#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small table builder for migrations, so that every table spells its column kinds the same way
// on SQLite. Tables are STRICT (a column never silently holds another type). The kinds:
//
//   id             INTEGER PRIMARY KEY AUTOINCREMENT (ids are never reused)
//   integers       INTEGER (big, plain and small alike; money is whole Rupiah)
//   boolean        INTEGER CHECK (x IN (0, 1))
//   string, text   TEXT (lengths are enforced by validation, not by the schema)
//   timestamp      TEXT CHECK "YYYY-MM-DD HH:MM:SS" (UTC, sorts as text;
//   framework/time/time_text.hpp) date           TEXT CHECK "YYYY-MM-DD" decimal        TEXT
//   holding the exact decimal (never REAL) json           TEXT CHECK (json_valid(x)) enumeration
//   TEXT CHECK (x IN (...)) foreign key    INTEGER REFERENCES table (id) ON DELETE ...
//
// Columns are NOT NULL unless nullable(). Unique keys and indexes are named as
// "<table>_<columns>_unique" / "<table>_<columns>_index". Every foreign-key column that is not the
// first column of a primary key, unique key or index gets an index of its own: SQLite does not
// create one, and without it each parent delete and each "children of" lookup scans the table.
namespace bilumo::framework::database::schema {

enum class OnDelete { cascade, restrict, set_null, no_action };

class Column {
  public:
    Column(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}

    Column& nullable() {
        nullable_ = true;
        return *this;
    }
    Column& default_text(std::string_view value);
    Column& default_integer(std::int64_t value);
    Column& default_bool(bool value) { return default_integer(value ? 1 : 0); }
    // Adds a CHECK expression (written in terms of the column name).
    Column& check(std::string expression) {
        checks_.push_back(std::move(expression));
        return *this;
    }
    Column& references(std::string table, OnDelete on_delete);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] bool is_foreign_key() const { return !references_.empty(); }
    [[nodiscard]] bool is_primary_key() const { return primary_key_; }
    // The column's definition as used in CREATE TABLE and ALTER TABLE ... ADD COLUMN.
    [[nodiscard]] std::string definition() const;

  private:
    friend Column id(std::string name);
    std::string name_;
    std::string type_;
    bool nullable_ = false;
    bool primary_key_ = false;
    std::optional<std::string> default_;
    std::vector<std::string> checks_;
    std::string references_;
    OnDelete on_delete_ = OnDelete::no_action;
};

[[nodiscard]] Column id(std::string name = "id");
[[nodiscard]] Column integer(std::string name); // big, plain and small integers
[[nodiscard]] Column boolean(std::string name);
[[nodiscard]] Column string(std::string name); // string(n), text, medium and long text
[[nodiscard]] Column timestamp(std::string name);
[[nodiscard]] Column date(std::string name);
[[nodiscard]] Column decimal(std::string name);
[[nodiscard]] Column json(std::string name);
[[nodiscard]] Column enumeration(std::string name, std::initializer_list<std::string_view> values);
[[nodiscard]] Column foreign_id(std::string name, std::string table, OnDelete on_delete);

class Table {
  public:
    explicit Table(std::string name) : name_(std::move(name)) {}

    Table& add(Column column) {
        columns_.push_back(std::move(column));
        return *this;
    }
    // The nullable created_at and updated_at.
    Table& timestamps();
    Table& primary_key(std::initializer_list<std::string_view> columns);
    Table& unique(std::initializer_list<std::string_view> columns);
    Table& index(std::initializer_list<std::string_view> columns);

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::vector<Column>& columns() const { return columns_; }
    [[nodiscard]] std::vector<std::string> column_names() const;

    // CREATE TABLE followed by its CREATE INDEX statements, as one script.
    [[nodiscard]] std::string create_sql() const;
    // Only the CREATE TABLE statement, under another name (for table rebuilds).
    [[nodiscard]] std::string create_table_sql(std::string_view as_name) const;
    // Only the CREATE [UNIQUE] INDEX statements.
    [[nodiscard]] std::string index_sql() const;

  private:
    struct Key {
        std::vector<std::string> columns;
        bool unique = false;
    };
    std::string name_;
    std::vector<Column> columns_;
    std::vector<std::string> primary_key_;
    std::vector<Key> keys_;
};

// ALTER TABLE ... ADD COLUMN (SQLite requires a non-null default for a NOT NULL column).
[[nodiscard]] std::string add_column_sql(std::string_view table, const Column& column);

// A name or text as an SQL literal / identifier.
[[nodiscard]] std::string quote_identifier(std::string_view name);
[[nodiscard]] std::string quote_text(std::string_view text);

} // namespace bilumo::framework::database::schema
