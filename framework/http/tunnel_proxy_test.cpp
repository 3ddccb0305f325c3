// A real WebSocket client reaching the live-update server through the web server's relay, the
// way every browser does.

#include "framework/broadcast/server.hpp"
#include "framework/http/testing.hpp"
#include "framework/http/tunnel.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace bilumo::framework::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace json = boost::json;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// Keeps a broadcast server running on its own thread for as long as the object lives, so a test
// can use its port while the test thread drives the client.
class RunningBroadcast {
  public:
    RunningBroadcast() : server_(options()) {
        // Listening comes before the thread starts, so a failure is thrown to the test while there
        // is no thread to join yet.
        auto listening = server_.listen();
        if (!listening) throw std::runtime_error(listening.error().message());
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningBroadcast() {
        // stop() has to come first, because join() waits for run() to return.
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }

  private:
    static broadcast::ServerOptions options() {
        broadcast::ServerOptions options;
        options.application = {"bilumo", "bilumo", "s3cret"};
        options.log = [](std::string_view) {};
        return options;
    }
    broadcast::Server server_;
    std::thread thread_;
};

// Runs one asynchronous step to completion, giving up after a guard so a broken relay fails the
// test instead of hanging it.
template <class Stream, class Start>
boost::system::error_code run(net::io_context& io, Stream& ws, Start start) {
    // Stays empty until the handler has run, which is how a step that ran out of time is told from
    // one that finished with an error.
    std::optional<boost::system::error_code> result;
    start([&](boost::system::error_code error, auto&&...) { result = error; });
    // Clears the stopped state left by the step before; without it run_for() would return at once
    // and the new operation would look timed out.
    io.restart();
    io.run_for(10s);
    if (!result) {
        // The unfinished handler still refers to `result` in this frame. Closing the socket makes
        // the operation end, and the second run() delivers its handler before the frame goes away.
        beast::get_lowest_layer(ws).close();
        io.restart();
        io.run();
        return net::error::timed_out;
    }
    return *result;
}

TEST(TunnelProxyTest, WebSocketClientIsWelcomedByTheBroadcastServerThroughTheRelay) {
    RunningBroadcast broadcast;
    // Declared after the broadcast server, so it is destroyed before the server it relays to.
    testing::RunningServer web([port = broadcast.port()](Request& request) {
        return relay_to(request, "127.0.0.1", port, "/live");
    });

    net::io_context io;
    websocket::stream<tcp::socket> ws{io};
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), web.port()});
    // The handler's "/live" prefix is taken off on the way, so the broadcast server is asked for
    // "/app/bilumo?protocol=7&client=js".
    ASSERT_FALSE(run(io, ws, [&](auto done) {
        ws.async_handshake("127.0.0.1", "/live/app/bilumo?protocol=7&client=js", done);
    }));

    beast::flat_buffer buffer;
    ASSERT_FALSE(run(io, ws, [&](auto done) { ws.async_read(buffer, done); }));
    const auto welcome = json::parse(beast::buffers_to_string(buffer.cdata())).as_object();
    EXPECT_EQ(welcome.at("event").as_string(), "pusher:connection_established");

    // And the other way: the server answers a ping sent through the relay.
    const std::string ping = R"({"event":"pusher:ping","data":{}})";
    ASSERT_FALSE(run(io, ws, [&](auto done) { ws.async_write(net::buffer(ping), done); }));
    // async_read appends to the buffer, so the welcome must go first or the pong would be parsed
    // together with it.
    buffer.clear();
    ASSERT_FALSE(run(io, ws, [&](auto done) { ws.async_read(buffer, done); }));
    const auto pong = json::parse(beast::buffers_to_string(buffer.cdata())).as_object();
    EXPECT_EQ(pong.at("event").as_string(), "pusher:pong");

    ASSERT_FALSE(
        run(io, ws, [&](auto done) { ws.async_close(websocket::close_code::normal, done); }));
}

} // namespace
} // namespace bilumo::framework::http
