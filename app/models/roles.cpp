/*
 * Holds the permission table for each role and answers access questions from it. role_can searches
 * the list that role_permissions returns, so the arrays are the one place where a grant is
 * changed. Access to an outlet is decided separately, from the business, the role and the user's
 * assignments.
 */
#include "app/models/roles.hpp"

#include "app/models/outlet.hpp"
#include "app/models/user.hpp"

#include <algorithm>
#include <array>

namespace bilumo::app::models {

namespace {

using P = Permission;

// The order of entries is visible to callers and pinned by the tests, so a new permission has to
// go in at its listing position.
constexpr std::array kOwnerPermissions{
    P::pos_use,         P::orders_view,  P::orders_update_status, P::orders_cancel,
    P::payments_record, P::kitchen_view, P::menu_manage,          P::menu_availability,
    P::reports_view,    P::staff_manage, P::settings_manage,      P::device_manage,
};
// A manager is an owner without staff and settings management.
constexpr std::array kManagerPermissions{
    P::pos_use,      P::orders_view, P::orders_update_status, P::orders_cancel, P::payments_record,
    P::kitchen_view, P::menu_manage, P::menu_availability,    P::reports_view,  P::device_manage,
};
constexpr std::array kCashierPermissions{
    P::pos_use, P::orders_view, P::orders_update_status, P::orders_cancel, P::payments_record,
};
constexpr std::array kKitchenPermissions{P::kitchen_view, P::orders_update_status};

} // namespace

std::span<const Permission> role_permissions(Role role) {
    switch (role) {
    case Role::owner:
        return kOwnerPermissions;
    case Role::manager:
        return kManagerPermissions;
    case Role::cashier:
        return kCashierPermissions;
    case Role::kitchen:
        return kKitchenPermissions;
    }
    // A value outside the enum gets an empty span, so role_can refuses everything for it.
    return {};
}

bool role_can(Role role, Permission permission) {
    auto granted = role_permissions(role);
    return std::find(granted.begin(), granted.end(), permission) != granted.end();
}

bool role_has_all_outlets(Role role) {
    return role == Role::owner;
}

int role_rank(Role role) {
    // The rank is the enumerator's value, so reordering Role reorders the lists.
    return static_cast<int>(role);
}

bool may_view_outlet(const User& user, const Outlet& outlet,
                     std::span<const std::int64_t> assigned_outlet_ids) {
    // Comes first so that neither the owner role nor a stray assignment can reach into another
    // business.
    if (outlet.business_id != user.business_id) return false;
    if (role_has_all_outlets(user.role)) return true;
    return std::find(assigned_outlet_ids.begin(), assigned_outlet_ids.end(), outlet.id) !=
           assigned_outlet_ids.end();
}

} // namespace bilumo::app::models
