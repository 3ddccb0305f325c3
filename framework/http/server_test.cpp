/*
 * Drives the HTTP server over real loopback connections and checks what a client sees on the wire:
 * status, framing headers, body, and whether the connection stays open or is closed. Tests that
 * depend on exact bytes or on the fate of one connection write raw request text through
 * RawConnection, while the others use the get() client. Handlers run on the server's worker
 * threads, so what they share with the test body is mostly guarded by a mutex or an atomic, or is
 * read after the answer has arrived. Time-outs and limits are shrunk through ServerOptions so that
 * each one is reached quickly, and tests of blocking behaviour wait on condition variables instead
 * of sleeping.
 */
#include "framework/http/server.hpp"

#include "framework/http/client.hpp"
#include "framework/http/testing.hpp"
#include "framework/http/tunnel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bilumo::framework::http {
namespace {

using testing::RawConnection;
using testing::RunningServer;
using namespace std::chrono_literals;

// Answers with the request's own path, still percent-encoded, so a test can tell from the body
// which request an answer belongs to.
Response echo_path(Request& request) {
    return Response::text(200, request.path);
}

// Finds the first header called name, ignoring case, and returns a copy of its value without
// leading spaces, or nullopt when it is absent. A test can thus tell a missing header from an
// empty one. The search stops at the blank line, so text in the body that looks like a header is
// not matched.
std::optional<std::string> header_of(std::string_view response, std::string_view name) {
    const auto head_end = response.find("\r\n\r\n");
    std::string_view head = response.substr(0, head_end);
    // Starts at the end of the status line. For "HTTP/1.1 200 OK" followed by "Content-Length: 5",
    // the first break is at 15, the next line starts at 17, and the value after its colon is " 5",
    // returned as "5".
    std::size_t line_start = head.find("\r\n");
    while (line_start != std::string_view::npos) {
        line_start += 2;
        const auto line_end = head.find("\r\n", line_start);
        // On the last header line_end is npos; the length is then far too large, but substr clamps
        // it to the end of the head.
        const auto line = head.substr(line_start, line_end - line_start);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && equals_ignoring_case(line.substr(0, colon), name)) {
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return std::string(value);
        }
        // After the last header this is npos, which ends the loop.
        line_start = line_end;
    }
    return std::nullopt;
}

// The request mixes forms on purpose: a lower-case method, escapes in both path and query, and one
// header sent twice in different case. The checks pin down which parts are normalised (the method
// becomes upper case) and which stay raw (target, path and query keep their escapes).
TEST(ServerTest, HandlerSeesTheRequestAsSent) {
    // Filled in on a worker thread and read after the answer has arrived, by which time the
    // handler has returned.
    std::optional<Request> seen;
    RunningServer server([&](Request& request) {
        seen = request;
        return Response::text(200, "ok");
    });
    RawConnection connection(server.port());
    connection.send("post /a%20b/c?x=1&y=%2F HTTP/1.1\r\nHost: shop.local\r\nX-Tag: one\r\n"
                    "x-tag: two\r\nContent-Length: 5\r\n\r\nhello");
    ASSERT_EQ(RawConnection::status_of(connection.read_response()), 200);

    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->target, "/a%20b/c?x=1&y=%2F");
    EXPECT_EQ(seen->path, "/a%20b/c");
    EXPECT_EQ(seen->decoded_path(), "/a b/c");
    EXPECT_EQ(seen->query, "x=1&y=%2F");
    EXPECT_EQ(seen->body, "hello");
    EXPECT_EQ(seen->header("HOST"), "shop.local");
    // Both lines are found under one name whatever their case, as separate values in the order
    // sent rather than joined or overwritten.
    EXPECT_EQ(seen->headers.get_all("X-Tag"), (std::vector<std::string_view>{"one", "two"}));
    EXPECT_EQ(seen->peer_address, "127.0.0.1");
    EXPECT_NE(seen->peer_port, 0);
    // HTTP/1.1 is held as the number 11.
    EXPECT_EQ(seen->version, 11);
    EXPECT_TRUE(seen->keep_alive);
}

