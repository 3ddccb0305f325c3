/*
 * Tests relaying in two layers. The first calls relay_to and tunnel_request directly and compares
 * the rewritten fields and the head text. The second sends bytes over loopback sockets: a Peer
 * acts as client, a RunningServer relays paths under /live, and an UpgradeTarget records the head
 * it receives and echoes lines back along the same way. Tests create the target before the server,
 * so the server stops first and the target outlives its relays. Socket reads and waits have a
 * ten-second guard, and server timeouts set in tests stay far below it.
 */
#include "framework/http/tunnel.hpp"

#include "framework/http/client.hpp"
#include "framework/http/testing.hpp"
#include "tests/support/sockets.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bilumo::framework::http {
namespace {

using testing::RunningServer;
using namespace std::chrono_literals;

// `target` is copied into the request rather than moved, because split_target still reads it
// afterwards.
Request request_for(std::string method, std::string target, Headers headers = {},
                    std::string body = {}) {
    Request request;
    request.method = std::move(method);
    request.target = target;
    auto split = split_target(target);
    request.path = std::move(split.path);
    request.query = std::move(split.query);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

// The reference points into `response`, so the caller must keep the response in a variable. It
// throws because the ASSERT macros return from the function and so work only in functions
// returning void.
const TunnelBody& tunnel_of(const Response& response) {
    const auto* tunnel = std::get_if<TunnelBody>(&response.body);
    if (!tunnel) throw std::runtime_error("not a tunnel");
    return *tunnel;
}

// Plain pairs let one EXPECT_EQ check names with their spelling, values and order, and show that
// nothing extra was sent.
std::vector<std::pair<std::string, std::string>> fields_of(const Headers& headers) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : headers) fields.emplace_back(field.name, field.value);
    return fields;
}

TEST(RelayToTest, RewritesTheTarget) {
    struct Case {
        const char* target;
        const char* prefix;
        const char* expected;
    };
    // For "/live?x=1" the prefix takes the whole path, so "/" is put in its place and the query
    // follows: "/?x=1". In "/lively/app" the prefix ends inside a segment, so nothing is removed;
    // an empty prefix removes nothing either.
    const Case cases[] = {
        {"/live/app/bilumo?protocol=7&client=js", "/live", "/app/bilumo?protocol=7&client=js"},
        {"/live", "/live", "/"},
        {"/live?x=1", "/live", "/?x=1"},
        {"/live/", "/live/", "/"},
        {"/live/a%2Fb", "/live", "/a%2Fb"}, // escapes pass as they came
        {"/lively/app", "/live", "/lively/app"},
        {"/other/live", "/live", "/other/live"},
        {"/app/bilumo", "", "/app/bilumo"},
    };
    for (const auto& c : cases) {
        const auto response = relay_to(request_for("GET", c.target), "127.0.0.1", 8788, c.prefix);
        EXPECT_EQ(tunnel_of(response).target, c.expected) << c.target << " less " << c.prefix;
    }
}

