#include "framework/http/server.hpp"

#include "framework/http/status.hpp"
#include "framework/http/tunnel.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace bilumo::framework::http {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

// Errors come back as values; only a bug throws, and that is caught at the connection boundary.
constexpr auto kNoThrow = net::as_tuple(net::use_awaitable);

// After a refusal the client may still be sending its body; reading it away for a moment lets the
// client see our answer instead of a reset.
constexpr std::chrono::seconds kLingerTime{2};

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Per direction of a relay; a WebSocket frame of live updates fits many times over.
constexpr std::size_t kRelayChunk = 16 * 1024;

// These answers never carry a body, whatever the handler put there: send() drops it and writes no
// Content-Length for them.
bool is_bodiless_status(int status) {
    return status / 100 == 1 || status == 204 || status == 304;
}

// The status line needs some text; Beast would otherwise print "<unknown-status>".
std::string_view status_line_reason(int status) {
    // A status without a phrase of its own gets the name of its class: 299 / 100 is 2, so it reads
    // "Success". refuse() also uses the text as its body.
    if (auto phrase = reason_phrase(status); !phrase.empty()) return phrase;
    switch (status / 100) {
    case 1:
        return "Informational";
    case 2:
        return "Success";
    case 3:
        return "Redirection";
    case 4:
        return "Client Error";
    default:
        return "Server Error";
    }
}

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // The punctuation HTTP allows in a token, next to letters and digits. Colon, space and control
    // characters are absent, so they cannot end a field name early.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A field a handler made up must not be able to split the answer.
bool is_valid_field(std::string_view name, std::string_view value) {
    // An empty value is fine, an empty name is not. A single bad field makes send() replace the
    // whole answer with a 500.
    if (name.empty()) return false;
    for (char c : name) {
        if (!is_token_char(c)) return false;
    }
    // The length is passed because the set contains a NUL, which would otherwise end the literal
    // after two characters and let NUL bytes through.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// These fields describe how the message is delimited and whether the connection stays open. send()
// sets them from the real body and its own keep-alive decision, so a handler's values are left
// out.
bool is_framing_field(std::string_view name) {
    return equals_ignoring_case(name, "Content-Length") ||
           equals_ignoring_case(name, "Transfer-Encoding") ||
           equals_ignoring_case(name, "Connection");
}

// IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string http_date(std::chrono::system_clock::time_point now) {
    // Fixed English names, indexed by c_encoding(), where Sunday is 0. Going through the tables
    // keeps the date independent of the process locale.
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto days = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{days};
    const std::chrono::weekday weekday{days};
    // What is left after removing whole days is the time of day: 31777 seconds give 08:49:37. The
    // system clock counts in UTC, so no zone conversion is needed.
    const std::chrono::hh_mm_ss time{seconds - days};
    // The text is 29 characters for a four-digit year, so it fits with its terminating NUL.
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  kDays[weekday.c_encoding()], static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text.data();
}

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // Touches ASCII letters only and ignores the locale, so "post" becomes "POST" and other
        // bytes pass unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Errors after which no answer is worth sending: the peer has gone, our own close cancelled the
// operation, or a deadline passed. Other read errors mean that the client sent something
// unacceptable and is told so.
bool is_disconnect(const error_code& error) {
    return error == bhttp::error::end_of_stream || error == bhttp::error::partial_message ||
           error == net::error::eof || error == net::error::connection_reset ||
           error == net::error::connection_aborted || error == net::error::broken_pipe ||
           error == net::error::operation_aborted || error == beast::error::timeout;
}

} // namespace

struct Server::State {
    class Connection;

    State(ServerOptions options_in, Handler handler_in)
        : options(std::move(options_in)), handler(std::move(handler_in)),
          io(std::max(1, options.io_threads)),
          workers(static_cast<std::size_t>(std::max(1, options.worker_threads))),
          confined_workers(static_cast<std::size_t>(std::max(1, options.confined_threads))),
          acceptor(net::make_strand(io)), keep_running(io.get_executor()) {}

    void log(std::string_view line) const {
        if (options.error_sink) {
            options.error_sink(line);
        } else {
            std::cerr << line << '\n';
        }
    }

    net::awaitable<void> accept_loop();
    void start_connection(tcp::socket socket);
    bool make_room();
    bool take_relay(const std::string& address);
    void release_relay(const std::string& address);
    void run_io();

