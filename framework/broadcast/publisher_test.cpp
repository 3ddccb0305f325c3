/*
 * Drives Publisher against servers that cannot help it: a port that refuses connections, and a
 * listener that takes them and stays silent. Each test pairs one such LoopbackPort with a
 * Publisher built from the fixture's options, whose short time-out and tiny queue make failures
 * quick and the queue bound easy to reach. Log lines land in the fixture, so what the background
 * thread reports can be checked after flush().
 */
#include "framework/broadcast/publisher.hpp"

#include "tests/support/sockets.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace bilumo::framework::broadcast {
namespace {

using namespace std::chrono_literals;

// A loopback socket bound to a free port. Listening, it takes connections into its backlog and
// never answers them; closed, the port refuses connections.
class LoopbackPort {
  public:
    explicit LoopbackPort(bool listening) : fd_(tests::tcp_socket()) {
        const sockaddr_in address = tests::loopback_address();
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        port_ = tests::local_port(fd_);
        if (listening) {
            ::listen(fd_, 16);
        } else {
            tests::close_socket(fd_);
            // Forget the descriptor, or the destructor would close a number the process may have
            // given to another socket by then.
            fd_ = -1;
        }
    }
    ~LoopbackPort() { tests::close_socket(fd_); }
    [[nodiscard]] std::uint16_t port() const { return port_; }

  private:
    int fd_;
    std::uint16_t port_ = 0;
};

struct PublisherTest : ::testing::Test {
    std::mutex mutex;
    std::vector<std::string> lines;

    PublisherOptions options(std::uint16_t port) {
        PublisherOptions options;
        options.port = port;
        options.application = {"bilumo", "bilumo", "s3cret"};
        options.timeout = 500ms;
        options.max_pending = 2;
        // Runs on the publisher's background thread, so the lines need the lock here and wherever
        // a test reads them.
        options.log = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
        return options;
    }
};

TEST_F(PublisherTest, RefusesEventsTheServerWouldRefuse) {
    LoopbackPort closed(false);
    Publisher publisher(options(closed.port()));
    const std::vector<std::string> channel{"private-outlets.3.orders"};
    struct Case {
        const char* what;
        std::vector<std::string> channels;
        std::string name;
        std::string data;
    };
    const Case cases[] = {
        {"no channel", {}, "OrderPlaced", "{}"},
        {"malformed channel", {"outlets 3"}, "OrderPlaced", "{}"},
        {"no event name", channel, "", "{}"},
        {"data over 10 KiB", channel, "OrderPlaced", std::string(10 * 1024 + 1, 'x')},
    };
    for (const auto& c : cases) {
        auto queued = publisher.publish(c.channels, c.name, c.data);
        ASSERT_FALSE(queued) << c.what;
        // The port refuses connections anyway, so failure alone would not prove that the limits
        // were checked; a connection failure would be internal, not refused.
        EXPECT_EQ(queued.error().kind, Failure::Kind::refused) << c.what;
        EXPECT_FALSE(publisher.publish_now(c.channels, c.name, c.data)) << c.what;
    }
}

TEST_F(PublisherTest, AnUnreachableServerIsAFailureThatIsLoggedNotWaitedFor) {
    LoopbackPort closed(false);
    Publisher publisher(options(closed.port()));
    auto sent = publisher.publish_now({"orders"}, "OrderPlaced", "{}");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind, Failure::Kind::internal);

    ASSERT_TRUE(publisher.publish({"orders"}, "OrderPlaced", "{}"));
    ASSERT_TRUE(publisher.flush(5s));
    std::lock_guard lock(mutex);
    // One line for two failures: publish_now() hands its error to the caller, and only the queued
    // event's failure is logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("OrderPlaced"), std::string::npos);
    EXPECT_EQ(lines[0].find("s3cret"), std::string::npos);
}

TEST_F(PublisherTest, AStuckServerFillsTheQueueInsteadOfBlockingTheCaller) {
    LoopbackPort silent(true);
    Publisher publisher(options(silent.port()));
    // The sender may already hold the first event while it waits for the time-out; the bound is
    // on what queues behind it.
    int accepted = 0;
    // With max_pending at 2, two events are accepted if the sender has not yet taken one, three if
    // it has; the other calls must fail at once.
    for (int i = 0; i < 10; ++i) accepted += publisher.publish({"orders"}, "E", "{}") ? 1 : 0;
    EXPECT_GE(accepted, 2);
    EXPECT_LE(accepted, 3);
}

} // namespace
} // namespace bilumo::framework::broadcast