TEST(RelayToTest, UpgradeKeepsItsHeadersAndLosesForwardingOnes) {
    Headers headers;
    headers.add("Host", "192.168.1.20:8787");
    headers.add("Connection", "Upgrade");
    headers.add("Upgrade", "websocket");
    headers.add("Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ==");
    headers.add("Sec-WebSocket-Version", "13");
    headers.add("X-Forwarded-For", "10.0.0.9");
    headers.add("x-forwarded-proto", "https");
    headers.add("Forwarded", "for=10.0.0.9");
    headers.add("X-Real-IP", "10.0.0.9");
    headers.add("Keep-Alive", "timeout=5");
    headers.add("Cookie", "a=1");
    const auto response =
        relay_to(request_for("GET", "/live/app/bilumo", headers), "127.0.0.1", 8788, "/live");
    const auto& tunnel = tunnel_of(response);
    EXPECT_EQ(tunnel.host, "127.0.0.1");
    EXPECT_EQ(tunnel.port, 8788);
    EXPECT_EQ(tunnel.method, "GET");
    // Host is replaced where it stood and the remaining fields keep their order. Keep-Alive goes
    // because it concerns the client's connection only, and "x-forwarded-proto" shows that names
    // are matched ignoring case.
    EXPECT_EQ(fields_of(tunnel.headers), (std::vector<std::pair<std::string, std::string>>{
                                             {"Host", "127.0.0.1:8788"},
                                             {"Connection", "Upgrade"},
                                             {"Upgrade", "websocket"},
                                             {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                             {"Sec-WebSocket-Version", "13"},
                                             {"Cookie", "a=1"},
                                         }));

    // An IPv6 address needs brackets in Host, or its own colons would run into the one before the
    // port.
    const auto v6 = relay_to(request_for("GET", "/live/x", headers), "::1", 8788, "/live");
    EXPECT_EQ(tunnel_of(v6).headers.get("Host"), "[::1]:8788");
}

// Without an upgrade the relay cannot see where the target's answer ends, so the target is asked
// to close after it; a body the transport already decoded goes on with its own length.
TEST(RelayToTest, OtherRequestsCloseAfterOneAnswer) {
    Headers headers;
    headers.add("Host", "shop.local");
    headers.add("Connection", "keep-alive");
    headers.add("Upgrade", "websocket"); // without "Connection: upgrade" it asks for nothing
    headers.add("Transfer-Encoding", "chunked");
    headers.add("Content-Type", "text/plain");
    const auto response = relay_to(request_for("POST", "/live/apps/1/events", headers, "hello"),
                                   "127.0.0.1", 8788, "/live");
    const auto& tunnel = tunnel_of(response);
    // Transfer-Encoding must go, because the body is no longer in chunks: "hello" is sent as 5
    // plain bytes and Content-Length says so. The client's keep-alive is replaced by close, placed
    // after the fields that were kept.
    EXPECT_EQ(fields_of(tunnel.headers), (std::vector<std::pair<std::string, std::string>>{
                                             {"Host", "127.0.0.1:8788"},
                                             {"Content-Type", "text/plain"},
                                             {"Connection", "close"},
                                             {"Content-Length", "5"},
                                         }));
    EXPECT_EQ(tunnel_request(tunnel),
              "POST /apps/1/events HTTP/1.1\r\nHost: 127.0.0.1:8788\r\n"
              "Content-Type: text/plain\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello");
}

TEST(TunnelRequestTest, RefusesFieldsThatWouldBreakTheHead) {
    // A tunnel that is accepted as it stands. Each case below copies it and spoils one field, so a
    // refusal can come only from that field; this is why its own check is an ASSERT.
    TunnelBody good;
    good.host = "127.0.0.1";
    good.port = 8788;
    good.method = "GET";
    good.target = "/app/bilumo?protocol=7";
    // The version is the major and minor digit as one number: 10 is written as HTTP/1.0.
    good.version = 10;
    good.headers.add("Host", "127.0.0.1:8788");
    ASSERT_EQ(tunnel_request(good),
              "GET /app/bilumo?protocol=7 HTTP/1.0\r\nHost: 127.0.0.1:8788\r\n\r\n");

    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*spoil)(TunnelBody&);
    };
    // In the line break cases the text after CRLF would reach the target as a header line of its
    // own, such as "X: y".
    const Case cases[] = {
        {"method with a space", [](TunnelBody& t) { t.method = "GET /x"; }},
        {"empty method", [](TunnelBody& t) { t.method.clear(); }},
        {"target with a space", [](TunnelBody& t) { t.target = "/a b"; }},
        {"target with a line break", [](TunnelBody& t) { t.target = "/a\r\nX: y"; }},
        {"empty target", [](TunnelBody& t) { t.target.clear(); }},
        {"value with a line break", [](TunnelBody& t) { t.headers.add("X-A", "1\r\nX-B: 2"); }},
        {"name with a colon", [](TunnelBody& t) { t.headers.add("X:A", "1"); }},
        {"no host", [](TunnelBody& t) { t.host.clear(); }},
        {"no port", [](TunnelBody& t) { t.port = 0; }},
    };
    for (const auto& c : cases) {
        auto tunnel = good;
        c.spoil(tunnel);
        EXPECT_FALSE(tunnel_request(tunnel).has_value()) << c.name;
    }
}

