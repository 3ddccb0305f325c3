#pragma once

#include <optional>
#include <vector>

#include "app/models/business.hpp"
#include "app/models/device.hpp"
#include "app/models/enums.hpp"
#include "app/models/outlet.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"

namespace bilumo::app::middleware {

// The context of a signed-in screen: the user's business, the outlet being worked in, the outlets
// the user may use and, on a shared terminal, its device.
struct Workspace {
    models::Business business;
    models::Outlet outlet;
    std::vector<models::Outlet> outlets;
    std::optional<models::Device> device;
};

// Session keys the workspace reads and writes.
inline constexpr const char* kOutletKey = "outlet_id";
inline constexpr const char* kDeviceKey = "device_id";
// The cookie that marks a browser as a paired shared terminal.
inline constexpr const char* kDeviceCookie = "bilumo_device";

// Builds the workspace (after authenticate), shares its props and continues; signs out a terminal
// session whose device is gone; 403 NO_OUTLET for a user without any accessible outlet.
[[nodiscard]] framework::http::Response workspace(framework::http::Context& context,
                                                  const framework::http::Next& next);

// Shares `menuCounts` (items, categories, modifier groups of the business) and continues.
[[nodiscard]] framework::http::Response menu_tabs(framework::http::Context& context,
                                                  const framework::http::Next& next);

// The workspace of this request; only inside the workspace group.
[[nodiscard]] const Workspace& workspace_of(const framework::http::Context& context);

// The device this browser is paired as (by its cookie), loaded with its outlet, when that outlet
// is active; none otherwise.
[[nodiscard]] Result<std::optional<models::Device>>
paired_device(framework::http::Context& context);

// Whether the signed-in user's role grants the permission.
[[nodiscard]] bool can(const framework::http::Context& context, models::Permission permission);

} // namespace bilumo::app::middleware
