// The sockets behind Server: a few I/O threads, each with an io_context and a Hub of its own for
// the connections it was handed; an acceptor, HTTP connections for the Events API and WebSocket
// sessions that plug into their thread's Hub. All protocol decisions live in the Hub and the
// Events API unit; this file only moves bytes and keeps connections alive.
#include "framework/broadcast/server.hpp"

#include "framework/broadcast/wire.hpp"
#include "framework/crypto/crypto.hpp"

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
#include <boost/beast/websocket/detail/hybi13.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
// Enough threads to spread a large fan-out, few enough to leave the shop's computer to the web
// server and the database.
constexpr std::size_t kDefaultMaxIoThreads = 8;

// Sweeps four times within the shorter timeout, but never more often than every 100 ms or less
// often than every second. A shortest timeout of 2 s gives 500 ms; one of 30 s gives 7500 ms,
// which is clamped to 1000 ms.
std::chrono::milliseconds sweep_interval(const ServerOptions& options) {
    const auto shortest = std::min(options.activity_timeout, options.pong_timeout);
    const auto quarter = std::chrono::duration_cast<std::chrono::milliseconds>(shortest) / 4;
    return std::clamp(quarter, std::chrono::milliseconds(100), std::chrono::milliseconds(1000));
}

std::size_t io_thread_count(const ServerOptions& options) {
    if (options.io_threads > 0) return std::min(options.io_threads, ChannelShards::kMaxShards);
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores / 2, 1, kDefaultMaxIoThreads);
}

HubOptions hub_options(const ServerOptions& options, LogSink log,
                       std::shared_ptr<SocketIdRegistry> socket_ids,
                       std::shared_ptr<ChannelShards> channel_shards, std::size_t shard) {
    HubOptions hub;
    hub.key = options.application.key;
    hub.secret = options.application.secret;
    hub.activity_timeout = options.activity_timeout;
    hub.activity_grace = options.activity_grace;
    hub.pong_timeout = options.pong_timeout;
    hub.max_channels_per_connection = options.max_channels_per_connection;
    hub.log = std::move(log);
    hub.socket_ids = std::move(socket_ids);
    hub.channel_shards = std::move(channel_shards);
    hub.shard = shard;
    return hub;
}

// The answer to a WebSocket upgrade request: the 101 head to write ahead of the first frames, or
// a refusal to send as it is.
struct Upgrade {
    std::string handshake;
    std::optional<bhttp::response<bhttp::string_body>> refusal;
};

