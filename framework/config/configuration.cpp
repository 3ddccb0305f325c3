/*
 * Stores settings as key/value texts in a vector and converts them only when they are read. Every
 * lookup is a linear scan through get(), which returns a copy of the first match, and the typed
 * getters turn a missing or unusable value into false or the caller's fallback.
 */
#include "framework/config/configuration.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace bilumo::framework::config {

void Configuration::set(std::string key, std::string value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

std::optional<std::string> Configuration::get(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) return entry.second;
    }
    return std::nullopt;
}

std::string Configuration::get_or(std::string_view key, std::string_view fallback) const {
    auto value = get(key);
    return value ? *value : std::string(fallback);
}

bool Configuration::get_bool(std::string_view key) const {
    auto value = get(key);
    if (!value) return false;
    std::string lower = *value;
    // The lambda takes unsigned char because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "true" || lower == "1";
}

unsigned short Configuration::get_port(std::string_view key, unsigned short fallback) const {
    auto value = get(key);
    if (!value || value->empty()) return fallback;
    unsigned port = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), port);
    // The whole text must be digits: "8080" gives 8080, while "80a", " 80" and "70000" give the
    // fallback.
    if (error != std::errc() || end != value->data() + value->size() || port > 65535)
        return fallback;
    return static_cast<unsigned short>(port);
}

} // namespace bilumo::framework::config