TEST(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    std::mutex mutex;
    // The client's port stays the same for the life of a TCP connection, so equal ports across
    // requests show that they all arrived on one connection.
    std::vector<std::uint16_t> peer_ports;
    RunningServer server([&](Request& request) {
        std::lock_guard lock(mutex);
        peer_ports.push_back(request.peer_port);
        return echo_path(request);
    });
    RawConnection connection(server.port());
    for (const auto* path : {"/one", "/two", "/three"}) {
        connection.send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto response = connection.read_response();
        EXPECT_EQ(RawConnection::status_of(response), 200);
        EXPECT_EQ(RawConnection::body_of(response), path);
    }
    // Pipelined: both answers come back, in order.
    connection.send("GET /four HTTP/1.1\r\nHost: x\r\n\r\nGET /five HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::body_of(connection.read_response()), "/four");
    EXPECT_EQ(RawConnection::body_of(connection.read_response()), "/five");

    std::lock_guard lock(mutex);
    // Three requests sent one at a time plus the two pipelined ones.
    ASSERT_EQ(peer_ports.size(), 5U);
    for (auto port : peer_ports) EXPECT_EQ(port, peer_ports.front());
}

// Covers three reasons to close after an answer: the client asks for it, the handler sets the
// header, or the protocol version closes by default. In each case the answer must arrive whole
// before the close.
TEST(ServerTest, ConnectionCloseIsHonouredBothWays) {
    RunningServer server([](Request& request) {
        auto response = echo_path(request);
        if (request.path == "/bye") response.headers.set("Connection", "close");
        return response;
    });
    {
        RawConnection connection(server.port());
        connection.send("GET /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(RawConnection::status_of(connection.read_response()), 200);
        EXPECT_TRUE(connection.read_until_close().closed);
    }
    {
        RawConnection connection(server.port());
        connection.send("GET /bye HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto response = connection.read_response();
        EXPECT_EQ(header_of(response, "Connection"), "close");
        EXPECT_TRUE(connection.read_until_close().closed);
    }
    {
        // HTTP/1.0 closes unless it asks to keep the connection.
        RawConnection connection(server.port());
        // Sent without a Host header, which is accepted for 1.0 although a 1.1 request lacking it
        // is answered 400.
        connection.send("GET /old HTTP/1.0\r\n\r\n");
        EXPECT_EQ(RawConnection::body_of(connection.read_response()), "/old");
        EXPECT_TRUE(connection.read_until_close().closed);
    }
}

// One handler blocks until fifty others have been answered: if a slow handler held up I/O or the
// other connections, the fast requests could not finish and the slow one would be released by its
// safety time-out instead.
TEST(ServerTest, SlowHandlerDoesNotDelayOtherConnections) {
    constexpr int kFastRequests = 50;
    std::mutex mutex;
    std::condition_variable changed;
    bool slow_entered = false;
    int fast_done = 0;
    // Holds the result of the slow handler's wait: true if the fiftieth fast answer woke it, false
    // if its 30 seconds ran out.
    bool released_by_others = false;

    ServerOptions options;
    options.io_threads = 2;
    // The blocked handler takes one of the four workers, which leaves three to share the fifty
    // fast requests.
    options.worker_threads = 4;
    RunningServer server(
        [&](Request& request) {
            if (request.path == "/slow") {
                std::unique_lock lock(mutex);
                slow_entered = true;
                changed.notify_all();
                // wait_for gives up the mutex while it sleeps; the clients need that mutex to
                // raise fast_done.
                released_by_others =
                    changed.wait_for(lock, 30s, [&] { return fast_done == kFastRequests; });
                return Response::text(200, "slow");
            }
            return Response::text(200, "fast");
        },
        options);

    std::optional<Result<ClientResponse>> slow_answer;
    // The client's 60 seconds outlast the handler's 30, so even when the wait runs out the slow
    // answer arrives and the test fails on released_by_others rather than on a client time-out.
    std::thread slow([&] { slow_answer = get("127.0.0.1", server.port(), "/slow", 60s); });
    {
        std::unique_lock lock(mutex);
        // The fast requests must not start until the slow handler is inside its wait, or they
        // could finish before it had blocked anything and prove nothing.
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return slow_entered; }));
    }

    std::atomic<int> fast_ok{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kFastRequests; ++i) {
        clients.emplace_back([&] {
            auto answer = get("127.0.0.1", server.port(), "/fast", 30s);
            if (answer && answer->status == 200 && answer->body == "fast") ++fast_ok;
            std::lock_guard lock(mutex);
            // Counted whether or not the answer was right, so a failed request cannot leave the
            // slow handler waiting for its full 30 seconds; correct answers are counted apart in
            // fast_ok.
            ++fast_done;
            changed.notify_all();
        });
    }
    for (auto& client : clients) client.join();
    slow.join();

    EXPECT_EQ(fast_ok.load(), kFastRequests);
    EXPECT_TRUE(released_by_others);
    ASSERT_TRUE(slow_answer.has_value() && slow_answer->has_value());
    EXPECT_EQ((*slow_answer)->body, "slow");
}