Upgrade websocket_upgrade(const bhttp::request<bhttp::string_body>& request) {
    auto refuse = [&](bhttp::status status) {
        bhttp::response<bhttp::string_body> response{status, request.version()};
        if (status == bhttp::status::upgrade_required) {
            response.set(bhttp::field::sec_websocket_version, "13");
        }
        response.keep_alive(false);
        response.prepare_payload();
        return Upgrade{{}, std::move(response)};
    };
    if (request.method() != bhttp::verb::get || request.version() != 11 ||
        request.find(bhttp::field::host) == request.end()) {
        return refuse(bhttp::status::bad_request);
    }
    if (request[bhttp::field::sec_websocket_version] != "13") {
        return refuse(bhttp::status::upgrade_required);
    }
    const auto key = request[bhttp::field::sec_websocket_key];
    std::string decoded;
    if (key.size() != 24 || !crypto::base64_decode(key, decoded) || decoded.size() != 16) {
        return refuse(bhttp::status::bad_request);
    }
    websocket::detail::sec_ws_accept_type accept;
    websocket::detail::make_sec_ws_accept(accept, key);
    std::string head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Accept: ";
    head.append(accept.data(), accept.size());
    head += "\r\n\r\n";
    return Upgrade{std::move(head), std::nullopt};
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

    // The frames of one write and their headers. Built in the shard's, which serves every write
    // the kernel takes at once; one it does not gets a copy of its own, alive until it completes.
    struct Batch {
        std::vector<net::const_buffer> buffers;
        std::vector<FrameHeader> headers;
        std::string control;
        std::size_t frames = 0;
        bool carries_close = false;

        void clear() {
            buffers.clear();
            headers.clear();
            control.clear();
            frames = 0;
            carries_close = false;
        }
    };

    // One I/O thread and the connections it serves. Its members are touched on that thread only,
    // except the io_context, which anyone may post to.
    struct Shard {
        Shard(State& server_in, std::size_t index_in)
            : server(server_in), index(index_in),
              hub(hub_options(
                  server_in.options, [this](std::string_view line) { server.log(line); },
                  server_in.socket_ids, server_in.channel_shards, index_in)) {}

        State& server;
        std::size_t index;
        // Declared before the io_context: handlers that the context destroys may still touch these.
        Hub hub;
        bool shutting_down = false;
        std::uint64_t next_http = 0;
        // Every connection of the shard reads into this and builds its writes in that, one at a
        // time.
        std::array<char, 64 * 1024> read_buffer{};
        Batch write_batch;
        std::unordered_map<std::uint64_t, beast::tcp_stream*> http_streams;

        net::io_context io{1};
        net::steady_timer sweeper{io};
    };

    explicit State(ServerOptions options_in)
        : options(std::move(options_in)),
          clock(options.clock != nullptr ? *options.clock : system_clock) {
        const std::size_t count = io_thread_count(options);
        for (std::size_t index = 0; index < count; ++index) {
            shards.push_back(std::make_unique<Shard>(*this, index));
            keep_running.emplace_back(shards.back()->io.get_executor());
        }
        acceptor.emplace(shards.front()->io);
    }

    void log(std::string_view line) {
        // Lines come from every I/O thread; the sink need not be thread-safe.
        std::lock_guard lock(log_mutex);
        if (options.log) {
            options.log(line);
        } else {
            std::cerr << line << '\n';
        }
    }

    net::awaitable<void> accept_loop();
    net::awaitable<void> serve_http(Shard& shard, tcp::socket socket);
    bhttp::response<bhttp::string_body> answer(const bhttp::request<bhttp::string_body>& request,
                                               std::vector<Event>& events);
    net::awaitable<void> publish(Shard& own, std::vector<Event> events);
    // Queues the publications on the shards whose bits `targets` sets; `done` runs on its own
    // executor once all have.
    template <class Handler>
    void hand_to_shards(std::shared_ptr<const std::vector<Publication>> publications,
                        std::uint64_t targets, Handler done);
    void schedule_sweep(Shard& shard);
    void shut_down(Shard& shard); // on the shard's thread
    void run_io(Shard& shard);

    ServerOptions options;
    time::SystemClock system_clock;
    const time::Clock& clock;
    std::mutex log_mutex;
    std::shared_ptr<SocketIdRegistry> socket_ids = std::make_shared<SocketIdRegistry>();
    std::shared_ptr<ChannelShards> channel_shards = std::make_shared<ChannelShards>();
    std::vector<std::unique_ptr<Shard>> shards;
    // The acceptor and the round-robin turn live on the first shard's thread.
    std::size_t next_shard = 0;
    std::optional<tcp::acceptor> acceptor; // on the first shard's io_context
    std::uint16_t bound_port = 0;

    std::mutex mutex; // guards what follows
    std::condition_variable finished;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
    // listening and stopping are never set back to false, so a stopped server cannot be started
    // again.
    bool listening = false;
    bool running = false;
    bool stopping = false;
};

// One WebSocket connection, framed by hand so that everything queued for it goes out in one
// write: its outbox holds shared frames, one write is in flight at a time and carries all that
// waited (up to a bound), and the next starts when it completes. Everything runs on its shard's
// I/O thread.
class Server::State::Session : public std::enable_shared_from_this<Session>, public Peer {
  public:
    Session(Shard& shard, tcp::socket socket)
        : shard_(shard), options_(shard.server.options), socket_(std::move(socket)),
          reader_(options_.max_message_bytes), outbox_(options_.outbox) {}

    // `handshake` is the 101 answer, written ahead of the first frames; `early` holds bytes the
    // client sent after its request.
    void start(std::string target, std::string handshake, std::string_view early) {
        error_code ignored;
        socket_.non_blocking(true, ignored);
        handshake_ = std::move(handshake);
        if (shard_.shutting_down) {
            close(close_code::kReconnectNow, "Server is closing", true);
        } else {
            id_ = shard_.hub.open(*this, target, SteadyClock::now());
        }
        if (!writing_ && !handshake_.empty()) write_next();
        if (!early.empty() && !consume(early)) return;
        wait_readable();
    }

    // Queues the frame and starts writing if nothing is in flight; otherwise on_write gets to it
    // in turn. The result is false only when the outbox refuses the frame.
    bool send(Frame frame) override {
        if (closing_) return true; // on its way out; nothing more to deliver
        if (!outbox_.push(std::move(frame))) return false;
        if (!writing_) write_next();
        return true;
    }

