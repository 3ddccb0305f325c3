/*
 * Drives the hub through fake peers that record frames instead of writing to a network, then reads
 * the recorded JSON back. The HubTest fixture holds one hub with small limits and a clock that
 * moves only when a test changes it, so timeouts are checked without waiting. Its helpers open
 * connections, sign and send subscriptions, and publish events. The last test builds its own hubs,
 * because it checks what several of them report to one shared ChannelShards.
 */
#include "framework/broadcast/hub.hpp"

#include "framework/broadcast/auth.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bilumo::framework::broadcast {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view kKey = "bilumo";
constexpr std::string_view kSecret = "s3cret";
// The segment after /app/ has to equal kKey, or open() refuses the connection.
constexpr std::string_view kTarget = "/app/bilumo?protocol=7&client=js&version=8.6.0";

// Records what the hub sends; `full` makes it refuse frames like a connection that fell behind.
struct FakePeer : Peer {
    // Keeps the shared pointers themselves, so a test can check that two peers got the same frame
    // object and not just equal text.
    std::vector<Frame> frames;
    bool full = false;
    // Empty until the hub closes the peer, which lets a test tell "still open" from any close
    // code.
    std::optional<std::uint16_t> closed_with;
    bool flushed = false;

    bool send(Frame frame) override {
        // Refused before it is recorded, so frames holds exactly what the hub was told had been
        // queued.
        if (full) return false;
        frames.push_back(std::move(frame));
        return true;
    }
    void close(std::uint16_t code, std::string_view, bool flush) override {
        closed_with = code;
        flushed = flush;
    }

    // Needs at least one frame; last_event() below covers the empty case by returning an empty
    // string.
    [[nodiscard]] json::object last() const { return json::parse(*frames.back()).as_object(); }
    [[nodiscard]] std::string last_event() const {
        return frames.empty() ? "" : std::string(last().at("event").as_string());
    }
    // Frames received since `from` whose event is `name`.
    [[nodiscard]] int count(std::string_view name, std::size_t from = 0) const {
        int found = 0;
        for (std::size_t i = from; i < frames.size(); ++i) {
            found += json::parse(*frames[i]).as_object().at("event").as_string() == name;
        }
        return found;
    }
};

// A fresh hub, clock and log for each test, so no connection or subscription carries over.
struct HubTest : ::testing::Test {
    // The starting point is arbitrary: the hub only compares differences between the times it is
    // given.
    Hub::SteadyTime now = Hub::SteadyTime() + 1h;
    // Declared before hub because the hub's log sink writes here. Members are destroyed in reverse
    // order, so the log outlives the hub.
    std::vector<std::string> log;
    // The options are filled in by a lambda called on the spot, since the hub takes them at
    // construction and cannot be copied or assigned later.
    Hub hub{[this] {
        HubOptions options;
        options.key = kKey;
        options.secret = kSecret;
        options.activity_timeout = 120s;
        options.activity_grace = 30s;
        options.pong_timeout = 30s;
        // Small enough for a test to reach the limit with four subscriptions.
        options.max_channels_per_connection = 3;
        options.log = [this](std::string_view line) { log.emplace_back(line); };
        return options;
    }()};

    ConnectionId open(FakePeer& peer) {
        auto id = hub.open(peer, kTarget, now);
        EXPECT_TRUE(id.has_value());
        // Falls back to 0, an id the hub does not issue, so after a failed open the later calls
        // are ignored.
        return id.value_or(0);
    }
    // Reads the greeting, which is the peer's first frame, so the peer must have been opened. Its
    // data member is a string that itself holds JSON, hence the two parses.
    std::string socket_of(FakePeer& peer) const {
        const auto first = json::parse(*peer.frames.front()).as_object();
        return std::string(
            json::parse(first.at("data").as_string()).as_object().at("socket_id").as_string());
    }
    // Signs with the peer's real socket id for private channels and sends an empty auth for
    // others. The channel is pasted into the JSON unescaped, so it must not contain quotes or
    // backslashes.
    void subscribe(ConnectionId id, FakePeer& peer, std::string_view channel) {
        const std::string auth = channel.starts_with("private-")
                                     ? channel_signature(socket_of(peer), channel, kKey, kSecret)
                                     : std::string();
        hub.receive(id,
                    R"({"event":"pusher:subscribe","data":{"auth":")" + auth + R"(","channel":")" +
                        std::string(channel) + R"("}})",
                    now);
    }
    void publish(std::string_view channel, std::string_view data, std::string exclude = {}) {
        hub.publish(Event{"OrderPlaced", {std::string(channel)}, std::string(data), exclude});
    }
};

