#include "app/support/printers/addresses.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::support::printers {
namespace {

TEST(PrinterAddresses, OnlyTheLocalNetworkAndThisMachine) {
    const struct {
        const char* address;
        bool local;
    } cases[] = {
        {"192.168.1.50", true},
        {"10.0.0.7", true},
        {"172.16.0.1", true},
        {"172.31.255.254", true},
        {"127.0.0.1", true},
        {"::1", true},
        {"fd12:3456::1", true},
        {"fc00::5", true},
        {"172.32.0.1", false},
        {"172.15.0.1", false},
        {"8.8.8.8", false},
        {"169.254.1.1", false},
        {"0.0.0.0", false},
        {"224.0.0.1", false},
        {"2001:db8::1", false},
        {"fe80::1", false},
        {"::", false},
        {"192.168.1", false},
        {"192.168.01.5", false},
        {"192.168.1.256", false},
        {"", false},
        {"printer.local", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_local_network_address(c.address), c.local) << c.address;
}

TEST(PrinterAddresses, HostsTheOwnerMayEnter) {
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        {"192.168.1.50", true},    {"printer-dapur", true},   {"epson.local", true},
        {"8.8.8.8", false},    // a public address
        {"10.1", false},       // read as 10.0.0.1 by some resolvers
        {"3232235777", false}, // 192.168.1.1 as one number
        {"-printer", false},       {"printer..local", false}, {"printer.local/x", false},
        {"http://printer", false}, {"printer local", false},  {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_acceptable_printer_host(c.host), c.accepted) << c.host;
}

} // namespace
} // namespace bilumo::app::support::printers