// A blocking loopback socket whose reads give up after a guard, so a broken relay fails a test
// instead of hanging it.
class Peer {
  public:
    // Takes ownership of the descriptor; the destructor closes it.
    explicit Peer(int fd) : fd_(fd) { tests::set_receive_timeout(fd_, 10s); }
    static Peer connect_to(std::uint16_t port) {
        const int fd = tests::tcp_socket();
        const sockaddr_in address = tests::loopback_address(port);
        // A negative descriptor ends the condition before connect is tried. No Peer exists yet at
        // this point, so the socket has to be closed by hand.
        if (fd < 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            tests::close_socket(fd);
            throw std::runtime_error("connect() failed");
        }
        return Peer(fd);
    }
    // Leaves -1 behind so that only the new object closes the socket. Bytes already read move
    // along with it, or the next read_through would miss them. Returning a Peer and keeping Peers
    // in a vector both rely on this.
    Peer(Peer&& other) noexcept : fd_(std::exchange(other.fd_, -1)), pending_(other.pending_) {}
    Peer& operator=(Peer&&) = delete;
    ~Peer() { tests::close_socket(fd_); }

    bool send(std::string_view data) { return tests::send_all(fd_, data.data(), data.size()); }
    // Everything up to and including `end`; nothing when the connection ends first.
    std::optional<std::string> read_through(std::string_view end) {
        // Buffered bytes are searched before the socket is read, since one receive can bring
        // several pieces: with "early\nping\n" pending, the first call for "\n" returns "early\n"
        // and the next "ping\n" without reading. The search covers the whole buffer each time, so
        // an `end` split between two receives is found too. On failure the partial bytes stay
        // pending.
        for (;;) {
            if (const auto at = pending_.find(end); at != std::string::npos) {
                auto piece = pending_.substr(0, at + end.size());
                pending_.erase(0, at + end.size());
                return piece;
            }
            if (!read_more()) return std::nullopt;
        }
    }
    struct Rest {
        std::string data;
        bool closed = false; // the peer ended the stream, rather than the guard running out
    };
    Rest read_until_close() {
        while (read_more()) {
        }
        // Only a receive of 0 bytes, the orderly end, counts as closed. A negative result, be it
        // the guard or a reset, leaves `closed` false.
        return {std::exchange(pending_, {}), last_read_ == 0};
    }
    // Ends only the sending half: the other side sees the end of the stream, while this side can
    // go on reading.
    void stop_sending() { ::shutdown(fd_, tests::kShutWrite); }
    void shut() { ::shutdown(fd_, tests::kShutBoth); }

  private:
    // Returns false for an end and for an error alike; last_read_ keeps the difference for
    // read_until_close.
    bool read_more() {
        char chunk[4096];
        last_read_ = tests::receive_some(fd_, chunk, sizeof chunk);
        if (last_read_ <= 0) return false;
        pending_.append(chunk, static_cast<std::size_t>(last_read_));
        return true;
    }

    int fd_ = -1;
    std::string pending_;
    long last_read_ = 1;
};

// The target sends this text and the client expects the same bytes, so a relay that altered the
// answer's head would be noticed. It has no Sec-WebSocket-Accept, which a real WebSocket client
// would demand but Peer does not check.
constexpr std::string_view kSwitching =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";