    void close(std::uint16_t code, std::string_view reason, bool flush) override {
        if (closing_) return;
        closing_ = true;
        id_.reset();
        close_frame_ = close_frame(code, reason);
        finish_closing(flush);
    }

    // Closes the socket; every pending operation finishes with an error.
    void abort() {
        error_code ignored;
        socket_.close(ignored);
    }

  private:
    // Past these a write is cut and the rest waits for the next one. 31 frames with their headers,
    // the control frames and the close fit the 64 buffers one system call takes.
    static constexpr std::size_t kMaxFramesPerWrite = 31;
    static constexpr std::size_t kMaxBytesPerWrite = 256 * 1024;
    // Control replies owed to a client that sends pings but does not read.
    static constexpr std::size_t kMaxOwedControlBytes = 4 * 1024;

    // After close(): drop what waits unless flushing, bound the wait, write the close frame.
    void finish_closing(bool flush) {
        if (!flush) outbox_.keep_oldest(batch_ ? batch_->frames : 0);
        deadline_ = std::make_unique<net::steady_timer>(shard_.io);
        deadline_->expires_after(options_.close_timeout);
        deadline_->async_wait([weak = weak_from_this()](error_code error) {
            auto self = weak.lock();
            if (error || !self) return;
            // The peer took neither the frames nor the close: drop the connection.
            self->abort();
        });
        if (!writing_) write_next();
    }