    ServerOptions options;
    Handler handler;
    net::io_context io;
    net::thread_pool workers;
    net::thread_pool confined_workers;
    // Lives on a strand of its own; the accept loop and the close posted by stop() both run there.
    tcp::acceptor acceptor;
    std::uint16_t bound_port = 0;

    std::mutex mutex; // guards everything below
    std::condition_variable finished;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> keep_running;
    bool listening = false;
    bool running = false;
    bool stopping = false;
    std::uint64_t next_connection = 0;
    std::unordered_map<std::uint64_t, std::weak_ptr<Connection>> connections;
    std::size_t relays = 0;
    std::unordered_map<std::string, std::size_t> relays_by_address;
};

namespace {

// A relay's place among the relays, given back when the relay ends however it ends.
class RelaySlot {
  public:
    explicit RelaySlot(std::function<void()> release) : release_(std::move(release)) {}
    ~RelaySlot() { release_(); }
    RelaySlot(const RelaySlot&) = delete;
    RelaySlot& operator=(const RelaySlot&) = delete;

  private:
    std::function<void()> release_;
};

} // namespace

// One client connection: reads requests one after another, hands each to the worker pool and
// writes the answer. Everything it does runs on its own strand, so its members need no lock.
class Server::State::Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(State& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
        error_code error;
        auto remote = stream_.socket().remote_endpoint(error);
        if (!error) {
            auto address = remote.address();
            // A socket that accepts both families reports IPv4 clients as IPv4-mapped IPv6
            // addresses. Unwrapping them gives a handler the same text for a client whichever way
            // the server listens.
            if (address.is_v6() && address.to_v6().is_v4_mapped()) {
                address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
            }
            peer_address_ = address.to_string();
            // If the peer is already gone, the address stays empty and the port 0, and the first
            // read will find out.
            peer_port_ = remote.port();
        }
    }

    [[nodiscard]] net::any_io_executor executor() { return stream_.get_executor(); }

    // When this connection last heard from its client, while it waits for one (reading a request);
    // nothing while a handler or a relay has it. Read from the accepting thread.
    [[nodiscard]] std::optional<std::chrono::steady_clock::rep> waiting_since() const {
        if (busy_.load() || evicted_.load()) return std::nullopt;
        return heard_.load();
    }

    // Closes the connection when it is still only waiting for its client.
    void evict() {
        evicted_.store(true);
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            if (self->phase_ == Phase::reading) self->stream_.close();
        });
    }

    // Called from stop(): an idle connection or a relay closes now, a busy one after its current
    // answer.
    void shutdown() {
        // Posted because stop() runs on some other thread, while the flag, the phase and the
        // streams belong to the strand. The captured pointer keeps the connection alive until the
        // post has run.
        net::post(stream_.get_executor(), [self = shared_from_this()] {
            self->stop_requested_ = true;
            // Closing makes the pending read fail, and the coroutine then ends by itself. In the
            // handling phase nothing is closed: the flag alone makes serve_one() stop after the
            // answer.
            if (self->phase_ == Phase::reading) self->stream_.close();
            if (self->phase_ == Phase::relaying) self->close_relay();
        });
    }

    net::awaitable<void> serve(std::shared_ptr<Connection> self);

  private:
    // Tells shutdown() what the connection is doing, and so whether closing it now would cut off
    // an answer. It is updated before the awaits of each stage.
    enum class Phase { reading, handling, relaying };
    // What serve() does after a request: read another, close, drain the client's remaining input
    // before closing, or start the relay.
    enum class Outcome { next, close, refused, relay };
    using Parser = bhttp::request_parser<bhttp::string_body>;

    net::awaitable<Outcome> serve_one(bool first);
    net::awaitable<bool> read_body(Parser& parser);
    net::awaitable<Response> run_handler(Request request);
    net::awaitable<bool> send(Response response, bool head, bool keep_alive, unsigned version);
    template <class Body>
    net::awaitable<bool> write_message(bhttp::response<Body>& message, bool head);
    net::awaitable<void> refuse(int status, unsigned version);
    net::awaitable<void> linger();

    net::awaitable<void> relay(TunnelBody tunnel, unsigned version);
    net::awaitable<error_code> connect_upstream(const TunnelBody& tunnel);
    net::awaitable<void> pump(beast::tcp_stream& from, beast::tcp_stream& to);
    void arm_drain();
    void close_relay();

    Request to_request(Parser& parser);
    Response call_handler(Request& request);

    State& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::string peer_address_;
    std::uint16_t peer_port_ = 0;
    Phase phase_ = Phase::reading;
    bool stop_requested_ = false;
    std::atomic<bool> busy_{false};

  public:
    std::atomic<bool> evicted_{false}; // closing to make room; no longer counts

  private:
    std::atomic<std::chrono::steady_clock::rep> heard_{
        std::chrono::steady_clock::now().time_since_epoch().count()};

    void heard() { heard_.store(std::chrono::steady_clock::now().time_since_epoch().count()); }
    void enter(Phase phase) {
        phase_ = phase;
        busy_.store(phase != Phase::reading);
    }

    // Set when a handler hands the connection over; see relay().
    std::optional<TunnelBody> tunnel_;
    unsigned tunnel_version_ = 11;
    std::optional<beast::tcp_stream> upstream_;
    std::optional<net::steady_timer> drain_;
    bool relay_half_closed_ = false;
};