// The far side of a relay: takes one request head, switches protocols and echoes what follows.
// It closes on its own after echoing "close-now"; when the client stops sending it still says
// "target saw the end" before closing, which only arrives if half-closes pass through. After
// "stop-sending" it only listens, and counts the relay ending its side.
class UpgradeTarget {
  public:
    UpgradeTarget() {
        listener_ = tests::listen_on_loopback(64);
        if (listener_ < 0) throw std::runtime_error("test target: cannot listen");
        port_ = tests::local_port(listener_);
        // Started last, because the loop reads listener_ at once. A throw above therefore leaves
        // no running thread behind.
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    // The order matters. Once the acceptor has been joined, no connection or thread can be added.
    // Shutting the open sockets then wakes threads blocked in a read, and they are joined without
    // the lock because serve() needs it to finish. The listener is closed last, when no thread
    // uses its descriptor.
    ~UpgradeTarget() {
        tests::interrupt_accept(listener_);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_) ::shutdown(fd, tests::kShutBoth);
        }
        for (auto& thread : serving_) thread.join();
        tests::close_socket(listener_);
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // Returns a copy made under the lock, since serving threads may append while the caller looks
    // at it.
    [[nodiscard]] std::vector<std::string> heads() {
        std::lock_guard lock(mutex_);
        return heads_;
    }
    bool wait_for_ends(int count) {
        std::unique_lock lock(mutex_);
        // The count is checked before the first wait, so an end heard earlier is not missed. The
        // result is false if the count is still too low after ten seconds.
        return changed_.wait_for(lock, 10s, [&] { return ends_heard_ >= count; });
    }

  private:
    void accept_loop() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            // Held while the descriptor is listed and its thread started, so serve() always finds
            // the entry it erases. Finished threads stay in serving_ until the destructor joins
            // them.
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            serving_.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd) {
        // Declared before the lock below and so destroyed after it: the descriptor leaves open_,
        // the mutex is released, and only then does the socket close.
        Peer peer(fd);
        talk(peer);
        // Forgotten before it closes, so the destructor never shuts a reused descriptor.
        std::lock_guard lock(mutex_);
        std::erase(open_, fd);
    }
    void talk(Peer& peer) {
        // Bytes that came along with the head stay in the peer's buffer, where the loop below
        // finds them as the first line.
        auto head = peer.read_through("\r\n\r\n");
        if (!head) return;
        {
            // Recorded before the switch is sent, so a client that has seen the switch can count
            // on its head being in heads().
            std::lock_guard lock(mutex_);
            heads_.push_back(*head);
        }
        peer.send(kSwitching);
        for (;;) {
            auto line = peer.read_through("\n");
            // Nothing more to read, normally because the client's end was passed on; the loop is
            // left for the farewell line.
            if (!line) break;
            // Echoed before it is compared, so the client gets the command words back as well.
            peer.send(*line);
            if (*line == "close-now\n") return;
            if (*line == "stop-sending\n") {
                // From here the target has finished while its reading half stays open. It counts
                // an end only if the relay closes that half; running into the guard does not
                // count.
                peer.stop_sending();
                const bool ended = peer.read_until_close().closed;
                std::lock_guard lock(mutex_);
                if (ended) ++ends_heard_;
                changed_.notify_all();
                return;
            }
        }
        peer.send("target saw the end\n");
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    // Guards open_, heads_ and ends_heard_, which several threads use. serving_ grows only in the
    // acceptor thread, and the destructor reads it after joining that thread.
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> serving_;
    std::vector<std::string> heads_;
    std::condition_variable changed_;
    int ends_heard_ = 0;
};

// `extra_headers` must be whole lines that each end in CRLF, because the blank line that ends the
// head follows directly.
std::string upgrade_request(std::string_view target, std::string_view extra_headers = "") {
    return "GET " + std::string(target) +
           " HTTP/1.1\r\nHost: 192.168.1.20:8787\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           std::string(extra_headers) + "\r\n";
}

// /live/... goes to the target, everything else is answered here.
Handler relaying_to(std::string host, std::uint16_t port) {
    return [host = std::move(host), port](Request& request) {
        // This test is wider than the one in relay_to: "/lively" would be relayed as well, with
        // its path unchanged. `host` is copied for each request because the handler serves many.
        if (request.path.starts_with("/live")) return relay_to(request, host, port, "/live");
        return Response::text(200, "here");
    };
}

