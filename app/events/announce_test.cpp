/*
 * Checks what an order event looks like when sent and when it is sent. The first test compares
 * names, channels and payloads without any network. The second runs a rolled-back and a committed
 * transaction against a recording server and inspects what arrived.
 */
#include "app/events/announce.hpp"

#include "framework/database/testing.hpp"
#include "tests/support/recording_broadcast.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace bilumo::app::events {
namespace {

TEST(OrderEvents, NamesChannelsAndPayloads) {
    struct Case {
        OrderEvent event;
        const char* name;
        const char* payload;
    };
    const Case cases[] = {
        {OrderPlaced{3, 12, 105}, "OrderPlaced", R"({"order_id":12,"number":105})"},
        {ItemsAdded{3, 12, 105, 2}, "ItemsAdded", R"({"order_id":12,"number":105,"round":2})"},
        {OrderUpdated{3, 12, 105}, "OrderUpdated", R"({"order_id":12,"number":105})"},
        {OrderCancelled{3, 12, 105, "customer left"}, "OrderCancelled",
         R"({"order_id":12,"number":105,"reason":"customer left"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(event_name(c.event), c.name);
        EXPECT_EQ(channel_of(c.event), "private-outlets.3.orders");
        EXPECT_EQ(boost::json::serialize(payload_of(c.event)), c.payload);
    }
}

TEST(Announce, DeliversOnlyAfterCommitAndExcludesTheSender) {
    tests::RecordingBroadcastServer broadcast;
    framework::broadcast::PublisherOptions options;
    options.port = broadcast.port();
    options.application = {"bilumo", "bilumo", "secret"};
    framework::broadcast::Publisher publisher(options);
    bilumo::framework::database::testing::TemporaryDatabase database;

    {
        // This transaction is destroyed without a commit; its order 7 must not show up in the
        // recorded bodies.
        auto transaction = database->begin();
        ASSERT_TRUE(transaction);
        announce(*transaction, publisher, OrderUpdated{4, 7, 21}, "111.222");
        // Rolled back: nothing goes out.
    }
    {
        auto transaction = database->begin();
        ASSERT_TRUE(transaction);
        announce(*transaction, publisher, OrderCancelled{3, 12, 105, "customer left"}, "123.456");
        // Flushing before the commit matters: an announcement queued too early would be delivered
        // here, so the empty check below cannot pass merely because delivery is slow.
        ASSERT_TRUE(publisher.flush(std::chrono::seconds(5)));
        EXPECT_TRUE(broadcast.bodies().empty()); // not before the commit either
        ASSERT_TRUE(transaction->commit());
    }
    // Delivery runs apart from the commit, so the test waits for the queue before reading the
    // bodies.
    ASSERT_TRUE(publisher.flush(std::chrono::seconds(5)));
    auto bodies = broadcast.bodies();
    // Exactly one body covers both transactions: the rollback sent nothing and the commit did not
    // send twice.
    ASSERT_EQ(bodies.size(), 1u);
    auto sent = boost::json::parse(bodies[0]).as_object();
    EXPECT_EQ(sent.at("name").as_string(), "OrderCancelled");
    EXPECT_EQ(sent.at("channels").as_array().at(0).as_string(), "private-outlets.3.orders");
    EXPECT_EQ(sent.at("socket_id").as_string(), "123.456");
    // The data field is a string that itself holds JSON, so it is parsed a second time; comparing
    // parsed values ignores key order.
    EXPECT_EQ(boost::json::parse(sent.at("data").as_string()),
              boost::json::parse(R"({"order_id":12,"number":105,"reason":"customer left"})"));
}

} // namespace
} // namespace bilumo::app::events