// The life of the connection in one loop. Only Outcome::next goes round again; a refusal lingers
// and a relay runs to its end before the loop is left.
net::awaitable<void> Server::State::Connection::serve(std::shared_ptr<Connection> self) {
    (void)self; // keeps the connection alive for as long as this coroutine runs
    bool first = true;
    for (;;) {
        const auto outcome = co_await serve_one(first);
        first = false;
        if (outcome == Outcome::refused) co_await linger();
        if (outcome == Outcome::relay) co_await relay(std::move(*tunnel_), tunnel_version_);
        if (outcome != Outcome::next) break;
    }
    error_code ignored;
    // Errors are ignored because the stream may already be closed, by a relay or by stop().
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
}

net::awaitable<Server::State::Connection::Outcome>
Server::State::Connection::serve_one(bool first) {
    enter(Phase::reading);
    if (stop_requested_) co_return Outcome::close;

    // Between requests the idle time-out applies; the header time-out starts with the first byte,
    // or with the accept for a new connection, so a silent client cannot hold a slot for long.
    if (!first && buffer_.size() == 0) {
        stream_.expires_after(server_.options.idle_timeout);
        auto [error, received] = co_await stream_.async_read_some(buffer_.prepare(4096), kNoThrow);
        if (error) co_return Outcome::close;
        buffer_.commit(received);
        heard();
    }

    Parser parser;
    parser.header_limit(server_.options.max_header_bytes);
    parser.body_limit(server_.options.max_body_bytes);
    stream_.expires_after(server_.options.header_timeout);
    auto [error, received] = co_await bhttp::async_read_header(stream_, buffer_, parser, kNoThrow);
    (void)received;
    heard();
    if (error) {
        if (stop_requested_ || is_disconnect(error)) co_return Outcome::close;
        if (error == bhttp::error::header_limit) {
            co_await refuse(431, 11);
        } else if (error == bhttp::error::body_limit) {
            co_await refuse(413, 11);
        } else {
            co_await refuse(400, 11);
        }
        co_return Outcome::refused;
    }

    // The parser accepts only HTTP/1.0 and 1.1; anything else was refused above as malformed.
    const unsigned version = parser.get().version();
    if (version == 11 && parser.get().find(bhttp::field::host) == parser.get().end()) {
        co_await refuse(400, version);
        co_return Outcome::refused;
    }

    if (!parser.is_done()) {
        const bool body_read = co_await read_body(parser);
        if (!body_read) co_return Outcome::refused;
    }

    enter(Phase::handling);
    const bool head = parser.get().method() == bhttp::verb::head;
    const bool client_keeps = parser.get().keep_alive();
    Request request = to_request(parser);
    if ((request.path.empty() || request.path.front() != '/') &&
        !(request.path == "*" && request.method == "OPTIONS")) {
        co_await refuse(400, version);
        co_return Outcome::refused;
    }

    Response response = co_await run_handler(std::move(request));
    if (auto* tunnel = std::get_if<TunnelBody>(&response.body)) {
        if (stop_requested_) co_return Outcome::close;
        tunnel_ = std::move(*tunnel);
        tunnel_version_ = version;
        co_return Outcome::relay;
    }
    const bool keep_alive = client_keeps && !response.closes_connection() && !stop_requested_;
    const bool sent = co_await send(std::move(response), head, keep_alive, version);
    co_return (sent && keep_alive) ? Outcome::next : Outcome::close;
}

