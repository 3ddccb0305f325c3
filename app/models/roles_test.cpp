/*
 * Pins the permission table and the rules built on it. The expected lists are written out in full
 * for each role, so a permission that is added, lost or moved fails a test. The remaining tests
 * check that role_can agrees with the table, that the owner stands apart in outlet access and
 * rank, and how may_view_outlet weighs business, role and assignment.
 */
#include "app/models/roles.hpp"

#include "app/models/outlet.hpp"
#include "app/models/user.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bilumo::app::models {
namespace {

// Turns the permissions into their text, so the comparisons below check the permission names as
// well as the grants and their order.
std::vector<std::string> names(Role role) {
    std::vector<std::string> out;
    for (Permission permission : role_permissions(role)) out.emplace_back(to_string(permission));
    return out;
}

using Names = std::vector<std::string>;

TEST(RolePermissions, PermissionTableInListingOrder) {
    EXPECT_EQ(names(Role::owner),
              (Names{"pos.use", "orders.view", "orders.updateStatus", "orders.cancel",
                     "payments.record", "kitchen.view", "menu.manage", "menu.availability",
                     "reports.view", "staff.manage", "settings.manage", "device.manage"}));
    EXPECT_EQ(names(Role::manager),
              (Names{"pos.use", "orders.view", "orders.updateStatus", "orders.cancel",
                     "payments.record", "kitchen.view", "menu.manage", "menu.availability",
                     "reports.view", "device.manage"}));
    EXPECT_EQ(names(Role::cashier), (Names{"pos.use", "orders.view", "orders.updateStatus",
                                           "orders.cancel", "payments.record"}));
    EXPECT_EQ(names(Role::kitchen), (Names{"kitchen.view", "orders.updateStatus"}));
}

TEST(RolePermissions, CanAgreesWithTheTable) {
    // Tries every pair of role and permission, so it catches a wrong refusal as well as a wrong
    // grant. The names printed on failure tell which pair disagreed.
    for (Role role : kAllRoles) {
        auto granted = role_permissions(role);
        for (Permission permission : kAllPermissions) {
            bool listed = std::find(granted.begin(), granted.end(), permission) != granted.end();
            EXPECT_EQ(role_can(role, permission), listed)
                << to_string(role) << " " << to_string(permission);
        }
    }
    // The refusals the screens rely on.
    EXPECT_FALSE(role_can(Role::kitchen, Permission::menu_manage));
    // These two are exactly what separates a manager from an owner in the table.
    EXPECT_FALSE(role_can(Role::manager, Permission::staff_manage));
    EXPECT_FALSE(role_can(Role::manager, Permission::settings_manage));
    EXPECT_FALSE(role_can(Role::cashier, Permission::kitchen_view));
}

TEST(RolePermissions, OnlyOwnersHaveAllOutletsAndRankFirst) {
    EXPECT_TRUE(role_has_all_outlets(Role::owner));
    EXPECT_FALSE(role_has_all_outlets(Role::manager));
    EXPECT_FALSE(role_has_all_outlets(Role::cashier));
    EXPECT_FALSE(role_has_all_outlets(Role::kitchen));
    // Compares neighbours only; together the three checks fix the whole order of owner, manager,
    // cashier and kitchen without relying on the actual numbers.
    EXPECT_LT(role_rank(Role::owner), role_rank(Role::manager));
    EXPECT_LT(role_rank(Role::manager), role_rank(Role::cashier));
    EXPECT_LT(role_rank(Role::cashier), role_rank(Role::kitchen));
}

TEST(RolePermissions, MayViewOutlet) {
    struct Case {
        const char* name;
        Role role;
        // The user is always in business 1, so a 2 here makes the outlet foreign.
        std::int64_t outlet_business;
        std::vector<std::int64_t> assigned;
        bool allowed;
    };
    const std::int64_t kOutlet = 10;
    // The assigned lists mix in other ids such as 9 and 11, so having some assignment is not
    // enough; the outlet's own id, 10, has to be among them. The manager row shows that wide
    // permissions do not bring access to outlets.
    const Case cases[] = {
        {"owner without assignments", Role::owner, 1, {}, true},
        {"owner, other business", Role::owner, 2, {}, false},
        {"cashier assigned", Role::cashier, 1, {9, kOutlet}, true},
        {"cashier not assigned", Role::cashier, 1, {9, 11}, false},
        {"manager without assignments", Role::manager, 1, {}, false},
        // An assignment row cannot open another business's outlet.
        {"kitchen assigned, other business", Role::kitchen, 2, {kOutlet}, false},
    };
    for (const Case& c : cases) {
        User user;
        user.business_id = 1;
        user.role = c.role;
        Outlet outlet;
        outlet.id = kOutlet;
        outlet.business_id = c.outlet_business;
        // The case name is printed on failure, since the loop runs all rows through this one
        // check.
        EXPECT_EQ(may_view_outlet(user, outlet, c.assigned), c.allowed) << c.name;
    }
}

} // namespace
} // namespace bilumo::app::models
