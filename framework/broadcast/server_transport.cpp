// The sockets behind Server: one io_context on one thread, an acceptor, HTTP connections for the
// Events API and WebSocket sessions that plug into the Hub. All protocol decisions live in the
// Hub and the Events API unit; this file only moves bytes and keeps connections alive.
#include "framework/broadcast/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace bilumo::framework::broadcast {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;

// Makes an awaited operation hand back its error_code as the first tuple element instead of
// throwing, so the coroutines below can branch on it.
constexpr auto kNoThrow = net::as_tuple(net::use_awaitable);

// A longer header fails the read with an error other than body_limit, so serve_http closes that
// connection without a reply.
constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
// Past this a connection's read buffer is given back after a message: idle connections stay small.
constexpr std::size_t kKeptReadBuffer = 2048;
// Frames are written whole (no auto-fragmenting), so the stream's own write buffer is unused.
constexpr std::size_t kWriteBufferBytes = 256;

// Sweeps four times within the shorter timeout, but never more often than every 100 ms or less
// often than every second. A shortest timeout of 2 s gives 500 ms; one of 30 s gives 7500 ms,
// which is clamped to 1000 ms.
std::chrono::milliseconds sweep_interval(const ServerOptions& options) {
    const auto shortest = std::min(options.activity_timeout, options.pong_timeout);
    const auto quarter = std::chrono::duration_cast<std::chrono::milliseconds>(shortest) / 4;
    return std::clamp(quarter, std::chrono::milliseconds(100), std::chrono::milliseconds(1000));
}

