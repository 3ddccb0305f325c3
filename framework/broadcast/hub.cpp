/*
 * Tracks the connections of one I/O thread and the channels they are on, and turns published
 * events into frames queued on their peers. open() admits a connection, receive() answers its
 * messages and changes its subscriptions, publish() fans out, and sweep() finds the silent ones.
 * Three maps must agree: members_ owns the state, by_socket_id_ finds it by its public id, and
 * channels_ lists subscribers; forget() takes a connection out of all three. Once a connection is
 * registered, a failed send ends in drop(), which destroys its Member, so no reference to it may
 * be used afterwards.
 */
#include "framework/broadcast/hub.hpp"

#include "framework/broadcast/auth.hpp"
#include "framework/crypto/crypto.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace bilumo::framework::broadcast {

namespace {

// The text is const once wrapped, so many outboxes can hold the same frame without copying it, and
// no holder can change what another sends.
Frame make_frame(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// Pings and pongs are the same bytes every time; one copy serves every connection.
const Frame& shared_ping() {
    // Built on the first call. C++ makes the initialisation of a local static thread-safe, which
    // matters because hubs on different threads share this frame.
    static const Frame frame = make_frame(ping_frame());
    return frame;
}

const Frame& shared_pong() {
    static const Frame frame = make_frame(pong_frame());
    return frame;
}

} // namespace

// Looks up and inserts under one lock, so two hubs that draw the same id cannot both get true.
bool SocketIdRegistry::claim(const std::string& socket_id) {
    std::lock_guard lock(mutex_);
    return ids_.insert(socket_id).second;
}

void SocketIdRegistry::release(const std::string& socket_id) {
    std::lock_guard lock(mutex_);
    ids_.erase(socket_id);
}

void ChannelShards::add(const std::string& channel, std::size_t shard) {
    std::unique_lock lock(mutex_);
    // A channel not listed yet starts from 0. Shard 5 contributes the value 32; a shard of 64 or
    // more would shift past the width of the mask, which is undefined.
    shards_[channel] |= std::uint64_t{1} << shard;
}

void ChannelShards::remove(const std::string& channel, std::size_t shard) {
    std::unique_lock lock(mutex_);
    const auto found = shards_.find(channel);
    if (found == shards_.end()) return;
    // Clears one hub's bit and leaves the others: 33 (hubs 0 and 5) becomes 1 when hub 5 leaves.
    // An empty mask is erased so that the map does not keep channels nobody is on.
    found->second &= ~(std::uint64_t{1} << shard);
    if (found->second == 0) shards_.erase(found);
}

// ORs the masks together: channels at 33 and 2 give 35, and an unlisted channel adds nothing. The
// result is a snapshot, since a hub may change its bit as soon as the lock is released.
std::uint64_t ChannelShards::shards_of(const std::vector<std::string>& channels) const {
    std::shared_lock lock(mutex_);
    std::uint64_t shards = 0;
    for (const auto& channel : channels) {
        if (const auto found = shards_.find(channel); found != shards_.end()) {
            shards |= found->second;
        }
    }
    return shards;
}

// Copies the channel names and builds the frames up front, so the result does not depend on the
// event staying alive. A channel listed twice gets two entries and is delivered twice.
Publication prepare_publication(const Event& event) {
    Publication publication;
    publication.exclude_socket_id = event.exclude_socket_id;
    publication.frames.reserve(event.channels.size());
    for (const auto& channel : event.channels) {
        publication.frames.emplace_back(channel,
                                        make_frame(event_frame(event.name, channel, event.data)));
    }
    return publication;
}

Hub::Hub(HubOptions options) : options_(std::move(options)) {
    // From here on socket_ids is never null and is used without a test; channel_shards may stay
    // null and is tested at each use.
    if (!options_.socket_ids) options_.socket_ids = std::make_shared<SocketIdRegistry>();
}

// No peer is called here, so connections still open are not told; close_all() does that.
Hub::~Hub() {
    // The registries may outlive this hub (they are the server's): give its entries back.
    for (const auto& entry : by_socket_id_) options_.socket_ids->release(entry.first);
    if (options_.channel_shards) {
        for (const auto& entry : channels_)
            options_.channel_shards->remove(entry.first, options_.shard);
    }
}

void Hub::log(std::string_view line) const {
    // Calling an empty std::function throws, so a hub without a sink has to be caught here.
    if (options_.log) options_.log(line);
}

std::string Hub::new_socket_id() {
    // Two random numbers below 10^10, as other servers of this protocol hand out: unguessable, so
    // one client cannot name another's connection in an exclusion or a signature request.
    constexpr std::uint64_t kBound = 10'000'000'000ULL;
    for (;;) {
        // Sixteen bytes give two independent 64-bit numbers. Each is reduced below the bound, so
        // an id has one to ten digits on either side of the dot.
        const auto bytes = crypto::random_bytes(16);
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::memcpy(&first, bytes.data(), sizeof first);
        std::memcpy(&second, bytes.data() + sizeof first, sizeof second);
        std::string id = std::to_string(first % kBound) + "." + std::to_string(second % kBound);
        // Drawing and claiming are one step; a collision with an id in use on another hub sharing
        // the registry just draws again.
        if (options_.socket_ids->claim(id)) return id;
    }
}

std::optional<ConnectionId> Hub::open(Peer& peer, std::string_view target, SteadyTime now) {
    if (auto refusal = check_handshake(target, options_.key)) {
        log("broadcast: refused a connection (" + std::to_string(refusal->code) + " " +
            refusal->message + ")");
        (void)peer.send(make_frame(error_frame(refusal->code, refusal->message)));
        // Flushed, so that the error frame queued above reaches the client before the close.
        peer.close(refusal->code, refusal->message, true);
        return std::nullopt;
    }
    // Ids start at 1 and are not reused, so a late call for a departed connection cannot hit a
    // newer one.
    const ConnectionId id = next_id_++;
    Member member;
    member.peer = &peer;
    member.socket_id = new_socket_id();
    member.last_heard = now;
    const auto activity = static_cast<int>(options_.activity_timeout.count());
    // Registered only after the greeting is queued. On failure nothing is in the maps yet, so
    // giving back the claimed socket id is all the cleanup needed.
    if (!peer.send(make_frame(connection_established_frame(member.socket_id, activity)))) {
        options_.socket_ids->release(member.socket_id);
        peer.close(close_code::kOverCapacity, "Over capacity", false);
        return std::nullopt;
    }
    // Must come before the next line, which moves the socket id away with the member.
    by_socket_id_.emplace(member.socket_id, id);
    members_.emplace(id, std::move(member));
    return id;
}

void Hub::heard(ConnectionId id, SteadyTime now) {
    const auto found = members_.find(id);
    if (found == members_.end()) return;
    found->second.last_heard = now;
    // Any sign of life answers a pending probe, not just a pong, and lets sweep() probe again
    // later.
    found->second.pinged_at.reset();
}

void Hub::receive(ConnectionId id, std::string_view text, SteadyTime now) {
    const auto found = members_.find(id);
    // Messages may still arrive for a connection the hub has already dropped; they are ignored.
    if (found == members_.end()) return;
    Member& member = found->second;
    member.last_heard = now;
    member.pinged_at.reset();

    const auto message = parse_client_message(text);
    bool sent = true;
    switch (message.kind) {
    case ClientMessage::Kind::ping:
        sent = member.peer->send(shared_pong());
        break;
    // Nothing left to do for a pong: clearing pinged_at above already counted it.
    case ClientMessage::Kind::pong:
    case ClientMessage::Kind::other:
        break;
    case ClientMessage::Kind::subscribe:
        // Returns instead of breaking because subscribe() does its own sending and may have
        // dropped the connection, leaving member dangling.
        subscribe(id, member, message.channel, message.auth, message.channel_data);
        return;
    case ClientMessage::Kind::unsubscribe:
        unsubscribe(id, member, message.channel);
        break;
    case ClientMessage::Kind::client_event:
        // Never forwarded: other terminals treat channel events as the server's word.
        sent = member.peer->send(
            make_frame(error_frame(kClientEventsRefused, "Client events are not enabled")));
        break;
    case ClientMessage::Kind::invalid:
        sent = member.peer->send(make_frame(error_frame(0, "Invalid message format")));
        break;
    }
    if (!sent) drop(id, close_code::kOverCapacity, "Over capacity", false);
}

void Hub::subscribe(ConnectionId id, Member& member, const std::string& channel,
                    std::string_view auth, std::string_view channel_data) {
    // May drop the connection when its outbox is full, so each use is followed by a return before
    // member is touched again.
    auto refuse = [&](std::string_view type, std::string_view error, int status) {
        log("broadcast: " + member.socket_id + " refused " + channel + ": " + std::string(error));
        if (!member.peer->send(
                make_frame(subscription_error_frame(channel, type, error, status)))) {
            drop(id, close_code::kOverCapacity, "Over capacity", false);
        }
    };
    if (!is_valid_channel_name(channel)) {
        refuse("ChannelError", "Invalid channel name", 400);
        return;
    }
    if (is_presence_channel(channel)) {
        refuse("ChannelError", "Presence channels are not supported", 400);
        return;
    }
    (void)channel_data; // only presence subscriptions carry it, and they are refused above
    // The signature covers this connection's socket id and the channel, so one issued for another
    // connection or channel fails. Public channels skip the check and their auth is ignored.
    if (is_private_channel(channel) &&
        !verify_channel_signature(auth, member.socket_id, channel, options_.key, options_.secret)) {
        refuse("AuthError", "The connection is unauthorized.", 401);
        return;
    }
    const bool already =
        std::find(member.channels.begin(), member.channels.end(), channel) != member.channels.end();
    if (!already) {
        // Tested for new channels only, so a connection at its limit can still repeat a subscribe
        // it already has.
        if (member.channels.size() >= options_.max_channels_per_connection) {
            refuse("LimitReached", "Too many channels on one connection", 403);
            return;
        }
        member.channels.push_back(channel);
        auto& subscribers = channels_[channel];
        // An empty list means this is the hub's first subscriber of the channel, the moment its
        // shard bit has to be set.
        if (subscribers.empty() && options_.channel_shards) {
            options_.channel_shards->add(channel, options_.shard);
        }
        subscribers.push_back(id);
    }
    // Answered again for a repeated subscribe: the client may have missed the first answer.
    if (!member.peer->send(make_frame(subscription_succeeded_frame(channel)))) {
        drop(id, close_code::kOverCapacity, "Over capacity", false);
    }
}

// Sends no answer. Both sides of the link are edited, the member's list and the channel's, and the
// shard bit goes with the hub's last subscriber. A channel the connection is not on changes
// nothing.
void Hub::unsubscribe(ConnectionId id, Member& member, const std::string& channel) {
    const auto mine = std::find(member.channels.begin(), member.channels.end(), channel);
    if (mine == member.channels.end()) return;
    member.channels.erase(mine);
    const auto found = channels_.find(channel);
    if (found == channels_.end()) return;
    auto& ids = found->second;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (ids.empty()) {
        channels_.erase(found);
        if (options_.channel_shards) options_.channel_shards->remove(channel, options_.shard);
    }
}

void Hub::forget(ConnectionId id) {
    const auto found = members_.find(id);
    if (found == members_.end()) return;
    Member& member = found->second;
    while (!member.channels.empty()) {
        // A copy, because unsubscribe() erases the element from member.channels and still needs
        // the name afterwards.
        const std::string channel = member.channels.back();
        unsubscribe(id, member, channel);
    }
    by_socket_id_.erase(member.socket_id);
    // The member is erased last, since the lines above read its socket id through a reference into
    // the map.
    options_.socket_ids->release(member.socket_id);
    members_.erase(found);
}

// The peer is not called: its transport has already lost the connection.
void Hub::closed(ConnectionId id) {
    forget(id);
}

void Hub::drop(ConnectionId id, std::uint16_t code, std::string_view reason, bool flush) {
    const auto found = members_.find(id);
    if (found == members_.end()) return;
    // Taken out before forget() destroys the member. Forgetting first also means a closed()
    // arriving during close() finds nothing to do.
    Peer* peer = found->second.peer;
    forget(id);
    peer->close(code, reason, flush);
}

std::size_t Hub::publish(const Event& event) {
    return publish(prepare_publication(event));
}

std::size_t Hub::publish(const Publication& publication) {
    // Stays empty when the excluded socket id is unknown to this hub, and an empty optional equals
    // no id, so nobody is skipped.
    std::optional<ConnectionId> excluded;
    if (!publication.exclude_socket_id.empty()) {
        if (const auto found = by_socket_id_.find(publication.exclude_socket_id);
            found != by_socket_id_.end()) {
            excluded = found->second;
        }
    }
    std::size_t queued = 0;
    std::vector<ConnectionId> behind;
    for (const auto& [channel, frame] : publication.frames) {
        const auto subscribers = channels_.find(channel);
        if (subscribers == channels_.end()) continue;
        for (const ConnectionId id : subscribers->second) {
            if (id == excluded) continue;
            // at() relies on channels_ listing live connections only, which forget() ensures by
            // unsubscribing before it erases the member.
            if (members_.at(id).peer->send(frame)) {
                // Counts frames, so a connection on two of the event's channels adds two.
                ++queued;
            } else {
                behind.push_back(id);
            }
        }
    }
    // Closed after the loop: closing edits the subscriber lists being walked.
    for (const ConnectionId id : behind) {
        const auto found = members_.find(id);
        if (found == members_.end()) continue; // on two of the event's channels
        log("broadcast: " + found->second.socket_id + " fell behind, closing it");
        drop(id, close_code::kOverCapacity, "Over capacity", false);
    }
    return queued;
}

void Hub::sweep(SteadyTime now) {
    std::vector<ConnectionId> gone;
    std::vector<ConnectionId> behind;
    for (auto& [id, member] : members_) {
        if (member.pinged_at) {
            if (now - *member.pinged_at >= options_.pong_timeout) gone.push_back(id);
            // Already probed: it is either overdue or still has time, and must not be pinged
            // again, which would restart its deadline.
            continue;
        }
        // With the default options a ping goes out after 150 seconds of silence, and the
        // connection is closed at the first sweep at least 30 seconds after that.
        if (now - member.last_heard >= options_.activity_timeout + options_.activity_grace) {
            member.pinged_at = now;
            if (!member.peer->send(shared_ping())) behind.push_back(id);
        }
    }
    // Dropping erases from members_, so it waits until the walk over that map is done.
    for (const ConnectionId id : gone) {
        const auto found = members_.find(id);
        if (found == members_.end()) continue;
        log("broadcast: " + found->second.socket_id + " did not answer a ping, closing it");
        (void)found->second.peer->send(
            make_frame(error_frame(close_code::kPongNotReceived, "Pong reply not received")));
        drop(id, close_code::kPongNotReceived, "Pong reply not received", true);
    }
    for (const ConnectionId id : behind) {
        drop(id, close_code::kOverCapacity, "Over capacity", false);
    }
}

void Hub::close_all(std::uint16_t code, std::string_view reason) {
    // The ids are copied first because drop() erases from the map.
    std::vector<ConnectionId> ids;
    ids.reserve(members_.size());
    for (const auto& entry : members_) ids.push_back(entry.first);
    for (const ConnectionId id : ids) drop(id, code, reason, true);
}

std::size_t Hub::subscriber_count(std::string_view channel) const {
    // The map is keyed by std::string and has no lookup by view, hence the temporary.
    const auto found = channels_.find(std::string(channel));
    return found == channels_.end() ? 0 : found->second.size();
}

std::string Hub::socket_id(ConnectionId id) const {
    const auto found = members_.find(id);
    return found == members_.end() ? std::string() : found->second.socket_id;
}

} // namespace bilumo::framework::broadcast