// The refused peer still gets an error frame carrying the same code as the close, and it is not
// counted as a connection.
TEST_F(HubTest, OpensWithAUniqueSocketIdOrRefusesWithTheHandshakeCode) {
    FakePeer a;
    FakePeer b;
    open(a);
    open(b);
    EXPECT_EQ(a.count("pusher:connection_established"), 1);
    EXPECT_TRUE(is_valid_socket_id(socket_of(a)));
    EXPECT_NE(socket_of(a), socket_of(b));

    FakePeer wrong;
    EXPECT_FALSE(hub.open(wrong, "/app/other?protocol=7", now));
    EXPECT_EQ(wrong.last_event(), "pusher:error");
    EXPECT_EQ(wrong.last().at("data").as_object().at("code"), 4001);
    EXPECT_EQ(wrong.closed_with, std::optional<std::uint16_t>(4001));
    EXPECT_EQ(hub.connection_count(), 2u);
}

// Each case runs on a connection of its own, which is closed at the end, so a subscription from
// one case cannot hide a wrong count in the next.
TEST_F(HubTest, SubscriptionsSucceedOrFailOnTheChannelAndKeepTheConnection) {
    struct Case {
        const char* what;
        std::string channel;
        std::string auth; // "{good}" is replaced by the right signature
        const char* answer;
        // 0 marks a case that should succeed; other values are the status expected in the error
        // frame.
        int status;
    };
    const Case cases[] = {
        {"public channel", "orders-public", "", "pusher_internal:subscription_succeeded", 0},
        {"private channel, right signature", "private-outlets.3.orders", "{good}",
         "pusher_internal:subscription_succeeded", 0},
        {"signature for another socket", "private-outlets.3.orders",
         channel_signature("1.2", "private-outlets.3.orders", kKey, kSecret),
         "pusher:subscription_error", 401},
        {"signature for another channel", "private-outlets.3.orders",
         "{good:private-outlets.4.orders}", "pusher:subscription_error", 401},
        {"signature with another secret", "private-outlets.3.orders", "{other-secret}",
         "pusher:subscription_error", 401},
        {"no auth", "private-outlets.3.orders", "", "pusher:subscription_error", 401},
        {"bad channel name", "private-outlets 3", "", "pusher:subscription_error", 400},
        {"presence channel", "presence-x", "", "pusher:subscription_error", 400},
    };
    for (const auto& c : cases) {
        FakePeer peer;
        const auto id = open(peer);
        std::string auth = c.auth;
        // These signatures cannot be written in the table, because they depend on the socket id
        // the hub hands out when the connection opens.
        if (auth == "{good}") auth = channel_signature(socket_of(peer), c.channel, kKey, kSecret);
        if (auth == "{good:private-outlets.4.orders}") {
            auth = channel_signature(socket_of(peer), "private-outlets.4.orders", kKey, kSecret);
        }
        if (auth == "{other-secret}")
            auth = channel_signature(socket_of(peer), c.channel, kKey, "x");
        hub.receive(id,
                    R"({"event":"pusher:subscribe","data":{"auth":")" + auth + R"(","channel":")" +
                        c.channel + R"("}})",
                    now);
        ASSERT_EQ(peer.last_event(), c.answer) << c.what;
        // Refusals name the channel too, even a malformed one, so that a client can match the
        // answer to its request.
        EXPECT_EQ(std::string(peer.last().at("channel").as_string()), c.channel) << c.what;
        if (c.status != 0) {
            // The malformed private name expects 400 although it also has no signature: the name
            // is checked before the signature.
            EXPECT_EQ(peer.last().at("data").as_object().at("status"), c.status) << c.what;
            EXPECT_EQ(hub.subscriber_count(c.channel), 0u) << c.what;
        }
        // Still usable either way.
        hub.receive(id, R"({"event":"pusher:ping","data":{}})", now);
        EXPECT_EQ(peer.last_event(), "pusher:pong") << c.what;
        EXPECT_FALSE(peer.closed_with) << c.what;
        hub.closed(id);
    }
    // Refusals are logged with the channel and the reason; the signing secret must not turn up in
    // any of those lines.
    for (const auto& line : log) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// Two answers but one entry in the subscriber list, so a single publish arrives once.
