/*
 * Runs an HTTP server on its own thread that stores request bodies in a vector and answers 200
 * with "{}". The handler and the readers share that vector under one mutex. Readers get copies, so
 * parsing happens outside the lock.
 */
#include "tests/support/recording_broadcast.hpp"

#include <boost/json/parse.hpp>

namespace bilumo::tests {
namespace {

framework::http::ServerOptions loopback() {
    framework::http::ServerOptions options;
    options.address = "127.0.0.1";
    return options;
}

} // namespace

RecordingBroadcastServer::RecordingBroadcastServer()
    : server_(loopback(), [this](framework::http::Request& request) {
          std::lock_guard lock(mutex_);
          bodies_.push_back(request.body);
          return framework::http::Response::text(200, "{}", "application/json");
      }) {
    // Listening comes before the thread starts, so a failure throws while there is no thread to
    // join.
    if (!server_.listen()) throw std::runtime_error("recording broadcast server cannot listen");
    thread_ = std::thread([this] { server_.run(); });
}

RecordingBroadcastServer::~RecordingBroadcastServer() {
    // run() has to be told to end first, or join() would wait forever.
    server_.stop();
    thread_.join();
}

std::vector<std::string> RecordingBroadcastServer::bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
}

std::vector<boost::json::object> RecordingBroadcastServer::events() {
    std::vector<boost::json::object> events;
    for (const std::string& body : bodies()) {
        // This overload throws on malformed JSON, while valid JSON that is not an object is
        // skipped.
        auto parsed = boost::json::parse(body);
        if (parsed.is_object()) events.push_back(std::move(parsed.as_object()));
    }
    return events;
}

} // namespace bilumo::tests
