/*
 * Exercises the one-shot get() and the connection-keeping Client against servers started on
 * loopback inside the test process. The handlers echo what reached them (target, Host, method,
 * body, or the client's port), so each assertion compares the answer with what was really sent.
 * The client's port serves as the identity of a connection: equal bodies from peer_port mean the
 * same socket, different ones a new socket. The failure tests need a port without a listener, a
 * socket that stays mute, or a server destroyed halfway, which is why some servers sit behind a
 * unique_ptr.
 */
#include "framework/http/client.hpp"

#include "framework/http/testing.hpp"
#include "tests/support/sockets.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bilumo::framework::http {
namespace {

using testing::RunningServer;
using namespace std::chrono_literals;

// Answers with the client's port, which tells the test which connection carried the request.
Response peer_port(Request& request) {
    auto response = Response::text(200, std::to_string(request.peer_port));
    // Only this path asks for the connection to end; the answer itself still travels over the
    // current one and names its port.
    if (request.path == "/close") response.headers.set("Connection", "close");
    return response;
}

// A port on which nothing listens any more.
std::uint16_t closed_port() {
    RunningServer server(peer_port);
    // The number has to be read while the server runs; after stop() it serves only as an address
    // that refuses connections.
    const auto port = server.port();
    server.stop();
    return port;
}

TEST(ClientTest, GetReadsStatusHeadersAndBody) {
    RunningServer server([](Request& request) {
        // Any path but "/up" is a 404, and the body is the target with its query, so "/up?probe=1"
        // still matches the path "/up".
        auto response = Response::text(request.path == "/up" ? 200 : 404, request.target);
        response.headers.add("X-Seen-Host", std::string(request.header("Host").value_or("")));
        return response;
    });
    const auto base = "http://127.0.0.1:" + std::to_string(server.port());

    auto up = get(base + "/up?probe=1", 1s);
    ASSERT_TRUE(up.has_value()) << up.error().message();
    EXPECT_EQ(up->status, 200);
    EXPECT_EQ(up->body, "/up?probe=1");
    // The lower-case lookup also shows that header names compare without case, and the value shows
    // that Host carries the port.
    EXPECT_EQ(up->headers.get("x-seen-host"), "127.0.0.1:" + std::to_string(server.port()));

    // A 404 is still an answer, so the result holds a value and not a failure.
    auto missing = get(base + "/nothing", 1s);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);

    // The start-up probe names "localhost", which may resolve to ::1 before 127.0.0.1.
    auto by_name = get("http://localhost:" + std::to_string(server.port()) + "/up", 1s);
    ASSERT_TRUE(by_name.has_value()) << by_name.error().message();
    EXPECT_EQ(by_name->status, 200);

    // The URL ends after the port, so the client has to ask for "/". The handler answers that with
    // 404, hence only the body is compared.
    auto root = get(base, 1s);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->body, "/");
}

TEST(ClientTest, GetFailsWithoutAnAnswer) {
    // Accepts connections (the kernel completes the handshake) but never answers.
    const int mute = tests::listen_on_loopback(8);
    // Without a listening socket the silent-server case would turn into a refused connection and
    // no longer test the time-out.
    ASSERT_GE(mute, 0);
    const auto mute_port = tests::local_port(mute);

    struct Case {
        const char* name;
        std::string url;
    };
    const std::vector<Case> cases{
        {"closed port", "http://127.0.0.1:" + std::to_string(closed_port()) + "/up"},
        {"silent server", "http://127.0.0.1:" + std::to_string(mute_port) + "/up"},
        {"localhost, closed port", "http://localhost:" + std::to_string(closed_port()) + "/up"},
        {"not a URL", "::nonsense::"},
        {"other scheme", "https://127.0.0.1:1/up"},
        {"no host", "http:///up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The silent server uses up the whole 300 ms, since its connection succeeds and only the
        // time-out can end the wait.
        auto answer = get(c.url, 300ms);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().kind, Failure::Kind::internal);
        EXPECT_FALSE(answer.error().message().empty());
    }
    // The socket has to stay open until the loop is done, or its port would refuse instead of
    // staying silent.
    tests::close_socket(mute);
}

TEST(ClientTest, SendsMethodHeadersAndBody) {
    RunningServer server([](Request& request) {
        // "-" stands for a header that did not arrive, so a lost header shows up in the compared
        // text.
        return Response::text(200, request.method + " " + request.target + " " +
                                       std::string(request.header("Content-Type").value_or("-")) +
                                       " " +
                                       std::string(request.header("Content-Length").value_or("-")) +
                                       " " + request.body);
    });
    Client client("127.0.0.1", server.port());
    Headers headers;
    headers.add("Content-Type", "application/json");
    auto posted = client.request("POST", "/apps/bilumo/events", headers, R"({"a":1})", 5s);
    ASSERT_TRUE(posted.has_value()) << posted.error().message();
    // The 7 is the length of {"a":1}; the test never sets Content-Length, so the client must have
    // added it.
    EXPECT_EQ(posted->body, R"(POST /apps/bilumo/events application/json 7 {"a":1})");
}

TEST(ClientTest, KeptConnectionIsReusedAndReplacedWhenTheServerClosedIt) {
    auto server = std::make_unique<RunningServer>(peer_port);
    const auto port = server->port();
    Client client("127.0.0.1", port);

    auto first = client.request("GET", "/", {}, {}, 5s);
    auto second = client.request("GET", "/", {}, {}, 5s);
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(first->body, second->body);

    // The server goes away and another takes its port: the kept connection is dead, and the
    // client notices only when it uses it.
    server.reset();
    // The client was built with a fixed port, so the replacement server must listen on that same
    // number to be reached at all.
    ServerOptions options;
    options.port = port;
    server = std::make_unique<RunningServer>(peer_port, options);
    auto third = client.request("GET", "/", {}, {}, 5s);
    ASSERT_TRUE(third.has_value()) << third.error().message();
    EXPECT_NE(third->body, second->body);

    // An answer with "Connection: close" ends the kept connection; the next request opens another.
    auto closing = client.request("GET", "/close", {}, {}, 5s);
    auto after = client.request("GET", "/", {}, {}, 5s);
    ASSERT_TRUE(closing.has_value() && after.has_value());
    // The closing answer came over the connection that the third request opened; the close takes
    // effect only for the request after it.
    EXPECT_EQ(closing->body, third->body);
    EXPECT_NE(after->body, closing->body);
}

TEST(ClientTest, FailsWhenTheServerIsGoneForGood) {
    auto server = std::make_unique<RunningServer>(peer_port);
    Client client("127.0.0.1", server->port());
    // This first success leaves a kept connection behind, so the next request meets a dead socket
    // and then finds nobody to reconnect to.
    ASSERT_TRUE(client.request("GET", "/", {}, {}, 5s).has_value());
    server.reset();
    EXPECT_FALSE(client.request("GET", "/", {}, {}, 1s).has_value());
}

} // namespace
} // namespace bilumo::framework::http
