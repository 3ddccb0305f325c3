/*
 * Turns each LAN address of the given interfaces into a connect URL and a QR image of it, in the
 * order `lan_addresses` yields them.
 */
#include "app/support/connect/entries.hpp"

#include "framework/qr/qr.hpp"

#include <boost/json/object.hpp>

namespace bilumo::app::support::connect {

Result<boost::json::array> address_entries(const InterfaceList& interfaces, unsigned short port) {
    boost::json::array entries;
    for (const auto& address : lan_addresses(interfaces)) {
        std::string url = connect_url(address, port);
        auto qr = framework::qr::png_data_url(
            url, {.pixels = kQrPixels, .correction = framework::qr::Correction::medium});
        // One failed image fails the whole call; no addresses at all gives an empty array.
        if (!qr) return qr.error();
        entries.push_back(boost::json::object{{"url", url}, {"qr", *qr}});
    }
    return entries;
}

} // namespace bilumo::app::support::connect
