#include "app/events/announce.hpp"

#include "framework/database/testing.hpp"
#include "framework/http/server.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <mutex>
#include <thread>

namespace bilumo::app::events {
namespace {

namespace http = framework::http;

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

// A stand-in broadcast server that records what publishers send it.
class RecordingBroadcastServer {
    static http::ServerOptions loopback() {
        http::ServerOptions options;
        options.address = "127.0.0.1";
        return options;
    }

  public:
    RecordingBroadcastServer()
        : server_(loopback(), [this](http::Request& request) {
              std::lock_guard lock(mutex_);
              bodies_.push_back(request.body);
              return http::Response::text(200, "{}", "application/json");
          }) {
        EXPECT_TRUE(server_.listen());
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RecordingBroadcastServer() {
        server_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return server_.port(); }
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    http::Server server_;
    std::thread thread_;
};

TEST(Announce, DeliversOnlyAfterCommitAndExcludesTheSender) {
    RecordingBroadcastServer broadcast;
    framework::broadcast::PublisherOptions options;
    options.port = broadcast.port();
    options.application = {"bilumo", "bilumo", "secret"};
    framework::broadcast::Publisher publisher(options);
    bilumo::framework::database::testing::TemporaryDatabase database;

    {
        auto transaction = database->begin();
        ASSERT_TRUE(transaction);
        announce(*transaction, publisher, OrderUpdated{4, 7, 21}, "111.222");
        // Rolled back: nothing goes out.
    }
    {
        auto transaction = database->begin();
        ASSERT_TRUE(transaction);
        announce(*transaction, publisher, OrderCancelled{3, 12, 105, "customer left"}, "123.456");
        ASSERT_TRUE(publisher.flush(std::chrono::seconds(5)));
        EXPECT_TRUE(broadcast.bodies().empty()); // not before the commit either
        ASSERT_TRUE(transaction->commit());
    }
    ASSERT_TRUE(publisher.flush(std::chrono::seconds(5)));
    auto bodies = broadcast.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    auto sent = boost::json::parse(bodies[0]).as_object();
    EXPECT_EQ(sent.at("name").as_string(), "OrderCancelled");
    EXPECT_EQ(sent.at("channels").as_array().at(0).as_string(), "private-outlets.3.orders");
    EXPECT_EQ(sent.at("socket_id").as_string(), "123.456");
    EXPECT_EQ(boost::json::parse(sent.at("data").as_string()),
              boost::json::parse(R"({"order_id":12,"number":105,"reason":"customer left"})"));
}

} // namespace
} // namespace bilumo::app::events
