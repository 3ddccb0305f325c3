#pragma once

#include "app/models/category.hpp"
#include "app/models/device.hpp"
#include "app/models/item.hpp"
#include "app/models/modifier_group.hpp"
#include "app/models/order_source.hpp"
#include "app/models/outlet.hpp"
#include "app/models/relation.hpp"
#include "app/models/user.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

// The tenant. Its orders are deliberately not a relation here: they are never sent with it.
struct Business {
    std::int64_t id = 0;
    std::string name;
    std::string address; // column default ""
    std::optional<std::string> whatsapp;
    std::optional<std::string> logo_path; // sent as logo_url
    std::string locale;                   // column default "id"
    std::string timezone;                 // column default "Asia/Jakarta"
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;

    HasMany<Outlet> outlets;
    HasMany<User> users;
    HasMany<Device> devices;
    HasMany<Category> categories;
    HasMany<Item> items;
    HasMany<ModifierGroup> modifier_groups;
    HasMany<OrderSource> order_sources;
};

[[nodiscard]] boost::json::object to_json(const Business& business);

} // namespace bilumo::app::models
