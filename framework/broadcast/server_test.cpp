/*
 * Runs a real Server on a loopback port and talks to it as browsers and publishers would, over
 * WebSocket, the signed Events API and, in one test, a raw socket. RunningServer owns the server,
 * its thread and its log; Client turns asynchronous WebSocket operations into blocking calls with
 * a time limit. Most tests follow one path: connect, read the socket id, subscribe, publish, then
 * compare what arrives with what was sent. Close codes are read only after a read has reported the
 * end of the connection.
 */
#include "framework/broadcast/server.hpp"

#include "framework/broadcast/auth.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/http/client.hpp"
#include "tests/support/sockets.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bilumo::framework::broadcast {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace json = boost::json;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// Shared by the server, the publishers and the channel signatures, which must agree on key and
// secret for a subscription or a publish to be accepted.
const Application kApp{"bilumo", "bilumo", "s3cret"};
constexpr auto kGuard = 10s; // a broken server fails a test instead of hanging it

// The server on an ephemeral loopback port, on a thread of its own, with its log kept.
class RunningServer {
  public:
    explicit RunningServer(ServerOptions options = {})
        : server_(with_defaults(std::move(options))) {
        // Listening happens here, before the thread starts, so port() is valid as soon as the
        // constructor returns and a failed bind throws in the test rather than on the server's
        // thread.
        auto listening = server_.listen();
        if (!listening) throw std::runtime_error(listening.error().message());
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningServer() { stop(); }

    [[nodiscard]] std::uint16_t port() const { return server_.port(); }
    // May be called again: the destructor repeats it after a test has stopped the server itself,
    // and joinable() then skips the second join. The calls must not overlap, since both would join
    // the same thread.
    void stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    bool wait_for_log(std::string_view text, std::chrono::milliseconds limit = kGuard) {
        std::unique_lock lock(mutex_);
        return logged_.wait_for(lock, limit, [&] { return has_log(text); });
    }
    bool has_log_now(std::string_view text) {
        std::lock_guard lock(mutex_);
        return has_log(text);
    }

  private:
    // Overwrites the application and the log sink whatever the test passed. The sink captures
    // this, so it relies on the mutex, condition variable and lines being declared before server_:
    // they exist before the server does and outlive it.
    ServerOptions with_defaults(ServerOptions options) {
        options.application = kApp;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
            logged_.notify_all();
        };
        return options;
    }
    // The caller must hold mutex_, as the server's threads append to lines_ while a test searches
    // it.
    bool has_log(std::string_view text) const {
        for (const auto& line : lines_) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::mutex mutex_;
    std::condition_variable logged_;
    std::vector<std::string> lines_;
    Server server_;
    std::thread thread_;
};

// A WebSocket client whose every operation gives up after kGuard.
class Client {
  public:
    explicit Client(std::uint16_t port, std::string_view target = "/app/bilumo?protocol=7",
                    std::optional<int> receive_buffer = std::nullopt) {
        // The socket is opened by hand so that the receive buffer can be set before connecting;
        // TCP settles its window scaling during the connection handshake, and a later change would
        // not limit it in the same way.
        auto& socket = ws_.next_layer();
        socket.open(tcp::v4());
        if (receive_buffer)
            socket.set_option(net::socket_base::receive_buffer_size(*receive_buffer));
        socket.connect({net::ip::make_address("127.0.0.1"), port});
        // This succeeds even for a target the server refuses, because the refusal is sent after
        // the upgrade, as a pusher:error message followed by a close.
        const auto error = run([&](auto done) { ws_.async_handshake("127.0.0.1", target, done); });
        if (error) throw std::runtime_error("handshake: " + error.message());
        ws_.control_callback([this](websocket::frame_type kind, std::string_view) {
            if (kind == websocket::frame_type::pong) ++pongs_;
        });
    }

