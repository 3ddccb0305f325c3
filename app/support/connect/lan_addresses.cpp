/*
 * Picks the addresses under which other devices can reach this machine and builds the links meant
 * for them. Interfaces are filtered, their addresses reduced to private IPv4, and the result
 * sorted so that the first entry is the best guess; the link functions fall back on that first
 * entry. They compare the Host of a request with loopback names or the known addresses before
 * acting on it. Nothing here queries the system: the interface list comes from the caller.
 */
#include "app/support/connect/lan_addresses.hpp"

#include <algorithm>
#include <string_view>

namespace bilumo::app::support::connect {

namespace {

// Interfaces no other device of the shop can reach us through: tunnels, virtual machine and
// container adapters, overlay networks (matched on the lower-cased name).
constexpr std::string_view kVirtualPrefixes[] = {
    "utun", "awdl",      "llw",        "bridge", "vmnet",     "vboxnet",  "docker",
    "veth", "vethernet", "virtualbox", "vmware", "tailscale", "zerotier",
};

bool is_virtual(const std::string& name) {
    std::string lower = name;
    // Lowers ASCII letters only, independent of the locale: "vEthernet (WSL)" becomes "vethernet
    // (wsl)" and matches.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::any_of(std::begin(kVirtualPrefixes), std::end(kVirtualPrefixes),
                       [&](std::string_view prefix) { return lower.starts_with(prefix); });
}

std::optional<Ipv4> as_ipv4(const IpAddress& address) {
    if (const auto* v4 = std::get_if<Ipv4>(&address)) return *v4;
    const auto& v6 = std::get<Ipv6>(address);
    // ::ffff:a.b.c.d
    const bool mapped = std::all_of(v6.begin(), v6.begin() + 10, [](auto b) { return b == 0; }) &&
                        v6[10] == 0xff && v6[11] == 0xff;
    if (!mapped) return std::nullopt;
    return Ipv4{v6[12], v6[13], v6[14], v6[15]};
}

// The mask keeps the upper four bits, so 172.16 to 172.31 pass (31 & 0xf0 is 16) and 172.32 does
// not (32 & 0xf0 is 32).
bool is_private(const Ipv4& a) {
    return a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168);
}

std::string dotted(const Ipv4& a) {
    return std::to_string(a[0]) + '.' + std::to_string(a[1]) + '.' + std::to_string(a[2]) + '.' +
           std::to_string(a[3]);
}

// Home and shop routers hand out 192.168.x, so those are the likeliest right answer; 10.x is
// often a VPN or a corporate network.
int preference(const std::string& address) {
    // Testing the first number is enough, because only addresses that passed is_private get here.
    if (address.starts_with("192.")) return 0;
    if (address.starts_with("172.")) return 1;
    return 2;
}

} // namespace

std::vector<std::string> lan_addresses(const InterfaceList& interfaces) {
    std::vector<std::string> found;
    if (!interfaces) return found;
    for (const auto& nic : *interfaces) {
        if (!nic.up || nic.loopback || is_virtual(nic.name)) continue;
        if (!nic.addresses) continue;
        for (const auto& address : *nic.addresses) {
            auto v4 = as_ipv4(address);
            if (v4 && is_private(*v4)) found.push_back(dotted(*v4));
        }
    }
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        const int first = preference(a);
        const int second = preference(b);
        return first != second ? first < second : a < b;
    });
    // unique drops only neighbouring duplicates, so it has to follow the sort.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::string connect_url(const std::string& address, unsigned short port) {
    return "http://" + address + ':' + std::to_string(port);
}

bool is_loopback_host(std::string_view host) {
    std::string_view name = host;
    // Brackets are handled first, because an IPv6 address contains colons and the cut at the first
    // colon below would break it: "[::1]:8080" becomes "::1".
    if (name.starts_with('[')) {
        const auto end = name.find(']');
        if (end == std::string_view::npos) return false;
        name = name.substr(1, end - 1);
        return name == "::1";
    }
    if (const auto colon = name.find(':'); colon != std::string_view::npos)
        name = name.substr(0, colon);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower == "localhost" || lower.starts_with("127.");
}

std::optional<std::string> lan_url_for_host(std::string_view host, const InterfaceList& interfaces,
                                            unsigned short port) {
    if (!is_loopback_host(host)) return std::nullopt;
    const auto addresses = lan_addresses(interfaces);
    if (addresses.empty()) return std::nullopt;
    return connect_url(addresses.front(), port);
}

std::string link_origin(std::optional<std::string_view> host,
                        const std::vector<std::string>& addresses, unsigned short port,
                        std::string_view fallback) {
    if (host) {
        for (const auto& address : addresses) {
            if (*host == address + ":" + std::to_string(port)) return connect_url(address, port);
        }
    }
    if (!addresses.empty()) return connect_url(addresses.front(), port);
    // Without a network only this computer can open the link; a loopback name points nowhere else.
    if (host) {
        const std::string suffix = ":" + std::to_string(port);
        for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) {
            if (*host == name + suffix) return "http://" + std::string(*host);
        }
    }
    return std::string(fallback);
}

} // namespace bilumo::app::support::connect
