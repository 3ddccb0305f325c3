/*
 * Turns table rows into typed values and sets of column values into SQL text. RowReader walks one
 * row from left to right through a shared column_ counter, which moves on by one for each value
 * read, so the calls must follow the order of the selected columns. A value that will not parse
 * leaves a placeholder and a message in problem_, and the caller learns of it from finish(). For
 * writing, Columns gathers name and value pairs, insert_sql or update_sql turns the names into
 * placeholders, and bind_values fills those in the same order.
 */
#include "app/models/store_support.hpp"

#include "app/models/order.hpp"
#include "framework/time/time_text.hpp"

namespace bilumo::app::models::store_support {

std::string column_list(std::string_view table, std::initializer_list<std::string_view> columns) {
    std::string out;
    for (std::string_view column : columns) {
        if (!out.empty()) out += ", ";
        out.append(table).append(".").append(column);
    }
    return out;
}

std::optional<std::int32_t> RowReader::optional_int32() {
    auto value = optional_int64();
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int16_t> RowReader::optional_int16() {
    auto value = optional_int64();
    if (!value) return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

std::optional<time::TimePoint> RowReader::optional_timestamp() {
    // A null still has to be stepped over here; otherwise the next read would look at this column
    // again. The non-null path leaves the step to timestamp().
    if (row_.is_null(column_)) {
        ++column_;
        return std::nullopt;
    }
    return timestamp();
}

time::TimePoint RowReader::timestamp() {
    // The counter moves before parsing, so a bad value does not shift later reads, and the saved
    // index lets fail() name the right column.
    int column = column_++;
    std::string_view text = row_.column_text_view(column);
    if (auto at = time::from_stored(text)) return *at;
    fail(column, "not a stored timestamp: \"" + std::string(text) + "\"");
    return {};
}

std::chrono::year_month_day RowReader::date() {
    int column = column_++;
    std::string_view text = row_.column_text_view(column);
    if (auto day = time::parse_date(text)) return *day;
    fail(column, "not a date: \"" + std::string(text) + "\"");
    return {};
}

std::optional<std::string> RowReader::optional_decimal() {
    if (row_.is_null(column_)) {
        ++column_;
        return std::nullopt;
    }
    int column = column_++;
    std::string_view text = row_.column_text_view(column);
    if (auto decimal = decimal_text(text)) return decimal;
    fail(column, "not a decimal: \"" + std::string(text) + "\"");
    return std::nullopt;
}

void RowReader::fail(int column, std::string what) {
    // Later problems are dropped, so the report names the leftmost bad column of the row.
    if (!problem_.empty()) return;
    problem_ = "column " + std::string(row_.column_name(column)) + ": " + std::move(what);
}

Result<void> RowReader::finish() const {
    if (problem_.empty()) return {};
    return Failure::internal("reading a row of \"" + std::string(row_.sql()) + "\": " + problem_);
}

Columns& Columns::set_or_default(std::string_view column, std::int64_t value) {
    // A skipped zero leaves the column out of the statement altogether; in an UPDATE that would
    // keep the old value, not reset it.
    if (value != 0) set(column, value);
    return *this;
}

Columns& Columns::set_or_default(std::string_view column, const std::string& value) {
    if (!value.empty()) set(column, value);
    return *this;
}

Columns& Columns::timestamps(const std::string& now) {
    set("created_at", now);
    set("updated_at", now);
    return *this;
}

std::string Columns::stored_time(time::TimePoint at) {
    return time::to_stored(at);
}

std::string insert_sql(std::string_view table, const Columns& columns, std::string_view returning) {
    std::string sql = "INSERT INTO ";
    sql.append(table);
    // SQL has no form with empty column and value lists, so a record with nothing set takes this
    // one.
    if (columns.values().empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const auto& [name, value] : columns.values()) {
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += name;
            marks += '?';
        }
        sql.append(" (").append(names).append(") VALUES (").append(marks).append(")");
    }
    sql.append(" RETURNING ").append(returning);
    return sql;
}

// Needs at least one column, because an empty SET list is not valid SQL. The id placeholder comes
// last, so with 12 columns it is parameter 13.
std::string update_sql(std::string_view table, const Columns& columns, std::string_view returning) {
    std::string sql = "UPDATE ";
    sql.append(table).append(" SET ");
    bool first = true;
    for (const auto& [name, value] : columns.values()) {
        if (!first) sql += ", ";
        first = false;
        sql.append(name).append(" = ?");
    }
    sql.append(" WHERE id = ? RETURNING ").append(returning);
    return sql;
}

void bind_values(bilumo::framework::database::Statement& statement, const Columns& columns) {
    int index = 0;
    for (const auto& [name, value] : columns.values()) {
        // Parameters count from 1, so the index rises before the bind.
        ++index;
        std::visit([&](const auto& v) { statement.bind(index, v); }, value);
    }
}

Failure missing_row(std::string_view sql) {
    return Failure::internal("\"" + std::string(sql) + "\" returned no row");
}

// Ids 3 and 7 give "[3,7]"; no ids give "[]", which json_each expands to no rows.
std::string id_array(std::span<const std::int64_t> ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(ids[i]);
    }
    out += ']';
    return out;
}

} // namespace bilumo::app::models::store_support
