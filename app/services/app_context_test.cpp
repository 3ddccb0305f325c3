/*
 * Runs `services_from` over small configuration tables, checking the contact number and the
 * desktop record. In the first row the leading 0 of "0812-3456-7890" becomes 62 and the dashes go.
 */
#include "app/services/app_context.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::services {
namespace {

TEST(Services, ContactNumberIsNormalisedAndDesktopRecordFollowsTheFlag) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> configuration;
        std::string whatsapp;
        bool desktop;
        unsigned short port;
    };
    const Case cases[] = {
        {{{"CONTACT_WHATSAPP", "0812-3456-7890"}}, "6281234567890", false, 0},
        {{{"CONTACT_WHATSAPP", "not a number"}}, "", false, 0},
        {{{"BILUMO_DESKTOP", "true"}, {"BILUMO_PORT", "9000"}}, "", true, 9000},
        {{{"BILUMO_DESKTOP", "true"}}, "", true, 8787},
        {{{"BILUMO_DESKTOP", "false"}}, "", false, 0},
    };
    for (const auto& c : cases) {
        auto services = services_from(framework::config::Configuration(c.configuration));
        EXPECT_EQ(services.contact.whatsapp, c.whatsapp);
        // Stops the test on a mismatch, because the port check below would otherwise read an empty
        // optional. Rows without a desktop record never have their port compared.
        ASSERT_EQ(services.desktop.has_value(), c.desktop);
        if (c.desktop) {
            EXPECT_EQ(services.desktop->port, c.port);
        }
    }
}

} // namespace
} // namespace bilumo::app::services