// Reaches the body limit in two ways: a Content-Length that is too large before any body byte is
// sent, and a chunked body whose size shows only as it arrives.
TEST(ServerTest, OversizedBodyIsRefusedAndOthersAreStillServed) {
    struct Case {
        const char* name;
        std::string request;
    };
    const std::vector<Case> cases{
        {"declared length", "POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n"},
        {"chunks past the limit",
         "POST /up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" +
             std::string(1024, 'a') + "\r\n400\r\n" + std::string(1024, 'b') + "\r\n0\r\n\r\n"},
    };
    std::atomic<int> handled{0};
    ServerOptions options;
    // Each chunk is hex 400, or 1024 bytes. The first fits under 1500 and the second brings the
    // total to 2048, so the refusal has to come from the running sum and not from the size of one
    // chunk.
    options.max_body_bytes = 1500;
    RunningServer server(
        [&](Request& request) {
            ++handled;
            return echo_path(request);
        },
        options);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server.port());
        connection.send(c.request);
        const auto response = connection.read_response();
        EXPECT_EQ(RawConnection::status_of(response), 413);
        EXPECT_EQ(header_of(response, "Connection"), "close");
        EXPECT_TRUE(connection.read_until_close().closed);

        auto other = get("127.0.0.1", server.port(), "/other", 10s);
        ASSERT_TRUE(other.has_value()) << other.error().message();
        EXPECT_EQ(other->body, "/other");
    }
    EXPECT_EQ(handled.load(), static_cast<int>(cases.size())); // only the "/other" requests

    // A body exactly at the limit is fine.
    RawConnection connection(server.port());
    connection.send("POST /fits HTTP/1.1\r\nHost: x\r\nContent-Length: 1500\r\n\r\n" +
                    std::string(1500, 'c'));
    EXPECT_EQ(RawConnection::status_of(connection.read_response()), 200);
}

// Each case gets a connection of its own, because a request that cannot be parsed leaves no
// reliable place where the next one would begin, and the server closes after its answer.
TEST(ServerTest, MalformedRequestsAreRefused) {
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::vector<Case> cases{
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"field without colon", "GET / HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n", 400},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"target not a path", "GET index.html HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"bad Content-Length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n", 400},
        {"two Content-Lengths",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"bad chunk size", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         400},
        {"unknown version", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", 400},
        {"headers too large",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(3000, 'a') + "\r\n\r\n", 431},
    };
    std::atomic<int> handled{0};
    ServerOptions options;
    // Small enough for the 3000-byte X-Big header to exceed it, while the other requests stay far
    // below, so the 431 comes from that case alone.
    options.max_header_bytes = 2048;
    RunningServer server(
        [&](Request& request) {
            ++handled;
            return echo_path(request);
        },
        options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server.port());
        connection.send(c.request);
        EXPECT_EQ(RawConnection::status_of(connection.read_response()), c.status);
        EXPECT_TRUE(connection.read_until_close().closed);
    }
    // The refusals came from the transport itself; no handler saw a malformed request.
    EXPECT_EQ(handled.load(), 0);
}

