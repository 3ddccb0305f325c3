#include "desktop/network_interfaces.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace bilumo::desktop {
namespace {

namespace connect = app::support::connect;

// Every machine has a loopback interface: finding it with 127.0.0.1 in the right byte order
// shows the listing reads flags and addresses as the selection rules expect them.
TEST(NetworkInterfaces, ListsTheLoopbackInterfaceWithItsAddress) {
    auto interfaces = network_interfaces();
    ASSERT_TRUE(interfaces.has_value());
    auto loopback = std::find_if(interfaces->begin(), interfaces->end(),
                                 [](const auto& nic) { return nic.loopback; });
    ASSERT_NE(loopback, interfaces->end());
    EXPECT_TRUE(loopback->up);
    ASSERT_TRUE(loopback->addresses.has_value());
    EXPECT_NE(std::find(loopback->addresses->begin(), loopback->addresses->end(),
                        connect::IpAddress(connect::Ipv4{127, 0, 0, 1})),
              loopback->addresses->end());
    // Each interface appears once, however many addresses it has.
    for (const auto& nic : *interfaces) {
        EXPECT_EQ(std::count_if(interfaces->begin(), interfaces->end(),
                                [&](const auto& other) { return other.name == nic.name; }),
                  1)
            << nic.name;
    }
}

} // namespace
} // namespace bilumo::desktop