TEST_F(HubTest, RepeatedSubscribeAnswersAgainWithoutDoubleDelivery) {
    FakePeer peer;
    const auto id = open(peer);
    subscribe(id, peer, "private-a");
    subscribe(id, peer, "private-a");
    EXPECT_EQ(peer.count("pusher_internal:subscription_succeeded"), 2);
    EXPECT_EQ(hub.subscriber_count("private-a"), 1u);
    publish("private-a", "{}");
    EXPECT_EQ(peer.count("OrderPlaced"), 1);
}

TEST_F(HubTest, CapsTheChannelsOfOneConnection) {
    FakePeer peer;
    const auto id = open(peer);
    // Fills the limit of 3, so "d" is the first subscription over it.
    for (const char* channel : {"a", "b", "c"}) subscribe(id, peer, channel);
    subscribe(id, peer, "d");
    EXPECT_EQ(peer.last_event(), "pusher:subscription_error");
    EXPECT_EQ(hub.subscriber_count("d"), 0u);
    subscribe(id, peer, "a"); // one it already has is still fine
    EXPECT_EQ(peer.last_event(), "pusher_internal:subscription_succeeded");
}

// Three peers share a channel and a fourth listens to another outlet, so both the exclusion and
// the separation of channels show in one publish.
TEST_F(HubTest, PublishSharesOneFrameAndSkipsTheExcludedSocket) {
    FakePeer a;
    FakePeer b;
    FakePeer c;
    FakePeer other_outlet;
    const auto ia = open(a);
    const auto ib = open(b);
    const auto ic = open(c);
    const auto io = open(other_outlet);
    for (auto [id, peer] : {std::pair{ia, &a}, {ib, &b}, {ic, &c}}) {
        subscribe(id, *peer, "private-outlets.3.orders");
    }
    subscribe(io, other_outlet, "private-outlets.4.orders");

    const std::string data = R"({"order_id":12,"number":105})";
    // Taken after subscribing, so that any frame added by the publish would change it.
    const auto before = a.frames.size();
    const auto queued =
        hub.publish(Event{"OrderUpdated", {"private-outlets.3.orders"}, data, socket_of(a)});
    EXPECT_EQ(queued, 2u);
    EXPECT_EQ(a.frames.size(), before); // the sender's own connection
    EXPECT_EQ(other_outlet.count("OrderUpdated"), 0);
    ASSERT_EQ(b.last_event(), "OrderUpdated");
    EXPECT_EQ(b.last().at("data").as_string(), data);
    // Compares addresses, not text: both peers must hold the one frame built for the channel.
    EXPECT_EQ(b.frames.back().get(), c.frames.back().get()); // serialised once

    // An id that is well-formed but not connected (a stale X-Socket-ID) excludes nobody.
    EXPECT_EQ(hub.publish(Event{"OrderUpdated", {"private-outlets.3.orders"}, data, "1.1"}), 3u);
}

// The slow peer is on both channels of the event, so it fails twice in one publish and is noted
// twice. The second entry must be skipped once the first has dropped it.
TEST_F(HubTest, AConsumerThatFellBehindIsClosedAndOthersGoOn) {
    FakePeer fast;
    FakePeer slow;
    const auto fast_id = open(fast);
    const auto slow_id = open(slow);
    subscribe(fast_id, fast, "orders");
    subscribe(slow_id, slow, "orders");
    subscribe(slow_id, slow, "kitchen");

    // Set after the subscriptions, whose answers would otherwise have been refused and closed the
    // peer early.
    slow.full = true;
    hub.publish(Event{"OrderPlaced", {"orders", "kitchen"}, "{}", ""});
    EXPECT_EQ(slow.closed_with, std::optional<std::uint16_t>(close_code::kOverCapacity));
    EXPECT_FALSE(slow.flushed); // its backlog is dropped, not waited for
    EXPECT_EQ(hub.subscriber_count("orders"), 1u);
    EXPECT_EQ(hub.subscriber_count("kitchen"), 0u);
    EXPECT_EQ(hub.connection_count(), 1u);

    publish("orders", "{}");
    // One delivery from the publish that cut off the slow peer and one from the publish after it.
    EXPECT_EQ(fast.count("OrderPlaced"), 2);
    EXPECT_FALSE(fast.closed_with);
}