HubOptions hub_options(const ServerOptions& options, LogSink log) {
    HubOptions hub;
    hub.key = options.application.key;
    hub.secret = options.application.secret;
    hub.activity_timeout = options.activity_timeout;
    hub.activity_grace = options.activity_grace;
    hub.pong_timeout = options.pong_timeout;
    hub.max_channels_per_connection = options.max_channels_per_connection;
    hub.log = std::move(log);
    return hub;
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, so both
// completion handlers test it first.
std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

struct Server::State {
    class Session;

    // Members are initialised in declaration order, so options is ready before clock and hub read
    // it. The hub's log callback holds `this` and clock may refer to system_clock, so a State must
    // stay at one address. A clock passed in the options must outlive the server.
    explicit State(ServerOptions options_in)
        : options(std::move(options_in)),
          clock(options.clock != nullptr ? *options.clock : system_clock),
          hub(hub_options(options, [this](std::string_view line) { log(line); })),
          keep_running(io.get_executor()) {}

    void log(std::string_view line) const {
        if (options.log) {
            options.log(line);
        } else {
            std::cerr << line << '\n';
        }
    }

    net::awaitable<void> accept_loop();
    net::awaitable<void> serve_http(tcp::socket socket);
    bhttp::response<bhttp::string_body> answer(const bhttp::request<bhttp::string_body>& request);
    void schedule_sweep();
    void shut_down(); // on the I/O thread
    void run_io();

    ServerOptions options;
    time::SystemClock system_clock;
    const time::Clock& clock;
    // Declared before the io_context: handlers that the context destroys may still touch these.
    Hub hub;
    // Touched on the I/O thread only.
    bool shutting_down = false;
    // Keys are handed out in sequence, so a finishing connection erases its own entry and no
    // other.
    std::uint64_t next_http = 0;
    // Points at streams that live in the coroutine frames of serve_http. Each entry goes before
    // its stream does; shut_down uses the map to break off pending reads and writes.
    std::unordered_map<std::uint64_t, beast::tcp_stream*> http_streams;

    net::io_context io{1};
    tcp::acceptor acceptor{io};
    net::steady_timer sweeper{io};
    std::uint16_t bound_port = 0;

    std::mutex mutex; // guards what follows
    std::condition_variable finished;
    // Keeps io.run() from returning for lack of work. It is optional so that stop() can let go of
    // it.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> keep_running;
    // listening and stopping are never set back to false, so a stopped server cannot be started
    // again.
    bool listening = false;
    bool running = false;
    bool stopping = false;
};

// One WebSocket connection. Its outbox holds shared frames; one write is in flight at a time and
// the next starts when it completes. Everything runs on the single I/O thread.
class Server::State::Session : public std::enable_shared_from_this<Session>, public Peer {
  public:
    Session(State& server, tcp::socket socket)
        : server_(server), ws_(std::move(socket)), outbox_(server.options.outbox) {}

    // Must be called on a session owned by a shared_ptr, since the pending handlers are what keep
    // it alive. The timeout covers the handshakes only and is cut to whole seconds. Idle timeout
    // and automatic pings are off because silent peers are the business of the hub's sweep.
    void start(bhttp::request<bhttp::string_body> request) {
        ws_.set_option(websocket::stream_base::timeout{
            std::chrono::duration_cast<std::chrono::seconds>(server_.options.request_timeout),
            websocket::stream_base::none(), false});
        // A larger message fails the read, which ends the session through lost().
        ws_.read_message_max(server_.options.max_message_bytes);
        ws_.auto_fragment(false);
        ws_.write_buffer_bytes(kWriteBufferBytes);
        // Control frames are signs of life too; the callback runs inside our own read, while this
        // session is kept alive by it.
        ws_.control_callback([this](websocket::frame_type kind, std::string_view) {
            // id_ is empty until the hub has opened the connection and again once closing starts;
            // in between, pings and pongs are reported.
            if (kind != websocket::frame_type::close && id_) {
                server_.hub.heard(*id_, SteadyClock::now());
            }
        });
        // The request is gone when this function returns, but on_accept still needs its target.
        target_ = std::string(request.target());
        ws_.async_accept(request,
                         [self = shared_from_this()](error_code error) { self->on_accept(error); });
    }

    // Queues the frame and starts writing if nothing is in flight; otherwise on_write gets to it
    // in turn. The result is false only when the outbox refuses the frame.
    bool send(Frame frame) override {
        if (closing_) return true; // on its way out; nothing more to deliver
        if (!outbox_.push(std::move(frame))) return false;
        if (!writing_) write_next();
        return true;
    }

    // Starts the closing handshake; later calls do nothing. With flush the queued frames go out
    // first, without it only the one in flight. Clearing id_ stops incoming messages from reaching
    // the hub and keeps lost() from reporting this connection to it again.
    void close(std::uint16_t code, std::string_view reason, bool flush) override {
        if (closing_) return;
        closing_ = true;
        id_.reset();
        // At most 123 bytes fit a close frame's reason.
        reason_ = websocket::close_reason(static_cast<websocket::close_code>(code),
                                          reason.substr(0, 123));
        if (!flush) {
            // The frame being written stays: its buffer is in use until the write completes.
            Frame in_flight = writing_ ? outbox_.front() : Frame();
            outbox_.clear();
            // on_write pops the front when the write completes, so the frame in flight has to be
            // back in its place. With three frames queued and the first being written, one
            // remains.
            if (in_flight) (void)outbox_.push(std::move(in_flight));
        }
        deadline_ = std::make_unique<net::steady_timer>(server_.io);
        deadline_->expires_after(server_.options.close_timeout);
        // The weak pointer lets a session that ends early go at once instead of living until the
        // timer fires.
        deadline_->async_wait([weak = weak_from_this()](error_code error) {
            auto self = weak.lock();
            if (error || !self) return;
            // The peer took neither the frames nor the close: drop the connection.
            self->abort();
        });
        // If a write is in flight, on_write sends the close after the last frame.
        if (!writing_) send_close();
    }

    // Closes the socket; every pending operation finishes with an error.
    void abort() {
        error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
    }

  private:
    void on_accept(error_code error) {
        if (error) return; // the upgrade failed: the socket closes with this session
        // The shutdown may have begun during the handshake. This session was not in the hub when
        // close_all ran, so it has to close itself.
        if (server_.shutting_down) {
            close(close_code::kReconnectNow, "Server is closing", true);
        } else {
            id_ = server_.hub.open(*this, target_, SteadyClock::now());
        }
        target_.clear();
        target_.shrink_to_fit();
        // A closing session reads too: that is how it notices the peer's close frame or the loss
        // of the socket.
        read_next();
    }

    void read_next() {
        // One read is pending at a time, and its handler's shared_ptr keeps an otherwise idle
        // session alive.
        ws_.async_read(buffer_, [self = shared_from_this()](error_code error, std::size_t) {
            self->on_read(error);
        });
    }

    void on_read(error_code error) {
        if (error) {
            lost();
            return;
        }
        // Binary messages are dropped, and so is text that arrives after closing began. Reading
        // goes on in both cases.
        if (ws_.got_text() && id_) {
            // A flat_buffer is contiguous, so the hub can be given a view without a copy. The view
            // is valid only until the consume below.
            const auto data = buffer_.cdata();
            server_.hub.receive(
                *id_, std::string_view(static_cast<const char*>(data.data()), data.size()),
                SteadyClock::now());
        }
        buffer_.consume(buffer_.size());
        if (buffer_.capacity() > kKeptReadBuffer) buffer_.shrink_to_fit();
        read_next();
    }

    // Needs a non-empty outbox and no write in flight, as the stream allows one async_write at a
    // time. The frame stays at the front until on_write, because the operation reads its bytes in
    // place.
    void write_next() {
        writing_ = true;
        ws_.text(true);
        const Frame& frame = outbox_.front();
        ws_.async_write(
            net::buffer(frame->data(), frame->size()),
            [self = shared_from_this()](error_code error, std::size_t) { self->on_write(error); });
    }

    void on_write(error_code error) {
        writing_ = false;
        if (error) {
            outbox_.clear();
            // Closing the socket also fails the pending read, and on_read then takes the session
            // out of the hub.
            abort();
            return;
        }
        outbox_.pop();
        if (!outbox_.empty()) {
            write_next();
        } else if (closing_ && !close_sent_) {
            send_close();
        }
    }

    // Runs once per session: from close() when nothing is being written, or from on_write when the
    // outbox has drained.
    void send_close() {
        close_sent_ = true;
        ws_.async_close(reason_, [self = shared_from_this()](error_code) {
            // The read side ends the session once the peer's close arrives (or the socket goes).
        });
    }

    // The connection is over: leave the hub and let go of the socket. The session itself ends
    // when its last pending handler returns.
    void lost() {
        // After a close() the id is already empty and the hub is not told. Setting closing_ turns
        // any later send() or close() into a no-op.
        if (id_) server_.hub.closed(*id_);
        id_.reset();
        closing_ = true;
        abort();
    }

    State& server_;
    websocket::stream<tcp::socket> ws_;
    beast::flat_buffer buffer_;
    Outbox outbox_;
    // Set while the hub knows this connection.
    std::optional<ConnectionId> id_;
    std::string target_;
    bool writing_ = false;
    bool closing_ = false;
    bool close_sent_ = false;
    // Kept as a member because the close frame may have to wait for queued writes.
    websocket::close_reason reason_;
    // Created only on closing, so open connections carry no timer.
    std::unique_ptr<net::steady_timer> deadline_;
};

// Turns one plain HTTP request into a response. The events are handed to the hub before the
// response is built, so a client that reads a 200 knows they have been published.
bhttp::response<bhttp::string_body>
Server::State::answer(const bhttp::request<bhttp::string_body>& request) {
    const auto api = answer_events_api(options.application, options.limits, request.method_string(),
                                       request.target(), request.body(), clock.now());
    if (api.status != 200) {
        // Only the part before the '?' is logged: "/a?b=1" appears as "/a". Without a '?' find
        // returns npos and substr takes the whole target.
        log("broadcast: " + std::string(request.method_string()) + " " +
            std::string(request.target().substr(0, request.target().find('?'))) + ": " +
            std::to_string(api.status) + " " + api.body);
    }
    for (const auto& event : api.events) hub.publish(event);

    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(api.status),
                                                 request.version()};
    response.set(bhttp::field::content_type, "application/json");
    response.body() = api.body;
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    response.prepare_payload();
    response.keep_alive(request.keep_alive());
    return response;
}

