#include "app/support/pricing/decimal.hpp"

#include <algorithm>
#include <cstddef>

namespace bilumo::app::support::pricing {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int64_t> scaled_whole(std::string_view text, int places) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string_view whole = text;
    std::string_view fraction;
    if (auto point = text.find('.'); point != std::string_view::npos) {
        whole = text.substr(0, point);
        fraction = text.substr(point + 1);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!std::all_of(whole.begin(), whole.end(), is_digit) ||
        !std::all_of(fraction.begin(), fraction.end(), is_digit))
        return std::nullopt;
    // Trailing zeros of the fraction never change the value ("5000.00" is whole); any other
    // fractional digit beyond the scale makes the value not whole there.
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    if (places < 0 || fraction.size() > static_cast<std::size_t>(places)) return std::nullopt;

    // Accumulate towards the sign so that the most negative 64-bit value still fits.
    std::int64_t value = 0;
    auto push = [&](char c) {
        const int digit = negative ? -(c - '0') : (c - '0');
        return !__builtin_mul_overflow(value, 10, &value) &&
               !__builtin_add_overflow(value, digit, &value);
    };
    for (char c : whole) {
        if (!push(c)) return std::nullopt;
    }
    for (char c : fraction) {
        if (!push(c)) return std::nullopt;
    }
    for (std::size_t i = fraction.size(); i < static_cast<std::size_t>(places); ++i) {
        if (!push('0')) return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> whole_number(std::string_view decimal) {
    return scaled_whole(decimal, 0);
}

} // namespace bilumo::app::support::pricing