// Reads the body with the body time-out restarted on every piece, so a large upload over a slow
// link is fine while a stalled one is not, and within one deadline for the whole body.
net::awaitable<bool> Server::State::Connection::read_body(Parser& parser) {
    const auto deadline = std::chrono::steady_clock::now() + server_.options.body_deadline;
    const auto expect = parser.get()[bhttp::field::expect];
    if (parser.get().version() == 11 && equals_ignoring_case(expect, "100-continue")) {
        stream_.expires_after(server_.options.write_timeout);
        auto [error, written] = co_await net::async_write(
            stream_, net::buffer(kContinue.data(), kContinue.size()), kNoThrow);
        (void)written;
        if (error) co_return false;
    }
    while (!parser.is_done()) {
        stream_.expires_at(std::min(
            deadline, std::chrono::steady_clock::now() +
                          std::chrono::steady_clock::duration(server_.options.body_timeout)));
        auto [error, received] =
            co_await bhttp::async_read_some(stream_, buffer_, parser, kNoThrow);
        (void)received;
        if (!error) {
            heard();
            continue;
        }
        if (stop_requested_ || is_disconnect(error)) {
            stream_.close();
        } else if (error == bhttp::error::body_limit) {
            co_await refuse(413, parser.get().version());
        } else {
            co_await refuse(400, parser.get().version());
        }
        co_return false;
    }
    co_return true;
}

