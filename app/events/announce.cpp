/*
 * Ties live updates to the database: an order event is handed to the publisher from a commit hook,
 * so screens hear only of stored changes. The request supplies the connection to skip and the log.
 */
#include "app/events/announce.hpp"

#include "app/services/app_context.hpp"

#include <boost/json/serialize.hpp>

namespace bilumo::app::events {

void announce(bilumo::framework::database::Transaction& transaction,
              framework::broadcast::Publisher& publisher, OrderEvent event,
              std::string exclude_socket_id, std::function<void(std::string_view)> log) {
    // The publisher is held by reference and must outlive the commit; the other values move into
    // the hook because the parameters are gone by then.
    transaction.after_commit([&publisher, event = std::move(event),
                              exclude = std::move(exclude_socket_id), log = std::move(log)] {
        auto queued = publisher.publish({channel_of(event)}, event_name(event),
                                        boost::json::serialize(payload_of(event)), exclude);
        // The log may be an empty function, and calling that would throw.
        if (!queued && log) log("live update not sent: " + queued.error().message());
    });
}

Listeners listeners_of(const framework::http::Context& context) {
    const auto& app = services::app(context);
    auto& log = app.log;
    return {app.publisher, std::string(context.request().header("X-Socket-ID").value_or("")),
            [&log](std::string_view line) { log.warning(line); }};
}

void announce(bilumo::framework::database::Transaction& transaction, const Listeners& listeners,
              OrderEvent event) {
    announce(transaction, listeners.publisher, std::move(event), listeners.exclude_socket_id,
             listeners.log);
}

} // namespace bilumo::app::events