    // The next text message; nothing once the connection ended (see close_code()).
    std::optional<std::string> read() {
        // async_read appends to the buffer, so without this each message would come back with the
        // earlier ones in front of it.
        buffer_.clear();
        const auto error = run([&](auto done) { ws_.async_read(buffer_, done); });
        if (error) return std::nullopt;
        return beast::buffers_to_string(buffer_.cdata());
    }
    // An ended connection or a time-out yields an empty object, so callers can test for a missing
    // field instead of catching an exception. Text that is not a JSON object throws.
    json::object read_json() {
        auto text = read();
        if (!text) return {};
        return json::parse(*text).as_object();
    }
    std::string read_event() {
        auto message = read_json();
        return message.contains("event") ? std::string(message.at("event").as_string()) : "";
    }
    void write(std::string_view text) {
        const auto error =
            run([&](auto done) { ws_.async_write(net::buffer(text.data(), text.size()), done); });
        if (error) throw std::runtime_error("write: " + error.message());
    }
    [[nodiscard]] int close_code() const { return ws_.reason().code; }

    // A WebSocket ping; pongs() counts the answers seen while reading.
    void ping() {
        const auto error = run([&](auto done) { ws_.async_ping({}, done); });
        if (error) throw std::runtime_error("ping: " + error.message());
    }
    [[nodiscard]] int pongs() const { return pongs_; }
    // Our close, answered by the server's: false when the closing handshake failed.
    bool close() {
        return !run([&](auto done) { ws_.async_close(websocket::close_code::normal, done); });
    }

    // Reads connection_established and returns the socket id.
    std::string established() {
        // The "data" field is itself a string holding JSON, hence the second parse to reach
        // socket_id.
        const auto message = read_json();
        if (!message.contains("data")) return {};
        return std::string(
            json::parse(message.at("data").as_string()).as_object().at("socket_id").as_string());
    }
    // Signs every channel, public ones included, and expects the very next message to be the
    // answer. Call it after established() and while no other event can reach this client, or that
    // event is taken for a failed subscription.
    void subscribe(std::string_view socket_id, std::string_view channel) {
        const auto auth = channel_signature(socket_id, channel, kApp.key, kApp.secret);
        write(R"({"event":"pusher:subscribe","data":{"auth":")" + auth + R"(","channel":")" +
              std::string(channel) + R"("}})");
        if (read_event() != "pusher_internal:subscription_succeeded") {
            throw std::runtime_error("subscription failed");
        }
    }

  private:
    // Starts one operation and runs the io_context until its handler has stored a result or kGuard
    // has passed. On a time-out the socket is closed, which makes the pending operation complete
    // with an error, and the context is run once more to deliver it. That second run matters: the
    // handler writes to the local `result` by reference and must not be left to fire after this
    // function has returned.
    template <class Start> boost::system::error_code run(Start start) {
        std::optional<boost::system::error_code> result;
        start([&](boost::system::error_code error, auto&&...) { result = error; });
        // The context counts as stopped once an earlier run has used up its work; without a
        // restart, run_for() would return at once.
        io_.restart();
        io_.run_for(kGuard);
        if (!result) {
            beast::get_lowest_layer(ws_).close();
            io_.restart();
            io_.run();
            return net::error::timed_out;
        }
        return *result;
    }

    net::io_context io_;
    websocket::stream<tcp::socket> ws_{io_};
    beast::flat_buffer buffer_;
    int pongs_ = 0;
};

PublisherOptions publisher_options(std::uint16_t port) {
    PublisherOptions options;
    options.port = port;
    options.application = kApp;
    options.log = [](std::string_view) {};
    return options;
}

TEST(BroadcastServer, RefusesBadHandshakesWithTheirCloseCodes) {
    RunningServer server;
    struct Case {
        const char* target;
        int code;
    };
    const Case cases[] = {
        {"/app/wrong?protocol=7", 4001},
        {"/app/bilumo?protocol=6", 4007},
        {"/app/bilumo?protocol=x", 4006},
        {"/app/bilumo", 4008},
        {"/foo", 4005},
    };
    for (const auto& c : cases) {
        // Each refusal is seen twice: the code in the pusher:error message, then the same code in
        // the close frame that ends the connection.
        Client client(server.port(), c.target);
        const auto error = client.read_json();
        ASSERT_EQ(error.at("event"), "pusher:error") << c.target;
        EXPECT_EQ(error.at("data").as_object().at("code"), c.code) << c.target;
        EXPECT_FALSE(client.read()) << c.target;
        EXPECT_EQ(client.close_code(), c.code) << c.target;
    }

    Client good(server.port(), "/app/bilumo?protocol=7&client=js&version=8.6.0&flash=false");
    EXPECT_TRUE(is_valid_socket_id(good.established()));
    good.write(R"({"event":"pusher:ping","data":{}})");
    EXPECT_EQ(good.read_event(), "pusher:pong");
}