// Copies the header data out of the parser and moves the body, so the Request no longer depends on
// the parser. It must come after the body is complete, and the parser's body must not be used
// again.
Request Server::State::Connection::to_request(Parser& parser) {
    auto& message = parser.get();
    Request request;
    request.method = upper_case(message.method_string());
    request.target = std::string(message.target());
    auto split = split_target(request.target);
    request.path = std::move(split.path);
    request.query = std::move(split.query);
    for (const auto& field : message) {
        request.headers.add(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    request.peer_address = peer_address_;
    request.peer_port = peer_port_;
    request.version = static_cast<int>(message.version());
    request.keep_alive = message.keep_alive();
    return request;
}

// Runs on a worker thread, the only part of a request that does, so it leaves the streams and the
// connection's changing state alone. The request is taken by reference so that the log line can
// still name it after a failure. The client sees a plain 500, and the details go to the log only.
Response Server::State::Connection::call_handler(Request& request) {
    // The connection boundary: nothing a handler throws may take the server down.
    try {
        if (server_.handler) return server_.handler(request);
        return Response::text(404, "Not Found");
    } catch (const std::exception& failure) {
        server_.log("http: " + request.method + " " + request.target +
                    ": handler failed: " + failure.what());
    } catch (...) {
        server_.log("http: " + request.method + " " + request.target + ": handler failed");
    }
    return Response::text(500, "Internal Server Error");
}

// Runs the handler on the worker pool and resumes this coroutine on the connection's strand. The
// work guard keeps the I/O threads alive until the answer is back, so stop() never strands one.
net::awaitable<Response> Server::State::Connection::run_handler(Request request) {
    co_return co_await net::async_initiate<const net::use_awaitable_t<>, void(Response)>(
        [this, &request](auto completion) {
            auto work = net::make_work_guard(
                net::get_associated_executor(completion, stream_.get_executor()));
            const bool confined = server_.options.confined && server_.options.confined(request);
            net::post(confined ? server_.confined_workers : server_.workers,
                      [this, request = std::move(request), completion = std::move(completion),
                       work = std::move(work)]() mutable {
                          auto response = call_handler(request);
                          auto executor = work.get_executor();
                          net::dispatch(executor, [completion = std::move(completion),
                                                   response = std::move(response)]() mutable {
                              std::move(completion)(std::move(response));
                          });
                          work.reset();
                      });
        },
        net::use_awaitable);
}

// Picks the Beast message type that fits the body variant and writes it. The answer is checked
// first, because a bad status or field comes from a handler and should become a logged 500 and not
// a broken message. Returns whether the write succeeded, which serve_one() needs before it reuses
// the connection.
net::awaitable<bool> Server::State::Connection::send(Response response, bool head, bool keep_alive,
                                                     unsigned version) {
    const bool valid_status = response.status >= 100 && response.status <= 599;
    bool valid_fields = true;
    for (const auto& field : response.headers)
        valid_fields = valid_fields && is_valid_field(field.name, field.value);
    if (!valid_status || !valid_fields) {
        server_.log("http: handler produced an invalid answer (status " +
                    std::to_string(response.status) + (valid_fields ? ")" : ", malformed header)"));
        response = Response::text(500, "Internal Server Error");
    }
    if (is_bodiless_status(response.status)) response.body = NoBody{};

    // Shared by the three message types. It copies status and fields but no body, so each branch
    // adds its own body and length afterwards.
    auto fill = [&](auto& message) {
        message.result(static_cast<unsigned>(response.status));
        message.reason(status_line_reason(response.status));
        for (const auto& field : response.headers) {
            // insert and not set, so that a field given several times, such as Set-Cookie, is
            // written several times.
            if (!is_framing_field(field.name)) message.insert(field.name, field.value);
        }
        // A handler's own Date is kept.
        if (message.find(bhttp::field::date) == message.end()) {
            message.set(bhttp::field::date, http_date(std::chrono::system_clock::now()));
        }
        message.keep_alive(keep_alive);
    };

    if (auto* file = std::get_if<FileBody>(&response.body)) {
        bhttp::response<bhttp::file_body> message{bhttp::status::ok, version};
        error_code error;
        // Opened before anything is written, while the status can still change. On failure
        // `response` becomes a text answer, without the headers meant for the file, and the string
        // branch below sends it.
        message.body().open(file->path.string().c_str(), beast::file_mode::scan, error);
        if (error) {
            // Gone between resolving and sending: answer as if it had never been there.
            response = Response::text(404, "Not Found");
        } else {
            fill(message);
            // The size comes from the opened file. For HEAD it is still announced, although
            // write_message() sends no content.
            message.content_length(message.body().size());
            co_return co_await write_message(message, head);
        }
    }
    if (auto* text = std::get_if<std::string>(&response.body)) {
        bhttp::response<bhttp::string_body> message{bhttp::status::ok, version};
        fill(message);
        message.body() = std::move(*text);
        message.content_length(message.body().size());
        co_return co_await write_message(message, head);
    }
    bhttp::response<bhttp::empty_body> message{bhttp::status::ok, version};
    fill(message);
    // An empty answer states its zero length, so that a client on a kept connection knows that
    // nothing follows. A 204 or 304 ends with its header and needs none.
    if (!is_bodiless_status(response.status)) message.content_length(0);
    co_return co_await write_message(message, head);
}

// Writes in pieces with the write time-out restarted on each, so only a stalled client is cut off.
template <class Body>
net::awaitable<bool> Server::State::Connection::write_message(bhttp::response<Body>& message,
                                                              bool head) {
    bhttp::response_serializer<Body> serializer{message};
    if (head) {
        // Separates header and body in the serializer, so that the header can be written alone. A
        // HEAD answer thus keeps the Content-Length of the full one without its bytes.
        serializer.split(true);
        stream_.expires_after(server_.options.write_timeout);
        auto [error, written] = co_await bhttp::async_write_header(stream_, serializer, kNoThrow);
        (void)written;
        co_return !error;
    }
    while (!serializer.is_done()) {
        // Moved forward before every piece: a slow download may take any time in total as long as
        // each piece gets through.
        stream_.expires_after(server_.options.write_timeout);
        auto [error, written] = co_await bhttp::async_write_some(stream_, serializer, kNoThrow);
        (void)written;
        if (error) co_return false;
    }
    co_return true;
}

// Answers on the connection's own behalf, without a handler, and announces the close. The caller
// must not read another request afterwards. A failed write is ignored, since the connection ends
// either way.
net::awaitable<void> Server::State::Connection::refuse(int status, unsigned version) {
    bhttp::response<bhttp::string_body> message{static_cast<bhttp::status>(status), version};
    message.reason(status_line_reason(status));
    message.set(bhttp::field::content_type, "text/plain; charset=utf-8");
    message.set(bhttp::field::date, http_date(std::chrono::system_clock::now()));
    message.body() = std::string(status_line_reason(status));
    message.content_length(message.body().size());
    message.keep_alive(false);
    co_await write_message(message, false);
}

// Sends our end of stream and then discards input. Closing with unread data could make the system
// send a reset, which can destroy the answer before the client has read it.
net::awaitable<void> Server::State::Connection::linger() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once before the loop, so it bounds the whole wait: a client that keeps sending is cut
    // off as well.
    stream_.expires_after(kLingerTime);
    std::array<char, 8192> discard{};
    for (;;) {
        auto [error, received] = co_await stream_.async_read_some(net::buffer(discard), kNoThrow);
        (void)received;
        if (error) break;
    }
}

// Hands the connection to the tunnel's target: the rewritten request and whatever the client sent
// after it go first, then bytes flow both ways with no time-out of their own, on this strand and
// never on the worker pool, until both directions have ended.
net::awaitable<void> Server::State::Connection::relay(TunnelBody tunnel, unsigned version) {
    using namespace net::experimental::awaitable_operators;
    auto head = tunnel_request(tunnel);
    if (!head) {
        server_.log("http: handler produced an invalid tunnel to " + tunnel.host + ":" +
                    std::to_string(tunnel.port));
        co_await refuse(500, version);
        co_return;
    }
    if (stop_requested_) co_return;
    if (!server_.take_relay(peer_address_)) {
        co_await refuse(503, version);
        co_return;
    }
    const RelaySlot slot([this] { server_.release_relay(peer_address_); });
    enter(Phase::relaying);
    upstream_.emplace(stream_.get_executor());
    drain_.emplace(stream_.get_executor());

    auto error = co_await connect_upstream(tunnel);
    if (!error) {
        const std::array<net::const_buffer, 2> start{net::buffer(*head), buffer_.data()};
        upstream_->expires_after(server_.options.write_timeout);
        auto [write_error, written] = co_await net::async_write(*upstream_, start, kNoThrow);
        (void)written;
        error = write_error;
    }
    if (error) {
        // Nothing reached the client yet, so it can still be told.
        upstream_->close();
        if (!stop_requested_) co_await refuse(502, version);
        co_return;
    }
    buffer_.consume(buffer_.size());

    co_await (pump(stream_, *upstream_) && pump(*upstream_, stream_));
    close_relay();
}

// A literal address, as the production target is, connects at once; a name is resolved first,
// without a time-out of its own, since only tests and local set-ups use one.
net::awaitable<error_code> Server::State::Connection::connect_upstream(const TunnelBody& tunnel) {
    error_code error;
    const auto address = net::ip::make_address(tunnel.host, error);
    // Not a literal address, so the host is treated as a name. The port is passed as a number,
    // which the flag states, so no service name is looked up.
    if (error) {
        tcp::resolver resolver(stream_.get_executor());
        auto [resolve_error, endpoints] = co_await resolver.async_resolve(
            tunnel.host, std::to_string(tunnel.port), tcp::resolver::numeric_service, kNoThrow);
        if (resolve_error) co_return resolve_error;
        // The resolver is local and close_relay() does not know it, so a stop during the lookup
        // shows only in the flag.
        if (stop_requested_) co_return net::error::operation_aborted;
        upstream_->expires_after(server_.options.relay_connect_timeout);
        auto [connect_error, endpoint] = co_await upstream_->async_connect(endpoints, kNoThrow);
        (void)endpoint;
        error = connect_error;
    } else {
        upstream_->expires_after(server_.options.relay_connect_timeout);
        auto [connect_error] =
            co_await upstream_->async_connect(tcp::endpoint{address, tunnel.port}, kNoThrow);
        error = connect_error;
    }
    // stop() may have come while connecting; it closed nothing that a connect would not reopen.
    if (!error && stop_requested_) error = net::error::operation_aborted;
    co_return error;
}

// One direction of a relay. The end of what one side sends passes on as a half-close, so that
// side can still receive; any other failure ends both directions.
net::awaitable<void> Server::State::Connection::pump(beast::tcp_stream& from,
                                                     beast::tcp_stream& to) {
    std::array<char, kRelayChunk> chunk{};
    for (;;) {
        // A deadline stays on the stream until it is replaced, and earlier steps set one. Without
        // this line a quiet but healthy relay would end with a time-out.
        from.expires_never();
        auto [read_error, received] = co_await from.async_read_some(net::buffer(chunk), kNoThrow);
        // Data is passed on before the error is looked at, so nothing that arrived is dropped.
        if (received > 0) {
            // The other direction has ended, and each piece moves the drain deadline forward. With
            // an idle time-out of 60 seconds, data at second 50 allows silence until second 110.
            if (relay_half_closed_) arm_drain();
            // Only a stalled reader is cut off; waiting here is what slows a fast sender down.
            to.expires_after(server_.options.write_timeout);
            auto [write_error, written] =
                co_await net::async_write(to, net::buffer(chunk.data(), received), kNoThrow);
            (void)written;
            if (write_error) break;
        }
        if (read_error == net::error::eof) {
            error_code ignored;
            to.socket().shutdown(tcp::socket::shutdown_send, ignored);
            // Only the first direction to end starts the drain timer. When the second one ends,
            // both coroutines are done and relay() closes everything.
            if (!relay_half_closed_) {
                relay_half_closed_ = true;
                arm_drain();
            }
            co_return;
        }
        if (read_error) break;
    }
    // Reached after a failed read or write. Closing both streams also ends the read or write the
    // other pump is waiting in, which lets relay() finish.
    close_relay();
}

// Bounds how long the remaining direction may stay silent once the other has ended.
void Server::State::Connection::arm_drain() {
    // Setting a new expiry cancels the earlier wait, whose handler then sees an error. A handler
    // that was already queued sees none, so it compares the expiry with the clock as well.
    drain_->expires_after(server_.options.idle_timeout);
    drain_->async_wait([self = shared_from_this()](error_code error) {
        // A wait that was re-armed, or a relay that already ended, is not an expiry.
        if (error || self->drain_->expiry() > std::chrono::steady_clock::now()) return;
        self->close_relay();
    });
}

// May be called several times and from several places: a failed pump, the drain timer, stop() and
// the end of relay(). All of them run on the strand. The optionals are checked because they are
// filled only once a relay starts.
void Server::State::Connection::close_relay() {
    if (drain_) drain_->cancel();
    if (upstream_) upstream_->close();
    stream_.close();
}

// Accepts until the acceptor is closed. Each socket is created on a new strand, which becomes the
// strand of its connection. A failed accept is logged and retried, so one error does not end the
// server.
net::awaitable<void> Server::State::accept_loop() {
    net::steady_timer pause{io};
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(net::make_strand(io), kNoThrow);
        // Checking is_open() also covers a close that happened during the pause below, where no
        // accept was pending to be cancelled.
        if (!acceptor.is_open() || error == net::error::operation_aborted) co_return;
        if (error) {
            // Out of descriptors, most likely: give closing connections a moment instead of
            // spinning.
            log("http: accepting a connection failed: " + error.message());
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(kNoThrow);
            continue;
        }
        start_connection(std::move(socket));
    }
}