TEST_F(HubTest, ClientEventsAreRefusedAndNeverForwarded) {
    FakePeer sender;
    FakePeer listener;
    const auto sender_id = open(sender);
    const auto listener_id = open(listener);
    subscribe(sender_id, sender, "private-a");
    subscribe(listener_id, listener, "private-a");
    // Any later growth would mean that something from the sender was passed on.
    const auto listener_frames = listener.frames.size();

    hub.receive(sender_id, R"({"event":"client-typing","data":{"a":1},"channel":"private-a"})",
                now);
    EXPECT_EQ(sender.last_event(), "pusher:error");
    EXPECT_EQ(sender.last().at("data").as_object().at("code"), kClientEventsRefused);
    EXPECT_FALSE(sender.closed_with);
    // The listener is on the same channel as the sender, so a forwarded event would have shown up
    // here.
    EXPECT_EQ(listener.frames.size(), listener_frames);

    hub.receive(sender_id, "not json", now);
    EXPECT_EQ(sender.last_event(), "pusher:error");
    // The hub passes code 0 for a malformed message, and the client sees it as null.
    EXPECT_TRUE(sender.last().at("data").as_object().at("code").is_null());
    const auto frames = sender.frames.size();
    hub.receive(sender_id, R"({"event":"pusher:signin","data":{}})", now);
    EXPECT_EQ(sender.frames.size(), frames); // unknown protocol events are ignored
    EXPECT_FALSE(sender.closed_with);
}

// One peer leaves the channel but stays connected, the other is gone altogether; neither may
// receive the event, and one connection remains.
TEST_F(HubTest, UnsubscribingOrClosingStopsDelivery) {
    FakePeer leaving;
    FakePeer closing;
    const auto leaving_id = open(leaving);
    const auto closing_id = open(closing);
    subscribe(leaving_id, leaving, "orders");
    subscribe(closing_id, closing, "orders");
    hub.receive(leaving_id, R"({"event":"pusher:unsubscribe","data":{"channel":"orders"}})", now);
    // Unsubscribing from a channel it never joined is ignored and leaves the connection open.
    hub.receive(leaving_id, R"({"event":"pusher:unsubscribe","data":{"channel":"never"}})", now);
    hub.closed(closing_id);
    hub.closed(closing_id); // twice is harmless

    EXPECT_EQ(hub.publish(Event{"OrderPlaced", {"orders"}, "{}", ""}), 0u);
    EXPECT_EQ(leaving.count("OrderPlaced"), 0);
    EXPECT_EQ(hub.connection_count(), 1u);
    // The closed connection's socket id no longer names anyone.
    EXPECT_EQ(hub.socket_id(closing_id), "");
}

// The limits add up to a probe after 150 seconds of silence and a close 30 seconds after the
// probe. Three peers take different paths: one stays silent, one answers its probe, and one speaks
// before it is due.
TEST_F(HubTest, ProbesSilentConnectionsAndDropsThoseThatStaySilent) {
    FakePeer quiet;
    FakePeer answers;
    FakePeer chatty;
    const auto quiet_id = open(quiet);
    const auto answers_id = open(answers);
    const auto chatty_id = open(chatty);
    (void)quiet_id;

    now += 149s; // not yet past activity timeout + grace
    // Restarts chatty's silence at 149 seconds, so the sweep at 150 passes it over.
    hub.receive(chatty_id, R"({"event":"pusher:ping","data":{}})", now);
    hub.sweep(now);
    EXPECT_EQ(quiet.count("pusher:ping"), 0);

    // Exactly 150 seconds of silence: the limit itself counts as reached.
    now += 1s;
    hub.sweep(now);
    EXPECT_EQ(quiet.last_event(), "pusher:ping");
    EXPECT_EQ(answers.last_event(), "pusher:ping");
    EXPECT_EQ(chatty.count("pusher:ping"), 0);
    hub.sweep(now); // probed once, not again on every sweep
    EXPECT_EQ(quiet.count("pusher:ping"), 1);

    now += 10s;
    hub.receive(answers_id, R"({"event":"pusher:pong","data":{}})", now);
    // Now at 180 seconds. The quiet peer was probed at 150 and has used up its 30 seconds, while
    // the other answered at 160 and has been silent for just 20.
    now += 20s;
    hub.sweep(now);
    EXPECT_EQ(quiet.closed_with, std::optional<std::uint16_t>(close_code::kPongNotReceived));
    // The error frame is queued before the close, so the client can read why it was cut off.
    EXPECT_EQ(quiet.last().at("data").as_object().at("code"), close_code::kPongNotReceived);
    EXPECT_FALSE(answers.closed_with);
    EXPECT_FALSE(chatty.closed_with);
    EXPECT_EQ(hub.connection_count(), 2u);

    // Control frames count as life too.
    now += 150s;
    // At 330 seconds both remaining peers have been silent for more than 150, so both are probed.
    // Only one of them gives a sign of life on the next line.
    hub.sweep(now);
    hub.heard(answers_id, now);
    now += 30s;
    hub.sweep(now);
    // The probe was cleared by heard(), and 30 seconds of new silence is too short for another.
    EXPECT_FALSE(answers.closed_with);
}

