#pragma once

#include "app/events/order_events.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/database/transaction.hpp"
#include "framework/http/context.hpp"

namespace bilumo::app::events {

// Who hears an action's announcements: the publisher, the requesting connection to leave out, and
// where a failed hand-over is logged. Actions take this rather than the request.
struct Listeners {
    framework::broadcast::Publisher& publisher;
    std::string exclude_socket_id;
    std::function<void(std::string_view)> log;
};

// Every screen but the requester's (X-Socket-ID), logging to the application log.
[[nodiscard]] Listeners listeners_of(const framework::http::Context& context);

// Announces the event to the screens of its outlet once the transaction has committed, to every
// listener but the excluded connection. A rolled-back change announces nothing; a broadcast server
// that is down costs a log line, never the request.
void announce(bilumo::framework::database::Transaction& transaction, const Listeners& listeners,
              OrderEvent event);

// The same with the publisher and the excluded socket given directly.
void announce(bilumo::framework::database::Transaction& transaction,
              framework::broadcast::Publisher& publisher, OrderEvent event,
              std::string exclude_socket_id, std::function<void(std::string_view)> log = {});

} // namespace bilumo::app::events