    void wait_readable() {
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code error) {
            self->on_readable(error);
        });
    }

    void on_readable(error_code error) {
        if (error) {
            lost();
            return;
        }
        // Read into the shard's buffer: an idle connection then owns no read buffer at all. One
        // read per turn, so a client that keeps sending cannot hold the thread from the others.
        auto& scratch = shard_.read_buffer;
        const std::size_t read = socket_.read_some(net::buffer(scratch), error);
        if (error && error != net::error::would_block && error != net::error::try_again) {
            lost();
            return;
        }
        if (!error && !consume(std::string_view(scratch.data(), read))) return;
        if (!error && read == scratch.size()) {
            // More may be waiting, and the readiness it raised is spent: come back after the
            // others rather than wait for a signal that will not come.
            net::post(shard_.io, [self = shared_from_this()] { self->on_readable({}); });
            return;
        }
        wait_readable();
    }

    // Acts on the bytes; false when the connection is done reading.
    bool consume(std::string_view bytes) {
        messages_.clear();
        reader_.feed(bytes, messages_);
        for (auto& message : messages_) {
            switch (message.kind) {
            case WireMessage::Kind::text:
                if (id_) shard_.hub.receive(*id_, message.payload, SteadyClock::now());
                break;
            case WireMessage::Kind::binary:
                break; // the protocol has no binary messages
            case WireMessage::Kind::ping:
                if (id_) shard_.hub.heard(*id_, SteadyClock::now());
                if (!close_frame_.empty()) break;
                owed_control_ += pong_frame_for(message.payload);
                if (owed_control_.size() > kMaxOwedControlBytes) {
                    lost();
                    return false;
                }
                if (!writing_) write_next();
                break;
            case WireMessage::Kind::pong:
                if (id_) shard_.hub.heard(*id_, SteadyClock::now());
                break;
            case WireMessage::Kind::close:
                peer_closed(message.code);
                return false;
            case WireMessage::Kind::failed:
                fail(message.code);
                return false;
            }
        }
        if (messages_.capacity() > 4) std::vector<WireMessage>().swap(messages_);
        return !reader_.finished();
    }

    // The client closed: leave the hub, answer with its code unless ours is already on the way.
    void peer_closed(std::uint16_t code) {
        close_received_ = true;
        if (id_) shard_.hub.closed(*id_);
        id_.reset();
        if (closing_) {
            if (close_written_) abort();
            return;
        }
        closing_ = true;
        close_frame_ = code == wire_close::kNoStatus ? close_frame(wire_close::kNormal, {})
                                                     : close_frame(code, {});
        finish_closing(false);
    }

    // The client broke the framing: leave the hub and close with the framing's code.
    void fail(std::uint16_t code) {
        close_received_ = true; // nothing more will be read
        if (id_) shard_.hub.closed(*id_);
        id_.reset();
        if (closing_) {
            if (close_written_) abort();
            return;
        }
        closing_ = true;
        close_frame_ = close_frame(code, {});
        finish_closing(false);
    }

    // Writes what waits, at once where the kernel takes it: frames it took leave the outbox right
    // away, so only what a consumer has not read counts against its bounds. What the kernel
    // cannot take yet goes out in one asynchronous write.
    void write_next() {
        while (!writing_ && !close_written_) {
            Batch& batch = shard_.write_batch;
            if (!fill(batch)) return;
            error_code error;
            const std::size_t total = net::buffer_size(batch.buffers);
            const std::size_t written = socket_.write_some(batch.buffers, error);
            if (error && error != net::error::would_block && error != net::error::try_again) {
                outbox_.clear();
                abort();
                return;
            }
            if (written == total) {
                finish(batch);
                continue;
            }
            // The buffers point into the copy's own headers and control bytes from here on.
            batch_ = std::make_unique<Batch>(batch);
            point_buffers(*batch_);
            skip_written(batch_->buffers, written);
            writing_ = true;
            net::async_write(socket_, batch_->buffers,
                             [self = shared_from_this()](error_code failure, std::size_t) {
                                 self->on_write(failure);
                             });
        }
    }

    // The next write: owed control frames, then the oldest frames up to the bounds, then the close
    // frame once nothing else waits. False when there is nothing to write.
    bool fill(Batch& batch) {
        batch.clear();
        if (!handshake_.empty()) {
            batch.control = std::move(handshake_);
            handshake_ = std::string();
        }
        if (!owed_control_.empty()) {
            batch.control += owed_control_;
            owed_control_ = std::string();
        }
        const std::size_t count = std::min(outbox_.size(), kMaxFramesPerWrite);
        std::size_t bytes = 0;
        for (std::size_t index = 0; index < count; ++index) {
            const Frame& frame = outbox_.at(index);
            if (index > 0 && bytes + frame->size() > kMaxBytesPerWrite) break;
            bytes += frame->size();
            batch.headers.push_back(text_frame_header(frame->size()));
            ++batch.frames;
        }
        batch.carries_close = closing_ && !close_written_ && batch.frames == outbox_.size();
        point_buffers(batch);
        return !batch.buffers.empty();
    }

    void point_buffers(Batch& batch) const {
        batch.buffers.clear();
        if (!batch.control.empty()) batch.buffers.emplace_back(net::buffer(batch.control));
        for (std::size_t index = 0; index < batch.frames; ++index) {
            const FrameHeader& head = batch.headers[index];
            const Frame& frame = outbox_.at(index);
            batch.buffers.emplace_back(head.bytes.data(), head.size);
            batch.buffers.emplace_back(frame->data(), frame->size());
        }
        if (batch.carries_close) batch.buffers.emplace_back(net::buffer(close_frame_));
    }

    static void skip_written(std::vector<net::const_buffer>& buffers, std::size_t written) {
        std::size_t first = 0;
        while (first < buffers.size() && written >= buffers[first].size()) {
            written -= buffers[first].size();
            ++first;
        }
        if (first < buffers.size()) buffers[first] += written;
        buffers.erase(buffers.begin(), buffers.begin() + static_cast<std::ptrdiff_t>(first));
    }

    // The batch is with the kernel.
    void finish(const Batch& batch) {
        for (std::size_t index = 0; index < batch.frames; ++index) outbox_.pop();
        if (!batch.carries_close) return;
        close_written_ = true;
        // The peer's close (or the socket's end) finishes the session; the deadline bounds it.
        if (close_received_) {
            abort();
        } else {
            error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    void on_write(error_code error) {
        writing_ = false;
        auto batch = std::move(batch_);
        if (error) {
            outbox_.clear();
            abort();
            return;
        }
        finish(*batch);
        write_next();
    }

    // The connection is over: leave the hub and let go of the socket. The session itself ends
    // when its last pending handler returns.
    void lost() {
        if (id_) shard_.hub.closed(*id_);
        id_.reset();
        closing_ = true;
        abort();
    }

    Shard& shard_;
    const ServerOptions& options_;
    tcp::socket socket_;
    FrameReader reader_;
    std::vector<WireMessage> messages_;
    Outbox outbox_;
    std::unique_ptr<Batch> batch_;
    std::optional<ConnectionId> id_;
    std::string handshake_;
    std::string owed_control_;
    std::string close_frame_; // set once closing
    bool writing_ = false;
    bool closing_ = false;
    bool close_written_ = false;
    bool close_received_ = false;
    // Created only on closing, so open connections carry no timer.
    std::unique_ptr<net::steady_timer> deadline_;
};

bhttp::response<bhttp::string_body>
Server::State::answer(const bhttp::request<bhttp::string_body>& request,
                      std::vector<Event>& events) {
    auto api = answer_events_api(options.application, options.limits, request.method_string(),
                                 request.target(), request.body(), clock.now());
    if (api.status != 200) {
        log("broadcast: " + std::string(request.method_string()) + " " +
            std::string(request.target().substr(0, request.target().find('?'))) + ": " +
            std::to_string(api.status) + " " + api.body);
    }
    events = std::move(api.events);

    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(api.status),
                                                 request.version()};
    response.set(bhttp::field::content_type, "application/json");
    response.body() = api.body;
    response.prepare_payload();
    response.keep_alive(request.keep_alive());
    return response;
}

