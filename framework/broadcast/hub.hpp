#pragma once

#include "framework/broadcast/events_api.hpp"
#include "framework/broadcast/protocol.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace bilumo::framework::broadcast {

using ConnectionId = std::uint64_t;
using LogSink = std::function<void(std::string_view)>;

// One client connection as the hub sees it; the transport implements it over a WebSocket.
class Peer {
  public:
    virtual ~Peer() = default;
    // Queues a frame for writing. False when the connection's outbox is full: the frame was not
    // queued and the hub cuts the connection off.
    [[nodiscard]] virtual bool send(Frame frame) = 0;
    // Closes with the code. With `flush`, frames already queued go out first; without, they are
    // dropped (a consumer that is behind or gone would only delay its own close). Frames sent
    // after this are dropped.
    virtual void close(std::uint16_t code, std::string_view reason, bool flush) = 0;
};

// The socket ids in use on one server. Its hubs share it, each on its own I/O thread, so an id is
// unique across all of them and an exclusion names one connection only.
class SocketIdRegistry {
  public:
    // Takes the id; false when it is already in use.
    [[nodiscard]] bool claim(const std::string& socket_id);
    void release(const std::string& socket_id);

  private:
    std::mutex mutex_;
    std::unordered_set<std::string> ids_;
};

// Which hubs of one server have subscribers on which channel, so that a publish goes only to the
// I/O threads it concerns. Each hub changes only its own bit, from its own thread; anyone reads.
class ChannelShards {
  public:
    static constexpr std::size_t kMaxShards = 64;

    void add(const std::string& channel, std::size_t shard);
    void remove(const std::string& channel, std::size_t shard);
    // Bit `shard` is set for each hub with subscribers on any of the channels.
    [[nodiscard]] std::uint64_t shards_of(const std::vector<std::string>& channels) const;

  private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::uint64_t> shards_;
};

// An event with its frame for each channel built once, to be queued by any number of hubs.
struct Publication {
    std::vector<std::pair<std::string, Frame>> frames; // channel, its frame
    std::string exclude_socket_id;
};
[[nodiscard]] Publication prepare_publication(const Event& event);

struct HubOptions {
    std::string key;
    std::string secret;
    // Advertised to clients, which ping after that long without hearing from us.
    std::chrono::seconds activity_timeout{120};
    // A client silent this much longer than the activity timeout missed its ping: probe it.
    std::chrono::seconds activity_grace{30};
    // A probed client that stays silent this long is gone.
    std::chrono::seconds pong_timeout{30};
    std::size_t max_channels_per_connection = 100;
    LogSink log; // empty: no log
    // Shared by the hubs of one server; a hub without one keeps its own.
    std::shared_ptr<SocketIdRegistry> socket_ids;
    // Told when this hub's first subscriber of a channel comes and its last one goes, as hub
    // number `shard` (below ChannelShards::kMaxShards). Empty: told nothing.
    std::shared_ptr<ChannelShards> channel_shards;
    std::size_t shard = 0;
};

// The protocol state of the connections of one I/O thread: their channels, liveness and fan-out.
// It does no I/O and takes no lock of its own (only the shared socket ids lock, on open and close):
// the transport calls it from that one thread only.
class Hub {
  public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    explicit Hub(HubOptions options);
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // A WebSocket connection was accepted for `target`. Sends connection_established with a fresh
    // socket id and returns the connection's id; or, for a wrong key, path or protocol, sends
    // pusher:error and closes with its code, and returns nothing.
    std::optional<ConnectionId> open(Peer& peer, std::string_view target, SteadyTime now);
    // A text message from the connection.
    void receive(ConnectionId id, std::string_view text, SteadyTime now);
    // Any other sign of life (a WebSocket ping or pong frame).
    void heard(ConnectionId id, SteadyTime now);
    // The transport lost the connection. Unknown ids are ignored.
    void closed(ConnectionId id);

    // Queues the event on every subscriber of its channels except the excluded socket id, with one
    // frame per channel shared by all of them. Subscribers whose outbox is full are closed with
    // 4100. Returns on how many connections it was queued.
    std::size_t publish(const Event& event);
    // The same with the frames already built, for a server whose hubs all queue the same frames.
    std::size_t publish(const Publication& publication);

    // Probes connections silent past the activity timeout plus grace with pusher:ping, and closes
    // with 4201 those that stayed silent for the pong timeout after it.
    void sweep(SteadyTime now);

    // Closes every connection, for a shutdown (4200: clients come straight back).
    void close_all(std::uint16_t code, std::string_view reason);

    [[nodiscard]] std::size_t connection_count() const noexcept { return members_.size(); }
    [[nodiscard]] std::size_t subscriber_count(std::string_view channel) const;
    [[nodiscard]] std::string socket_id(ConnectionId id) const;

  private:
    struct Member {
        Peer* peer = nullptr;
        std::string socket_id;
        SteadyTime last_heard;
        std::optional<SteadyTime> pinged_at;
        std::vector<std::string> channels;
    };

    void subscribe(ConnectionId id, Member& member, const std::string& channel,
                   std::string_view auth, std::string_view channel_data);
    void unsubscribe(ConnectionId id, Member& member, const std::string& channel);
    // Removes the connection from the hub, then closes it.
    void drop(ConnectionId id, std::uint16_t code, std::string_view reason, bool flush);
    void forget(ConnectionId id);
    std::string new_socket_id();
    void log(std::string_view line) const;

    HubOptions options_;
    ConnectionId next_id_ = 1;
    std::unordered_map<ConnectionId, Member> members_;
    std::unordered_map<std::string, ConnectionId> by_socket_id_;
    std::unordered_map<std::string, std::vector<ConnectionId>> channels_;
};

} // namespace bilumo::framework::broadcast
