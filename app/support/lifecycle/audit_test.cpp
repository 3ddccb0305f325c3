/*
 * Runs one table of order events through a shared set of checks, so each builder is tested both
 * for the columns it fills and for those it must leave empty. A row pairs an event, built in
 * place, with the values expected in it, and the loop compares them field by field. Actor and time
 * are the same in every row, so they are checked against constants and kept out of the table.
 */
#include "app/support/lifecycle/audit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::support::lifecycle {
namespace {

using models::OrderEvent;
using models::OrderEventType;
using models::OrderStatus;

const time::TimePoint kNow = time::TimePoint{} + std::chrono::seconds(1'773'456'000);

TEST(AuditEvents, EachChangeRecordsItsOwnColumns) {
    struct Case {
        OrderEvent event;
        OrderEventType type;
        std::optional<OrderStatus> from;
        std::optional<OrderStatus> to;
        std::optional<std::int32_t> round;
        std::optional<std::string> reason;
    };
    // The cancelled row passes in just the old status, so its new status must come from the
    // builder itself.
    const std::vector<Case> cases = {
        {created_event(OrderStatus::ready, "Sari", kNow), OrderEventType::created, std::nullopt,
         OrderStatus::ready, 1, std::nullopt},
        {items_added_event(3, "Sari", kNow), OrderEventType::items_added, std::nullopt,
         std::nullopt, 3, std::nullopt},
        {status_changed_event(2, OrderStatus::preparing, OrderStatus::new_, "Sari", kNow),
         OrderEventType::status_changed, OrderStatus::preparing, OrderStatus::new_, 2,
         std::nullopt},
        {payment_recorded_event("Sari", kNow), OrderEventType::payment_recorded, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {cancelled_event(OrderStatus::completed, "Salah input", "Sari", kNow),
         OrderEventType::cancelled, OrderStatus::completed, OrderStatus::cancelled, std::nullopt,
         "Salah input"},
    };
    for (const auto& c : cases) {
        // Names the event type in failure output, since the rows share the same assertions.
        SCOPED_TRACE(std::string(models::to_string(c.type)));
        EXPECT_EQ(c.event.type, c.type);
        EXPECT_EQ(c.event.from_status, c.from);
        EXPECT_EQ(c.event.to_status, c.to);
        EXPECT_EQ(c.event.round, c.round);
        EXPECT_EQ(c.event.reason, c.reason);
        EXPECT_EQ(c.event.actor_name, "Sari");
        EXPECT_EQ(c.event.created_at, kNow);
    }
}

} // namespace
} // namespace bilumo::app::support::lifecycle