// Opens a relay and checks the switch arrived; the peer is then talking to the target.
Peer open_relay(std::uint16_t server_port, std::string_view target = "/live/app/bilumo") {
    auto peer = Peer::connect_to(server_port);
    peer.send(upgrade_request(target));
    const auto head = peer.read_through("\r\n\r\n");
    // A closed connection gives an empty optional, which never equals the text, so it ends here
    // too and is reported as "(closed)".
    if (head != kSwitching) throw std::runtime_error("no switch: " + head.value_or("(closed)"));
    return peer;
}

TEST(TunnelTest, UpgradeReachesTheTargetRewrittenAndBytesFlowBothWays) {
    UpgradeTarget target;
    // Covers a numeric address and a name that must be looked up. Host has to carry whichever form
    // the handler was given.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        RunningServer server(relaying_to(host, target.port()));
        auto peer = Peer::connect_to(server.port());
        // The first frame rides in the same packet as the head: it must not be lost between the
        // HTTP parser's buffer and the relay.
        peer.send(upgrade_request("/live/app/bilumo?protocol=7&client=js",
                                  "X-Forwarded-For: 10.9.9.9\r\nForwarded: for=10.9.9.9\r\n") +
                  "early\n");
        EXPECT_EQ(peer.read_through("\r\n\r\n"), kSwitching);
        EXPECT_EQ(peer.read_through("\n"), "early\n");
        peer.send("ping\n");
        EXPECT_EQ(peer.read_through("\n"), "ping\n");
        const std::string big(200'000, 'x'); // several relay chunks each way
        // The target reads the whole line before it echoes, so this blocking send can finish
        // although nothing is being read here yet. With reads of at most 4096 bytes, the 200,001
        // bytes take at least 49 of them on each side.
        peer.send(big + "\n");
        const auto echoed = peer.read_through("\n");
        // Compared inside EXPECT_TRUE so that a failure prints the size instead of the whole text.
        EXPECT_TRUE(echoed == big + "\n") << "echoed " << echoed.value_or("").size() << " bytes";

        // The target lives through both passes and gathers one head in each, so the last one
        // belongs to this pass.
        const auto head = target.heads().back();
        EXPECT_EQ(head, "GET /app/bilumo?protocol=7&client=js HTTP/1.1\r\n"
                        "Host: " +
                            host + ":" + std::to_string(target.port()) +
                            "\r\n"
                            "Connection: Upgrade\r\nUpgrade: websocket\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n")
            << "via " << host;
    }
}

TEST(TunnelTest, EitherSideEndingEndsTheRelay) {
    UpgradeTarget target;
    RunningServer server(relaying_to("127.0.0.1", target.port()));
    {
        // The client stops sending: the target hears the end and can still answer.
        auto peer = open_relay(server.port());
        peer.send("last\n");
        peer.stop_sending();
        const auto rest = peer.read_until_close();
        // The farewell proves two things: the client's end reached the target, and the way back
        // was still open afterwards.
        EXPECT_EQ(rest.data, "last\ntarget saw the end\n");
        EXPECT_TRUE(rest.closed);
    }
    {
        // The target closes: the client is closed too, and its further bytes go nowhere.
        auto peer = open_relay(server.port());
        peer.send("close-now\n");
        const auto rest = peer.read_until_close();
        EXPECT_EQ(rest.data, "close-now\n");
        EXPECT_TRUE(rest.closed);
    }
}

// A client that vanished sends nothing, not even an end; once the target has finished, the relay
// must not wait for the client for ever.
TEST(TunnelTest, SilentClientIsDroppedOnceTheTargetHasFinished) {
    UpgradeTarget target;
    ServerOptions options;
    // Far below the ten-second guards, so it is the relay's own timeout that ends the waiting.
    options.idle_timeout = 100ms;
    RunningServer server(relaying_to("127.0.0.1", target.port()), options);
    auto peer = open_relay(server.port());
    peer.send("stop-sending\n");
    // The target's half-close, passed on, may be enough to end this read. That the relay also let
    // go of its side towards the target is shown only by wait_for_ends.
    const auto rest = peer.read_until_close();
    EXPECT_EQ(rest.data, "stop-sending\n");
    EXPECT_TRUE(rest.closed);
    EXPECT_TRUE(target.wait_for_ends(1)); // the relay let go of the target, the client still open
}

