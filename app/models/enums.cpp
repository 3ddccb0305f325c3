/*
 * Converts the domain's enumerations to their stored strings and back. Both directions share one
 * table of names per enumeration: name_of uses the enumerator's value as the index, and parse
 * searches the table and casts the index it finds back to the enumerator. That works only while
 * the enumerators run 0, 1, 2, ... in table order, so compile-time checks compare each list of
 * values with its table.
 */
#include "app/models/enums.hpp"

#include <cstddef>

namespace bilumo::app::models {

namespace {

// Stored names, indexed by enumerator value.
constexpr std::array<std::string_view, 3> kOrderTypeNames{"dine_in", "takeaway", "delivery"};
// Changing a string in one of these tables changes both what is written and what is accepted, so
// rows that hold the old spelling would parse to none.
constexpr std::array<std::string_view, 5> kOrderStatusNames{"new", "preparing", "ready",
                                                            "completed", "cancelled"};
constexpr std::array<std::string_view, 3> kPaymentStatusNames{"unpaid", "paid", "refunded"};
constexpr std::array<std::string_view, 6> kPaymentMethodNames{"cash",    "qris", "bank_transfer",
                                                              "ewallet", "card", "marketplace"};
constexpr std::array<std::string_view, 5> kPaymentRecordStatusNames{"pending", "succeeded",
                                                                    "failed", "voided", "refunded"};
constexpr std::array<std::string_view, 5> kOrderEventTypeNames{
    "created", "status_changed", "items_added", "payment_recorded", "cancelled"};
constexpr std::array<std::string_view, 8> kCategoryColorNames{"blue",   "teal", "green",  "amber",
                                                              "orange", "rose", "violet", "slate"};
constexpr std::array<std::string_view, 4> kRoleNames{"owner", "manager", "cashier", "kitchen"};
constexpr std::array<std::string_view, 12> kPermissionNames{
    "pos.use",         "orders.view",  "orders.updateStatus", "orders.cancel",
    "payments.record", "kitchen.view", "menu.manage",         "menu.availability",
    "reports.view",    "staff.manage", "settings.manage",     "device.manage",
};

// The name tables are indexed by enumerator value, so each `kAll...` list must be 0, 1, 2, ...
// and exactly as long as its table.
template <class Enum, std::size_t N, std::size_t M>
constexpr bool matches(const std::array<Enum, N>& all,
                       const std::array<std::string_view, M>& /*names*/) {
    // Only the length of the table is used. With a sixth name in the table but still five values
    // in the list, N is 5 and M is 6, and the build stops. A new enumerator therefore has to go
    // into both.
    if (N != M) return false;
    for (std::size_t i = 0; i < N; ++i) {
        // Catches a list in the wrong order: with takeaway listed first, all[0] would be 1 and not
        // 0. The strings are not looked at, so their order in the table has to be kept by hand.
        if (static_cast<std::size_t>(all[i]) != i) return false;
    }
    return true;
}

// Nothing else ties a list to its table, so a new enumeration needs its own line here.
static_assert(matches(kAllOrderTypes, kOrderTypeNames));
static_assert(matches(kAllOrderStatuses, kOrderStatusNames));
static_assert(matches(kAllPaymentStatuses, kPaymentStatusNames));
static_assert(matches(kAllPaymentMethods, kPaymentMethodNames));
static_assert(matches(kAllPaymentRecordStatuses, kPaymentRecordStatusNames));
static_assert(matches(kAllOrderEventTypes, kOrderEventTypeNames));
static_assert(matches(kAllCategoryColors, kCategoryColorNames));
static_assert(matches(kAllRoles, kRoleNames));
static_assert(matches(kAllPermissions, kPermissionNames));

template <class Enum, std::size_t N>
std::string_view name_of(Enum value, const std::array<std::string_view, N>& names) {
    auto index = static_cast<std::size_t>(value);
    // A value outside the table, which a cast from an integer can produce, gives an empty view
    // instead of a read past the end. A negative one becomes a huge size_t and fails the same
    // test. The views point at string literals, so they stay valid for the whole run.
    return index < N ? names[index] : std::string_view{};
}

template <class Enum, std::size_t N>
std::optional<Enum> parse(std::string_view text, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        // For example, "orders.cancel" is found at index 3, which is Permission::orders_cancel.
        if (names[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

} // namespace

// The overloads share one name so that templates can call to_string on each enumeration; the
// argument's type picks the table.
std::string_view to_string(OrderType value) {
    return name_of(value, kOrderTypeNames);
}
std::string_view to_string(OrderStatus value) {
    return name_of(value, kOrderStatusNames);
}
std::string_view to_string(PaymentStatus value) {
    return name_of(value, kPaymentStatusNames);
}
std::string_view to_string(PaymentMethod value) {
    return name_of(value, kPaymentMethodNames);
}
std::string_view to_string(PaymentRecordStatus value) {
    return name_of(value, kPaymentRecordStatusNames);
}
std::string_view to_string(OrderEventType value) {
    return name_of(value, kOrderEventTypeNames);
}
std::string_view to_string(CategoryColor value) {
    return name_of(value, kCategoryColorNames);
}
std::string_view to_string(Role value) {
    return name_of(value, kRoleNames);
}
std::string_view to_string(Permission value) {
    return name_of(value, kPermissionNames);
}

// Functions cannot be overloaded on their return type alone, hence a separate name for each
// enumeration. The type is spelled out because parse cannot deduce it from its arguments.
std::optional<OrderType> parse_order_type(std::string_view text) {
    return parse<OrderType>(text, kOrderTypeNames);
}
std::optional<OrderStatus> parse_order_status(std::string_view text) {
    return parse<OrderStatus>(text, kOrderStatusNames);
}
std::optional<PaymentStatus> parse_payment_status(std::string_view text) {
    return parse<PaymentStatus>(text, kPaymentStatusNames);
}
std::optional<PaymentMethod> parse_payment_method(std::string_view text) {
    return parse<PaymentMethod>(text, kPaymentMethodNames);
}
// "refunded" stands in two tables: it is index 4 here but index 2 in parse_payment_status, so the
// caller must choose the function that fits the field.
std::optional<PaymentRecordStatus> parse_payment_record_status(std::string_view text) {
    return parse<PaymentRecordStatus>(text, kPaymentRecordStatusNames);
}
std::optional<OrderEventType> parse_order_event_type(std::string_view text) {
    return parse<OrderEventType>(text, kOrderEventTypeNames);
}
std::optional<CategoryColor> parse_category_color(std::string_view text) {
    return parse<CategoryColor>(text, kCategoryColorNames);
}
std::optional<Role> parse_role(std::string_view text) {
    return parse<Role>(text, kRoleNames);
}
std::optional<Permission> parse_permission(std::string_view text) {
    return parse<Permission>(text, kPermissionNames);
}

} // namespace bilumo::app::models
