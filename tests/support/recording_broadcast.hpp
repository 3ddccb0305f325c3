#pragma once

#include "framework/http/server.hpp"
#include "tests/support/test_app.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bilumo::tests {

// A stand-in broadcast server on an ephemeral loopback port that records what publishers send
// it and answers every request with success. Point TestAppOptions::broadcast_port at it.
class RecordingBroadcastServer {
  public:
    RecordingBroadcastServer();
    ~RecordingBroadcastServer();
    RecordingBroadcastServer(const RecordingBroadcastServer&) = delete;
    RecordingBroadcastServer& operator=(const RecordingBroadcastServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return server_.port(); }
    // Raw request bodies, in arrival order.
    [[nodiscard]] std::vector<std::string> bodies();
    // The bodies parsed as the events API's JSON objects (name, channels, data, socket_id).
    [[nodiscard]] std::vector<boost::json::object> events();

  private:
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    framework::http::Server server_;
    std::thread thread_;
};

// Test application options whose publisher sends to `broadcast`.
[[nodiscard]] inline TestAppOptions with_broadcast(const RecordingBroadcastServer& broadcast) {
    TestAppOptions options;
    options.broadcast_port = broadcast.port();
    return options;
}

} // namespace bilumo::tests
