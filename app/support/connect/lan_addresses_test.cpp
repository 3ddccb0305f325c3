/*
 * Checks how the addresses of a machine's network interfaces become the links that other devices
 * open. The interfaces are built here from text and not read from the system, so the results do
 * not depend on the computer running the tests. The first test fixes which addresses lan_addresses
 * picks and in what order; the link tests then expect the most preferred address wherever a link
 * has to name one. Table rows are compared with EXPECT_EQ, so a failing row is reported with its
 * label or host and the rows after it still run.
 */
#include "app/support/connect/lan_addresses.hpp"
#include "tests/support/sockets.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace bilumo::app::support::connect {
namespace {

// "192.168.1.23" or "fe80::1" as the system reports it.
IpAddress ip(const char* text) {
    Ipv4 v4;
    if (::inet_pton(AF_INET, text, v4.data()) == 1) return v4;
    Ipv6 v6;
    if (::inet_pton(AF_INET6, text, v6.data()) == 1) return v6;
    // A mistyped address in a table fails the test instead of passing as an all-zero address.
    throw std::invalid_argument(text);
}

// An interface that is up, is not loopback and has a readable address list. An empty argument
// still gives a list that is present but empty; a list that could not be read has to be made with
// reset().
NetworkInterface up(std::string name, std::vector<const char*> addresses) {
    NetworkInterface nic{std::move(name), true, false, std::vector<IpAddress>{}};
    for (const char* address : addresses) nic.addresses->push_back(ip(address));
    return nic;
}

TEST(LanAddresses, ChoosesReachablePrivateIpv4AddressesInPreferenceOrder) {
    auto down = up("eth1", {"192.168.9.9"});
    down.up = false;
    auto loopback = up("lo", {"127.0.0.1", "10.1.1.1"});
    loopback.loopback = true;
    auto unreadable = up("eth2", {});
    unreadable.addresses.reset();

    struct Case {
        const char* label;
        InterfaceList interfaces;
        // Compared as a whole, so a wrong order or an extra address fails as well as a missing
        // one.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Wi-Fi beside a VMware adapter",
         std::vector{up("en0", {"192.168.1.23"}),
                     up("VMware Network Adapter VMnet8", {"192.168.56.1"})},
         {"192.168.1.23"}},
        {"192.x before 172.x before 10.x, whatever the listing order",
         std::vector{up("eth0", {"10.0.0.5", "172.16.4.2"}), up("wlan0", {"192.168.0.7"})},
         {"192.168.0.7", "172.16.4.2", "10.0.0.5"}},
        {"within a class by text, not by number",
         std::vector{up("wlan0", {"192.168.1.9", "192.168.1.10", "192.168.0.200"})},
         {"192.168.0.200", "192.168.1.10", "192.168.1.9"}},
        {"one address on two interfaces is listed once",
         std::vector{up("eth0", {"192.168.1.5"}), up("wlan0", {"192.168.1.5", "10.0.0.1"})},
         {"192.168.1.5", "10.0.0.1"}},
        {"only public, link-local and IPv6 addresses",
         std::vector{up("eth0", {"203.0.113.7", "169.254.10.1", "fd00::2", "fe80::1"})},
         {}},
        {"the edges of the private ranges",
         std::vector{up("eth0", {"172.15.255.255", "172.16.0.0", "172.31.255.255", "172.32.0.0",
                                 "192.167.1.1", "192.169.1.1", "11.0.0.1", "9.255.255.255",
                                 "10.255.255.255"})},
         {"172.16.0.0", "172.31.255.255", "10.255.255.255"}},
        {"IPv4-mapped IPv6 counts as IPv4",
         std::vector{up("eth0", {"::ffff:192.168.3.4", "::ffff:8.8.8.8", "::192.168.3.5"})},
         {"192.168.3.4"}},
        {"down, loopback and unreadable interfaces are skipped",
         std::vector{down, loopback, unreadable, up("eth3", {"10.2.2.2"})},
         {"10.2.2.2"}},
        {"tunnels, virtual machines, containers and overlays, in any case",
         std::vector{up("utun3", {"10.0.0.11"}), up("awdl0", {"10.0.0.12"}),
                     up("llw0", {"10.0.0.13"}), up("bridge100", {"10.0.0.14"}),
                     up("vmnet8", {"10.0.0.15"}), up("vboxnet0", {"10.0.0.16"}),
                     up("docker0", {"172.17.0.1"}), up("veth12ab", {"10.0.0.17"}),
                     up("vEthernet (WSL)", {"172.20.0.1"}),
                     up("VirtualBox Host-Only Network", {"192.168.56.1"}),
                     up("Tailscale", {"10.0.0.18"}), up("ZeroTier One", {"10.0.0.19"}),
                     up("br-lan", {"192.168.8.1"}), up("Wi-Fi", {"192.168.1.2"})},
         {"192.168.1.2", "192.168.8.1"}},
        {"no interfaces", std::vector<NetworkInterface>{}, {}},
        {"the list could not be read", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lan_addresses(c.interfaces), c.expected) << c.label;
    }
}