// Every shard with subscribers on the events' channels queues their frames, built once here, and
// the publisher is answered once all of them have: the publisher's own shard does it at once, the
// others through a post, which keeps the order in which one publisher's events reach each
// connection. The wait keeps a publisher from outrunning the threads that write to its
// subscribers; no lock is held while any of them is sent.
net::awaitable<void> Server::State::publish(Shard& own, std::vector<Event> events) {
    if (events.empty()) co_return;
    std::uint64_t targets = 0;
    std::vector<Publication> prepared;
    prepared.reserve(events.size());
    for (const auto& event : events) {
        targets |= channel_shards->shards_of(event.channels);
        prepared.push_back(prepare_publication(event));
    }
    const std::uint64_t own_bit = std::uint64_t{1} << own.index;
    if ((targets & own_bit) != 0) {
        targets &= ~own_bit;
        if (!own.shutting_down) {
            for (const auto& publication : prepared) own.hub.publish(publication);
        }
    }
    if (targets == 0) co_return;
    const auto publications = std::make_shared<const std::vector<Publication>>(std::move(prepared));
    // A named initiation that captures by reference: g++ 12 destroys some temporaries of a
    // co_await expression twice.
    auto initiation = [this, &publications, targets](auto handler) {
        hand_to_shards(publications, targets, std::move(handler));
    };
    co_await net::async_initiate<decltype(net::use_awaitable), void()>(initiation,
                                                                       net::use_awaitable);
}

template <class Handler>
void Server::State::hand_to_shards(std::shared_ptr<const std::vector<Publication>> publications,
                                   std::uint64_t targets, Handler done) {
    struct Pending {
        Pending(std::size_t count, Handler handler) : remaining(count), done(std::move(handler)) {}
        std::atomic<std::size_t> remaining;
        Handler done;
    };
    auto pending = std::make_shared<Pending>(static_cast<std::size_t>(std::popcount(targets)),
                                             std::move(done));
    for (const auto& shard : shards) {
        if ((targets & (std::uint64_t{1} << shard->index)) == 0) continue;
        net::post(shard->io, [&shard = *shard, publications, pending] {
            if (!shard.shutting_down) {
                for (const auto& publication : *publications) shard.hub.publish(publication);
            }
            if (pending->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                auto executor = net::get_associated_executor(pending->done);
                net::post(executor, std::move(pending->done));
            }
        });
    }
}

net::awaitable<void> Server::State::serve_http(Shard& shard, tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    const std::uint64_t id = shard.next_http++;
    shard.http_streams.emplace(id, &stream);
    struct Unregister {
        Shard& shard;
        std::uint64_t id;
        ~Unregister() { shard.http_streams.erase(id); }
    } unregister{shard, id};

    beast::flat_buffer buffer;
    bool first = true;
    while (!shard.shutting_down) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(kMaxHeaderBytes);
        parser.body_limit(options.max_request_body_bytes);
        stream.expires_after(first ? options.request_timeout : options.idle_timeout);
        first = false;
        auto [error, received] = co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
        (void)received;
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
        if (error) break;

        if (websocket::is_upgrade(parser.get())) {
            auto upgrade = websocket_upgrade(parser.get());
            if (upgrade.refusal) {
                stream.expires_after(options.request_timeout);
                co_await bhttp::async_write(stream, *upgrade.refusal, kNoThrow);
                break;
            }
            stream.expires_never();
            std::string handshake = std::move(upgrade.handshake);
            const auto early = buffer.cdata();
            auto session = std::make_shared<Session>(shard, stream.release_socket());
            session->start(std::string(parser.get().target()), std::move(handshake),
                           std::string_view(static_cast<const char*>(early.data()), early.size()));
            co_return;
        }

        std::vector<Event> events;
        auto response = answer(parser.get(), events);
        co_await publish(shard, std::move(events));
        stream.expires_after(options.request_timeout);
        auto [write_error, written] = co_await bhttp::async_write(stream, response, kNoThrow);
        (void)written;
        if (write_error || !response.keep_alive()) break;
    }
    error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.close();
}

