/*
 * Checks the loopback decision over a table of address texts, then calls the window routes'
 * handlers directly under a hand-set clock. Lifetime does not expose its stored times, so the
 * second test learns whether a request was recorded by asking over() at chosen moments.
 */
#include "desktop/lan.hpp"

#include <gtest/gtest.h>

namespace bilumo::desktop {
namespace {

namespace http = framework::http;

TEST(Lan, LoopbackIsDecidedByThePeerAddressAlone) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},
        {"127.255.3.4", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"192.168.1.20", false},
        {"10.0.0.1", false},
        {"128.0.0.1", false},
        {"::2", false},
        {"", false},
        {"localhost", false},
        {"127.0.0.1:8787", false},
        {"127.1", false},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(is_loopback(address), expected) << address;
}

TEST(Lan, WindowRoutesAnswerThisComputerOnlyAndChangeNothingOtherwise) {
    const time::TimePoint start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 18}};
    time::ManualClock clock(start);
    Lifetime lifetime(clock, {});
    auto routes = window_routes(lifetime);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].method, "GET");
    EXPECT_EQ(routes[0].path, "/desktop/alive");
    EXPECT_EQ(routes[1].method, "POST");
    EXPECT_EQ(routes[1].path, "/desktop/closed");

    http::Request tablet;
    tablet.method = "GET";
    tablet.peer_address = "192.168.1.20";
    tablet.headers.add("X-Forwarded-For", "127.0.0.1"); // never trusted
    // Had the refused request counted at 100 s, over() at 121 s would be false, as 21 seconds of
    // silence is within the 180 allowed.
    clock.set(start + std::chrono::seconds(100));
    auto refused = routes[0].handler(tablet);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(std::get<std::string>(refused.body), "Forbidden");
    // No heartbeat was recorded: the no-heartbeat rule still ends the process.
    EXPECT_TRUE(lifetime.over(start + std::chrono::seconds(121)));

    http::Request window;
    window.method = "GET";
    window.peer_address = "127.0.0.1";
    EXPECT_EQ(routes[0].handler(window).status, 204);
    // Same question, opposite answer: the accepted heartbeat is stored at 100 s.
    EXPECT_FALSE(lifetime.over(start + std::chrono::seconds(121)));

    clock.set(start + std::chrono::seconds(130));
    window.method = "POST";
    EXPECT_EQ(routes[1].handler(window).status, 204);
    // Closed at 130 s and asked at 151 s: 21 seconds is past the 20-second limit.
    EXPECT_TRUE(lifetime.over(start + std::chrono::seconds(151)));
}

} // namespace
} // namespace bilumo::desktop