using tests::unused_port;

// A listener whose accept queue is full and never drained: further connects get no answer.
class UnansweredPort {
  public:
    UnansweredPort() {
        listener_ = tests::listen_on_loopback(0);
        port_ = tests::local_port(listener_);
        const sockaddr_in address = tests::loopback_address(port_);
        for (int i = 0; i < 3; ++i) {
            const int fd = tests::tcp_socket();
            // Non-blocking, because a connect that finds the queue full would otherwise hang here.
            // The results are ignored: attempts still in progress are what is wanted, and the
            // sockets stay open until the destructor.
            tests::set_non_blocking(fd);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            fillers_.push_back(fd);
        }
    }
    ~UnansweredPort() {
        for (int fd : fillers_) tests::close_socket(fd);
        tests::close_socket(listener_);
    }
    [[nodiscard]] std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST(TunnelTest, UnreachableTargetIsAnswered502) {
    UnansweredPort unanswered;
    struct Case {
        const char* name;
        std::uint16_t port;
    };
    // A refused connect fails at once, while an unanswered one lasts until the connect timeout;
    // both must lead to the same answer.
    const Case cases[] = {{"refused", unused_port()}, {"no answer", unanswered.port()}};
    for (const auto& c : cases) {
        ServerOptions options;
        // Ends the unanswered connect long before the peer's ten-second guard would.
        options.relay_connect_timeout = 300ms;
        RunningServer server(relaying_to("127.0.0.1", c.port), options);
        auto peer = Peer::connect_to(server.port());
        peer.send(upgrade_request("/live/app/bilumo"));
        const auto rest = peer.read_until_close();
        EXPECT_TRUE(rest.data.starts_with("HTTP/1.1 502 Bad Gateway\r\n")) << c.name << rest.data;
        EXPECT_NE(rest.data.find("Content-Type: text/plain"), std::string::npos) << c.name;
        // Matching the blank line together with the body shows that the answer ends right after
        // "Bad Gateway".
        EXPECT_TRUE(rest.data.ends_with("\r\n\r\nBad Gateway")) << c.name;
        EXPECT_TRUE(rest.closed) << c.name;
    }
}

// With a single worker, open relays holding one would leave nothing for the plain request.
TEST(TunnelTest, RelaysHoldNoWorkerAndRunSideBySide) {
    constexpr int kRelays = 20;
    UpgradeTarget target;
    ServerOptions options;
    options.worker_threads = 1;
    RunningServer server(relaying_to("127.0.0.1", target.port()), options);

    std::vector<Peer> peers;
    // Each open_relay returns only after its switch has arrived, so all twenty relays are running
    // before the plain request is sent.
    for (int i = 0; i < kRelays; ++i) peers.push_back(open_relay(server.port()));

    const auto plain = get("127.0.0.1", server.port(), "/up", 10s);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->body, "here");

    // All lines are sent before the first is read, so the relays carry data at the same time. Each
    // line names its peer, so bytes crossing from one relay to another would show up.
    for (int i = 0; i < kRelays; ++i) peers[i].send("from " + std::to_string(i) + "\n");
    for (int i = 0; i < kRelays; ++i)
        EXPECT_EQ(peers[i].read_through("\n"), "from " + std::to_string(i) + "\n");
}

TEST(TunnelTest, StopClosesOpenRelays) {
    UpgradeTarget target;
    RunningServer server(relaying_to("127.0.0.1", target.port()));
    auto peer = open_relay(server.port());
    server.stop(); // returns only once the relay is gone
    // True only for an orderly end; a relay left open would run into the guard and give false.
    EXPECT_TRUE(peer.read_until_close().closed);
}

} // namespace
} // namespace bilumo::framework::http