TEST(ServerTest, HeadSendsTheHeadersOfTheGetAnswerWithoutItsBody) {
    std::vector<std::string> methods;
    RunningServer server([&](Request& request) {
        methods.push_back(request.method);
        return Response::text(200, "hello");
    });
    RawConnection connection(server.port());
    connection.send("HEAD /page HTTP/1.1\r\nHost: x\r\n\r\n");
    // The reader has to be told that no body follows, since the Content-Length of 5 announces
    // bytes that a HEAD answer leaves out.
    const auto head = connection.read_response(/*head_only=*/true);
    EXPECT_EQ(RawConnection::status_of(head), 200);
    EXPECT_EQ(header_of(head, "Content-Length"), "5");
    EXPECT_EQ(header_of(head, "Content-Type"), "text/plain; charset=utf-8");

    // Had the body been sent, it would come before the next answer's status line.
    connection.send("GET /page HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto next = connection.read_response();
    EXPECT_EQ(RawConnection::status_of(next), 200);
    EXPECT_EQ(RawConnection::body_of(next), "hello");
    // The handler is given HEAD as the method, not a HEAD rewritten to GET, and answers both
    // requests with the same code.
    EXPECT_EQ(methods, (std::vector<std::string>{"HEAD", "GET"}));
}

// All cases share one kept-alive connection, so a body sent with a 204 or 304, or a wrong length,
// would also upset the reading of the answers after it.
TEST(ServerTest, FramingFollowsTheStatus) {
    struct Case {
        const char* name;
        Response response;
        // nullopt means the header must be absent, which differs from a length of "0".
        std::optional<std::string> content_length;
        std::string body;
    };
    std::vector<Case> cases;
    cases.push_back({"204 has no length", Response::empty(204), std::nullopt, ""});
    cases.push_back({"304 drops a body", Response::text(304, "stale"), std::nullopt, ""});
    cases.push_back({"200 without body", Response::empty(200), "0", ""});
    // The handler claims 999 bytes and chunked encoding for a four-byte body. The server must send
    // its own length of 4 and drop the Transfer-Encoding, or the client would wait for bytes that
    // never come.
    auto lying = Response::text(200, "four");
    lying.headers.set("Content-Length", "999");
    lying.headers.set("Transfer-Encoding", "chunked");
    cases.push_back({"handler framing replaced", lying, "4", "four"});

    // Picks the response the handler gives. It is atomic because a worker reads it while the test
    // thread advances it, and it moves on only after the current answer has been read.
    std::atomic<std::size_t> current{0};
    RunningServer server([&](Request&) { return cases[current].response; });
    RawConnection connection(server.port());
    for (; current < cases.size(); ++current) {
        const auto& c = cases[current];
        SCOPED_TRACE(c.name);
        connection.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto response = connection.read_response();
        EXPECT_EQ(header_of(response, "Content-Length"), c.content_length);
        EXPECT_EQ(header_of(response, "Transfer-Encoding"), std::nullopt);
        EXPECT_TRUE(header_of(response, "Date").has_value());
        EXPECT_EQ(RawConnection::body_of(response), c.body);
    }
}

// A handler can fail by throwing or by returning a response that cannot be sent as it stands. Both
// end in a 500 and a log line, and the connection stays usable, since the three cases share one.
TEST(ServerTest, HandlerFaultsAreAnswered500AndLogged) {
    struct Case {
        const char* path;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"/throws", "handler failed: database is on fire"},
        {"/splits", "malformed header"},
        {"/status", "status 42"},
    };
    std::mutex mutex;
    // Declared before the server and so destroyed after it, because the error sink writes here
    // from the server's threads.
    std::vector<std::string> log;
    ServerOptions options;
    options.error_sink = [&](std::string_view line) {
        std::lock_guard lock(mutex);
        log.emplace_back(line);
    };
    RunningServer server(
        [](Request& request) -> Response {
            if (request.path == "/throws") throw std::runtime_error("database is on fire");
            auto response = Response::text(200, "ok");
            if (request.path == "/splits")
                response.headers.set("X-Note", "a\r\nSet-Cookie: stolen=1");
            if (request.path == "/status") response.status = 42;
            return response;
        },
        options);

    RawConnection connection(server.port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        connection.send(std::string("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto response = connection.read_response();
        EXPECT_EQ(RawConnection::status_of(response), 500);
        EXPECT_EQ(header_of(response, "Set-Cookie"), std::nullopt);
        std::lock_guard lock(mutex);
        // Reading the log straight after the answer relies on the server writing the line before
        // it sends the 500.
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find(c.logged), std::string::npos) << log.back();
    }
}

// The first two cases run into header_timeout, one with half a request and one with none; the
// third completes an exchange first and so runs into idle_timeout.
TEST(ServerTest, SilentClientsAreDropped) {
    struct Case {
        const char* name;
        std::string before; // a full exchange to make the connection idle, or nothing
        std::string partial;
    };
    const std::vector<Case> cases{
        {"headers never finished", "", "GET / HTTP/1.1\r\nHost: x\r\nX-Slow"},
        {"nothing sent after connecting", "", ""},
        {"kept alive but idle", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", ""},
    };
    ServerOptions options;
    options.header_timeout = 200ms;
    options.idle_timeout = 200ms;
    RunningServer server(echo_path, options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server.port());
        if (!c.before.empty()) {
            connection.send(c.before);
            EXPECT_EQ(RawConnection::status_of(connection.read_response()), 200);
        }
        connection.send(c.partial);
        const auto rest = connection.read_until_close();
        EXPECT_TRUE(rest.closed);
        // The connection is closed without any answer, even when part of a request had arrived.
        EXPECT_EQ(rest.data, "");
    }
}

// A body has one deadline from its headers on, however it trickles in; the silence time-out alone
// would let a client that sends a byte now and then hold the connection for ever.
TEST(ServerTest, ABodyMustArriveWithinItsDeadline) {
    ServerOptions options;
    // Kept far above the deadline, so that a prompt close can come from body_deadline and not from
    // the silence time-out.
    options.body_timeout = 30s;
    options.body_deadline = 200ms;
    RunningServer server(echo_path, options);
    RawConnection connection(server.port(), 5s);
    // Announces 100 bytes and sends two, so the body stays incomplete.
    connection.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nab");
    const auto rest = connection.read_until_close();
    EXPECT_TRUE(rest.closed);
}

// At the cap a new connection closes the one that has waited longest for its client, so silent
// or trickling clients cannot use up the descriptors; the others go on as before.
TEST(ServerTest, AtTheConnectionCapTheLongestWaitingConnectionMakesRoom) {
    ServerOptions options;
    options.max_connections = 3;
    // One I/O thread runs every completion in order, so each earlier connection is back to
    // waiting before the next one is accepted; with several, a preempted thread could still hold
    // the first connection's answer and make it look busy.
    options.io_threads = 1;
    RunningServer server(echo_path, options);
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>(server.port(), 5s));
        open.back()->send("GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // Reading each answer before opening the next connection makes the order of waiting the
        // order of opening: open[0] has waited longest.
        ASSERT_EQ(RawConnection::status_of(open.back()->read_response()), 200);
    }
    // The fourth connection against a cap of three. It is served at once, open[0] is closed to
    // make room for it, and open[1] still answers on its old connection.
    RawConnection newcomer(server.port(), 5s);
    newcomer.send("GET /up HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::status_of(newcomer.read_response()), 200);
    EXPECT_TRUE(open[0]->read_until_close().closed);
    open[1]->send("GET /again HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::status_of(open[1]->read_response()), 200);
}

// Relays never wait for their client, so they are never closed to make room: past a few from one
// address, or past their share of the cap, a new one is refused while ordinary requests and
// relays from elsewhere go on, and a relay that ends gives its place back.
TEST(ServerTest, RelaysAreLimitedPerAddressAndInAllSoOtherClientsAreStillServed) {
    RunningServer target(echo_path); // keeps each relayed connection open after its answer
    ServerOptions options;
    // max_relays stays 0, so the total is half of 8, that is four. The test holds at most four
    // relays, one page and one attempt at a time, which is six connections and below the cap, so
    // the 503 answers come from the relay limits.
    options.max_connections = 8; // relays may hold half of them
    options.max_relays_per_address = 2;
    RunningServer front(
        [port = target.port()](Request& request) {
            if (request.path.starts_with("/live"))
                return relay_to(request, "127.0.0.1", port, "/live");
            return echo_path(request);
        },
        options);
    struct Relay {
        std::unique_ptr<RawConnection> connection;
        std::string answer;
    };
    // Connects from the given loopback address, so one machine can appear as several clients, and
    // returns the connection with its first answer. The caller has to keep the Relay, because
    // destroying it closes the connection and ends the relay.
    auto relay_from = [&](const char* address) {
        Relay relay{std::make_unique<RawConnection>(front.port(), address, 5s), {}};
        relay.connection->send("GET /live/app HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\n"
                               "Upgrade: websocket\r\n\r\n");
        relay.answer = relay.connection->read_response();
        return relay;
    };
    // The body shows who answered: the target gets the path with "/live" removed and echoes
    // "/app", while the front server would have echoed "/live/app". The status is 200 because the
    // target is a plain echo server that does not switch protocols.
    auto relayed = [](const Relay& relay) {
        return RawConnection::status_of(relay.answer) == 200 &&
               RawConnection::body_of(relay.answer) == "/app";
    };

    std::vector<Relay> held;
    for (const char* address : {"127.0.0.1", "127.0.0.1"}) {
        held.push_back(relay_from(address));
        ASSERT_TRUE(relayed(held.back())) << held.back().answer;
    }
    // The third relay from this address exceeds its limit of two, although only two of the four
    // places in all are taken.
    EXPECT_EQ(RawConnection::status_of(relay_from("127.0.0.1").answer), 503);

    RawConnection page(front.port(), "127.0.0.1", 5s);
    page.send("GET /menu HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::body_of(page.read_response()), "/menu");

    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        held.push_back(relay_from(address));
        ASSERT_TRUE(relayed(held.back())) << address << ": " << held.back().answer;
    }
    // This address holds no relay yet, so the refusal comes from the total: two from the first
    // address and one from each of two others make four.
    EXPECT_EQ(RawConnection::status_of(relay_from("127.0.0.4").answer), 503);

    // The refusals cut off none of the relays already open.
    held.front().connection->send("GET /again HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawConnection::body_of(held.front().connection->read_response()), "/again");

    // A relay that ends frees its place, once the server has seen it end.
    held.erase(held.begin());
    bool admitted = false;
    // Closing the client's end does not free the place at once, so a few attempts may still get
    // 503. Trying again until one is admitted avoids guessing a delay, and the bound keeps the
    // test from running for ever.
    for (int attempt = 0; attempt < 20'000 && !admitted; ++attempt) {
        const auto relay = relay_from("127.0.0.4");
        ASSERT_NE(RawConnection::status_of(relay.answer), 0) << "no answer";
        admitted = relayed(relay);
    }
    EXPECT_TRUE(admitted);
}

TEST(ServerTest, ExpectContinueGetsAnInterimAnswer) {
    RunningServer server([](Request& request) { return Response::text(200, request.body); });
    RawConnection connection(server.port());
    connection.send(
        "PUT /photo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    // The 100 answer has no body and is not the final one. The client holds its four bytes back
    // until it arrives, and the real answer follows on the same connection.
    EXPECT_EQ(RawConnection::status_of(connection.read_response(/*head_only=*/true)), 100);
    connection.send("data");
    const auto response = connection.read_response();
    EXPECT_EQ(RawConnection::status_of(response), 200);
    EXPECT_EQ(RawConnection::body_of(response), "data");
}

TEST(ServerTest, StreamsAFileBody) {
    // The process id in the name keeps test runs going on at the same time from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("bilumo-http-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Larger than any single write, so the answer goes out in many pieces.
    std::string content;
    // Counting numbers make the content differ from place to place, so a piece that is lost,
    // repeated or out of order would show in the comparison.
    for (int i = 0; content.size() < 300'000; ++i) content += std::to_string(i) + ",";
    { std::ofstream(folder / "big.bin", std::ios::binary) << content; }
    RunningServer server([&](Request& request) {
        if (request.path == "/gone")
            return Response::file(folder / "missing.bin", 10, "application/octet-stream");
        return Response::file(folder / "big.bin", content.size(), "application/octet-stream");
    });

    auto answer = get("127.0.0.1", server.port(), "/big", 10s);
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->headers.get("Content-Length"), std::to_string(content.size()));
    EXPECT_EQ(answer->headers.get("Content-Type"), "application/octet-stream");
    // Compared inside EXPECT_TRUE so that a failure does not print both 300 KB strings.
    EXPECT_TRUE(answer->body == content);

    auto gone = get("127.0.0.1", server.port(), "/gone", 10s);
    ASSERT_TRUE(gone.has_value());
    // The handler returned a file response for a path that does not exist; the server turns it
    // into a 404 when it cannot open the file.
    EXPECT_EQ(gone->status, 404);
    std::filesystem::remove_all(folder);
}

TEST(ServerTest, ListenOnATakenPortFails) {
    RunningServer first(echo_path);
    ServerOptions options;
    options.address = "127.0.0.1";
    options.port = first.port();
    Server second(options, echo_path);
    auto listening = second.listen();
    ASSERT_FALSE(listening.has_value());
    EXPECT_EQ(listening.error().kind, Failure::Kind::internal);
    // The message names the port, so whoever reads it can tell which one was taken.
    EXPECT_NE(listening.error().message().find(std::to_string(first.port())), std::string::npos);

    options.address = "not-an-address";
    // Back to a free port, so that the unparsable address is the one thing left that can make
    // listen() fail.
    options.port = 0;
    EXPECT_FALSE(Server(options, echo_path).listen().has_value());
}

TEST(ServerTest, StopClosesIdleConnectionsAndLetsBusyOnesFinish) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    auto server = std::make_unique<RunningServer>([&](Request& request) {
        if (request.path == "/busy") {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait_for(lock, 30s, [&] { return release; });
        }
        return echo_path(request);
    });

    RawConnection idle(server->port());
    idle.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(RawConnection::status_of(idle.read_response()), 200);

    RawConnection busy(server->port());
    busy.send("GET /busy HTTP/1.1\r\nHost: x\r\n\r\n");
    {
        std::unique_lock lock(mutex);
        // Stopping before the handler has been entered could catch this connection while it still
        // counts as waiting, and it would be closed without its answer.
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return entered; }));
    }

    server->server().stop();
    // Checked while the busy handler is still held, which shows that idle connections do not wait
    // for busy ones to finish.
    EXPECT_TRUE(idle.read_until_close().closed);
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the change cannot fall between the handler's check of
        // release and its going to sleep, where the notification would be missed.
        release = true;
    }
    changed.notify_all();
    const auto response = busy.read_response();
    EXPECT_EQ(RawConnection::body_of(response), "/busy");
    // The client did not ask for a close; the header appears because the server is stopping, and
    // it tells the client not to send another request here.
    EXPECT_EQ(header_of(response, "Connection"), "close");
    server->stop(); // run() returns: joins
    // The listening socket is gone too, so a new connection is refused rather than left in a
    // queue.
    EXPECT_THROW(RawConnection{server->port()}, std::runtime_error);
}

TEST(ServerTest, RunReturnsWhenItsStopTokenIsStopped) {
    ServerOptions options;
    options.address = "127.0.0.1";
    Server server(options, echo_path);
    ASSERT_TRUE(server.listen().has_value());
    // jthread passes its own stop token to the callable, so request_stop() below reaches run().
    // Because runner is declared after server it is destroyed first, and if an assertion leaves
    // the test early its destructor stops and joins the thread while the server still exists.
    std::jthread runner([&](std::stop_token token) { server.run(token); });
    // The port has been listening since listen() returned, so this request can connect even if the
    // runner has not reached run() yet.
    auto answer = get("127.0.0.1", server.port(), "/up", 10s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body, "/up");
    runner.request_stop();
    runner.join();
    EXPECT_FALSE(get("127.0.0.1", server.port(), "/up", 10s).has_value());
}

} // namespace
} // namespace bilumo::framework::http
