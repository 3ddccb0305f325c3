#pragma once

// Shared machinery of the *_store units: reading a row column by column, and building the
// INSERT/UPDATE of one record. Not for use outside app/models.

#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace bilumo::app::models::store_support {

// "table.a, table.b, ...": qualified, so the same list serves plain selects, joins and RETURNING.
[[nodiscard]] std::string column_list(std::string_view table,
                                      std::initializer_list<std::string_view> columns);

// Reads the columns of one row in order. A malformed value (unknown enumeration, bad timestamp)
// is remembered, and finish() reports the first one: a damaged row fails instead of being guessed.
class RowReader {
  public:
    explicit RowReader(const bilumo::framework::database::Statement& row, int first_column = 0)
        : row_(row), column_(first_column) {}

    std::int64_t int64() { return row_.column_int64(column_++); }
    std::int32_t int32() { return static_cast<std::int32_t>(row_.column_int64(column_++)); }
    std::int16_t int16() { return static_cast<std::int16_t>(row_.column_int64(column_++)); }
    bool boolean() { return row_.column_int64(column_++) != 0; }
    std::string text() { return row_.column_text(column_++); }
    std::optional<std::int64_t> optional_int64() { return row_.column_optional_int64(column_++); }
    std::optional<std::int32_t> optional_int32();
    std::optional<std::int16_t> optional_int16();
    std::optional<std::string> optional_text() { return row_.column_optional_text(column_++); }
    std::optional<time::TimePoint> optional_timestamp();
    time::TimePoint timestamp();
    std::chrono::year_month_day date();
    // The stored decimal with its two places.
    std::optional<std::string> optional_decimal();

    template <class Enum> Enum enumeration(std::optional<Enum> (*parse)(std::string_view)) {
        int column = column_++;
        std::string_view text = row_.column_text_view(column);
        if (auto value = parse(text)) return *value;
        fail(column, "unknown value \"" + std::string(text) + "\"");
        return Enum{};
    }
    template <class Enum>
    std::optional<Enum> optional_enumeration(std::optional<Enum> (*parse)(std::string_view)) {
        if (row_.is_null(column_)) {
            ++column_;
            return std::nullopt;
        }
        return enumeration(parse);
    }

    // Text of the next column, for values the caller decodes itself (JSON); the caller reports a
    // value it cannot read with fail_previous().
    std::string_view raw_text() { return row_.column_text_view(column_++); }
    void fail_previous(std::string what) { fail(column_ - 1, std::move(what)); }

    // The first problem met, as an internal failure naming the column and the statement.
    [[nodiscard]] Result<void> finish() const;

  private:
    void fail(int column, std::string what);

    const bilumo::framework::database::Statement& row_;
    int column_;
    std::string problem_;
};

// One column value to write.
using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;

// The columns of an INSERT or UPDATE, in the order they were set.
class Columns {
  public:
    template <class T> Columns& set(std::string_view column, const T& value) {
        values_.emplace_back(std::string(column), to_value(value));
        return *this;
    }
    // The "column default" rule: a zero number or empty text is left out, so the schema's default
    // applies on insert.
    Columns& set_or_default(std::string_view column, std::int64_t value);
    Columns& set_or_default(std::string_view column, const std::string& value);
    // created_at and updated_at both at `now` (stored text form).
    Columns& timestamps(const std::string& now);

    [[nodiscard]] const std::vector<std::pair<std::string, Value>>& values() const {
        return values_;
    }

  private:
    template <class T> static Value to_value(const T& value) {
        if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
            return nullptr;
        } else if constexpr (std::is_same_v<T, bool>) {
            return std::int64_t{value ? 1 : 0};
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<std::int64_t>(value);
        } else if constexpr (std::is_same_v<T, std::optional<time::TimePoint>>) {
            if (!value) return nullptr;
            return stored_time(*value);
        } else if constexpr (std::is_same_v<T, time::TimePoint>) {
            return stored_time(value);
        } else if constexpr (bilumo::framework::database::detail::is_optional<T>::value) {
            if (!value) return nullptr;
            return to_value(*value);
        } else {
            static_assert(std::is_convertible_v<const T&, std::string_view>,
                          "set takes integers, text or optionals");
            return std::string(std::string_view(value));
        }
    }
    static std::string stored_time(time::TimePoint at);

    std::vector<std::pair<std::string, Value>> values_;
};

