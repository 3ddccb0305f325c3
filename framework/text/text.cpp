#include "framework/text/text.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <vector>

namespace bilumo::framework::text {

namespace {

struct Decoded {
    std::vector<utf8proc_int32_t> points;
    bool valid = true;
};

Decoded decode(std::string_view text) {
    Decoded decoded;
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        utf8proc_int32_t point = 0;
        utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &point);
        if (length <= 0) {
            decoded.valid = false;
            return decoded;
        }
        decoded.points.push_back(point);
        at += length;
    }
    return decoded;
}

void append(std::string& out, utf8proc_int32_t point) {
    utf8proc_uint8_t buffer[4];
    utf8proc_ssize_t length = utf8proc_encode_char(point, buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

bool is_space(utf8proc_int32_t point) {
    if (point == '\t' || point == '\n' || point == '\v' || point == '\f' || point == '\r') return true;
    auto category = utf8proc_category(point);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP || point == 0x85 || point == 0xFEFF;
}

} // namespace

std::string case_fold(std::string_view text) {
    utf8proc_uint8_t* folded = nullptr;
    auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &folded, options);
    if (length < 0) return to_lower(text);
    std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    std::free(folded);
    return result;
}

std::string to_lower(std::string_view text) {
    Decoded decoded = decode(text);
    if (!decoded.valid) {
        std::string ascii(text);
        for (char& c : ascii) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return ascii;
    }
    std::string out;
    out.reserve(text.size());
    for (auto point : decoded.points) append(out, utf8proc_tolower(point));
    return out;
}

std::string trim(std::string_view text) {
    Decoded decoded = decode(text);
    if (!decoded.valid) {
        auto first = text.find_first_not_of(" \t\r\n\v\f");
        if (first == std::string_view::npos) return {};
        auto last = text.find_last_not_of(" \t\r\n\v\f");
        return std::string(text.substr(first, last - first + 1));
    }
    std::size_t begin = 0;
    std::size_t end = decoded.points.size();
    while (begin < end && is_space(decoded.points[begin])) ++begin;
    while (end > begin && is_space(decoded.points[end - 1])) --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i) append(out, decoded.points[i]);
    return out;
}

std::size_t character_count(std::string_view text) {
    Decoded decoded = decode(text);
    if (!decoded.valid) return text.size();
    return decoded.points.size();
}

} // namespace bilumo::framework::text
