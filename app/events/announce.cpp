#include "app/events/announce.hpp"

#include "app/services/app_context.hpp"

#include <boost/json/serialize.hpp>

namespace bilumo::app::events {

void announce(bilumo::framework::database::Transaction& transaction,
              framework::broadcast::Publisher& publisher, OrderEvent event,
              std::string exclude_socket_id, std::function<void(std::string_view)> log) {
    transaction.after_commit([&publisher, event = std::move(event),
                              exclude = std::move(exclude_socket_id), log = std::move(log)] {
        auto queued = publisher.publish({channel_of(event)}, event_name(event),
                                        boost::json::serialize(payload_of(event)), exclude);
        if (!queued && log) log("live update not sent: " + queued.error().message());
    });
}

void announce(bilumo::framework::database::Transaction& transaction,
              const framework::http::Context& context, OrderEvent event) {
    const auto& app = services::app(context);
    std::string exclude(context.request().header("X-Socket-ID").value_or(""));
    auto& log = app.log;
    announce(transaction, app.publisher, std::move(event), std::move(exclude),
             [&log](std::string_view line) { log.warning(line); });
}

} // namespace bilumo::app::events