TEST(BroadcastServer, DeliversPublishedEventsExceptToTheSender) {
    RunningServer server;
    Client sender(server.port());
    Client other(server.port());
    // Both greetings are read before subscribing, as the signature needs the socket id and the
    // greeting would otherwise be taken for the subscription's answer.
    const auto sender_id = sender.established();
    const auto other_id = other.established();
    sender.subscribe(sender_id, "private-outlets.3.orders");
    other.subscribe(other_id, "private-outlets.3.orders");

    Publisher publisher(publisher_options(server.port()));
    // The escaped quotes inside the JSON show that the text survives being wrapped in a JSON
    // string and unwrapped again, byte for byte.
    const std::string data = R"({"order_id":12,"number":105,"reason":"pelanggan \"pergi\""})";
    ASSERT_TRUE(
        publisher.publish_now({"private-outlets.3.orders"}, "OrderCancelled", data, sender_id));
    const auto received = other.read_json();
    EXPECT_EQ(received.at("event"), "OrderCancelled");
    EXPECT_EQ(received.at("channel"), "private-outlets.3.orders");
    EXPECT_EQ(received.at("data").as_string(), data);

    // Queued publications arrive in order; a malformed exclusion id excludes nobody.
    ASSERT_TRUE(publisher.publish({"private-outlets.3.orders"}, "OrderUpdated", "{}", "junk"));
    ASSERT_TRUE(publisher.publish({"private-outlets.3.orders"}, "ItemsAdded", "{}"));
    ASSERT_TRUE(publisher.flush(kGuard));
    EXPECT_EQ(sender.read_event(), "OrderUpdated"); // not OrderCancelled: that one skipped it
    EXPECT_EQ(sender.read_event(), "ItemsAdded");
    EXPECT_EQ(other.read_event(), "OrderUpdated");
    EXPECT_EQ(other.read_event(), "ItemsAdded");
}

TEST(BroadcastServer, AnswersEventsApiFailuresWithTheirStatus) {
    RunningServer server;
    http::Client client("127.0.0.1", server.port());
    http::Headers headers;
    // Returns 0 when there was no HTTP answer at all, which matches none of the expected codes.
    auto status = [&](std::string_view target, std::string_view body) {
        auto answer = client.request("POST", target, headers, body, 5s);
        return answer ? answer->status : 0;
    };
    const std::string body = R"({"name":"E","data":"{}","channel":"a"})";
    // The path and the body are both signed, so each request must send exactly the body given
    // here. The time is read per call to keep the signature inside the server's timestamp window.
    auto signed_for = [&](std::string_view path, std::string_view signed_body) {
        return signed_target("POST", path, signed_body, kApp.key, kApp.secret,
                             time::SystemClock().now());
    };
    EXPECT_EQ(status("/apps/bilumo/events?auth_key=bilumo", body), 401);
    // The signature is valid for this path, so the 404 comes from the unknown application id and
    // not from a failed signature check.
    EXPECT_EQ(status(signed_for("/apps/other/events", body), body), 404);
    // The 70,000 bytes of padding alone exceed the default body limit of 64 * 1024 = 65,536, so
    // the answer is 413 although the signature is right.
    const std::string huge =
        R"({"name":"E","channel":"a","data":")" + std::string(70'000, 'x') + "\"}";
    EXPECT_EQ(status(signed_for("/apps/bilumo/events", huge), huge), 413);
    // The same kept-alive client goes on working after refusals.
    EXPECT_EQ(status(signed_for("/apps/bilumo/events", body), body), 200);
}

