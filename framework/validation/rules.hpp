#pragma once

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::validation {

// One check on one field's value, made by the functions below. A rule given a code answers with
// that code when it fails; without one it answers with the web layer's standard English sentence.
//
// Only `required` looks at a missing value (absent, null, or a string of only white space): every
// other rule lets it through, so an optional field needs no flag of its own. Rules that measure a
// value refuse a value of another type (a number fails max_chars, a string of letters fails
// between), so a field that passed its rules has the type its accessor expects.
struct Rule {
    enum class Kind {
        required,
        string,
        integer,
        boolean,
        array,
        email,
        max_chars,
        min_chars,
        max_bytes,
        min_value,
        max_value,
        between,
        one_of,
        distinct,
        max_items,
        min_items,
        digits_between,
        satisfies,
    };

    Kind kind = Kind::required;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::vector<std::string> allowed;                         // one_of
    std::function<bool(const boost::json::value&)> predicate; // satisfies
    std::string code; // empty: the standard sentence; satisfies: the message as given
};

// Present, not null, not a string of only white space, not an empty array (so it doubles as
// "at least one entry"). 0 and false are present.
[[nodiscard]] Rule required(std::string_view code = {});
[[nodiscard]] Rule string(std::string_view code = {});
// An integer that fits 64 bits: a JSON integer, a whole JSON number such as 2.0, or a text of
// digits with an optional sign ("12", "-3"), because form bodies carry numbers as text. "1.5"
// fails.
[[nodiscard]] Rule integer(std::string_view code = {});
// true, false, 0, 1, "0" or "1" (form bodies send check boxes as "1" and "0").
[[nodiscard]] Rule boolean(std::string_view code = {});
[[nodiscard]] Rule array(std::string_view code = {});
// See is_email.
[[nodiscard]] Rule email(std::string_view code = {});
// Lengths of strings in Unicode code points.
[[nodiscard]] Rule max_chars(std::size_t max, std::string_view code = {});
[[nodiscard]] Rule min_chars(std::size_t min, std::string_view code = {});
// Length of a string in UTF-8 bytes (bcrypt reads at most 72 of them).
[[nodiscard]] Rule max_bytes(std::size_t max, std::string_view code = {});
// Bounds of an integer value (read as by `integer`), inclusive.
[[nodiscard]] Rule min_value(std::int64_t min, std::string_view code = {});
[[nodiscard]] Rule max_value(std::int64_t max, std::string_view code = {});
// Both bounds in one rule; without a code it answers with the sentence of the bound it broke.
[[nodiscard]] Rule between(std::int64_t min, std::int64_t max, std::string_view code = {});
// A string equal to one of `allowed`.
[[nodiscard]] Rule one_of(std::vector<std::string> allowed, std::string_view code = {});
// For the elements of an array (RuleSet::each_value): no other element has the same value; "3"
// and 3 count as the same. Every element that has a twin fails.
[[nodiscard]] Rule distinct(std::string_view code = {});
// Number of elements of an array.
[[nodiscard]] Rule max_items(std::size_t max, std::string_view code = {});
[[nodiscard]] Rule min_items(std::size_t min, std::string_view code = {});
// A string of ASCII digits only, between `min` and `max` of them (PINs keep their leading zeros).
[[nodiscard]] Rule digits_between(std::size_t min, std::size_t max, std::string_view code = {});
// A check of the caller's own; `message` (a code, or a sentence) is the failure's message.
[[nodiscard]] Rule satisfies(std::function<bool(const boost::json::value&)> predicate,
                             std::string_view message);

// How `integer` and `boolean` read a value; the accessors of Validated read it the same way.
[[nodiscard]] std::optional<std::int64_t> as_integer(const boost::json::value& value);
[[nodiscard]] std::optional<bool> as_boolean(const boost::json::value& value);

// A pragmatic e-mail check rather than RFC 5322: exactly one "@", a non-empty local part, a domain
// that has a dot but does not begin or end with one, no white space or control
// characters anywhere, and at most 255 characters in all. Non-ASCII letters are allowed.
[[nodiscard]] bool is_email(std::string_view text);

// Absent, null, or a string of only white space: what every rule but `required` lets through.
[[nodiscard]] bool is_missing(const boost::json::value* value);

// The field as the standard sentences name it: the path with "_" read as a space.
[[nodiscard]] std::string display_name(std::string_view path);

// The message of `rule` for the value at `path`, or nothing when the rule passes. `duplicate` tells
// a distinct rule whether another element of the array has the same value.
[[nodiscard]] std::optional<std::string> failure(const Rule& rule, std::string_view path,
                                                 const boost::json::value* value,
                                                 bool duplicate = false);

} // namespace bilumo::framework::validation
