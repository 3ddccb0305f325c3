#pragma once

#include "app/models/enums.hpp"

#include <cstdint>
#include <span>

namespace bilumo::app::models {

struct Outlet;
struct User;

// The permissions a role grants, in the order the screens list them (auth.permissions).
// Handlers ask for a permission, never for a role.
[[nodiscard]] std::span<const Permission> role_permissions(Role role);
[[nodiscard]] bool role_can(Role role, Permission permission);

// Only the owner works in every outlet of the business without being assigned to it.
[[nodiscard]] bool role_has_all_outlets(Role role);

// Position of the role in staff lists, owner first.
[[nodiscard]] int role_rank(Role role);

// Whether the user may see the outlet: it belongs to the user's business, and the user either
// has all outlets or is assigned to it (`assigned_outlet_ids`, the user's outlet_user rows).
// Callers answer a refusal as "not found", so another business's outlets look like missing ones.
[[nodiscard]] bool may_view_outlet(const User& user, const Outlet& outlet,
                                   std::span<const std::int64_t> assigned_outlet_ids);

} // namespace bilumo::app::models