// Serves requests on one connection, one after another, until an error, a response without
// keep-alive, a shutdown or an upgrade to WebSocket. The socket is taken by value so that it lives
// in the coroutine's frame.
net::awaitable<void> Server::State::serve_http(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    const std::uint64_t id = next_http++;
    http_streams.emplace(id, &stream);
    // Declared after the stream and so destroyed before it. This removes the pointer on every way
    // out: a normal end, the upgrade, an exception, or the io_context destroying a suspended
    // coroutine.
    struct Unregister {
        State& state;
        std::uint64_t id;
        ~Unregister() { state.http_streams.erase(id); }
    } unregister{*this, id};

    // Lives outside the loop because a read may already take in the start of the next request.
    beast::flat_buffer buffer;
    bool first = true;
    while (!shutting_down) {
        // A parser handles a single message, so each request gets a new one.
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(kMaxHeaderBytes);
        parser.body_limit(options.max_request_body_bytes);
        // A new connection must deliver its first request within request_timeout. Later requests
        // get idle_timeout, which covers both the wait and the read.
        stream.expires_after(first ? options.request_timeout : options.idle_timeout);
        first = false;
        auto [error, received] = co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
        (void)received;
        // The rest of the body is still unread, so the connection cannot carry another request and
        // closes after this reply. The 11 stands for HTTP/1.1.
        if (error == bhttp::error::body_limit) {
            bhttp::response<bhttp::string_body> refusal{bhttp::status::payload_too_large, 11};
            refusal.set(bhttp::field::content_type, "application/json");
            refusal.body() = R"({"error":"The request body is too large","code":413})";
            refusal.prepare_payload();
            refusal.keep_alive(false);
            stream.expires_after(options.request_timeout);
            co_await bhttp::async_write(stream, refusal, kNoThrow);
            break;
        }
        // Covers a peer that hung up, a timeout and a malformed request alike; none gets a reply.
        if (error) break;

        // The socket moves to a Session, which sets its own timeouts and keeps itself alive
        // through its handlers. This coroutine then ends without closing anything.
        if (websocket::is_upgrade(parser.get())) {
            stream.expires_never();
            auto session = std::make_shared<Session>(*this, stream.release_socket());
            session->start(parser.release());
            co_return;
        }

        auto response = answer(parser.get());
        stream.expires_after(options.request_timeout);
        auto [write_error, written] = co_await bhttp::async_write(stream, response, kNoThrow);
        (void)written;
        if (write_error || !response.keep_alive()) break;
    }
    error_code ignored;
    // Errors are ignored because the peer or shut_down may already have closed the socket.
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.close();
}