TEST(LanAddresses, ConnectUrlHasNoPath) {
    EXPECT_EQ(connect_url("192.168.1.23", 8787), "http://192.168.1.23:8787");
    // Port 80 is written out although it is the default for http.
    EXPECT_EQ(connect_url("10.0.0.5", 80), "http://10.0.0.5:80");
}

TEST(LanAddresses, LinksFromThisMachineUseTheLanAddress) {
    const InterfaceList wifi = std::vector{up("wlan0", {"10.0.0.5", "192.168.1.23"})};
    struct Case {
        const char* host;
        InterfaceList interfaces;
        std::optional<std::string> expected;
    };
    // The link's port comes from the last argument, so "LOCALHOST" without a port still gives
    // 8787. The host must match as a whole: "localhost.example.com" only begins like a loopback
    // name, and "[::1" has no closing bracket.
    const Case cases[] = {
        {"localhost:8787", wifi, "http://192.168.1.23:8787"},
        {"LOCALHOST", wifi, "http://192.168.1.23:8787"},
        {"127.0.0.1:8787", wifi, "http://192.168.1.23:8787"},
        {"[::1]:8787", wifi, "http://192.168.1.23:8787"},
        // Opened through the network already: the page's own address is right.
        {"192.168.1.23:8787", wifi, std::nullopt},
        {"kasir.local:8787", wifi, std::nullopt},
        {"localhost.example.com", wifi, std::nullopt},
        {"[::1", wifi, std::nullopt},
        {"localhost:8787", std::vector<NetworkInterface>{}, std::nullopt},
        {"localhost:8787", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lan_url_for_host(c.host, c.interfaces, 8787), c.expected) << c.host;
    }
}

TEST(LanAddresses, HandedOutLinksNeverCarryAnUncheckedHost) {
    const std::vector<std::string> lan = {"192.168.1.23", "10.0.0.5"};
    const std::vector<std::string> none;
    struct Case {
        std::optional<std::string_view> host;
        // A reference, so the lists must outlive the table; both are declared before it.
        const std::vector<std::string>& addresses;
        const char* expected;
    };
    const Case cases[] = {
        {"localhost:8787", lan, "http://192.168.1.23:8787"},
        {"10.0.0.5:8787", lan, "http://10.0.0.5:8787"},
        {"10.0.0.5:9999", lan, "http://192.168.1.23:8787"},
        {"evil.example", lan, "http://192.168.1.23:8787"},
        {std::nullopt, lan, "http://192.168.1.23:8787"},
        // No network: only this computer can open it anyway.
        {"127.0.0.1:8787", none, "http://127.0.0.1:8787"},
        {"evil.example:8787", none, "http://localhost:8787"},
        {"127.0.0.1.evil.example:8787", none, "http://localhost:8787"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_origin(c.host, c.addresses, 8787, "http://localhost:8787"), c.expected)
            << c.host.value_or("(none)");
    }
}

} // namespace
} // namespace bilumo::app::support::connect