// Runs "INSERT INTO table (...) VALUES (...) RETURNING returning" and maps the returned row.
template <class Map>
auto insert_returning(bilumo::framework::database::Connection& connection, std::string_view table,
                      const Columns& columns, std::string_view returning, Map map)
    -> decltype(map(std::declval<const bilumo::framework::database::Statement&>()));

// Runs "UPDATE table SET ... WHERE id = ? RETURNING returning"; none when no row has that id.
template <class Map>
auto update_returning(bilumo::framework::database::Connection& connection, std::string_view table,
                      std::int64_t id, const Columns& columns, std::string_view returning, Map map)
    -> Result<std::optional<typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type>>;

// The first row of a query, mapped; none when there is no row.
template <class Map, class... Args>
auto query_one(bilumo::framework::database::Connection& connection, std::string_view sql, Map map,
               const Args&... args)
    -> Result<std::optional<typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type>>;

// Every row of a query, mapped, in the query's order.
template <class Map, class... Args>
auto query_all(bilumo::framework::database::Connection& connection, std::string_view sql, Map map,
               const Args&... args)
    -> Result<std::vector<typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type>>;

// Ids as a JSON array text, bound as one parameter and read back with json_each(?): the statement
// text stays the same whatever the number of ids, so it is prepared once.
[[nodiscard]] std::string id_array(std::span<const std::int64_t> ids);

// ----------------------------------------------------------------------------------- details

[[nodiscard]] std::string insert_sql(std::string_view table, const Columns& columns,
                                     std::string_view returning);
[[nodiscard]] std::string update_sql(std::string_view table, const Columns& columns,
                                     std::string_view returning);
void bind_values(bilumo::framework::database::Statement& statement, const Columns& columns);
[[nodiscard]] Failure missing_row(std::string_view sql);

template <class Map>
auto insert_returning(bilumo::framework::database::Connection& connection, std::string_view table,
                      const Columns& columns, std::string_view returning, Map map)
    -> decltype(map(std::declval<const bilumo::framework::database::Statement&>())) {
    std::string sql = insert_sql(table, columns, returning);
    auto statement = connection.prepare(sql);
    if (!statement) return statement.error();
    bind_values(*statement, columns);
    auto step = statement->step();
    if (!step) return step.error();
    if (*step != bilumo::framework::database::Step::row) return missing_row(sql);
    auto record = map(*statement);
    if (!record) return record.error();
    if (auto rest = statement->run(); !rest) return rest.error();
    return record;
}

template <class Map>
auto update_returning(bilumo::framework::database::Connection& connection, std::string_view table,
                      std::int64_t id, const Columns& columns, std::string_view returning, Map map)
    -> Result<std::optional<typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type>> {
    using Record = typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type;
    std::string sql = update_sql(table, columns, returning);
    auto statement = connection.prepare(sql);
    if (!statement) return statement.error();
    bind_values(*statement, columns);
    statement->bind(static_cast<int>(columns.values().size()) + 1, id);
    auto step = statement->step();
    if (!step) return step.error();
    if (*step != bilumo::framework::database::Step::row) return std::optional<Record>();
    auto record = map(*statement);
    if (!record) return record.error();
    if (auto rest = statement->run(); !rest) return rest.error();
    return std::optional<Record>(std::move(*record));
}

template <class Map, class... Args>
auto query_one(bilumo::framework::database::Connection& connection, std::string_view sql, Map map,
               const Args&... args)
    -> Result<std::optional<typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type>> {
    using Record = typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type;
    auto statement = connection.query(sql, args...);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step != bilumo::framework::database::Step::row) return std::optional<Record>();
    auto record = map(*statement);
    if (!record) return record.error();
    return std::optional<Record>(std::move(*record));
}

template <class Map, class... Args>
auto query_all(bilumo::framework::database::Connection& connection, std::string_view sql, Map map,
               const Args&... args)
    -> Result<std::vector<typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type>> {
    using Record = typename decltype(map(
        std::declval<const bilumo::framework::database::Statement&>()))::value_type;
    auto statement = connection.query(sql, args...);
    if (!statement) return statement.error();
    std::vector<Record> records;
    for (;;) {
        auto step = statement->step();
        if (!step) return step.error();
        if (*step != bilumo::framework::database::Step::row) break;
        auto record = map(*statement);
        if (!record) return record.error();
        records.push_back(std::move(*record));
    }
    return records;
}

} // namespace bilumo::app::models::store_support