TEST(BroadcastServer, CutsOffAConsumerThatStopsReadingWithoutDelayingOthers) {
    ServerOptions options;
    options.outbox.max_bytes = 64 * 1024;
    options.close_timeout = 30s; // the slow reader takes the close frame only once it drains
    RunningServer server(std::move(options));
    Client fast(server.port());
    Client slow(server.port(), "/app/bilumo?protocol=7", 4096); // small kernel buffer fills fast
    fast.subscribe(fast.established(), "orders");
    slow.subscribe(slow.established(), "orders");

    Publisher publisher(publisher_options(server.port()));
    // The data is 8,010 bytes, so nine frames (over 72,090 bytes) cannot fit the 65,536-byte
    // outbox. The byte bound is thus reached long before the default of 1,024 messages. The
    // kernel's socket buffers take some frames first, so the number of publications needed varies
    // and the loop below allows up to 2,000.
    const std::string data = R"({"pad":")" + std::string(8000, 'x') + "\"}";
    int published = 0;
    bool cut_off = false;
    while (published < 2000 && !cut_off) {
        ASSERT_TRUE(publisher.publish_now({"orders"}, "E" + std::to_string(published), data));
        // Reading each event before publishing the next keeps the fast client's outbox nearly
        // empty, and any wait caused by the slow one would show up here as a failed read.
        ASSERT_EQ(fast.read_event(), "E" + std::to_string(published));
        ++published;
        cut_off = server.has_log_now("fell behind");
    }
    ASSERT_TRUE(cut_off) << "the slow consumer was never closed";
    // With the slow connection still waiting to take its close frame, publishing and delivery to
    // the fast client must go on as before.
    for (int i = 0; i < 3; ++i, ++published) {
        ASSERT_TRUE(publisher.publish_now({"orders"}, "E" + std::to_string(published), data));
        EXPECT_EQ(fast.read_event(), "E" + std::to_string(published));
    }

    // The slow one gets what the kernel held, then the connection ends.
    int drained = 0;
    while (slow.read()) ++drained;
    EXPECT_LT(drained, published);
    EXPECT_EQ(slow.close_code(), 4100); // pusher-js comes back after a second
}

TEST(BroadcastServer, DropsAClientThatDoesNotAnswerItsPing) {
    ServerOptions options;
    options.activity_timeout = 1s;
    options.activity_grace = 0s;
    options.pong_timeout = 1s;
    RunningServer server(std::move(options));
    Client silent(server.port());
    silent.established();
    // Beast answers WebSocket-level pings by itself during a read, but this probe is a text
    // message, so reading it without writing anything back counts as silence. It comes after about
    // one second and the drop about one second later, well inside kGuard.
    EXPECT_EQ(silent.read_event(), "pusher:ping");
    const auto error = silent.read_json();
    ASSERT_EQ(error.at("event"), "pusher:error");
    EXPECT_EQ(error.at("data").as_object().at("code"), 4201);
    EXPECT_FALSE(silent.read());
    EXPECT_EQ(silent.close_code(), 4201);
}

TEST(BroadcastServer, StopClosesClientsWithTheReconnectCode) {
    RunningServer server;
    Client client(server.port());
    client.subscribe(client.established(), "orders");
    // stop() returns once every connection has closed, which takes the client's reply.
    std::thread stopping([&] { server.stop(); });
    // Beast replies to the server's close frame inside this read, and that reply is what lets
    // stop() finish. Calling stop() on this thread would leave nobody to send it.
    EXPECT_FALSE(client.read());
    EXPECT_EQ(client.close_code(), 4200);
    // Must come before the server leaves scope, because its destructor calls stop() again and
    // joins the same thread.
    stopping.join();
}

