/*
 * Fixes the stored spelling of the enumerations, the strictness of parsing and the set of active
 * statuses. round_trip turns each value into its name and back, then returns the names so that the
 * caller can compare them with a written-out list. Those lists are independent of the tables under
 * test, so a renamed or swapped string fails here even though the compile-time checks accept it.
 */
#include "app/models/enums.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bilumo::app::models {
namespace {

// Every value survives to_string → parse, and the stored names come out in canonical order.
template <class Enum, std::size_t N, class Parse>
std::vector<std::string> round_trip(const std::array<Enum, N>& all, Parse parse) {
    std::vector<std::string> names;
    for (Enum value : all) {
        std::string_view name = to_string(value);
        auto parsed = parse(name);
        // EXPECT lets the loop finish and still return the full list; ASSERT does not compile in a
        // function that returns a value.
        EXPECT_EQ(parsed, std::optional<Enum>(value)) << name;
        names.emplace_back(name);
    }
    return names;
}

using Names = std::vector<std::string>;

TEST(RecordEnums, StoredNamesInCanonicalOrderRoundTrip) {
    // The parentheses around the expected list keep the macro from splitting it at its commas.
    EXPECT_EQ(round_trip(kAllOrderTypes, parse_order_type),
              (Names{"dine_in", "takeaway", "delivery"}));
    EXPECT_EQ(round_trip(kAllOrderStatuses, parse_order_status),
              (Names{"new", "preparing", "ready", "completed", "cancelled"}));
    EXPECT_EQ(round_trip(kAllPaymentStatuses, parse_payment_status),
              (Names{"unpaid", "paid", "refunded"}));
    EXPECT_EQ(round_trip(kAllPaymentMethods, parse_payment_method),
              (Names{"cash", "qris", "bank_transfer", "ewallet", "card", "marketplace"}));
    EXPECT_EQ(round_trip(kAllPaymentRecordStatuses, parse_payment_record_status),
              (Names{"pending", "succeeded", "failed", "voided", "refunded"}));
    EXPECT_EQ(round_trip(kAllOrderEventTypes, parse_order_event_type),
              (Names{"created", "status_changed", "items_added", "payment_recorded", "cancelled"}));
    EXPECT_EQ(round_trip(kAllCategoryColors, parse_category_color),
              (Names{"blue", "teal", "green", "amber", "orange", "rose", "violet", "slate"}));
    EXPECT_EQ(round_trip(kAllRoles, parse_role), (Names{"owner", "manager", "cashier", "kitchen"}));
    EXPECT_EQ(round_trip(kAllPermissions, parse_permission),
              (Names{"pos.use", "orders.view", "orders.updateStatus", "orders.cancel",
                     "payments.record", "kitchen.view", "menu.manage", "menu.availability",
                     "reports.view", "staff.manage", "settings.manage", "device.manage"}));
}

TEST(RecordEnums, ParsingIsExact) {
    // The C++ spelling of a member is not its stored form, and case or spaces never match.
    for (const char* text : {"new_", "New", " new", "NEW", ""}) {
        // The quotes in the message make a leading space or an empty text visible.
        EXPECT_FALSE(parse_order_status(text).has_value()) << '"' << text << '"';
    }
    // Two near misses for "orders.updateStatus": the C++ spelling, and the dotted form with a
    // lower-case s.
    EXPECT_FALSE(parse_permission("orders_update_status").has_value());
    EXPECT_FALSE(parse_permission("orders.updatestatus").has_value());
    // Unknown words give none and do not fall back to a first or default value.
    EXPECT_FALSE(parse_role("admin").has_value());
    EXPECT_FALSE(parse_payment_method("bogus").has_value());
}

TEST(RecordEnums, OnlyUnfinishedStatusesAreActive) {
    // Lists all five statuses. A new one would count as inactive until is_active names it, so it
    // needs a line here as well.
    EXPECT_TRUE(is_active(OrderStatus::new_));
    EXPECT_TRUE(is_active(OrderStatus::preparing));
    EXPECT_TRUE(is_active(OrderStatus::ready));
    EXPECT_FALSE(is_active(OrderStatus::completed));
    EXPECT_FALSE(is_active(OrderStatus::cancelled));
}

} // namespace
} // namespace bilumo::app::models
