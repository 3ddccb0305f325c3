/*
 * Builds the audit entries for order changes. Each builder starts from one shared helper that
 * fills in type, actor and time, then sets only the columns its kind of change has. Nothing is
 * stored here: the entry is returned by value for the caller to complete.
 */
#include "app/support/lifecycle/audit.hpp"

#include <utility>

namespace bilumo::app::support::lifecycle {
namespace {

using models::OrderEvent;
using models::OrderEventType;
using models::OrderStatus;

// Fields not set here keep what OrderEvent starts with, which is how a builder leaves a column
// out.
OrderEvent event(OrderEventType type, std::string actor, time::TimePoint now) {
    OrderEvent out;
    out.type = type;
    out.actor_name = std::move(actor);
    out.created_at = now;
    return out;
}

} // namespace

// The starting status goes in to_status alone; from_status is left untouched because the order had
// none before.
OrderEvent created_event(OrderStatus initial, std::string actor, time::TimePoint now) {
    auto out = event(OrderEventType::created, std::move(actor), now);
    out.to_status = initial;
    out.round = 1;
    return out;
}

OrderEvent items_added_event(std::int32_t round, std::string actor, time::TimePoint now) {
    auto out = event(OrderEventType::items_added, std::move(actor), now);
    out.round = round;
    return out;
}

// Both statuses have the same type, so swapped arguments would compile and record the move
// backwards.
OrderEvent status_changed_event(std::int32_t round, OrderStatus from, OrderStatus to,
                                std::string actor, time::TimePoint now) {
    auto out = event(OrderEventType::status_changed, std::move(actor), now);
    out.from_status = from;
    out.to_status = to;
    out.round = round;
    return out;
}

OrderEvent payment_recorded_event(std::string actor, time::TimePoint now) {
    return event(OrderEventType::payment_recorded, std::move(actor), now);
}

// No round is set, as the statuses here are the order's own. reason and actor are both strings, so
// their order in a call needs care.
OrderEvent cancelled_event(OrderStatus from, std::string reason, std::string actor,
                           time::TimePoint now) {
    auto out = event(OrderEventType::cancelled, std::move(actor), now);
    out.from_status = from;
    out.to_status = OrderStatus::cancelled;
    out.reason = std::move(reason);
    return out;
}

} // namespace bilumo::app::support::lifecycle
