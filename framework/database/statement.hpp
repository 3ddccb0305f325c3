#pragma once

#include "framework/result.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace bilumo::framework::database {

class StatementCache;

enum class Step { row, done };

// One prepared statement, borrowed from its connection's cache (or owned when the cached one is
// already in use, e.g. a nested query with the same text). Move-only; must not outlive its
// Connection. Parameters are 1-based, columns 0-based, as in SQLite.
//
// Reuse: binding after the statement was stepped resets it first (bindings are kept unless
// rebound), so a statement can be bound and run again; destruction resets it and clears its
// bindings so that the cached copy holds no read lock.
//
// Bind errors (index out of range, out of memory) are remembered and returned by the next step().
class Statement {
  public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // --- binds -------------------------------------------------------------------------------
    Statement& bind_null(int index);
    Statement& bind_int64(int index, std::int64_t value);
    Statement& bind_text(int index, std::string_view value);
    Statement& bind_bool(int index, bool value) { return bind_int64(index, value ? 1 : 0); }

    // Typed bind: integers (bool as 0/1), text (string, string_view, const char*), nullptr /
    // std::nullopt as NULL, and std::optional<T> of those (NULL when empty).
    template <class T> Statement& bind(int index, const T& value);

    // Binds every argument in order to parameters 1..n.
    template <class... Args> Statement& bind_all(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Number of the named parameter (":name", "@name" or "$name", written with its prefix), or 0.
    [[nodiscard]] int parameter_index(const char* name) const;

    // --- stepping ----------------------------------------------------------------------------
    // Advances: `row` when a row is available for the column reads, `done` when finished.
    Result<Step> step();
    // Steps to the end (for INSERT/UPDATE/DELETE/DDL); a row result is skipped over.
    Result<void> run();
    // Resets to the start, keeping the bindings.
    void reset();
    // Clears every binding to NULL (and resets).
    void clear_bindings();

    // --- column reads (valid after step() returned `row`) ---------------------------------
    [[nodiscard]] int column_count() const;
    [[nodiscard]] std::string_view column_name(int column) const;
    [[nodiscard]] bool is_null(int column) const;
    [[nodiscard]] std::int64_t column_int64(int column) const;
    [[nodiscard]] int column_int(int column) const {
        return static_cast<int>(column_int64(column));
    }
    [[nodiscard]] bool column_bool(int column) const { return column_int64(column) != 0; }
    // Text of the column (empty for NULL). The view is valid until the next step/reset.
    [[nodiscard]] std::string_view column_text_view(int column) const;
    [[nodiscard]] std::string column_text(int column) const {
        return std::string(column_text_view(column));
    }
    [[nodiscard]] std::optional<std::int64_t> column_optional_int64(int column) const;
    [[nodiscard]] std::optional<std::string> column_optional_text(int column) const;
    [[nodiscard]] std::optional<bool> column_optional_bool(int column) const;

    // Typed read: std::int64_t, int, std::int16_t, bool, std::string, and std::optional of those.
    template <class T> [[nodiscard]] T column(int index) const;

    [[nodiscard]] std::string_view sql() const;
    [[nodiscard]] bool valid() const { return statement_ != nullptr; }

  private:
    friend class StatementCache;
    Statement(sqlite3* db, sqlite3_stmt* statement, StatementCache* cache);
    void release() noexcept;
    void prepare_for_bind();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    StatementCache* cache_ = nullptr; // null: this Statement owns (finalizes) its handle
    bool stepped_ = false;
    int bind_error_ = 0; // first SQLite error of a bind since the last step
};

namespace detail {
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
} // namespace detail

template <class T> Statement& Statement::bind(int index, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return bind_bool(index, value);
    } else if constexpr (std::is_integral_v<T>) {
        return bind_int64(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(!std::is_enum_v<T>, "bind an enumeration as its stored string");
        return *this;
    } else if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
        return bind_null(index);
    } else if constexpr (detail::is_optional<T>::value) {
        if (!value) return bind_null(index);
        return bind(index, *value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return bind_text(index, std::string_view(value));
    } else {
        static_assert(std::is_convertible_v<const T&, std::string_view>,
                      "bind takes integers, bool, text, null or std::optional of those");
        return *this;
    }
}

template <class T> T Statement::column(int index) const {
    if constexpr (detail::is_optional<T>::value) {
        using Inner = typename T::value_type;
        if (is_null(index)) return std::nullopt;
        return column<Inner>(index);
    } else if constexpr (std::is_same_v<T, bool>) {
        return column_bool(index);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(column_int64(index));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return column_text(index);
    } else {
        static_assert(std::is_same_v<T, std::string>,
                      "column reads integers, bool, std::string or optional");
        return T{};
    }
}

} // namespace bilumo::framework::database