// Called with the mutex held. Under the cap there is room; at the cap the connection that has
// waited longest for its client is closed to make room (so descriptors cannot run out under a
// flood of silent or trickling clients); false when none is waiting.
bool Server::State::make_room() {
    std::size_t open = 0;
    std::shared_ptr<Connection> longest;
    std::chrono::steady_clock::rep longest_since = 0;
    for (auto& [id, weak] : connections) {
        auto connection = weak.lock();
        if (!connection || connection->evicted_.load()) continue;
        ++open;
        if (auto since = connection->waiting_since();
            since && (!longest || *since < longest_since)) {
            longest = connection;
            longest_since = *since;
        }
    }
    if (open < std::max<std::size_t>(1, options.max_connections)) return true;
    if (!longest) return false;
    longest->evict();
    return true;
}

// Counts the relay in, under the same lock as the check, so two upgrades arriving together cannot
// both take the last place.
bool Server::State::take_relay(const std::string& address) {
    const std::size_t cap = options.max_relays > 0
                                ? options.max_relays
                                : std::max<std::size_t>(1, options.max_connections / 2);
    std::lock_guard lock(mutex);
    auto& from_address = relays_by_address[address];
    if (relays >= cap || from_address >= std::max<std::size_t>(1, options.max_relays_per_address)) {
        if (from_address == 0) relays_by_address.erase(address);
        return false;
    }
    ++from_address;
    ++relays;
    return true;
}