TEST(BroadcastServer, SpeaksTheWebSocketFramingBothWays) {
    RunningServer server;
    {
        // Upgrades that are not WebSocket version 13 with a proper key get a plain HTTP refusal.
        http::Client client("127.0.0.1", server.port());
        struct Case {
            const char* version;
            const char* key;
            int status;
        };
        const Case cases[] = {
            {"8", "dGhlIHNhbXBsZSBub25jZQ==", 426},
            {"13", "not a key", 400},
            {"13", "", 400},
        };
        for (const auto& c : cases) {
            http::Headers headers;
            headers.add("Upgrade", "websocket");
            headers.add("Connection", "Upgrade");
            headers.add("Sec-WebSocket-Version", c.version);
            // An empty key stands for leaving the header out, so the last case covers a missing
            // key and the one before it a malformed key.
            if (*c.key != '\0') headers.add("Sec-WebSocket-Key", c.key);
            auto answer = client.request("GET", "/app/bilumo?protocol=7", headers, {}, 5s);
            ASSERT_TRUE(answer) << c.version << " " << c.key;
            EXPECT_EQ(answer->status, c.status) << c.version << " " << c.key;
        }
    }

    Client client(server.port());
    client.subscribe(client.established(), "orders");
    // A WebSocket ping read before a pusher:ping is answered before it.
    client.ping();
    client.write(R"({"event":"pusher:ping","data":{}})");
    EXPECT_EQ(client.read_event(), "pusher:pong");
    // The pong was counted while read_event() was waiting for the text reply, which is why the
    // order of the two answers can be checked with a single read.
    EXPECT_EQ(client.pongs(), 1);

    // Events published while the client does not read come out whole and in order, however
    // many of them one write carries.
    Publisher publisher(publisher_options(server.port()));
    // Padding sizes climb by 37 and wrap at 3,000: event 81 carries 2,997 bytes, event 82 only 34.
    // Small and large frames therefore follow one another. The padding stays below 200 * 3,000 =
    // 600,000 bytes, so with the default outbox of 1 MiB and 1,024 messages the client is not cut
    // off while it is not reading.
    for (int i = 0; i < 200; ++i) {
        const std::string pad(i * 37 % 3000, 'x');
        ASSERT_TRUE(
            publisher.publish({"orders"}, "E" + std::to_string(i), R"({"pad":")" + pad + "\"}"));
    }
    ASSERT_TRUE(publisher.flush(kGuard));
    for (int i = 0; i < 200; ++i) {
        const auto message = client.read_json();
        ASSERT_EQ(message.at("event").as_string(), "E" + std::to_string(i));
        EXPECT_EQ(json::parse(message.at("data").as_string()).at("pad").as_string().size(),
                  static_cast<std::size_t>(i * 37 % 3000));
    }

    // The client's close is answered and the connection ends cleanly.
    EXPECT_TRUE(client.close());
}