net::awaitable<void> Server::State::accept_loop() {
    net::steady_timer pause{io};
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(kNoThrow);
        // An accept can succeed just before shut_down closes the acceptor, so is_open() is tested
        // as well as the error. Such a late socket is dropped.
        if (!acceptor.is_open() || error == net::error::operation_aborted) co_return;
        if (error) {
            // Out of descriptors, most likely: give closing connections a moment.
            log("broadcast: accepting a connection failed: " + error.message());
            // Without the pause a lasting error would spin the only I/O thread; 50 ms keeps it to
            // about 20 attempts and log lines a second.
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(kNoThrow);
            continue;
        }
        error_code ignored;
        // Small frames leave at once instead of waiting to be merged. A failure costs only
        // latency, so it is ignored.
        socket.set_option(tcp::no_delay(true), ignored);
        // Each connection runs in its own coroutine, so a slow client does not hold up accepting,
        // and its exception ends in the log.
        net::co_spawn(io, serve_http(std::move(socket)), [this](std::exception_ptr failure) {
            if (failure) log("broadcast: connection failed: " + describe(failure));
        });
    }
}

// The timer is armed again only after a sweep has finished, so sweeps never overlap. The flag is
// tested too, since cancel() cannot recall an expiry that is already queued.
void Server::State::schedule_sweep() {
    sweeper.expires_after(sweep_interval(options));
    sweeper.async_wait([this](error_code error) {
        if (error || shutting_down) return;
        hub.sweep(SteadyClock::now());
        schedule_sweep();
    });
}

