/*
 * Turns Cookie header text into a name-to-value map and builds Set-Cookie lines from SetCookie
 * values. Both readers of a request feed parse_into, which keeps the first value of a repeated
 * name in one shared map. On the way out, serialize_set_cookie checks name, path, domain and the
 * SameSite rule before it writes any text, and add_cookie appends the result to the response.
 * Encoding on writing and percent-decoding on reading mirror each other, so a change to the set of
 * escaped bytes touches both directions.
 */
#include "framework/http/cookies.hpp"

#include "framework/http/percent.hpp"

#include <array>
#include <cstdio>

namespace bilumo::framework::http {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// RFC 7230 tchar.
bool is_token_char(unsigned char c) {
    // Digits are tested first because the next line folds case with | 0x20, which suits letters
    // alone: 'A' (0x41) becomes 'a' (0x61), while '@' (0x40) becomes 0x60 and '[' (0x5b) becomes
    // 0x7b, both just outside a to z.
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    return kExtra.find(static_cast<char>(c)) != std::string_view::npos;
}

// RFC 6265 cookie-octet, minus '%' so that encoded values decode back to exactly what was set.
bool is_cookie_octet(unsigned char c) {
    // The gaps between the ranges are the excluded bytes: 0x22 is the double quote, 0x2c the
    // comma, 0x3b the semicolon and 0x5c the backslash. Space and controls lie below 0x21, DEL and
    // non-ASCII bytes above 0x7e.
    return c == 0x21 || (c >= 0x23 && c <= 0x2b && c != '%') || (c >= 0x2d && c <= 0x3a) ||
           (c >= 0x3c && c <= 0x5b) || (c >= 0x5d && c <= 0x7e);
}

std::string encode_value(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        // The unsigned view of the byte is needed for the table lookup below: where char is
        // signed, a non-ASCII byte would be negative and so would its shifted index.
        const auto byte = static_cast<unsigned char>(c);
        if (is_cookie_octet(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            // High nibble first, then low: ';' is 0x3b, so indexes 3 and 11 give "%3B".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0f];
        }
    }
    return encoded;
}

bool is_valid_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        if (!is_token_char(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// An empty path passes, and serialize_set_cookie then leaves the Path attribute out. A ';' has to
// be refused because it would end the attribute and start another one.
bool is_valid_path(std::string_view path) {
    for (const char c : path) {
        if (is_control(static_cast<unsigned char>(c)) || c == ';') return false;
    }
    return true;
}

bool is_valid_domain(std::string_view domain) {
    for (const char c : domain) {
        // Folds upper case to lower for the letter test only; digits, '-' and '.' are compared
        // through the unfolded c.
        const auto lower = static_cast<char>(c | 0x20);
        const bool allowed =
            (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

std::string_view same_site_text(SameSite same_site) {
    switch (same_site) {
    case SameSite::lax:
        return "Lax";
    case SameSite::strict:
        return "Strict";
    case SameSite::none:
        return "None";
    // Unset yields an empty view, which serialize_set_cookie takes as the sign to write no
    // SameSite attribute.
    case SameSite::unset:
        break;
    }
    return {};
}

// Adds to the map it is given instead of returning a new one, so that several header fields can be
// read into the same map and the first occurrence of a name wins across all of them.
void parse_into(std::string_view header, Cookies& cookies) {
    while (!header.empty()) {
        const auto end = header.find(';');
        const auto pair = header.substr(0, end);
        // The npos case needs its own branch: npos + 1 wraps to 0, so the substr would return the
        // whole header again and the loop would not end.
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);

        // Splits at the first '=' only, so "token=x=y==" gives the name "token" and the value
        // "x=y==".
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        const auto name = trim(pair.substr(0, equals));
        auto value = trim(pair.substr(equals + 1));
        if (name.empty()) continue;
        // The size test keeps a lone double quote from counting as both the opening and the
        // closing one. Quotes come off before decoding, so a quote that was sent as %22 stays part
        // of the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Checked before decoding, so a repeated name costs no decoding work.
        if (cookies.find(name) != cookies.end()) continue;
        auto decoded = percent_decode(value);
        cookies.emplace(std::string(name), decoded ? std::move(*decoded) : std::string(value));
    }
}

} // namespace

Cookies parse_cookies(std::string_view header) {
    Cookies cookies;
    parse_into(header, cookies);
    return cookies;
}

Cookies request_cookies(const Request& request) {
    Cookies cookies;
    // The views from get_all point into the request's headers; parse_into copies names and values
    // into the map, so the result doesn't depend on the request staying alive.
    for (const auto value : request.headers.get_all("Cookie")) parse_into(value, cookies);
    return cookies;
}

std::optional<std::string> request_cookie(const Request& request, std::string_view name) {
    auto cookies = request_cookies(request);
    auto it = cookies.find(name);
    if (it == cookies.end()) return std::nullopt;
    // The map is local and about to be destroyed, so its string can be moved out instead of
    // copied.
    return std::move(it->second);
}

// Name, path and domain are refused when invalid because they are written as they stand; only the
// value is encoded, so no value can make this fail.
Result<std::string> serialize_set_cookie(const SetCookie& cookie) {
    if (!is_valid_name(cookie.name)) {
        return Failure::internal("cookie name \"" + cookie.name + "\" is not a token");
    }
    if (!is_valid_path(cookie.path)) {
        return Failure::internal("cookie " + cookie.name + ": path holds a control or ';'");
    }
    if (!is_valid_domain(cookie.domain)) {
        return Failure::internal("cookie " + cookie.name + ": invalid domain");
    }
    if (cookie.same_site == SameSite::none && !cookie.secure) {
        return Failure::internal("cookie " + cookie.name + ": SameSite=None without Secure");
    }

    std::string line = cookie.name + '=' + encode_value(cookie.value);
    if (cookie.expires) line += "; Expires=" + http_date(*cookie.expires);
    if (cookie.max_age) {
        // Negative ages are clamped, so -1 is written as Max-Age=0.
        line += "; Max-Age=" + std::to_string(*cookie.max_age > 0 ? *cookie.max_age : 0);
    }
    if (!cookie.domain.empty()) line += "; Domain=" + cookie.domain;
    if (!cookie.path.empty()) line += "; Path=" + cookie.path;
    if (cookie.secure) line += "; Secure";
    if (cookie.http_only) line += "; HttpOnly";
    if (const auto same_site = same_site_text(cookie.same_site); !same_site.empty()) {
        line += "; SameSite=";
        line += same_site;
    }
    return line;
}

// Path and domain must match those the cookie was set with, since browsers identify a cookie by
// name, domain and path together.
SetCookie expired_cookie(std::string name, std::string path, std::string domain) {
    SetCookie cookie;
    cookie.name = std::move(name);
    cookie.path = std::move(path);
    cookie.domain = std::move(domain);
    cookie.max_age = 0;
    // Expires as well, for clients older than Max-Age.
    cookie.expires = std::chrono::system_clock::time_point{};
    return cookie;
}

Result<void> add_cookie(Response& response, const SetCookie& cookie) {
    auto line = serialize_set_cookie(cookie);
    if (!line) return line.error();
    // Uses add rather than set, because each cookie needs its own Set-Cookie field and set would
    // drop the ones added earlier.
    response.headers.add("Set-Cookie", std::move(*line));
    return ok();
}

std::string http_date(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    static constexpr std::array<std::string_view, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                           "Thu", "Fri", "Sat"};
    static constexpr std::array<std::string_view, 12> kMonths{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rounds towards the past, so the time left within the day is not negative even before
    // 1970. For 784111777 seconds it gives day 9075 and leaves 31777 seconds, which is 08:49:37.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<seconds>(time - day)};
    // A date with a four-digit year takes 29 characters plus the terminating null, so it fits;
    // snprintf bounds the write in any case.
    char text[32];
    // c_encoding counts from Sunday as 0, matching kDays, while months count from 1, hence the
    // minus one. %s needs null-terminated text, which holds here because the table entries are
    // views of whole string literals.
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  kDays[weekday{day}.c_encoding()].data(), static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1].data(),
                  static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

} // namespace bilumo::framework::http
