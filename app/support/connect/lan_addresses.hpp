#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bilumo::app::support::connect {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;
// An interface address as the operating system reports it, in network byte order.
using IpAddress = std::variant<Ipv4, Ipv6>;

// One network interface of this machine.
struct NetworkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    // None when the system could not report this interface's addresses.
    std::optional<std::vector<IpAddress>> addresses;
};

// The interfaces as listed; none when the list could not be read.
using InterfaceList = std::optional<std::vector<NetworkInterface>>;

// The addresses other devices on the local network can reach this machine at, in dotted
// decimal: private IPv4 addresses (IPv4-mapped IPv6 included) of interfaces that are up, not
// loopback and not tunnels, virtual machines, containers or overlay networks. 192.x first, then
// 172.x, then the rest, each group ordered by its text; each address once. Empty when the list
// is unreadable or nothing qualifies.
[[nodiscard]] std::vector<std::string> lan_addresses(const InterfaceList& interfaces);

// "http://<address>:<port>", the address a device opens.
[[nodiscard]] std::string connect_url(const std::string& address, unsigned short port);

// True when a Host header names this machine's loopback ("localhost", 127.x.x.x, "[::1]"),
// with or without a port.
[[nodiscard]] bool is_loopback_host(std::string_view host);

// Where links meant for other devices (receipts sent to customers) should point when the page
// was opened under `host`: the first LAN address with `port` when the host is a loopback
// name, since "localhost" means nothing on a customer's phone; none otherwise, or when this
// machine has no LAN address.
[[nodiscard]] std::optional<std::string>
lan_url_for_host(std::string_view host, const InterfaceList& interfaces, unsigned short port);

// Where a link this computer hands out (an invitation) must point so that another device can
// open it: the request's Host when it names one of `addresses` with `port` (the device reached us
// there), else the first of `addresses` (the connect screen's first); with no address at all, a
// loopback Host with `port`, else `fallback`. Any other Host (localhost in the desktop window
// while a network is there, or a spoofed name) never gets into the link.
[[nodiscard]] std::string link_origin(std::optional<std::string_view> host,
                                      const std::vector<std::string>& addresses,
                                      unsigned short port, std::string_view fallback);

} // namespace bilumo::app::support::connect