void Server::State::release_relay(const std::string& address) {
    std::lock_guard lock(mutex);
    --relays;
    if (auto counted = relays_by_address.find(address);
        counted != relays_by_address.end() && --counted->second == 0)
        relays_by_address.erase(counted);
}

void Server::State::start_connection(tcp::socket socket) {
    auto connection = std::make_shared<Connection>(*this, std::move(socket));
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;     // the socket closes with the connection
        if (!make_room()) return; // every connection is busy: this one closes at once
        id = next_connection++;
        connections.emplace(id, connection);
    }
    net::co_spawn(connection->executor(), connection->serve(connection),
                  [this, id](std::exception_ptr failure) {
                      if (failure) {
                          try {
                              std::rethrow_exception(failure);
                          } catch (const std::exception& error) {
                              log(std::string("http: connection failed: ") + error.what());
                          } catch (...) {
                              log("http: connection failed");
                          }
                      }
                      std::lock_guard lock(mutex);
                      connections.erase(id);
                  });
}

// The body of each I/O thread. An exception from a completion leaves io.run(), which may simply be
// called again; returning instead would cost the server a thread. The normal return means that no
// work is left.
void Server::State::run_io() {
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& error) {
            log(std::string("http: I/O thread caught: ") + error.what());
        } catch (...) {
            log("http: I/O thread caught an unknown exception");
        }
    }
}

