/*
 * Asks the operating system for its network interfaces and turns the linked list it gives into one
 * record per interface, with name, state and IP addresses. Windows already groups addresses under
 * their adapter; elsewhere the entries are gathered by name. A failed query gives nullopt, which
 * callers can tell from an empty list.
 */
#include "desktop/network_interfaces.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace bilumo::desktop {

namespace connect = app::support::connect;

namespace {

// The address of an IPv4 or IPv6 socket address; none for other families (link layer).
std::optional<connect::IpAddress> ip_of(const sockaddr* address) {
    // getifaddrs can list an interface with no address, and its pointer is then null.
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        connect::Ipv4 bytes;
        std::memcpy(bytes.data(), &v4->sin_addr, bytes.size());
        return bytes;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        connect::Ipv6 bytes;
        std::memcpy(bytes.data(), &v6->sin6_addr, bytes.size());
        return bytes;
    }
    return std::nullopt;
}

#ifdef _WIN32
std::string narrow(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return {};
    // With -1 as the input length the result counts the terminating NUL, so 1 means an empty text;
    // "Wi-Fi" gives 6 and is cut to 5 below.
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string narrowed(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrowed.data(), length, nullptr, nullptr);
    narrowed.pop_back(); // the terminating NUL
    return narrowed;
}
#endif

} // namespace

#ifdef _WIN32

connect::InterfaceList network_interfaces() {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list can grow between the size query and the call; a few attempts settle it.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    // The initial status lets the first round run. On overflow the call stores the needed size in
    // `size`, which the next round allocates; a fourth overflow ends as nullopt below.
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        status =
            ::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                   reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    // Having nothing to list is a valid answer, not a failure.
    if (status == ERROR_NO_DATA) return std::vector<connect::NetworkInterface>{};
    if (status != NO_ERROR) return std::nullopt;

    std::vector<connect::NetworkInterface> interfaces;
    // The adapter records and what they point to lie inside `buffer`, so it must not be resized or
    // destroyed during this walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        connect::NetworkInterface& nic = interfaces.emplace_back();
        nic.name = narrow(adapter->FriendlyName);
        nic.up = adapter->OperStatus == IfOperStatusUp;
        nic.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        // Creates the optional list even if no address follows, so an adapter without one has an
        // empty list, not a missing one.
        nic.addresses.emplace();
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            if (auto ip = ip_of(unicast->Address.lpSockaddr)) nic.addresses->push_back(*ip);
        }
    }
    return interfaces;
}

#else

connect::InterfaceList network_interfaces() {
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) return std::nullopt;
    // Frees the system's list on each way out, including an exception while the records are built.
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> listed(first, &::freeifaddrs);

    // getifaddrs gives one entry per (interface, address): gather them per interface, in the
    // order the interfaces first appear.
    std::vector<connect::NetworkInterface> interfaces;
    for (const ifaddrs* entry = listed.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        const std::string name = entry->ifa_name;
        // Looked up anew for each entry, because emplace_back can move the records and leave an
        // older pointer dangling.
        connect::NetworkInterface* nic = nullptr;
        for (auto& known : interfaces) {
            if (known.name == name) nic = &known;
        }
        if (nic == nullptr) {
            nic = &interfaces.emplace_back();
            nic->name = name;
            nic->addresses.emplace();
        }
        nic->up = (entry->ifa_flags & IFF_UP) != 0;
        nic->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (auto ip = ip_of(entry->ifa_addr)) nic->addresses->push_back(*ip);
    }
    return interfaces;
}

#endif

} // namespace bilumo::desktop
