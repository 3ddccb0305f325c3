/*
 * Runs address_entries on a made-up interface and follows each result back to its link. The
 * entry's data URL is split into prefix and base64, the base64 is decoded to PNG bytes, and those
 * bytes are measured and scanned, so the code a phone would read is compared with the same text as
 * the url field.
 */
#include "app/support/connect/entries.hpp"

#include "framework/crypto/crypto.hpp"
#include "framework/qr/testing.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace bilumo::app::support::connect {
namespace {

// The address list is created empty but present, because push_back goes through the optional and
// needs a value there.
NetworkInterface wifi(std::vector<Ipv4> addresses) {
    NetworkInterface nic{"wlan0", true, false, std::vector<IpAddress>{}};
    for (const auto& address : addresses) nic.addresses->push_back(address);
    return nic;
}

TEST(AddressEntries, OneLinkAndScannableCodePerAddress) {
    // Scanning relies on an external tool, so a machine without it skips the test instead of
    // failing.
    if (!framework::qr::testing::zbar_available()) GTEST_SKIP() << "zbarimg is not installed";
    // The 10.x address is passed first and expected second, which shows that the entries follow
    // the order of lan_addresses and not the listing.
    auto entries =
        address_entries(std::vector{wifi({Ipv4{10, 0, 0, 5}, Ipv4{192, 168, 1, 23}})}, 8787);
    ASSERT_TRUE(entries) << entries.error().message();
    ASSERT_EQ(entries->size(), 2u);

    const char* expected[] = {"http://192.168.1.23:8787", "http://10.0.0.5:8787"};
    const std::string prefix = "data:image/png;base64,";
    // The index also picks the expected link, so a right set in the wrong order fails.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& entry = entries->at(i).as_object();
        EXPECT_EQ(entry.size(), 2u);
        EXPECT_EQ(entry.at("url").as_string(), expected[i]);
        const std::string qr(entry.at("qr").as_string());
        // Only the first 40 characters are printed on failure, enough to show the prefix without
        // dumping the image.
        ASSERT_TRUE(qr.starts_with(prefix)) << qr.substr(0, 40);
        std::string png;
        ASSERT_TRUE(framework::crypto::base64_decode(qr.substr(prefix.size()), png));
        // The size is written out instead of using kQrPixels, so changing that constant fails
        // here.
        EXPECT_EQ(framework::qr::testing::png_size(png), std::pair(512u, 512u));
        EXPECT_EQ(framework::qr::testing::decode_png(png), expected[i]);
    }
}

} // namespace
} // namespace bilumo::app::support::connect