void Server::State::shut_down() {
    if (shutting_down) return;
    // Set before anything is closed, so that handlers running afterwards see it and start no new
    // work.
    shutting_down = true;
    error_code ignored;
    acceptor.close(ignored);
    sweeper.cancel();
    hub.close_all(close_code::kReconnectNow, "Server is closing");
    // Closing only queues the failed operations. The coroutines erase their entries later, so the
    // map does not change during this loop.
    for (auto& [id, stream] : http_streams) stream->socket().close(ignored);
}

// An exception from a handler leaves io.run(), which may be called again and goes on with the
// remaining handlers. A normal return means that no work is left.
void Server::State::run_io() {
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& error) {
            log(std::string("broadcast: I/O thread caught: ") + error.what());
        } catch (...) {
            log("broadcast: I/O thread caught an unknown exception");
        }
    }
}

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}

// stop() only posts the shutdown, so the state must be kept until run() has left it. Destroying
// the server on the I/O thread would wait for itself forever. If run() was never called, the wait
// ends at once.
Server::~Server() {
    stop();
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [&] { return !state_->running; });
}

// Binds the port but accepts nothing yet: connections queue in the system until run(). A failure
// leaves listening false.
Result<void> Server::listen() {
    auto& state = *state_;
    std::lock_guard lock(state.mutex);
    if (state.listening) return Failure::internal("broadcast: already listening");
    if (state.stopping) return Failure::internal("broadcast: server stopped");

    const std::string where = state.options.host + ":" + std::to_string(state.options.port);
    error_code error;
    const auto address = net::ip::make_address(state.options.host, error);
    if (error) {
        return Failure::internal("broadcast: listening on " + where +
                                 ": invalid address: " + error.message());
    }
    const tcp::endpoint endpoint{address, state.options.port};
    state.acceptor.open(endpoint.protocol(), error);
    if (error)
        return Failure::internal("broadcast: listening on " + where + ": " + error.message());
#ifndef _WIN32
    // A restarted server must bind while old connections sit in TIME_WAIT.
    state.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    state.acceptor.bind(endpoint, error);
    if (!error) state.acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        error_code ignored;
        state.acceptor.close(ignored);
        return Failure::internal("broadcast: listening on " + where + ": " + error.message());
    }
    // With port 0 the system picks a free one, so the real number is read back from the socket.
    state.bound_port = state.acceptor.local_endpoint(error).port();
    state.listening = true;
    return ok();
}

// Zero until listen() has succeeded.
std::uint16_t Server::port() const {
    return state_->bound_port;
}

// Makes the calling thread the I/O thread and blocks until the server has stopped. It returns at
// once if the server is not listening, is stopped or already runs. The mutex is released before
// run_io, or stop() could never take it.
void Server::run() {
    auto& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (!state.listening || state.stopping || state.running) return;
        state.running = true;
    }
    net::co_spawn(state.io, state.accept_loop(), [&state](std::exception_ptr failure) {
        if (failure) state.log("broadcast: the accept loop failed: " + describe(failure));
    });
    state.schedule_sweep();
    state.run_io();
    {
        std::lock_guard lock(state.mutex);
        state.running = false;
    }
    state.finished.notify_all();
}

void Server::run(std::stop_token token) {
    // If the token has already been triggered, stop() runs right here and run() returns at once.
    // Leaving the function unregisters the callback.
    std::stop_callback on_stop(token, [this] { stop(); });
    run();
}

// Can be called from another thread and returns before the shutdown is done. The sockets belong to
// the I/O thread, so closing them is posted there.
void Server::stop() {
    auto& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (state.stopping) return;
        state.stopping = true;
        state.keep_running.reset();
    }
    net::post(state.io, [&state] { state.shut_down(); });
}

} // namespace bilumo::framework::broadcast
