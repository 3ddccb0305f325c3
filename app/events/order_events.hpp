#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <boost/json/object.hpp>

namespace bilumo::app::events {

// What the screens of an outlet hear about an order change: identifiers only, so a listener
// reloads what it shows and the order of arrival never matters.
struct OrderPlaced {
    std::int64_t outlet_id = 0;
    std::int64_t order_id = 0;
    std::int64_t number = 0;
};
struct ItemsAdded {
    std::int64_t outlet_id = 0;
    std::int64_t order_id = 0;
    std::int64_t number = 0;
    std::int64_t round = 0;
};
struct OrderUpdated {
    std::int64_t outlet_id = 0;
    std::int64_t order_id = 0;
    std::int64_t number = 0;
};
struct OrderCancelled {
    std::int64_t outlet_id = 0;
    std::int64_t order_id = 0;
    std::int64_t number = 0;
    std::string reason;
};

using OrderEvent = std::variant<OrderPlaced, ItemsAdded, OrderUpdated, OrderCancelled>;

// The event's name on the wire ("OrderPlaced", ...).
[[nodiscard]] std::string event_name(const OrderEvent& event);
// The private channel of the event's outlet: "private-outlets.<id>.orders".
[[nodiscard]] std::string channel_of(const OrderEvent& event);
// The payload (the outlet id is not part of it).
[[nodiscard]] boost::json::object payload_of(const OrderEvent& event);

} // namespace bilumo::app::events
