// Live updates end to end: a real pusher-js client signed in through the web stack connects via
// the /live relay of the web port, authorises its private channel with the session cookie, and
// receives what the application's publisher sends after a commit.
#include "app/events/order_events.hpp"
#include "desktop/lan.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/broadcast/server.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdio>
#include <thread>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
namespace broadcast = framework::broadcast;

// The pusher-js client script, run in the background; its output is read line by line.
class NodeScript : public ShellCommand {
  public:
    // The arguments reach the script through a shell as one string, in the order port, cookie
    // header, channel and mode, so a caller must quote a value that may hold shell characters. The
    // sixty seconds bound a client whose event never comes.
    explicit NodeScript(const std::string& arguments)
        : ShellCommand(node_command("tests/peers/live_through_proxy.mjs " + arguments,
                                    std::chrono::seconds(60))) {}
};

// Puts a broadcast server, the web application that relays to it and a publisher in one process.
// Events travel from the publisher to the server, then through the application's web port to the
// node client.
class LiveProxyTest : public ::testing::Test {
  protected:
    LiveProxyTest() {
        broadcast::ServerOptions options;
        // The publisher below is given the same three values; change both together.
        options.application = {"bilumo", "bilumo", test_secrets().broadcast_secret};
        options.log = [](std::string_view) {};
        server_ = std::make_unique<broadcast::Server>(std::move(options));
        // Listening comes before anything reads port(), because the application, the relay route
        // and the publisher are all told that number. A constructor cannot use ASSERT, so a
        // failure here is recorded and the set-up goes on.
        EXPECT_TRUE(server_->listen());
        serving_ = std::thread([this] { server_->run(); });

        TestAppOptions app_options;
        app_options.broadcast_port = server_->port();
        app_options.bare_routes.push_back(desktop::live_route("127.0.0.1", server_->port()));
        app_ = std::make_unique<TestApp>(std::move(app_options));

        broadcast::PublisherOptions publisher_options;
        publisher_options.port = server_->port();
        publisher_options.application = {"bilumo", "bilumo", test_secrets().broadcast_secret};
        publisher_ = std::make_unique<broadcast::Publisher>(std::move(publisher_options));
    }
    ~LiveProxyTest() override {
        // The application goes first, while the server behind its relay still runs. stop() must
        // come before join(), which waits for run() to return, and destroying a thread that was
        // not joined would end the whole test process.
        app_.reset();
        server_->stop();
        serving_.join();
    }

    // Registers a fresh business and hands its session to the node client as a Cookie header. The
    // tests rely on this first business owning outlet 1.
    std::string signed_in_cookie(TestBrowser& browser) {
        browser.visit("/register");
        auto registered = browser.post("/register", json::object{{"business_name", "Kopi Senja"},
                                                                 {"name", "Sari"},
                                                                 {"email", "sari@example.com"},
                                                                 {"password", "rahasia123"}});
        EXPECT_TRUE(registered.is_redirect()) << registered.describe();
        return browser.cookies().header();
    }

    // The exclude value is the socket id that must not get the event; left empty, it shuts nobody
    // out. The ASSERT leaves only this helper, so the calling test carries on after a failure.
    void publish(const app::events::OrderEvent& event, const std::string& exclude = {}) {
        ASSERT_TRUE(publisher_->publish_now(
            {app::events::channel_of(event)}, app::events::event_name(event),
            json::serialize(app::events::payload_of(event)), exclude));
    }

    std::unique_ptr<broadcast::Server> server_;
    std::thread serving_;
    std::unique_ptr<TestApp> app_;
    std::unique_ptr<broadcast::Publisher> publisher_;
};

TEST_F(LiveProxyTest, SignedInClientReceivesThroughTheRelayButNotItsOwnChange) {
    if (!node_available()) GTEST_SKIP() << "node is not on PATH: live peer test skipped";
    TestBrowser owner(*app_);
    const std::string cookie = signed_in_cookie(owner);
    // A Cookie header can hold semicolons, which the shell would take as the end of the command.
    NodeScript client(std::to_string(app_->port()) + " " + shell_quote(cookie) +
                      " private-outlets.1.orders receive");

    std::string socket_id;
    // Nothing may be published before the subscription stands, since an event sent earlier would
    // not reach this client. Lines of other kinds are passed over, and an empty line ends the wait
    // with no socket id.
    for (std::string line = client.line(); !line.empty(); line = client.line()) {
        auto parsed = json::parse(line).as_object();
        if (parsed.contains("subscribed")) {
            socket_id = std::string(parsed.at("socket_id").as_string());
            break;
        }
    }
    ASSERT_FALSE(socket_id.empty()) << client.output();
    // The change this browser made itself is not echoed back; the next one is.
    publish(app::events::OrderUpdated{1, 7, 1}, socket_id);
    // Sent after order 7, so once 8 has arrived the absence of 7 means it was withheld, not merely
    // late.
    publish(app::events::OrderUpdated{1, 8, 2});
    ASSERT_EQ(client.finish(), 0) << client.output();
    EXPECT_NE(client.output().find(R"("event":"OrderUpdated")"), std::string::npos)
        << client.output();
    EXPECT_NE(client.output().find(R"("order_id":8)"), std::string::npos) << client.output();
    EXPECT_EQ(client.output().find(R"("order_id":7)"), std::string::npos) << client.output();
}

TEST_F(LiveProxyTest, AnotherBusinessesOutletIsRefused) {
    if (!node_available()) GTEST_SKIP() << "node is not on PATH: live peer test skipped";
    TestBrowser owner(*app_);
    const std::string cookie = signed_in_cookie(owner);
    // Outlet 99 is not this business's. Nothing is published here: the script's exit code alone
    // tells whether the refusal came.
    NodeScript client(std::to_string(app_->port()) + " " + shell_quote(cookie) +
                      " private-outlets.99.orders refuse");
    EXPECT_EQ(client.finish(), 0) << client.output();
}

} // namespace
} // namespace bilumo::tests
