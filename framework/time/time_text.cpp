/*
 * Converts between UTC second counts, fixed-width text and local wall time. Both parsers read
 * digits at set positions and answer nullopt for a wrong shape or range, and the timestamp parser
 * leaves its first ten characters to the date parser. Local time takes a zone's offset at that
 * instant, adds it and cuts the sum into day and time of day, the same cut the stored form uses.
 * Zone lookups turn exceptions into null, which leads to the fallbacks.
 */
#include "framework/time/time_text.hpp"

#include "framework/time/zone_data.hpp"

#include <date/tz.h>
#include <fmt/format.h>

#include <charconv>
#include <exception>

namespace bilumo::time {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::string_view kFallbackZone = "Asia/Jakarta";

bool read_number(std::string_view text, std::size_t at, std::size_t width, int& out) {
    if (at + width > text.size()) return false;
    // from_chars alone would take a minus sign, so "-5" would pass as a two-character number;
    // checking each character first leaves digits only.
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + width, out);
    return ec == std::errc() && ptr == text.data() + at + width;
}

const date::time_zone* find_zone(std::string_view name) {
    if (name.empty()) return nullptr;
    try {
        // Has to come before the lookup: with embedded zone data it sets the folder from which the
        // library loads its database.
        prepare_zone_database();
        return date::locate_zone(std::string(name));
    } catch (const std::exception&) {
        return nullptr;
    }
}

struct Split {
    sys_days day;
    seconds time_of_day;
};

// floor rounds towards the past, so the time of day stays within 0 to 86399 seconds before 1970
// too: -1 gives 1969-12-31 and 86399, that is 23:59:59.
Split split(std::chrono::sys_seconds t) {
    auto day = std::chrono::floor<days>(t);
    return {day, t - day};
}

} // namespace

std::string to_stored(TimePoint t) {
    auto [day, rest] = split(t);
    year_month_day ymd{day};
    std::chrono::hh_mm_ss<seconds> hms{rest};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

std::optional<TimePoint> from_stored(std::string_view text) {
    // The length test comes first, so the fixed positions up to 18 read below exist.
    if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
    auto day = parse_date(text.substr(0, 10));
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!day || text[13] != ':' || text[16] != ':' || !read_number(text, 11, 2, hour) ||
        !read_number(text, 14, 2, minute) || !read_number(text, 17, 2, second) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    return TimePoint{sys_days{*day} + hours(hour) + minutes(minute) + seconds(second)};
}

std::string to_rfc3339(TimePoint t) {
    std::string text = to_stored(t);
    text[10] = 'T';
    text += 'Z';
    return text;
}

std::string to_date_text(year_month_day day) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()),
                       static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

std::optional<year_month_day> parse_date(std::string_view text) {
    int y = 0;
    int m = 0;
    int d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !read_number(text, 0, 4, y) ||
        !read_number(text, 5, 2, m) || !read_number(text, 8, 2, d)) {
        return std::nullopt;
    }
    year_month_day day{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                       std::chrono::day(static_cast<unsigned>(d))};
    // Digits in the right places can still name no day: "2023-02-29" gets this far and is refused
    // here.
    if (!day.ok()) return std::nullopt;
    return day;
}

LocalTime local_time(TimePoint t, std::string_view zone_name) {
    const date::time_zone* zone = find_zone(zone_name);
    if (zone == nullptr) zone = find_zone(kFallbackZone);
    seconds offset = hours(7);
    if (zone != nullptr) {
        try {
            offset = zone->get_info(date::sys_seconds{t.time_since_epoch()}).offset;
        } catch (const std::exception&) {
            offset = hours(7);
        }
    }
    // The shifted value is no longer UTC but is split as if it were, which moves the date along:
    // 18:30 UTC at +07:00 becomes 01:30 on the next day.
    auto [day, rest] = split(std::chrono::sys_seconds{t.time_since_epoch() + offset});
    std::chrono::hh_mm_ss<seconds> hms{rest};
    return {year_month_day{day}, static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count())};
}

year_month_day local_date(TimePoint t, std::string_view zone_name) {
    return local_time(t, zone_name).date;
}

bool is_known_zone(std::string_view zone_name) {
    return find_zone(zone_name) != nullptr;
}

} // namespace bilumo::time
