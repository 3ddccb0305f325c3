/*
 * Sends HTTP/1.1 requests and waits for their answers, hiding asynchronous I/O behind blocking
 * calls. Client::State::request builds the message and, under the mutex, calls attempt, which runs
 * the coroutine exchange on the private io_context until it ends. An engaged stream means a kept
 * connection: exchange reuses it or opens a new one, and disconnect empties it after a failure or
 * a closing answer. The outcome travels back in an Attempt, whose retryable flag lets request try
 * once more. The free get functions use a Client for a single request.
 */
#include "framework/http/client.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/parse.hpp>

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace bilumo::framework::http {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// Makes an awaited operation return its error code as the first tuple element instead of throwing,
// so that exchange can choose by error.
constexpr auto kNoThrow = net::as_tuple(net::use_awaitable);

// Answers here are health checks and publisher acknowledgements; anything bigger is a mistake.
constexpr std::uint64_t kMaxAnswerBytes = 16 * 1024 * 1024;

// exchange fills this through a reference. The result is empty until then, and attempt sets one if
// it is still empty on return.
struct Attempt {
    std::optional<Result<ClientResponse>> result;
    // The request may be sent again: the kept connection was found closed before any answer.
    bool retryable = false;
};

// Errors that mean the connection is gone. A time-out is not among them, so a request that ran out
// of time is not sent again.
bool is_closed_connection(const error_code& error) {
    return error == net::error::eof || error == bhttp::error::end_of_stream ||
           error == net::error::connection_reset || error == net::error::broken_pipe ||
           error == net::error::connection_aborted || error == net::error::not_connected ||
           error == net::error::bad_descriptor;
}

// An IPv6 address needs brackets to keep its colons apart from the port: "::1" with 8080 gives
// "[::1]:8080". Port 80 is the default for http and is left out.
std::string host_header(const std::string& host, std::uint16_t port) {
    const bool literal_v6 = host.find(':') != std::string::npos;
    std::string text = literal_v6 ? "[" + host + "]" : host;
    if (port != 80) text += ":" + std::to_string(port);
    return text;
}

} // namespace

struct Client::State {
    State(std::string host_in, std::uint16_t port_in) : host(std::move(host_in)), port(port_in) {}

    Result<ClientResponse> request(std::string_view method, std::string_view target,
                                   const Headers& headers, std::string_view body,
                                   std::chrono::milliseconds timeout);
    Attempt attempt(const bhttp::request<bhttp::string_body>& message, Clock::time_point deadline);
    net::awaitable<void> exchange(const bhttp::request<bhttp::string_body>& message,
                                  Clock::time_point deadline, Attempt& outcome);
    void disconnect();

    std::string host;
    std::uint16_t port;
    std::mutex mutex;
    // Must stay declared before stream: members are destroyed in reverse order, and the stream
    // needs its io_context until it is closed.
    net::io_context io{1};
    std::optional<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
};

// Errors of the shutdown are ignored because the peer may have closed already. The buffer is
// emptied too, or bytes left from the old connection would be read as the start of the next
// answer.
void Client::State::disconnect() {
    if (stream) {
        error_code ignored;
        stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream->close();
    }
    stream.reset();
    buffer.clear();
}

net::awaitable<void> Client::State::exchange(const bhttp::request<bhttp::string_body>& message,
                                             Clock::time_point deadline, Attempt& outcome) {
    // Taken before connecting, because emplace below engages the stream. A failure on a fresh
    // connection is final; only a kept one may have gone stale between requests.
    const bool reused = stream.has_value();
    const std::string where = host + ":" + std::to_string(port);
    if (!reused) {
        // Numeric hosts never reach the resolver; "localhost" comes from the hosts file at once.
        error_code error;
        tcp::resolver resolver{io};
        auto endpoints =
            resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, error);
        if (error) {
            outcome.result = Failure::internal("resolving " + host + ": " + error.message());
            co_return;
        }
        stream.emplace(io);
        stream->expires_at(deadline);
        auto [connect_error, endpoint] = co_await stream->async_connect(endpoints, kNoThrow);
        (void)endpoint;
        if (connect_error) {
            // Without this the unconnected stream would stay engaged and pass for a kept
            // connection on the next request.
            disconnect();
            outcome.result =
                Failure::internal("connecting to " + where + ": " + connect_error.message());
            co_return;
        }
    }

    // A kept stream still carries the deadline of its previous request, which may have passed.
    // Being a point in time, the deadline covers writing and reading together.
    stream->expires_at(deadline);
    auto [write_error, written] = co_await bhttp::async_write(*stream, message, kNoThrow);
    (void)written;
    if (write_error) {
        outcome.retryable = reused && is_closed_connection(write_error);
        disconnect();
        outcome.result = Failure::internal("sending to " + where + ": " + write_error.message());
        co_return;
    }

    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(kMaxAnswerBytes);
    // An answer to HEAD may announce a Content-Length but has no body; without the skip the read
    // would wait for it until the deadline.
    if (message.method() == bhttp::verb::head) parser.skip(true);
    auto [read_error, received] = co_await bhttp::async_read(*stream, buffer, parser, kNoThrow);
    (void)received;
    if (read_error) {
        // Once part of an answer has arrived, the server has handled the request, and sending it
        // again could repeat its effect.
        outcome.retryable = reused && !parser.got_some() && is_closed_connection(read_error);
        disconnect();
        outcome.result = Failure::internal("reading from " + where + ": " + read_error.message());
        co_return;
    }

    auto& answer = parser.get();
    ClientResponse response;
    response.status = static_cast<int>(answer.result_int());
    for (const auto& field : answer) {
        response.headers.add(std::string(field.name_string()), std::string(field.value()));
    }
    response.body = std::move(answer.body());
    // In HTTP/1.1 a connection stays open unless the answer says "Connection: close". Otherwise
    // the stream is left in place for the next request.
    if (!answer.keep_alive()) disconnect();
    outcome.result = std::move(response);
}

