#pragma once

#include <array>
#include <optional>
#include <string_view>

// The string enumerations of the domain. Members are spelled as their stored strings; where that
// is not a legal C++ identifier, a keyword gains a trailing underscore (`new_`) and a dotted
// permission becomes snake case (`orders.updateStatus` is `orders_update_status`). Each
// enumeration lists its members in canonical order, and `kAll...` holds them in that order.
namespace bilumo::app::models {

enum class OrderType { dine_in, takeaway, delivery };
inline constexpr std::array kAllOrderTypes{OrderType::dine_in, OrderType::takeaway,
                                           OrderType::delivery};

// An order's status; a round uses the first four, whose order is the order of work.
enum class OrderStatus { new_, preparing, ready, completed, cancelled };
inline constexpr std::array kAllOrderStatuses{OrderStatus::new_, OrderStatus::preparing,
                                              OrderStatus::ready, OrderStatus::completed,
                                              OrderStatus::cancelled};

enum class PaymentStatus { unpaid, paid, refunded };
inline constexpr std::array kAllPaymentStatuses{PaymentStatus::unpaid, PaymentStatus::paid,
                                                PaymentStatus::refunded};

enum class PaymentMethod { cash, qris, bank_transfer, ewallet, card, marketplace };
inline constexpr std::array kAllPaymentMethods{
    PaymentMethod::cash,    PaymentMethod::qris, PaymentMethod::bank_transfer,
    PaymentMethod::ewallet, PaymentMethod::card, PaymentMethod::marketplace};

// The status of one payment record (not of the order).
enum class PaymentRecordStatus { pending, succeeded, failed, voided, refunded };
inline constexpr std::array kAllPaymentRecordStatuses{
    PaymentRecordStatus::pending, PaymentRecordStatus::succeeded, PaymentRecordStatus::failed,
    PaymentRecordStatus::voided, PaymentRecordStatus::refunded};

enum class OrderEventType { created, status_changed, items_added, payment_recorded, cancelled };
inline constexpr std::array kAllOrderEventTypes{
    OrderEventType::created, OrderEventType::status_changed, OrderEventType::items_added,
    OrderEventType::payment_recorded, OrderEventType::cancelled};

enum class CategoryColor { blue, teal, green, amber, orange, rose, violet, slate };
inline constexpr std::array kAllCategoryColors{
    CategoryColor::blue,   CategoryColor::teal, CategoryColor::green,  CategoryColor::amber,
    CategoryColor::orange, CategoryColor::rose, CategoryColor::violet, CategoryColor::slate};

// The canonical order also ranks staff lists, owner first.
enum class Role { owner, manager, cashier, kitchen };
inline constexpr std::array kAllRoles{Role::owner, Role::manager, Role::cashier, Role::kitchen};

enum class Permission {
    pos_use,
    orders_view,
    orders_update_status,
    orders_cancel,
    payments_record,
    kitchen_view,
    menu_manage,
    menu_availability,
    reports_view,
    staff_manage,
    settings_manage,
    device_manage,
};
inline constexpr std::array kAllPermissions{
    Permission::pos_use,       Permission::orders_view,       Permission::orders_update_status,
    Permission::orders_cancel, Permission::payments_record,   Permission::kitchen_view,
    Permission::menu_manage,   Permission::menu_availability, Permission::reports_view,
    Permission::staff_manage,  Permission::settings_manage,   Permission::device_manage,
};

// Stored and sent form of each value.
[[nodiscard]] std::string_view to_string(OrderType value);
[[nodiscard]] std::string_view to_string(OrderStatus value);
[[nodiscard]] std::string_view to_string(PaymentStatus value);
[[nodiscard]] std::string_view to_string(PaymentMethod value);
[[nodiscard]] std::string_view to_string(PaymentRecordStatus value);
[[nodiscard]] std::string_view to_string(OrderEventType value);
[[nodiscard]] std::string_view to_string(CategoryColor value);
[[nodiscard]] std::string_view to_string(Role value);
[[nodiscard]] std::string_view to_string(Permission value);

// Exact, case-sensitive parsing of the stored form; anything else is none.
[[nodiscard]] std::optional<OrderType> parse_order_type(std::string_view text);
[[nodiscard]] std::optional<OrderStatus> parse_order_status(std::string_view text);
[[nodiscard]] std::optional<PaymentStatus> parse_payment_status(std::string_view text);
[[nodiscard]] std::optional<PaymentMethod> parse_payment_method(std::string_view text);
[[nodiscard]] std::optional<PaymentRecordStatus> parse_payment_record_status(std::string_view text);
[[nodiscard]] std::optional<OrderEventType> parse_order_event_type(std::string_view text);
[[nodiscard]] std::optional<CategoryColor> parse_category_color(std::string_view text);
[[nodiscard]] std::optional<Role> parse_role(std::string_view text);
[[nodiscard]] std::optional<Permission> parse_permission(std::string_view text);

// True for `new`, `preparing` and `ready`: the order still needs work.
[[nodiscard]] constexpr bool is_active(OrderStatus status) {
    return status == OrderStatus::new_ || status == OrderStatus::preparing ||
           status == OrderStatus::ready;
}

} // namespace bilumo::app::models
