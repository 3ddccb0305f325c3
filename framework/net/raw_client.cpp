#include "framework/net/raw_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <optional>
#include <vector>

namespace bilumo::framework::net {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Small send buffers make a peer that stops reading show up as a write time-out instead of
// bytes vanishing into a large kernel buffer.
constexpr int kSendBufferBytes = 16 * 1024;

// Runs the io_context until `done` or the time is up; on time-out cancels and drains.
bool run_until(asio::io_context& io, const bool& done, std::chrono::milliseconds limit,
               tcp::socket& socket) {
    io.restart();
    io.run_for(limit);
    if (done) return true;
    error_code ignored;
    socket.cancel(ignored);
    socket.close(ignored);
    io.restart();
    io.run();
    return false;
}

bool is_drop(const error_code& error) {
    return error == asio::error::connection_reset || error == asio::error::broken_pipe ||
           error == asio::error::connection_aborted || error == asio::error::eof ||
           error == asio::error::not_connected;
}

RawSendResult attempt(asio::io_context& io, const tcp::endpoint& endpoint, std::string_view data,
                      const RawSendLimits& limits) {
    tcp::socket socket(io);
    error_code result;
    bool done = false;
    socket.async_connect(endpoint, [&](const error_code& error) {
        result = error;
        done = true;
    });
    if (!run_until(io, done, limits.connect_timeout, socket))
        return {RawSendError::connect_timeout, "no answer to the connection"};
    if (result == asio::error::connection_refused) return {RawSendError::refused, result.message()};
    if (result) return {RawSendError::refused, result.message()};

    error_code ignored;
    socket.set_option(asio::socket_base::send_buffer_size(kSendBufferBytes), ignored);
    socket.set_option(tcp::no_delay(true), ignored);

    done = false;
    asio::async_write(socket, asio::buffer(data.data(), data.size()),
                      [&](const error_code& error, std::size_t) {
                          result = error;
                          done = true;
                      });
    if (!run_until(io, done, limits.write_timeout, socket))
        return {RawSendError::write_timeout, "the printer stopped taking data"};
    if (result)
        return {is_drop(result) ? RawSendError::dropped : RawSendError::refused, result.message()};

    // A peer that dropped the connection answers the last bytes with a reset; watch briefly.
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    std::array<char, 256> sink{};
    done = false;
    std::function<void(const error_code&, std::size_t)> on_read;
    on_read = [&](const error_code& error, std::size_t) {
        if (!error) {
            socket.async_read_some(asio::buffer(sink), on_read);
            return;
        }
        result = error;
        done = true;
    };
    socket.async_read_some(asio::buffer(sink), on_read);
    const bool finished = run_until(io, done, limits.settle_time, socket);
    if (finished &&
        (result == asio::error::connection_reset || result == asio::error::connection_aborted ||
         result == asio::error::broken_pipe))
        return {RawSendError::dropped, result.message()};
    socket.close(ignored);
    return {};
}

} // namespace

RawSendResult send_raw(std::string_view host, std::uint16_t port, std::string_view data,
                       const RawSendLimits& limits,
                       const std::function<bool(std::string_view)>& allowed) {
    asio::io_context io;
    tcp::resolver resolver(io);
    error_code error;
    auto found = resolver.resolve(std::string(host), std::to_string(port),
                                  tcp::resolver::numeric_service, error);
    if (error || found.empty()) return {RawSendError::not_resolved, error.message()};

    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : found) {
        auto address = entry.endpoint().address();
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
        if (allowed(address.to_string())) endpoints.emplace_back(address, port);
    }
    if (endpoints.empty()) return {RawSendError::not_allowed, "address outside the local network"};

    RawSendResult last;
    for (const auto& endpoint : endpoints) {
        last = attempt(io, endpoint, data, limits);
        // Only a failed connection is worth another address; bytes may already be on paper.
        if (last.error != RawSendError::refused && last.error != RawSendError::connect_timeout)
            return last;
    }
    return last;
}

} // namespace bilumo::framework::net