Server::Server(ServerOptions options, Handler handler)
    : state_(std::make_unique<State>(std::move(options), std::move(handler))) {}

// Waits until run() has cleared its flag, since its threads use State until then. It must not be
// called from one of those threads, because the wait would then block the run it is waiting for.
Server::~Server() {
    stop();
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [&] { return !state_->running; });
}

// Opens and binds the socket without accepting yet, so a caller learns of a bad address or a taken
// port before run(). After a failure the flag stays false, and the call may be repeated.
Result<void> Server::listen() {
    auto& state = *state_;
    std::lock_guard lock(state.mutex);
    if (state.listening) return Failure::internal("http: already listening");
    if (state.stopping) return Failure::internal("http: server stopped");

    const std::string where = state.options.address + ":" + std::to_string(state.options.port);
    error_code error;
    const auto address = net::ip::make_address(state.options.address, error);
    if (error)
        return Failure::internal("listening on " + where + ": invalid address: " + error.message());
    const tcp::endpoint endpoint{address, state.options.port};

    state.acceptor.open(endpoint.protocol(), error);
    if (error) return Failure::internal("listening on " + where + ": " + error.message());
#ifndef _WIN32
    // Lets a restarted server bind while old connections sit in TIME_WAIT. On Windows the same
    // option would let two servers share the port, so it stays off there.
    state.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    // The unspecified IPv6 address is meant to take IPv4 clients too; system defaults differ, so
    // the option is set explicitly.
    if (address.is_v6() && address.to_v6().is_unspecified()) {
        state.acceptor.set_option(net::ip::v6_only(false), error);
    }
    state.acceptor.bind(endpoint, error);
    if (!error) state.acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        error_code ignored;
        // Leaves the acceptor closed, so that another listen() can open it again.
        state.acceptor.close(ignored);
        return Failure::internal("listening on " + where + ": " + error.message());
    }
    // Asked of the socket and not copied from the options: with port 0 the system picks a free
    // one, and port() then returns that.
    state.bound_port = state.acceptor.local_endpoint(error).port();
    state.listening = true;
    return ok();
}

std::uint16_t Server::port() const {
    return state_->bound_port;
}

void Server::run() {
    auto& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        // Does nothing unless listen() succeeded, and not after stop() or while another call is
        // running. A stopped server cannot be started again, because stopping is never reset.
        if (!state.listening || state.stopping || state.running) return;
        state.running = true;
    }
    // The accept loop and stop()'s close share the acceptor's strand.
    net::co_spawn(state.acceptor.get_executor(), state.accept_loop(),
                  [&state](std::exception_ptr failure) {
                      if (failure) state.log("http: the accept loop ended with an exception");
                  });
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is an I/O thread too: with io_threads at 4, three are
    // created. With 0 or 1 the caller does the work alone.
    for (int i = 1; i < state.options.io_threads; ++i)
        threads.emplace_back([&state] { state.run_io(); });
    state.run_io();
    for (auto& thread : threads) thread.join();
    {
        std::lock_guard lock(state.mutex);
        state.running = false;
    }
    state.finished.notify_all();
}

void Server::run(std::stop_token token) {
    // If the token has already been triggered, the callback runs right here, and the run() below
    // returns at once. It is unregistered when this function is left.
    std::stop_callback on_stop(token, [this] { stop(); });
    run();
}

// Starts the shutdown and returns without waiting; run() returns once the last connection has
// ended. Further calls do nothing.
void Server::stop() {
    auto& state = *state_;
    std::vector<std::shared_ptr<State::Connection>> open;
    {
        std::lock_guard lock(state.mutex);
        if (state.stopping) return;
        state.stopping = true;
        for (auto& [id, weak] : state.connections) {
            // Takes ownership for the moment, so the connections can be told after the lock is
            // released without disappearing in between. One that has already ended gives null and
            // is skipped.
            if (auto connection = weak.lock()) open.push_back(std::move(connection));
        }
        state.keep_running.reset();
    }
    // Closed on the acceptor's strand, because the accept loop may be using it on an I/O thread.
    // The close cancels the pending accept, and the loop returns.
    net::post(state.acceptor.get_executor(), [&state] {
        error_code ignored;
        state.acceptor.close(ignored);
    });
    for (auto& connection : open) connection->shutdown();
}

} // namespace bilumo::framework::http
