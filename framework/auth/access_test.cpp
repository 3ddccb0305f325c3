/*
 * Checks where the access middleware send guests and signed-in users, by passing requests through
 * simulated browsers and reading the answers. The fixture first gives a browser its session
 * without the gate under test, then moves the cookies to a second browser that has the gate. What
 * the session holds is read back through an ungated browser. Within a test the browsers share one
 * database and one guard, so a session made in one is known in the others.
 */
#include "framework/auth/access.hpp"

#include "framework/auth/testing.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::auth {
namespace {

using session::testing::Browser;
using testing::TestUser;
using testing::who;

// Gives an empty string when the body is not held as a string, so a comparison fails instead of
// the access throwing.
std::string body(const http::Response& response) {
    if (const auto* text = std::get_if<std::string>(&response.body)) return *text;
    return {};
}

class AccessTest : public ::testing::Test {
  protected:
    void SetUp() override { users_.rows[1] = {"Ayu", true, std::nullopt}; }

    // A browser behind `gate` that already has a session (and its CSRF token), signed in or
    // not; the set-up requests go around the gate.
    Browser browser_with(http::Middleware gate, bool signed_in) {
        // The set-up cannot run behind the gate: authenticate() would redirect the guest before
        // the handler that signs them in is reached.
        Browser open = testing::web_browser(database_.get(), guard_);
        open.get("/login", [&](http::Context& context) {
            if (signed_in) {
                EXPECT_TRUE(guard_.login(context, TestUser{1, "Ayu"}, false));
            }
            return http::Response::text(200, "");
        });
        Browser gated = testing::web_browser(database_.get(), guard_, {std::move(gate)});
        gated.take_cookies(open);
        return gated;
    }
    static http::RouteHandler stored_intended() {
        return [](http::Context& context) {
            // A dash stands for a missing key, which keeps it apart from a stored empty string.
            auto value = session::current(context)->get(kIntendedUrlKey);
            return http::Response::text(200, value ? std::string(value->as_string()) : "-");
        };
    }

    session::testing::SchemaDatabase database_;
    // Must stay above guard_, whose initializer uses it: members are initialized in the order they
    // are declared.
    testing::TestUsers users_;
    Guard<TestUser> guard_ = testing::make_guard(users_);
};

TEST_F(AccessTest, AuthenticateTurnsGuestsAway) {
    struct Case {
        std::string name;
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
        std::string location;
        std::string intended; // what the session holds afterwards, "-" for nothing
    };
    // The second row accepts JSON yet expects a redirect, because X-Inertia marks a page visit.
    // The DELETE row expects nothing in the session, since the address is kept for a GET alone.
    const Case cases[] = {
        {"page GET",
         "GET",
         "/orders?status=new",
         {{"Accept", "text/html"}},
         302,
         "/login",
         "/orders?status=new"},
        {"page-protocol GET asking for JSON",
         "GET",
         "/pos",
         {{"Accept", "application/json"}, {"X-Inertia", "true"}},
         302,
         "/login",
         "/pos"},
        {"JSON GET", "GET", "/orders", {{"Accept", "application/json"}}, 401, "", "-"},
        {"JSON type with parameters",
         "GET",
         "/orders",
         {{"Accept", "application/vnd.api+json; q=1"}},
         401,
         "",
         "-"},
        {"form DELETE", "DELETE", "/logout", {{"X-XSRF-TOKEN", ""}}, 302, "/login", "-"},
    };
    for (const Case& c : cases) {
        Browser b = browser_with(authenticate(), false);
        auto headers = c.headers;
        for (auto& [name, value] : headers) {
            // The token is known only once this browser has its cookies, so the table leaves it
            // blank and the loop fills it in.
            if (name == "X-XSRF-TOKEN") value = *b.cookie("XSRF-TOKEN");
        }
        auto answer = b.send({c.method, c.target, headers, {}}, who);
        EXPECT_EQ(answer.status, c.status) << c.name;
        // A missing Location reads as an empty string, which is what the 401 rows expect.
        EXPECT_EQ(std::string(answer.headers.get("Location").value_or("")), c.location) << c.name;
        if (c.status == 401) {
            EXPECT_EQ(body(answer), R"({"message":"Unauthenticated."})") << c.name;
            EXPECT_EQ(answer.headers.get("Content-Type"), "application/json") << c.name;
        }
        // Read through a gate-free chain so the check itself does not redirect.
        Browser reader = testing::web_browser(database_.get(), guard_);
        reader.set_cookie("bilumo_session", *b.cookie("bilumo_session"));
        EXPECT_EQ(body(reader.get("/", stored_intended())), c.intended) << c.name;
    }
}

TEST_F(AccessTest, AuthenticateLetsTheSignedInThrough) {
    Browser b = browser_with(authenticate(), true);
    auto answer = b.send({"GET", "/orders", {{"Accept", "application/json"}}, {}}, who);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(body(answer), "Ayu");
}

TEST_F(AccessTest, RedirectIfSignedInSendsUsersHomeAndLetsGuestsThrough) {
    Browser guest_browser = browser_with(redirect_if_signed_in(), false);
    auto guest = guest_browser.get("/login", who);
    EXPECT_EQ(guest.status, 200);
    EXPECT_EQ(body(guest), "guest");
    Browser user_browser = browser_with(redirect_if_signed_in(), true);
    auto user = user_browser.get("/login", who);
    EXPECT_EQ(user.status, 302);
    EXPECT_EQ(user.headers.get("Location"), "/home");
}

TEST_F(AccessTest, IntendedHandsOutALocalPathOnce) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // Browsers read two leading slashes as the start of a host name and treat a backslash like a
    // slash, so the second and third rows would leave the site. The last row has no leading slash.
    const Case cases[] = {
        {"/orders/15?tab=items", "/orders/15?tab=items"},
        {"//evil.example/x", "/home"},
        {"/\\evil.example", "/home"},
        {"https://evil.example/", "/home"},
        {"orders", "/home"},
    };
    for (const Case& c : cases) {
        Browser b = testing::web_browser(database_.get(), guard_);
        b.get("/", [&](http::Context& context) {
            session::current(context)->put(kIntendedUrlKey, boost::json::string(c.stored));
            return http::Response::text(200, "");
        });
        auto pulled = [](http::Context& context) {
            return http::Response::text(200, intended(context, "/home"));
        };
        EXPECT_EQ(body(b.get("/login", pulled)), c.expected) << c.stored;
        // Only the first row can show the removal, since the others expect the fallback both
        // times.
        EXPECT_EQ(body(b.get("/login", pulled)), "/home") << c.stored; // taken, not copied
    }
}

} // namespace
} // namespace bilumo::framework::auth
