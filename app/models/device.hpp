#pragma once

#include "app/models/outlet.hpp"
#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::models {

// A browser paired as a shared terminal of one outlet. Only the token's hash is kept, and it is
// never sent.
struct Device {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::int64_t outlet_id = 0;
    std::string name;
    std::string token_hash; // hidden
    std::optional<time::TimePoint> last_seen_at;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;

    BelongsTo<Outlet> outlet;
};

[[nodiscard]] boost::json::object to_json(const Device& device);

// SHA-256 of the token's bytes as 64 lower-case hexadecimal characters, as stored in token_hash.
[[nodiscard]] std::string hash_device_token(std::string_view token);

} // namespace bilumo::app::models
