/*
 * Turns an order event into the three parts of a broadcast: its name, its channel and its JSON
 * payload. Each function visits the variant and keeps no state. The outlet id goes into the
 * channel alone, while the payload identifies the order.
 */
#include "app/events/order_events.hpp"

namespace bilumo::app::events {

namespace {

// Merges several lambdas into one visitor by inheriting their call operators. An event type added
// to the variant without a matching lambda fails to compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

std::string event_name(const OrderEvent& event) {
    return std::visit(
        Overloaded{[](const OrderPlaced&) { return std::string("OrderPlaced"); },
                   [](const ItemsAdded&) { return std::string("ItemsAdded"); },
                   [](const OrderUpdated&) { return std::string("OrderUpdated"); },
                   [](const OrderCancelled&) { return std::string("OrderCancelled"); }},
        event);
}

std::string channel_of(const OrderEvent& event) {
    // The generic lambda serves every alternative, so each event type needs an outlet_id; outlet 3
    // gives "private-outlets.3.orders".
    std::int64_t outlet = std::visit([](const auto& e) { return e.outlet_id; }, event);
    return "private-outlets." + std::to_string(outlet) + ".orders";
}

boost::json::object payload_of(const OrderEvent& event) {
    // All branches must return the same type, which std::visit requires, so each builds a whole
    // object.
    return std::visit(
        Overloaded{[](const OrderPlaced& e) {
                       return boost::json::object{{"order_id", e.order_id}, {"number", e.number}};
                   },
                   [](const ItemsAdded& e) {
                       return boost::json::object{
                           {"order_id", e.order_id}, {"number", e.number}, {"round", e.round}};
                   },
                   [](const OrderUpdated& e) {
                       return boost::json::object{{"order_id", e.order_id}, {"number", e.number}};
                   },
                   [](const OrderCancelled& e) {
                       return boost::json::object{
                           {"order_id", e.order_id}, {"number", e.number}, {"reason", e.reason}};
                   }},
        event);
}

} // namespace bilumo::app::events
