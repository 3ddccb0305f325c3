#pragma once

#include "framework/time/clock.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::time {

// Stored form of a timestamp: UTC, "YYYY-MM-DD HH:MM:SS", which sorts as text.
[[nodiscard]] std::string to_stored(TimePoint t);
[[nodiscard]] std::optional<TimePoint> from_stored(std::string_view text);

// RFC 3339 form sent to clients: "YYYY-MM-DDTHH:MM:SSZ".
[[nodiscard]] std::string to_rfc3339(TimePoint t);

// Calendar dates as "YYYY-MM-DD"; parsing refuses anything that is not a real calendar date.
[[nodiscard]] std::string to_date_text(std::chrono::year_month_day day);
[[nodiscard]] std::optional<std::chrono::year_month_day> parse_date(std::string_view text);

// Local wall time of `t` in the named zone. An unknown name uses Asia/Jakarta, and when even that
// cannot be loaded (no tz database) a fixed +07:00, so callers never see an exception.
struct LocalTime {
    std::chrono::year_month_day date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
[[nodiscard]] LocalTime local_time(TimePoint t, std::string_view zone_name);
[[nodiscard]] std::chrono::year_month_day local_date(TimePoint t, std::string_view zone_name);

// True when the name loads as a zone of the tz database.
[[nodiscard]] bool is_known_zone(std::string_view zone_name);

} // namespace bilumo::time
