// The connect screen through the real HTTP stack: who may open it, what it lists, and that it
// exists only in the desktop program.
#include "app/models/user_store.hpp"
#include "app/support/connect/lan_addresses.hpp"
#include "desktop/network_interfaces.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/transaction.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
namespace connect = app::support::connect;
using app::models::Role;

// Sorting by id and taking one row gives the lowest id, which in these tests belongs to the
// registered business or its outlet. A table name cannot be bound as a parameter, so it is joined
// into the SQL text; pass a literal. The table must already hold a row.
std::int64_t first_id(TestApp& app, const std::string& table) {
    auto lease = app.database().connection();
    auto statement = lease->get().query("SELECT id FROM " + table + " ORDER BY id LIMIT 1");
    EXPECT_TRUE(statement);
    EXPECT_TRUE(statement->step());
    return statement->column_int64(0);
}

// Registers the business; the browser is then its signed-in owner.
void register_owner(TestBrowser& owner) {
    owner.visit("/register");
    auto registered = owner.post("/register", json::object{{"business_name", "Kopi Senja"},
                                                           {"name", "Sari"},
                                                           {"email", "sari@example.com"},
                                                           {"password", "rahasia123"}});
    ASSERT_EQ(registered.location(), "/home") << registered.describe();
}

void sign_in_as(TestApp& app, TestBrowser& browser, Role role, const std::string& email) {
    app::models::User user;
    user.business_id = first_id(app, "businesses");
    user.name = email.substr(0, email.find('@'));
    user.email = email;
    user.password_hash = *framework::auth::hash_password("rahasia123", 4);
    user.role = role;
    user.is_active = true;
    // The user and the outlet link go in together, and the commit comes before the login so that
    // the request finds the account.
    auto transaction = app.database().begin();
    auto stored = app::models::insert_user(*transaction, user);
    ASSERT_TRUE(stored) << stored.error().message();
    ASSERT_TRUE(
        transaction->connection().run("INSERT INTO outlet_user (outlet_id, user_id) VALUES (?, ?)",
                                      first_id(app, "outlets"), stored->id));
    ASSERT_TRUE(transaction->commit());
    browser.visit("/login");
    auto signed_in =
        browser.post("/login", json::object{{"email", email}, {"password", "rahasia123"}});
    ASSERT_EQ(signed_in.location(), "/home") << signed_in.describe();
}

TEST(ConnectScreen, ListsThisMachinesAddressesForThoseWhoManageDevices) {
    TestApp app;
    TestBrowser owner(app);
    register_owner(owner);

    auto page = owner.visit("/settings/connect");
    ASSERT_EQ(page.status, 200) << page.describe();
    EXPECT_EQ(page.component(), "Settings/Connect");
    // The machine running the test decides the addresses; the page must list exactly what the
    // selection rules make of its interfaces, at the port this program serves on.
    std::vector<std::string> expected;
    // The order matters too: the two vectors are compared element by element. If the rules select
    // no address, both stay empty and still match.
    for (const auto& address : connect::lan_addresses(desktop::network_interfaces()))
        expected.push_back(connect::connect_url(address, app.port()));
    std::vector<std::string> listed;
    for (const auto& entry : page.prop("addresses").as_array()) {
        listed.emplace_back(entry.at("url").as_string());
        // The QR code travels inside the page as a data URI, so it needs no request of its own.
        EXPECT_TRUE(entry.at("qr").as_string().starts_with("data:image/png;base64,"));
    }
    EXPECT_EQ(listed, expected);

    struct Case {
        Role role;
        int status;
        const char* component;
    };
    // The owner was checked above. A manager gets the same page, while the other two roles are
    // signed in but refused, hence 403 with the error page.
    const Case cases[] = {{Role::manager, 200, "Settings/Connect"},
                          {Role::cashier, 403, "Error"},
                          {Role::kitchen, 403, "Error"}};
    for (const auto& [role, status, component] : cases) {
        // Each role gets a new browser, so it does not carry the owner's session or that of the
        // role before it.
        TestBrowser staff(app);
        const std::string email = std::string(app::models::to_string(role)) + "@example.com";
        sign_in_as(app, staff, role, email);
        auto answer = staff.visit("/settings/connect");
        EXPECT_EQ(answer.status, status) << email << " " << answer.describe();
        EXPECT_EQ(answer.component(), component) << email;
    }
}

TEST(ConnectScreen, IsNotFoundOutsideTheDesktopProgram) {
    // The setting is the one difference from the test above. The owner is signed in here as well,
    // so the 404 cannot come from a missing permission.
    TestApp app({.configuration = {{"BILUMO_DESKTOP", "false"}}});
    TestBrowser owner(app);
    register_owner(owner);
    auto answer = owner.visit("/settings/connect");
    EXPECT_EQ(answer.status, 404) << answer.describe();
    EXPECT_EQ(answer.component(), "Error");
}

} // namespace
} // namespace bilumo::tests