net::awaitable<void> Server::State::accept_loop() {
    net::steady_timer pause{shards.front()->io};
    for (;;) {
        // Connections are dealt out in turn, so a channel's subscribers spread over the threads.
        Shard& shard = *shards[next_shard];
        next_shard = (next_shard + 1) % shards.size();
        auto [error, socket] = co_await acceptor->async_accept(shard.io, kNoThrow);
        if (!acceptor->is_open() || error == net::error::operation_aborted) co_return;
        if (error) {
            // Out of descriptors, most likely: give closing connections a moment.
            log("broadcast: accepting a connection failed: " + error.message());
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(kNoThrow);
            continue;
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        net::co_spawn(shard.io, serve_http(shard, std::move(socket)),
                      [this](std::exception_ptr failure) {
                          if (failure) log("broadcast: connection failed: " + describe(failure));
                      });
    }
}

void Server::State::schedule_sweep(Shard& shard) {
    shard.sweeper.expires_after(sweep_interval(options));
    shard.sweeper.async_wait([this, &shard](error_code error) {
        if (error || shard.shutting_down) return;
        shard.hub.sweep(SteadyClock::now());
        schedule_sweep(shard);
    });
}

void Server::State::shut_down(Shard& shard) {
    if (shard.shutting_down) return;
    shard.shutting_down = true;
    error_code ignored;
    if (shard.index == 0) acceptor->close(ignored);
    shard.sweeper.cancel();
    shard.hub.close_all(close_code::kReconnectNow, "Server is closing");
    for (auto& [id, stream] : shard.http_streams) stream->socket().close(ignored);
}

void Server::State::run_io(Shard& shard) {
    for (;;) {
        try {
            shard.io.run();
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
    state.acceptor->open(endpoint.protocol(), error);
    if (error)
        return Failure::internal("broadcast: listening on " + where + ": " + error.message());
#ifndef _WIN32
    // A restarted server must bind while old connections sit in TIME_WAIT.
    state.acceptor->set_option(tcp::acceptor::reuse_address(true), error);
#endif
    state.acceptor->bind(endpoint, error);
    if (!error) state.acceptor->listen(net::socket_base::max_listen_connections, error);
    if (error) {
        error_code ignored;
        state.acceptor->close(ignored);
        return Failure::internal("broadcast: listening on " + where + ": " + error.message());
    }
    state.bound_port = state.acceptor->local_endpoint(error).port();
    state.listening = true;
    return ok();
}

// Zero until listen() has succeeded.
std::uint16_t Server::port() const {
    return state_->bound_port;
}

void Server::run() {
    auto& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (!state.listening || state.stopping || state.running) return;
        state.running = true;
    }
    net::co_spawn(state.shards.front()->io, state.accept_loop(),
                  [&state](std::exception_ptr failure) {
                      if (failure)
                          state.log("broadcast: the accept loop failed: " + describe(failure));
                  });
    for (const auto& shard : state.shards) state.schedule_sweep(*shard);
    // The calling thread serves the first shard, a thread of its own each of the others.
    std::vector<std::thread> threads;
    for (std::size_t index = 1; index < state.shards.size(); ++index) {
        try {
            threads.emplace_back([&state, &shard = *state.shards[index]] { state.run_io(shard); });
        } catch (const std::system_error& error) {
            state.log(std::string("broadcast: could not start an I/O thread: ") + error.what());
            stop();
            break;
        }
    }
    state.run_io(*state.shards.front());
    for (auto& thread : threads) thread.join();
    // A publisher may have handed an event to a shard whose thread had already ended; let such
    // stragglers and what they resume finish, so that none is left pointing into another shard.
    for (bool ran = true; ran;) {
        ran = false;
        for (const auto& shard : state.shards) {
            shard->io.restart();
            if (shard->io.poll() > 0) ran = true;
        }
    }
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

void Server::stop() {
    auto& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (state.stopping) return;
        state.stopping = true;
        state.keep_running.clear();
    }
    for (const auto& shard : state.shards) {
        net::post(shard->io, [&state, &shard = *shard] { state.shut_down(shard); });
    }
}

} // namespace bilumo::framework::broadcast
