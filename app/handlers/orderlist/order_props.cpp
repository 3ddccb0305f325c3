#include "app/handlers/orderlist/order_props.hpp"

#include "app/events/order_events.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace bilumo::app::handlers::orderlist {

namespace page = framework::page;

namespace {

// Every event name an order change can broadcast, in the variant's order, so a new kind of
// event is listened for without touching this list.
template <std::size_t... I> std::vector<std::string> all_event_names(std::index_sequence<I...>) {
    return {events::event_name(events::OrderEvent(std::in_place_index<I>))...};
}

std::vector<std::string> order_event_names() {
    return all_event_names(std::make_index_sequence<std::variant_size_v<events::OrderEvent>>());
}

// The channel as the page client names it: without the "private-" prefix, which the client adds
// from the channel's type.
page::Channel order_channel(std::int64_t outlet_id) {
    constexpr std::string_view kPrivatePrefix = "private-";
    std::string name = events::channel_of(events::OrderPlaced{outlet_id, 0, 0});
    if (std::string_view(name).starts_with(kPrivatePrefix)) name.erase(0, kPrivatePrefix.size());
    return {std::move(name), "private"};
}

} // namespace

page::Live order_live(std::span<const std::int64_t> outlet_ids) {
    page::Live live;
    const auto names = order_event_names();
    for (const std::int64_t outlet_id : outlet_ids) live.on(order_channel(outlet_id), names);
    return live;
}

page::Live order_live(std::int64_t outlet_id) {
    return order_live(std::span<const std::int64_t>(&outlet_id, 1));
}

} // namespace bilumo::app::handlers::orderlist