Attempt Client::State::attempt(const bhttp::request<bhttp::string_body>& message,
                               Clock::time_point deadline) {
    Attempt outcome;
    std::exception_ptr failure;
    // The previous run() left the context stopped; without a restart the next one would return at
    // once, with no answer.
    io.restart();
    net::co_spawn(io, exchange(message, deadline, outcome),
                  [&](std::exception_ptr error) { failure = error; });
    // Blocks until the coroutine has ended, so message and outcome, which it holds by reference,
    // outlive it.
    io.run();
    if (failure) {
        // Only a bug gets here (bad_alloc, a throwing allocator); report it like any other failure.
        disconnect();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            outcome.result = Failure::internal(std::string("http client: ") + error.what());
        } catch (...) {
            outcome.result = Failure::internal("http client: unknown failure");
        }
    }
    if (!outcome.result) outcome.result = Failure::internal("http client: no answer");
    return outcome;
}

Result<ClientResponse> Client::State::request(std::string_view method, std::string_view target,
                                              const Headers& headers, std::string_view body,
                                              std::chrono::milliseconds timeout) {
    // Fixed before the lock is taken, so waiting for another thread's request uses up this one's
    // timeout. Both attempts share it.
    const auto deadline = Clock::now() + timeout;
    bhttp::request<bhttp::string_body> message;
    message.method_string(method);
    message.target(target.empty() ? std::string_view("/") : target);
    message.version(11);
    for (const auto& field : headers) message.insert(field.name, field.value);
    if (message.find(bhttp::field::host) == message.end())
        message.set(bhttp::field::host, host_header(host, port));
    if (message.find(bhttp::field::user_agent) == message.end())
        message.set(bhttp::field::user_agent, "bilumo");
    message.body() = std::string(body);
    // An empty POST, PUT or PATCH still announces a length of 0, while a GET without a body sends
    // no Content-Length.
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        message.content_length(body.size());
    }

    std::lock_guard lock(mutex);
    auto outcome = attempt(message, deadline);
    // The failed attempt emptied the stream, so this one connects afresh and cannot be retryable
    // itself: two attempts are the limit.
    if (outcome.retryable) outcome = attempt(message, deadline);
    return std::move(*outcome.result);
}

Client::Client(std::string host, std::uint16_t port)
    : state_(std::make_unique<State>(std::move(host), port)) {}

// Defined here because unique_ptr needs the complete State to destroy it.
Client::~Client() = default;

Result<ClientResponse> Client::request(std::string_view method, std::string_view target,
                                       const Headers& headers, std::string_view body,
                                       std::chrono::milliseconds timeout) {
    return state_->request(method, target, headers, body, timeout);
}

Result<ClientResponse> get(std::string_view host, std::uint16_t port, std::string_view target,
                           std::chrono::milliseconds timeout) {
    Client client{std::string(host), port};
    Headers headers;
    headers.add("Connection", "close");
    return client.request("GET", target, headers, {}, timeout);
}

Result<ClientResponse> get(std::string_view url, std::chrono::milliseconds timeout) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed)
        return Failure::internal("invalid URL \"" + std::string(url) +
                                 "\": " + parsed.error().message());
    if (parsed->scheme() != "http")
        return Failure::internal("unsupported URL scheme in \"" + std::string(url) + "\"");
    // Gives an IPv6 host without its brackets, as the resolver needs it; host_header puts them
    // back.
    const auto host = parsed->host_address();
    if (host.empty()) return Failure::internal("URL without a host: \"" + std::string(url) + "\"");
    const std::uint16_t port = parsed->has_port() ? parsed->port_number() : 80;
    if (parsed->has_port() && port == 0)
        return Failure::internal("invalid port in \"" + std::string(url) + "\"");
    const std::string target(parsed->encoded_target());
    return get(host, port, target.empty() ? std::string_view("/") : std::string_view(target),
               timeout);
}

} // namespace bilumo::framework::http
