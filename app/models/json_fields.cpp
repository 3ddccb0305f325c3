/*
 * Turns record fields into JSON values, with null standing for an absent optional so that the key
 * can still be written.
 */
#include "app/models/json_fields.hpp"

#include "framework/time/time_text.hpp"

namespace bilumo::app::models::json_fields {

boost::json::value optional_text(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return boost::json::value(*text);
}

boost::json::value optional_integer(const std::optional<std::int64_t>& number) {
    if (!number) return nullptr;
    return boost::json::value(*number);
}

boost::json::value optional_integer(const std::optional<std::int16_t>& number) {
    if (!number) return nullptr;
    // Widened so that integer fields of every width end up as the same 64-bit JSON kind.
    return boost::json::value(static_cast<std::int64_t>(*number));
}

boost::json::value optional_integer(const std::optional<std::int32_t>& number) {
    if (!number) return nullptr;
    return boost::json::value(static_cast<std::int64_t>(*number));
}

boost::json::value timestamp(const std::optional<time::TimePoint>& at) {
    if (!at) return nullptr;
    // The dereferenced value is a plain TimePoint, so this picks the overload below rather than
    // calling itself.
    return timestamp(*at);
}

boost::json::value timestamp(time::TimePoint at) {
    return boost::json::value(time::to_rfc3339(at));
}

boost::json::value date(std::chrono::year_month_day day) {
    return boost::json::value(time::to_date_text(day));
}

boost::json::value photo_url(const std::optional<std::string>& path) {
    if (!path || path->empty()) return nullptr;
    // Stored paths are expected without a leading slash: "menu/abc.jpg" becomes
    // "/storage/menu/abc.jpg".
    return boost::json::value("/storage/" + *path);
}

} // namespace bilumo::app::models::json_fields
