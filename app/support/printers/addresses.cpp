#include "app/support/printers/addresses.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::support::printers {

namespace {

std::optional<std::array<int, 4>> parse_ipv4(std::string_view text) {
    std::array<int, 4> parts{};
    std::size_t at = 0;
    for (int index = 0; index < 4; ++index) {
        if (index > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        const std::size_t length = at - start;
        // No empty parts, no leading zeros (some resolvers read them as octal).
        if (length == 0 || length > 3 || (length > 1 && text[start] == '0')) return std::nullopt;
        int value = 0;
        std::from_chars(text.data() + start, text.data() + at, value);
        if (value > 255) return std::nullopt;
        parts[static_cast<std::size_t>(index)] = value;
    }
    if (at != text.size()) return std::nullopt;
    return parts;
}

bool is_local_ipv4(const std::array<int, 4>& a) {
    return a[0] == 10 || a[0] == 127 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) ||
           (a[0] == 192 && a[1] == 168);
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only the two IPv6 forms a shop uses: the loopback and unique local addresses (fc00::/7).
bool is_local_ipv6(std::string_view text) {
    if (text == "::1") return true;
    if (text.size() < 4 || text.find(':') == std::string_view::npos) return false;
    for (char c : text) {
        if (!is_hex(c) && c != ':') return false;
    }
    const auto first = text.substr(0, text.find(':'));
    if (first.size() != 4) return false;
    const char lead = static_cast<char>(first[0] | 0x20);
    return lead == 'f' &&
           (first[1] == 'c' || first[1] == 'C' || first[1] == 'd' || first[1] == 'D');
}

} // namespace

bool is_local_network_address(std::string_view address) {
    if (auto v4 = parse_ipv4(address)) return is_local_ipv4(*v4);
    return is_local_ipv6(address);
}

bool is_acceptable_printer_host(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (auto v4 = parse_ipv4(host)) return is_local_ipv4(*v4);
    bool all_digits_and_dots = true;
    std::size_t label = 0;
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-') return false;
        if (c == '-' && label == 0) return false;
        if (!digit) all_digits_and_dots = false;
        if (++label > 63) return false;
    }
    // "10.1" or "3232235777" would be read as numeric addresses by some resolvers.
    return label > 0 && !all_digits_and_dots;
}

} // namespace bilumo::app::support::printers
