#pragma once

#include <string_view>

namespace bilumo::app::support::printers {

// True for an address the shop's own network or this machine answers at: IPv4 10/8, 172.16/12,
// 192.168/16 and 127/8; IPv6 ::1 and fc00::/7. Everything else (public, link-local, multicast,
// unspecified, text that is no address) is false, so the server cannot be turned into a way of
// reaching hosts beyond the shop.
[[nodiscard]] bool is_local_network_address(std::string_view address);

// A printer address as the owner may enter it: an IPv4 address, or a host name of letters,
// digits, hyphens and dots (at most 253 characters, labels of at most 63, none empty). An IPv4
// address must also be a local network address; a name is checked once resolved, when printing.
[[nodiscard]] bool is_acceptable_printer_host(std::string_view host);

} // namespace bilumo::app::support::printers
