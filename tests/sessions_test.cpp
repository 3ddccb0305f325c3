// Sessions as a browser lives them over HTTP: a new id at sign-in, a cookie replayed after sign-out
// or after the member was deactivated opens nothing, and the cookies carry their flags.
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

class SessionsTest : public ::testing::Test {
  protected:
    // A browser carrying exactly this session cookie, as a stolen or kept copy would.
    BrowserResponse replay(const std::string& session, const std::string& target) {
        TestBrowser copy(app_);
        copy.cookies().set("bilumo_session", session);
        return copy.visit(target);
    }

    TestApp app_;
    Shop shop_{app_};
};

TEST_F(SessionsTest, SignInGivesANewIdAndTheOldOneOpensNothing) {
    TestBrowser browser(app_);
    browser.visit("/login");
    const auto before = browser.cookies().get("bilumo_session");
    ASSERT_TRUE(before);
    auto signed_in = browser.post(
        "/login", json::object{{"email", "sari@example.com"}, {"password", "rahasia123"}});
    ASSERT_TRUE(signed_in.is_redirect()) << signed_in.describe();
    const auto after = browser.cookies().get("bilumo_session");
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before);
    EXPECT_EQ(browser.visit("/orders").status, 200);
    // The id a visitor had before signing in (fixed by someone else, say) is not signed in.
    EXPECT_TRUE(replay(*before, "/orders").location().ends_with("/login"));

    // Signed out: neither the current cookie nor a copy of it comes back.
    auto out = browser.delete_("/logout");
    ASSERT_TRUE(out.is_redirect()) << out.describe();
    EXPECT_TRUE(browser.visit("/orders").location().ends_with("/login"));
    EXPECT_TRUE(replay(*after, "/orders").location().ends_with("/login"));
}

TEST_F(SessionsTest, ADeactivatedMemberIsStoppedAtTheNextRequest) {
    auto cashier = shop_.staff(Role::cashier, "Budi");
    ASSERT_EQ(cashier->visit("/orders").status, 200);
    const auto session = cashier->cookies().get("bilumo_session");
    ASSERT_TRUE(session);
    const auto id = shop_.number("SELECT id FROM users WHERE name = 'Budi'");
    shop_.owner().visit("/staff");
    auto deactivated = shop_.owner().post("/staff/" + std::to_string(id) + "/deactivation");
    ASSERT_TRUE(deactivated.is_redirect()) << deactivated.describe();
    ASSERT_EQ(shop_.number("SELECT is_active FROM users WHERE id = " + std::to_string(id)), 0);

    const auto next = cashier->visit("/orders");
    EXPECT_TRUE(next.is_redirect()) << next.describe();
    EXPECT_TRUE(next.location().ends_with("/login")) << next.describe();
    EXPECT_TRUE(replay(*session, "/orders").location().ends_with("/login"));
    // Nor can the member place an order with the page still open.
    const auto placed = cashier->post("/orders", json::object{});
    EXPECT_TRUE(placed.status == 302 || placed.status == 303 || placed.status == 419)
        << placed.describe();
    EXPECT_EQ(shop_.number("SELECT count(*) FROM orders"), 0);
}

TEST_F(SessionsTest, CookiesCarryTheirFlags) {
    TestBrowser browser(app_);
    const auto page = browser.plain_get("/login");
    bool session_seen = false, xsrf_seen = false;
    for (const auto& field : page.headers.get_all("Set-Cookie")) {
        const auto cookie = parse_set_cookie(field);
        ASSERT_TRUE(cookie) << field;
        if (cookie->name == "bilumo_session") {
            session_seen = true;
            EXPECT_TRUE(cookie->http_only) << field;
            EXPECT_EQ(cookie->same_site, "Lax") << field;
            EXPECT_EQ(cookie->path, "/") << field;
        } else if (cookie->name == "XSRF-TOKEN") {
            xsrf_seen = true;
            // The client script reads it to send X-XSRF-TOKEN.
            EXPECT_FALSE(cookie->http_only) << field;
            EXPECT_EQ(cookie->same_site, "Lax") << field;
        } else {
            EXPECT_TRUE(cookie->http_only) << field;
        }
    }
    EXPECT_TRUE(session_seen);
    EXPECT_TRUE(xsrf_seen);
}

} // namespace
} // namespace bilumo::tests
