#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bilumo::framework::config {

// The application's whole environment: an ordered table of key/value texts built by the start-up.
// It is never copied into the process environment.
class Configuration {
  public:
    Configuration() = default;
    explicit Configuration(std::vector<std::pair<std::string, std::string>> entries)
        : entries_(std::move(entries)) {}

    void set(std::string key, std::string value);
    [[nodiscard]] std::optional<std::string> get(std::string_view key) const;
    [[nodiscard]] std::string get_or(std::string_view key, std::string_view fallback) const;
    // "true"/"1" (any case) are true; anything else, and absence, is false.
    [[nodiscard]] bool get_bool(std::string_view key) const;
    // The value as a port number; `fallback` when absent or not a valid port.
    [[nodiscard]] unsigned short get_port(std::string_view key, unsigned short fallback) const;

    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& entries() const {
        return entries_;
    }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

} // namespace bilumo::framework::config