TEST(BroadcastServer, AnswersABurstOfThousandsOfMessagesSentInOneWrite) {
    RunningServer server;
    net::io_context io;
    tcp::socket socket(io);
    socket.connect({net::ip::make_address("127.0.0.1"), server.port()});
    // A stalled server fails the test instead of hanging it.
    tests::set_receive_timeout(static_cast<int>(socket.native_handle()), std::chrono::seconds(10));
    net::write(socket, net::buffer(std::string_view(
                           "GET /app/bilumo?protocol=7 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n")));

    // Three thousand pings in one write: more than the server reads at once.
    const std::string ping = R"({"event":"pusher:ping","data":{}})";
    // Frames from a client must be masked under the WebSocket protocol: each payload byte is XORed
    // with one of these four bytes in turn. The mask is fixed, as any value is valid on the wire.
    const char mask[4] = {'\x37', '\xfa', '\x21', '\x3d'};
    std::string burst;
    constexpr int kPings = 3000;
    for (int i = 0; i < kPings; ++i) {
        // 0x81 marks a complete text message. The next byte joins the mask bit 0x80 with the
        // length, which fits there because it is below 126: for 33 bytes it is 0xA1. A frame is
        // then 2 + 4 + 33 = 39 bytes and the burst 117,000.
        burst.push_back('\x81');
        burst.push_back(static_cast<char>(0x80 | ping.size()));
        burst.append(mask, 4);
        for (std::size_t k = 0; k < ping.size(); ++k) burst.push_back(ping[k] ^ mask[k % 4]);
    }
    ASSERT_GT(burst.size(), 100'000u);
    net::write(socket, net::buffer(burst));

    std::string received;
    std::size_t pongs = 0;
    // Where the next search starts: one past the last match, so no pong is counted twice. Since it
    // does not move when nothing is found, a reply split between two reads is found once its
    // second half has been appended.
    std::size_t searched = 0;
    char chunk[16 * 1024];
    while (pongs < kPings) {
        boost::system::error_code error;
        const std::size_t read = socket.read_some(net::buffer(chunk), error);
        ASSERT_FALSE(error) << error.message() << " after " << pongs << " pongs";
        received.append(chunk, read);
        for (auto at = received.find("pusher:pong", searched); at != std::string::npos;
             at = received.find("pusher:pong", searched)) {
            ++pongs;
            searched = at + 1;
        }
    }
    // The raw bytes can be searched as text because a server's frames are not masked. Everything
    // received is kept, so the upgrade response must sit at the very start.
    EXPECT_EQ(received.find("HTTP/1.1 101"), 0u);
    EXPECT_NE(received.find("pusher:connection_established"), std::string::npos);
}

// Subscribers, unsubscribers, connections coming and going and publishers, all at once on their
// own threads, against a server with several I/O threads: every subscriber that stays gets every
// event of its channels exactly once and in the order published; one that comes and goes never
// sees an event twice or out of order.
TEST(BroadcastServer, ManyThreadsSubscribeUnsubscribeAndPublishAtOnce) {
    ServerOptions options;
    options.io_threads = 4;
    RunningServer server(std::move(options));
    constexpr int kChannels = 4;
    constexpr int kEvents = 120; // per channel
    constexpr int kSubscribers = 12;
    constexpr int kChurners = 4;
    auto channel_name = [](int channel) {
        return "private-outlets." + std::to_string(channel) + ".orders";
    };

    // The sequence number an event carries, and its channel's index.
    auto read_event = [&](const json::object& message) -> std::optional<std::pair<int, int>> {
        if (!message.contains("event") || message.at("event") != "OrderUpdated") return {};
        const auto data = json::parse(message.at("data").as_string()).as_object();
        return std::pair{static_cast<int>(data.at("channel").as_int64()),
                         static_cast<int>(data.at("sequence").as_int64())};
    };

    std::vector<std::unique_ptr<Client>> subscribers;
    // Subscriber s takes channels s and s + 1, modulo 4: subscriber 3 has 3 and 0. Each channel
    // gets six subscribers. All are subscribed before a publisher starts, so each of them must see
    // its channels from sequence 0.
    for (int s = 0; s < kSubscribers; ++s) {
        subscribers.push_back(std::make_unique<Client>(server.port()));
        const auto id = subscribers.back()->established();
        subscribers.back()->subscribe(id, channel_name(s % kChannels));
        subscribers.back()->subscribe(id, channel_name((s + 1) % kChannels));
    }

    std::atomic<bool> publishing{true};
    std::atomic<int> churn_failures{0};
    std::atomic<int> churn_rounds{0};
    std::atomic<int> churners_done{0};
    std::vector<std::thread> churners;
    for (int c = 0; c < kChurners; ++c) {
        // Each churner connects, subscribes and unsubscribes up to three times on one channel,
        // then starts over with a new connection. It may miss events between subscriptions, so it
        // checks only that sequence numbers rise.
        churners.emplace_back([&, c] {
            try {
                while (publishing) {
                    Client churner(server.port());
                    const auto id = churner.established();
                    const std::string channel = channel_name((c + churn_rounds) % kChannels);
                    // Kept across the three subscriptions of one connection: an event left over
                    // from the previous one must still be newer than the last seen.
                    int last = -1;
                    for (int round = 0; round < 3 && publishing; ++round) {
                        const auto auth = channel_signature(id, channel, kApp.key, kApp.secret);
                        churner.write(R"({"event":"pusher:subscribe","data":{"auth":")" + auth +
                                      R"(","channel":")" + channel + R"("}})");
                        // Read up to the answer and a few events past it.
                        for (int seen = 0; seen < 4;) {
                            // The subscription's answer and the events count alike towards the
                            // four messages. An empty object means the connection ended or timed
                            // out, which is a failure here.
                            const auto message = churner.read_json();
                            if (message.empty()) throw std::runtime_error("read failed");
                            if (const auto event = read_event(message)) {
                                if (event->second <= last) ++churn_failures;
                                last = event->second;
                                ++seen;
                            } else if (message.at("event") ==
                                       "pusher_internal:subscription_succeeded") {
                                ++seen;
                            }
                            if (!publishing) break;
                        }
                        churner.write(R"({"event":"pusher:unsubscribe","data":{"channel":")" +
                                      channel + R"("}})");
                    }
                    ++churn_rounds;
                }
            } catch (const std::exception&) {
                // An exception leaving a thread function would end the whole test program, so it
                // is turned into a count that is checked at the end.
                ++churn_failures;
            }
            ++churners_done;
        });
    }

    std::vector<std::thread> publishers;
    std::atomic<int> refused{0};
    for (int channel = 0; channel < kChannels; ++channel) {
        publishers.emplace_back([&, channel] {
            // One publisher per channel, each waiting for its answer before sending the next,
            // gives every channel a single definite order. Nothing orders one channel against
            // another, so the readers keep a separate count for each.
            Publisher publisher(publisher_options(server.port()));
            for (int sequence = 0; sequence < kEvents; ++sequence) {
                const auto data = R"({"channel":)" + std::to_string(channel) + R"(,"sequence":)" +
                                  std::to_string(sequence) + "}";
                if (!publisher.publish_now({channel_name(channel)}, "OrderUpdated", data))
                    ++refused;
            }
        });
    }

    std::vector<std::thread> readers;
    // Sized before the threads start, so each reader writes only its own element and no lock is
    // needed. The strings are read after the join.
    std::vector<std::string> problems(kSubscribers);
    for (int s = 0; s < kSubscribers; ++s) {
        readers.emplace_back([&, s] {
            std::map<int, int> next; // channel -> the sequence expected next
            next[s % kChannels] = 0;
            next[(s + 1) % kChannels] = 0;
            for (int received = 0; received < 2 * kEvents; ++received) {
                const auto message = subscribers[s]->read_json();
                const auto event = read_event(message);
                // A gap, a repeat and a swap all fail this comparison with the expected number.
                // contains() is tested first because next[] would otherwise add an unknown channel
                // with an expected sequence of 0.
                if (!event || !next.contains(event->first) || event->second != next[event->first]) {
                    problems[s] = "after " + std::to_string(received) +
                                  " events: " + json::serialize(message);
                    return;
                }
                ++next[event->first];
            }
        });
    }

    for (auto& thread : publishers) thread.join();
    for (auto& thread : readers) thread.join();
    // Cleared only after the readers have finished, so connections come and go during the whole
    // exchange being measured.
    publishing = false;
    {
        // Churners waiting for an event are woken by later ones, still in sequence.
        Publisher publisher(publisher_options(server.port()));
        // Numbering goes on from kEvents, because restarting at 0 would look like events out of
        // order to a churner. The loop ends when all churners are done. Its limit of 500 rounds
        // keeps it finite and queues at most 1,000 frames on a subscriber of two channels, who no
        // longer reads, below the default of 1,024.
        for (int sequence = kEvents; churners_done < kChurners && sequence < kEvents + 500;
             ++sequence) {
            for (int channel = 0; channel < kChannels; ++channel) {
                const auto data = R"({"channel":)" + std::to_string(channel) + R"(,"sequence":)" +
                                  std::to_string(sequence) + "}";
                (void)publisher.publish_now({channel_name(channel)}, "OrderUpdated", data);
            }
        }
    }
    for (auto& thread : churners) thread.join();

    EXPECT_EQ(refused, 0);
    for (int s = 0; s < kSubscribers; ++s) EXPECT_EQ(problems[s], "") << "subscriber " << s;
    EXPECT_EQ(churn_failures, 0);
    // Without at least one finished round, the absence of churn failures would prove nothing.
    EXPECT_GT(churn_rounds, 0);
}

} // namespace
} // namespace bilumo::framework::broadcast