// One peer has a subscription and one has none; both must be closed, and the channel's list must
// be gone with them.
TEST_F(HubTest, CloseAllSendsEveryoneTheReconnectCode) {
    FakePeer a;
    FakePeer b;
    open(a);
    subscribe(open(b), b, "orders");
    hub.close_all(close_code::kReconnectNow, "Server is closing");
    EXPECT_EQ(a.closed_with, std::optional<std::uint16_t>(close_code::kReconnectNow));
    EXPECT_EQ(b.closed_with, std::optional<std::uint16_t>(close_code::kReconnectNow));
    EXPECT_EQ(hub.connection_count(), 0u);
    EXPECT_EQ(hub.subscriber_count("orders"), 0u);
}

} // namespace
} // namespace bilumo::framework::broadcast

namespace bilumo::framework::broadcast {
namespace {

// Two hubs, numbers 5 and 0, report to one shared object, and the masks are checked as subscribers
// come and go.
TEST(HubShards, TellTheServerWhichHubsHaveSubscribersOfAChannel) {
    auto shards = std::make_shared<ChannelShards>();
    // The options differ only in the shard number. No socket id registry is given, so each hub
    // makes its own.
    auto options_for = [&](std::size_t shard) {
        HubOptions options;
        options.key = kKey;
        options.secret = kSecret;
        options.channel_shards = shards;
        options.shard = shard;
        return options;
    };
    const auto now = Hub::SteadyTime() + 1h;
    // Sends an empty auth, so it works for public channels only.
    auto subscribe = [&](Hub& hub, ConnectionId id, std::string_view channel) {
        hub.receive(id,
                    R"({"event":"pusher:subscribe","data":{"auth":"","channel":")" +
                        std::string(channel) + R"("}})",
                    now);
    };
    constexpr std::uint64_t kFifth = std::uint64_t{1} << 5;
    Hub hub(options_for(5));
    FakePeer a;
    FakePeer b;
    // value() throws if the connection was refused, which ends the test instead of going on with a
    // bad id.
    const auto a_id = hub.open(a, kTarget, now).value();
    const auto b_id = hub.open(b, kTarget, now).value();
    subscribe(hub, a_id, "orders");
    subscribe(hub, b_id, "orders");
    {
        // Lives in an inner scope so that its destructor runs before the last check. The peer
        // declared after it is destroyed first, which the hub allows because its destructor calls
        // no peer.
        Hub other(options_for(0));
        FakePeer c;
        const auto c_id = other.open(c, kTarget, now).value();
        subscribe(other, c_id, "orders");
        subscribe(other, c_id, "kitchen");
        subscribe(other, c_id, "kitchen"); // a repeat changes nothing
        // Bits 5 and 0 together, 32 | 1 = 33.
        EXPECT_EQ(shards->shards_of({"orders"}), kFifth | 1);
        EXPECT_EQ(shards->shards_of({"kitchen"}), 1u);
        // A channel without subscribers adds no bits and does not disturb the others.
        EXPECT_EQ(shards->shards_of({"nobody", "kitchen"}), 1u);

        // The bit stays while one subscriber of the hub is left.
        hub.receive(a_id, R"({"event":"pusher:unsubscribe","data":{"channel":"orders"}})", now);
        EXPECT_EQ(shards->shards_of({"orders"}), kFifth | 1);
        // This was hub 5's last subscriber of the channel, so its bit is cleared and hub 0's
        // remains.
        hub.closed(b_id);
        EXPECT_EQ(shards->shards_of({"orders"}), 1u);
    }
    // A hub that goes takes its channels with it.
    EXPECT_EQ(shards->shards_of({"orders", "kitchen"}), 0u);
}

} // namespace
} // namespace bilumo::framework::broadcast
