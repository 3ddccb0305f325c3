#pragma once

#include "framework/time/clock.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Shared pieces of the records' JSON forms, so that every record writes optional values, times,
// dates and photos the same way.
namespace bilumo::app::models::json_fields {

// Absent is JSON null.
[[nodiscard]] boost::json::value optional_text(const std::optional<std::string>& text);
[[nodiscard]] boost::json::value optional_integer(const std::optional<std::int64_t>& number);
[[nodiscard]] boost::json::value optional_integer(const std::optional<std::int16_t>& number);
[[nodiscard]] boost::json::value optional_integer(const std::optional<std::int32_t>& number);

// RFC 3339 text, or null when absent.
[[nodiscard]] boost::json::value timestamp(const std::optional<time::TimePoint>& at);
[[nodiscard]] boost::json::value timestamp(time::TimePoint at);

// "YYYY-MM-DD".
[[nodiscard]] boost::json::value date(std::chrono::year_month_day day);

// A stored file of the public store as the URL it is served under ("/storage/" + path); null when
// there is none. An empty path counts as none, so a cleared column never yields "/storage/".
[[nodiscard]] boost::json::value photo_url(const std::optional<std::string>& path);

// Serialises each record of a list with its own `to_json`, found by argument-dependent lookup.
template <class Record>
[[nodiscard]] boost::json::array array_of(const std::vector<Record>& records) {
    boost::json::array out;
    out.reserve(records.size());
    for (const Record& record : records) out.emplace_back(to_json(record));
    return out;
}

// Adds a relation member only when the relation was loaded.
template <class Record>
void add_relation(boost::json::object& out, std::string_view key,
                  const std::optional<std::vector<Record>>& many) {
    if (many) out[key] = array_of(*many);
}
template <class Record>
void add_relation(boost::json::object& out, std::string_view key,
                  const std::shared_ptr<const Record>& one) {
    if (one) out[key] = to_json(*one);
}
template <class Record>
void add_relation(boost::json::object& out, std::string_view key,
                  const std::shared_ptr<const std::vector<Record>>& many) {
    if (many) out[key] = array_of(*many);
}

} // namespace bilumo::app::models::json_fields
