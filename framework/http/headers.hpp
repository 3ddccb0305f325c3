#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bilumo::framework::http {

// True when the two names are equal ignoring ASCII case, as header names compare.
[[nodiscard]] bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept;

struct Header {
    std::string name;
    std::string value;
};

// Header fields in the order they were received or added. Repeated names are kept as separate
// entries (Set-Cookie must never be folded); lookups ignore the case of the name.
class Headers {
  public:
    using const_iterator = std::vector<Header>::const_iterator;

    // The first value of the name, if any.
    [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
    // Every value of the name, in order.
    [[nodiscard]] std::vector<std::string_view> get_all(std::string_view name) const;
    [[nodiscard]] bool contains(std::string_view name) const { return get(name).has_value(); }

    // Appends a field, keeping any earlier ones of the same name.
    void add(std::string name, std::string value);
    // Replaces every field of the name by one, at the position of the first.
    void set(std::string_view name, std::string value);
    // Removes every field of the name; returns how many there were.
    std::size_t remove(std::string_view name);

    [[nodiscard]] std::size_t size() const noexcept { return fields_.size(); }
    [[nodiscard]] bool empty() const noexcept { return fields_.empty(); }
    [[nodiscard]] const_iterator begin() const noexcept { return fields_.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return fields_.end(); }

  private:
    std::vector<Header> fields_;
};

// True when a comma-separated header value (Connection, Cache-Control, ...) lists the token,
// ignoring case and surrounding spaces.
[[nodiscard]] bool has_token(std::string_view list, std::string_view token) noexcept;

} // namespace bilumo::framework::http
