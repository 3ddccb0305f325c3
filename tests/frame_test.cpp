// The application frame through the real HTTP stack: registration, sign-in, CSRF, locale, the
// page protocol's version and partial reloads, the workspace rules, /home and /settings, sources
// and channel authorization.
#include "app/models/outlet_store.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/transaction.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <boost/json.hpp>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// A body that registers successfully. Tests change one field of it, or pass another e-mail when
// several guests register. The password is the one that login() uses by default.
json::object registration(std::string email = "sari@example.com") {
    return {{"business_name", "Kopi Senja"},
            {"name", "Sari"},
            {"email", email},
            {"password", "rahasia123"}};
}

// Returns the first column of the first row, so it serves for ids as well as counts. The query
// must yield a row with an integer there.
std::int64_t count(TestApp& app, const std::string& sql) {
    // The lease is declared before the statement, so it is released after it and the connection
    // stays held while the row is read.
    auto lease = app.database().connection();
    auto statement = lease->get().query(sql);
    EXPECT_TRUE(statement);
    EXPECT_TRUE(statement->step());
    return statement->column_int64(0);
}

class FrameTest : public ::testing::Test {
  protected:
    // Registers the business through the form; the browser is then the signed-in owner.
    void register_owner(TestBrowser& owner) {
        // The visit comes first because it gives the browser the CSRF cookie that the post has to
        // send back.
        owner.visit("/register");
        auto registered = owner.post("/register", registration());
        // A failed ASSERT leaves only this helper, and the calling test goes on with business_ and
        // first_outlet_ still 0.
        ASSERT_TRUE(registered.is_redirect()) << registered.describe();
        ASSERT_EQ(registered.location(), "/home");
        // Reading the ids without a condition works because registration has just made the only
        // business and the only outlet.
        business_ = count(app_, "SELECT id FROM businesses");
        first_outlet_ = count(app_, "SELECT id FROM outlets");
    }

    // Writes the outlet straight to the database, without a request. A business of 0 means the
    // registered one, so register_owner has to run first unless another id is given.
    std::int64_t add_outlet(const std::string& name, bool active = true,
                            std::int64_t business = 0) {
        app::models::Outlet outlet;
        outlet.business_id = business != 0 ? business : business_;
        outlet.name = name;
        outlet.is_active = active;
        auto transaction = app_.database().begin();
        auto stored = app::models::insert_outlet(*transaction, outlet);
        EXPECT_TRUE(stored);
        // Without the commit the row would not be kept, and the requests that follow, which use
        // other connections, would not see it.
        EXPECT_TRUE(transaction->commit());
        return stored->id;
    }

    // Stores a user who can sign in with the default password of login(). An empty list of outlets
    // leaves the user assigned to none. As with add_outlet, a business of 0 means the registered
    // one.
    std::int64_t add_user(const std::string& email, Role role, std::vector<std::int64_t> outlets,
                          bool active = true, std::int64_t business = 0) {
        app::models::User user;
        user.business_id = business != 0 ? business : business_;
        user.name = email.substr(0, email.find('@'));
        user.email = email;
        user.password_hash = *framework::auth::hash_password("rahasia123", 4);
        user.role = role;
        user.is_active = active;
        auto transaction = app_.database().begin();
        auto stored = app::models::insert_user(*transaction, user);
        EXPECT_TRUE(stored) << stored.error().message();
        // The assignments are written in the same transaction as the user, so both appear together
        // at the commit.
        for (auto outlet : outlets) {
            EXPECT_TRUE(transaction->connection().run(
                "INSERT INTO outlet_user (outlet_id, user_id) VALUES (?, ?)", outlet, stored->id));
        }
        EXPECT_TRUE(transaction->commit());
        return stored->id;
    }

    // Returns the answer to the post without following it. A refusal is therefore a redirect too,
    // and tests read its error code by visiting /login afterwards.
    BrowserResponse login(TestBrowser& browser, const std::string& email,
                          const std::string& password = "rahasia123") {
        // A browser that already holds a token keeps it; only a new one loads the page first to
        // get one.
        if (!browser.cookies().contains("XSRF-TOKEN")) browser.visit("/login");
        return browser.post("/login", json::object{{"email", email}, {"password", password}});
    }

    // GoogleTest builds a new fixture for each test, so each one starts with its own application
    // and no business.
    TestApp app_;
    std::int64_t business_ = 0;
    std::int64_t first_outlet_ = 0;
};

TEST_F(FrameTest, FirstStartLeadsToRegistrationAndRegisteringSetsUpTheBusiness) {
    TestBrowser guest(app_);
    // While no business exists, the start pages send a visitor to registration instead of sign-in.
    EXPECT_EQ(guest.visit("/").location(), "/register");
    EXPECT_EQ(guest.visit("/pricing").location(), "/register");
    EXPECT_EQ(guest.visit("/register").component(), "Auth/Register");

    register_owner(guest);
    // The same browser is now signed in: "/" leads to /home, and /home leads the owner on to /pos.
    EXPECT_EQ(guest.visit("/home").location(), "/pos");
    EXPECT_EQ(guest.visit("/").location(), "/home");
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM order_sources WHERE is_enabled = 1"), 11);
    // The desktop program starts without the kitchen screen.
    EXPECT_EQ(count(app_, "SELECT kitchen_enabled FROM outlets"), 0);
    EXPECT_EQ(
        count(app_,
              "SELECT COUNT(*) FROM users WHERE role = 'owner' AND email = 'sari@example.com'"),
        1);

    // Once a business exists, registration is closed and start pages lead to sign-in.
    TestBrowser other(app_);
    EXPECT_EQ(other.visit("/pricing").location(), "/login");
    // A different e-mail is used, so the refusal comes from the existing business and not from an
    // address already taken.
    auto again = other.post("/register", registration("budi@example.com"));
    EXPECT_EQ(again.location(), "/login");
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM businesses"), 1);
}

// Each case puts one bad value into an otherwise valid body, so the error found belongs to that
// field alone.
TEST_F(FrameTest, RegistrationFieldErrors) {
    struct Case {
        const char* field;
        json::value value;
        const char* error;
    };
    // The long values are one past their limits: 81 characters against 80, and 73 bytes against
    // 72. A name of spaces only counts as missing, and a null e-mail is answered like a malformed
    // one. The errors are codes except for the two length limits, which come as sentences.
    const Case cases[] = {
        {"business_name", "", "NAME_REQUIRED"},
        {"business_name", json::string(std::string(81, 'a')),
         "The business name field must not be greater than 80 characters."},
        {"name", "   ", "NAME_REQUIRED"},
        {"email", "not-an-address", "INVALID_EMAIL"},
        {"email", nullptr, "INVALID_EMAIL"},
        {"password", "1234567", "PASSWORD_TOO_SHORT"},
        {"password", json::string(std::string(73, 'a')),
         "The password field must not be greater than 72 bytes."},
    };
    TestBrowser guest(app_);
    guest.visit("/register");
    for (const auto& c : cases) {
        // Built anew in each round, so the bad value of one case does not carry over to the next.
        json::object body = registration();
        body[c.field] = c.value;
        // The refusal is a redirect back to the form; following it gives the page that holds the
        // errors.
        auto refused = guest.post("/register", body, {.follow = true});
        ASSERT_TRUE(refused.has_page()) << c.field << " " << refused.describe();
        EXPECT_EQ(refused.component(), "Auth/Register") << c.field;
        // Stops here when the field has no error, because at() below would throw.
        ASSERT_TRUE(refused.errors().contains(c.field))
            << c.field << " " << json::serialize(refused.errors());
        EXPECT_EQ(refused.errors().at(c.field).as_string(), c.error) << c.field;
    }
    // None of the refused bodies may have left a business behind.
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM businesses"), 0);
}

TEST_F(FrameTest, GuestLanguageCarriesIntoRegistrationAndUnknownLanguagesAreRefused) {
    TestBrowser guest(app_);
    guest.visit("/register");
    // "fr" is refused with an error on the field, and the guest can still choose "en" afterwards.
    auto refused = guest.put("/locale", json::object{{"locale", "fr"}}, {.follow = true});
    EXPECT_TRUE(refused.errors().contains("locale")) << refused.describe();
    auto chosen = guest.put("/locale", json::object{{"locale", "en"}}, {.follow = true});
    EXPECT_EQ(chosen.prop("locale").as_string(), "en") << chosen.describe();
    auto body = registration();
    // Sent in mixed case and looked up below in lower case, so the check covers how the address is
    // stored as well as the language.
    body["email"] = "SARI@Example.com";
    ASSERT_TRUE(guest.post("/register", body).is_redirect());
    // The language chosen as a guest has to reach both the new business and its owner.
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM businesses WHERE locale = 'en'"), 1);
    EXPECT_EQ(
        count(app_,
              "SELECT COUNT(*) FROM users WHERE locale = 'en' AND email = 'sari@example.com'"),
        1);
}

TEST_F(FrameTest, SignInRulesAndTheRateLimit) {
    TestBrowser owner(app_);
    register_owner(owner);
    // This user has the right password but is inactive.
    add_user("gone@example.com", Role::cashier, {first_outlet_}, false);

    TestBrowser browser(app_);
    browser.visit("/login");
    // A wrong password, an unknown address and an inactive user all get the same code, so the
    // answer does not tell which of them it was.
    const std::pair<const char*, const char*> wrong[] = {{"sari@example.com", "wrong-password"},
                                                         {"nobody@example.com", "rahasia123"},
                                                         {"gone@example.com", "rahasia123"}};
    for (const auto& [email, password] : wrong) {
        auto refused = login(browser, email, password);
        EXPECT_TRUE(refused.is_redirect()) << refused.describe();
        // login() does not follow the redirect, so the error is read from the next visit to the
        // page.
        auto page = browser.visit("/login");
        EXPECT_EQ(page.errors().at("email").as_string(), "INVALID_CREDENTIALS") << email;
    }

    // Five failures for one address in a minute lock it, even for the right password.
    for (int i = 0; i < 5; ++i) login(browser, "sari@example.com", "wrong-password");
    // The password is right this time, so only the lock can explain the refusal.
    login(browser, "sari@example.com");
    EXPECT_EQ(browser.visit("/login").errors().at("email").as_string(), "TOO_MANY_ATTEMPTS");
    // One second more than the minute the failures are counted in. The clock is the application's
    // own, so the test does not wait.
    app_.clock().advance(std::chrono::seconds(61));
    auto signed_in = login(browser, "sari@example.com");
    EXPECT_EQ(signed_in.location(), "/home") << signed_in.describe();

    // Signing out ends the sign-in.
    auto out = browser.delete_("/logout");
    // 303 makes the browser follow with a GET, whatever the method of the request was.
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.location(), "/login");
    EXPECT_EQ(browser.visit("/home").location(), "/login");
}

// Runs `work(i)` for i in [0, n) on n threads released together.
template <class Work> void together(int n, Work work) {
    // The latch opens once all n threads have arrived, so no call of work starts before the last
    // thread is ready.
    std::latch start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        // The index is copied because the loop goes on changing it. The latch and work are held by
        // reference, which is why the threads must be joined before this function returns.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    }
    for (auto& thread : threads) thread.join();
}

// Sign-in attempts sent all at once: each is counted before its password is checked, so the
// limit lets exactly five through; and one client address is limited whatever e-mails it tries.
TEST_F(FrameTest, SimultaneousSignInAttemptsAreCountedBeforeTheCheck) {
    TestBrowser owner(app_);
    register_owner(owner);
    // A costlier hash widens the time between the limit's check and its count, as in production.
    {
        // Replaces the hash that registration stored; the password stays the same.
        auto transaction = app_.database().begin();
        ASSERT_TRUE(transaction->connection().run(
            "UPDATE users SET password = ? WHERE email = 'sari@example.com'",
            *framework::auth::hash_password("rahasia123", 8)));
        ASSERT_TRUE(transaction->commit());
    }
    // Far more clients than the limit of five, so most of them have to be turned away.
    constexpr int kClients = 60;
    std::vector<std::unique_ptr<TestBrowser>> browsers;
    for (int i = 0; i < kClients; ++i) {
        // Each client loads the page before the start, so that only the sign-in posts run at the
        // same moment.
        browsers.push_back(std::make_unique<TestBrowser>(app_));
        browsers.back()->visit("/login");
    }
    // Sized in advance so that each thread writes to an element of its own; growing the vector
    // from several threads would be a data race.
    std::vector<std::string> answers(kClients);
    together(kClients, [&](int i) {
        // The referer sends the refusal back to the sign-in page, and following it brings the
        // error into the answer.
        auto answer = browsers[i]->post(
            "/login", json::object{{"email", "sari@example.com"}, {"password", "salah-sekali"}},
            {.follow = true, .referer = app_.origin() + "/login"});
        // An answer of another kind is kept as its description, so it matches neither code and the
        // two counts below no longer add up to 60.
        answers[i] = answer.has_page() && answer.errors().contains("email")
                         ? std::string(answer.errors().at("email").as_string())
                         : answer.describe();
    });
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "INVALID_CREDENTIALS"), 5);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "TOO_MANY_ATTEMPTS"), kClients - 5);

    // Twenty failures from one address, each for another e-mail, stop the next e-mail too; a
    // successful sign-in does not use up the address's count.
    app_.clock().advance(std::chrono::seconds(61));
    TestBrowser guesser(app_);
    // This success comes before the failures on purpose: if it were counted, the last of the
    // twenty would be attempt 21 and be refused too early.
    EXPECT_EQ(login(guesser, "sari@example.com").location(), "/home");
    guesser.delete_("/logout");
    for (int i = 0; i < 20; ++i) {
        login(guesser, "tamu" + std::to_string(i) + "@example.com", "salah-sekali");
        EXPECT_EQ(guesser.visit("/login").errors().at("email").as_string(), "INVALID_CREDENTIALS")
            << i;
    }
    // The right password, and an e-mail with no recent failure of its own since the clock moved
    // on, so the refusal comes from the count kept for the address.
    login(guesser, "sari@example.com");
    EXPECT_EQ(guesser.visit("/login").errors().at("email").as_string(), "TOO_MANY_ATTEMPTS");
}

// Page loads of visitors who hold nothing write no session row (a flood of them cannot fill the
// table or the write lock), yet their CSRF token works for the form they then send.
TEST_F(FrameTest, VisitorsWhoHoldNothingWriteNoSessionRows) {
    TestBrowser owner(app_);
    register_owner(owner);
    // Counted after the registration, so that the owner's own session is not mistaken for a
    // visitor's.
    const auto before = count(app_, "SELECT COUNT(*) FROM sessions");
    std::vector<std::unique_ptr<TestBrowser>> visitors;
    for (int i = 0; i < 20; ++i) {
        visitors.push_back(std::make_unique<TestBrowser>(app_));
        EXPECT_EQ(visitors.back()->plain_get("/login").status, 200);
        EXPECT_TRUE(visitors.back()->cookies().contains("XSRF-TOKEN"));
    }
    // The last visitor loads a page again, now with cookies, and this must not write a row either.
    EXPECT_EQ(visitors.back()->visit("/login").status, 200);
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM sessions"), before);
    // Signing in comes after the count, so it cannot change the number compared there. It shows
    // that the token handed out without a stored session is accepted.
    EXPECT_EQ(login(*visitors.back(), "sari@example.com").location(), "/home");
}

// Six registrations posted together on an empty installation make one business; the others are
// sent to the sign-in page.
TEST_F(FrameTest, SimultaneousRegistrationsMakeOneBusiness) {
    // Each guest visits the form first and so holds a token before the posts are released
    // together.
    constexpr int kGuests = 6;
    std::vector<std::unique_ptr<TestBrowser>> guests;
    for (int i = 0; i < kGuests; ++i) {
        guests.push_back(std::make_unique<TestBrowser>(app_));
        guests.back()->visit("/register");
    }
    std::vector<std::string> locations(kGuests);
    together(kGuests, [&](int i) {
        // The e-mails differ, so a clash of addresses cannot be what stops the other five.
        locations[i] =
            guests[i]
                ->post("/register", registration("pemilik" + std::to_string(i) + "@example.com"))
                .location();
    });
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM businesses"), 1);
    // The guests who came too late must leave no user behind either.
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM users"), 1);
    // One guest is sent to /home as the new owner and the other 6 - 1 = 5 to /login.
    EXPECT_EQ(std::count(locations.begin(), locations.end(), "/home"), 1);
    EXPECT_EQ(std::count(locations.begin(), locations.end(), "/login"), kGuests - 1);
}

// The CSRF token changes at sign-in: one read from the page before (on a shared tablet, or
// planted by someone else) no longer works.
TEST_F(FrameTest, SignInRotatesTheCsrfToken) {
    TestBrowser owner(app_);
    register_owner(owner);
    owner.delete_("/logout");
    TestBrowser browser(app_);
    browser.visit("/login");
    // The header takes the decoded value of the cookie, so this copy can be sent as it is further
    // down.
    const std::string before = *browser.cookies().decoded("XSRF-TOKEN");
    ASSERT_EQ(login(browser, "sari@example.com").location(), "/home");
    const std::string after = *browser.cookies().decoded("XSRF-TOKEN");
    EXPECT_NE(before, after);
    // Sends the old token explicitly, although the browser's cookie already holds the new one.
    framework::http::Headers stale;
    stale.add("X-XSRF-TOKEN", before);
    EXPECT_EQ(browser.delete_("/logout", json::object(), {.headers = stale}).status, 419);
    // The refused request did not sign the user out: the same session, with its current token, can
    // still do so.
    EXPECT_EQ(browser.delete_("/logout").status, 303);
}

TEST_F(FrameTest, CsrfIsCheckedExceptForChannelAuthorization) {
    TestBrowser guest(app_);
    guest.visit("/register");
    // The browser holds a token from its visit but leaves it out, so the refusal is about the
    // missing token alone.
    auto refused = guest.post("/register", registration(), {.send_xsrf = false});
    EXPECT_EQ(refused.status, 419) << refused.describe();
    EXPECT_EQ(refused.component(), "Error");
    EXPECT_EQ(count(app_, "SELECT COUNT(*) FROM businesses"), 0);

    auto channel = guest.send(
        "POST", "/broadcasting/auth", "socket_id=1.2&channel_name=private-outlets.1.orders",
        "application/x-www-form-urlencoded", {.send_xsrf = false, .page_headers = false});
    // 401 and not 419: the request got past the token check and was stopped because nobody is
    // signed in.
    EXPECT_EQ(channel.status, 401) << channel.describe();
}

TEST_F(FrameTest, ARefusedTokenIsReplacedSoTheSameRequestSucceedsNextTime) {
    TestBrowser owner(app_);
    register_owner(owner);
    owner.delete_("/logout");

    // A tablet whose cookies were cleared (or whose session ran out overnight) sends no token.
    TestBrowser tablet(app_);
    const json::object credentials{{"email", "sari@example.com"}, {"password", "rahasia123"}};
    // Posts directly and not through login(), which would load the page first and so pick up a
    // token.
    auto refused = tablet.post("/login", credentials);
    EXPECT_EQ(refused.status, 419) << refused.describe();
    // With no-store the refusal, which carries a new token, is not kept in a cache.
    EXPECT_EQ(refused.header("Cache-Control"), "no-store");
    ASSERT_TRUE(tablet.cookies().contains("XSRF-TOKEN"));

    // The refusal carried a session and its token, so repeating the request as it was works.
    auto retried = tablet.post("/login", credentials);
    // The body is the same; what has changed is that the browser now holds the token it received
    // with the refusal.
    EXPECT_EQ(retried.location(), "/home") << retried.describe();
    EXPECT_EQ(tablet.visit("/home").location(), "/pos"); // signed in: home leads on to the register
}

TEST_F(FrameTest, PageProtocolVersionAndPartialReloads) {
    TestBrowser guest(app_);
    // A plain page load returns a whole document, and the page object inside it names the version
    // of the client build.
    auto first = guest.plain_get("/register");
    ASSERT_TRUE(first.has_page()) << first.describe();
    EXPECT_EQ(first.page_object().at("version").as_string(), app_.asset_version());

    // Later visits claim this version. Since it differs from the server's, the answer is 409 with
    // the address that the client should load as a full page.
    guest.set_version("an-old-build");
    auto stale = guest.visit("/register");
    EXPECT_EQ(stale.status, 409);
    EXPECT_TRUE(stale.header("X-Inertia-Location").has_value());

    // Without this the next visit would be answered with 409 as well.
    guest.set_version(app_.asset_version());
    // A partial reload names the page it comes from and the props it wants, here only "terminal";
    // the shared props "name" and "locale" are then left out.
    auto partial = guest.visit("/login", {.only = {"terminal"}, .partial_component = "Auth/Login"});
    EXPECT_TRUE(partial.props().contains("terminal")) << partial.describe();
    EXPECT_FALSE(partial.props().contains("name"));
    EXPECT_FALSE(partial.props().contains("locale"));
}

TEST_F(FrameTest, HomeAndSettingsFollowPermissions) {
    TestBrowser owner(app_);
    register_owner(owner);
    add_user("kasir@example.com", Role::cashier, {first_outlet_});
    add_user("dapur@example.com", Role::kitchen, {first_outlet_});

    TestBrowser cashier(app_);
    login(cashier, "kasir@example.com");
    EXPECT_EQ(cashier.visit("/home").location(), "/pos");
    // A cashier may not open the settings and gets the error page with 403 instead of a redirect.
    auto settings = cashier.visit("/settings");
    EXPECT_EQ(settings.status, 403);
    EXPECT_EQ(settings.component(), "Error");

    // The kitchen screen is off at this outlet, so the kitchen user lands on Home.
    TestBrowser kitchen(app_);
    login(kitchen, "dapur@example.com");
    auto home = kitchen.visit("/home");
    EXPECT_EQ(home.component(), "Home") << home.describe();
    {
        // Switches the screen on in the database. The next visit follows it without a new sign-in.
        auto transaction = app_.database().begin();
        ASSERT_TRUE(transaction->connection().exec("UPDATE outlets SET kitchen_enabled = 1"));
        ASSERT_TRUE(transaction->commit());
    }
    EXPECT_EQ(kitchen.visit("/home").location(), "/kitchen");

    // The settings address has no page of its own for the owner; it leads to the business section.
    EXPECT_EQ(owner.visit("/settings").location(), "/settings/business");
}

TEST_F(FrameTest, WorkspaceOutletRules) {
    TestBrowser owner(app_);
    register_owner(owner); // outlet "Kopi Senja"
    // Added after "Kopi Senja" but sorting before it, so the check below tells order by name from
    // order of creation.
    const auto second = add_outlet("Alpha Cabang");
    add_outlet("Zeta Tutup", false);

    // An owner without a choice works in the outlet whose name sorts first; inactive ones are
    // hidden.
    auto home = owner.visit("/settings/sources");
    EXPECT_EQ(home.prop("outlet").at("id").as_int64(), second) << home.describe();
    // Two of the three outlets are listed, as "Zeta Tutup" is inactive.
    EXPECT_EQ(home.prop("outlets").as_array().size(), 2u);
    EXPECT_EQ(home.prop("auth").at("permissions").as_array().size(), 12u);

    // The switch returns to the first part of the referring path only: /settings/sources/3 becomes
    // /settings.
    auto switched = owner.put("/active-outlet", json::object{{"outlet_id", first_outlet_}},
                              {.referer = app_.origin() + "/settings/sources/3"});
    EXPECT_EQ(switched.location(), "/settings");
    // Only a page of this host is followed, and never into an address a browser reads as another
    // site.
    const std::pair<std::string, std::string> referers[] = {
        {app_.origin() + "/%5C%5Cevil.example/x", "/%5C%5Cevil.example"},
        {app_.origin() + "/%2F%2Fevil.example/x", "/%2F%2Fevil.example"},
        {"http://evil.example/orders", "/"},
        {app_.origin() + "//evil.example/x", "/"},
    };
    // In the first two cases the encoded characters stay encoded, so the location remains a path
    // on this host. A page of another host, or a path starting with "//", which a browser would
    // take for a host name, leads to "/".
    for (const auto& [referer, location] : referers) {
        auto answer = owner.put("/active-outlet", json::object{{"outlet_id", first_outlet_}},
                                {.referer = referer});
        EXPECT_EQ(answer.location(), location) << referer;
    }
    // The choice is remembered between requests and now wins over the order by name.
    EXPECT_EQ(owner.visit("/settings/sources").prop("outlet").at("id").as_int64(), first_outlet_);

    // A cashier whose outlet is unassigned falls back; with none left, NO_OUTLET.
    const auto cashier_id = add_user("kasir@example.com", Role::cashier, {first_outlet_, second});
    TestBrowser cashier(app_);
    login(cashier, "kasir@example.com");
    // The cashier chooses the first outlet, and the assignment is then deleted underneath that
    // choice.
    ASSERT_EQ(cashier.put("/active-outlet", json::object{{"outlet_id", first_outlet_}}).status,
              303);
    {
        auto transaction = app_.database().begin();
        ASSERT_TRUE(transaction->connection().run(
            "DELETE FROM outlet_user WHERE user_id = ? AND outlet_id = ?", cashier_id,
            first_outlet_));
        ASSERT_TRUE(transaction->commit());
    }
    // The stored choice is no longer valid, so the remaining outlet is used and the cashier still
    // reaches /pos.
    auto fallback = cashier.visit("/home", {.follow = false});
    EXPECT_EQ(fallback.location(), "/pos");
    // An outlet the user is not assigned to is answered with 404, not 403, although it exists.
    auto other = cashier.put("/active-outlet", json::object{{"outlet_id", first_outlet_}});
    EXPECT_EQ(other.status, 404);
    {
        auto transaction = app_.database().begin();
        ASSERT_TRUE(
            transaction->connection().run("DELETE FROM outlet_user WHERE user_id = ?", cashier_id));
        ASSERT_TRUE(transaction->commit());
    }
    // The cashier is still signed in, so the answer is an error page with 403 and not a redirect
    // to sign-in.
    auto none = cashier.visit("/home");
    EXPECT_EQ(none.status, 403);
    EXPECT_EQ(none.prop("error").at("message").as_string(), "NO_OUTLET");
}

TEST_F(FrameTest, SourcesOverHttp) {
    TestBrowser owner(app_);
    register_owner(owner);
    owner.visit("/settings/sources");
    // Spaces around the name are ignored in the comparison, so this one collides with a source the
    // business already has.
    auto taken =
        owner.post("/settings/sources", json::object{{"name", "  gofood "}}, {.follow = true});
    EXPECT_EQ(taken.errors().at("name").as_string(), "SOURCE_EXISTS") << taken.describe();
    // The name has 41 characters and is refused for its length, with a code of its own.
    auto too_long = owner.post("/settings/sources", json::object{{"name", std::string(41, 'x')}},
                               {.follow = true});
    EXPECT_EQ(too_long.errors().at("name").as_string(), "NAME_TOO_LONG");
    auto added = owner.post("/settings/sources",
                            json::object{{"name", " Kurir Sendiri "}, {"is_marketplace", false}},
                            {.follow = true});
    ASSERT_EQ(added.component(), "Settings/Sources") << added.describe();
    EXPECT_EQ(added.flash().at("success").at("key").as_string(), "settings:sources.created");
    // The name is stored without its outer spaces, and the new source comes last in the list.
    EXPECT_EQ(added.prop("sources").as_array().back().at("name").as_string(), "Kurir Sendiri");

    // Looked up by its code, so the test does not depend on the id. A source of this kind cannot
    // be renamed.
    const auto whatsapp = count(app_, "SELECT id FROM order_sources WHERE code = 'whatsapp'");
    auto renamed = owner.put("/settings/sources/" + std::to_string(whatsapp),
                             json::object{{"name", "WA"}}, {.follow = true});
    EXPECT_EQ(renamed.errors().at("name").as_string(), "SYSTEM_SOURCE");
    auto missing = owner.delete_("/settings/sources/999999");
    EXPECT_EQ(missing.status, 404);

    add_user("kasir@example.com", Role::cashier, {first_outlet_});
    TestBrowser cashier(app_);
    login(cashier, "kasir@example.com");
    // A cashier is refused both the page and the post, so hiding the page is not the only barrier.
    EXPECT_EQ(cashier.visit("/settings/sources").status, 403);
    EXPECT_EQ(cashier.post("/settings/sources", json::object{{"name", "X"}}).status, 403);
}

TEST_F(FrameTest, ChannelAuthorization) {
    TestBrowser owner(app_);
    register_owner(owner);
    const auto inactive = add_outlet("Tutup", false);
    const auto unassigned = add_outlet("Cabang Dua");
    std::int64_t foreign_outlet = 0;
    std::int64_t foreign_inactive = 0;
    {
        // The second business is written directly, because registration is closed once the first
        // one exists.
        auto transaction = app_.database().begin();
        ASSERT_TRUE(transaction->connection().run("INSERT INTO businesses (name) VALUES ('Lain')"));
        // Has to be read on the connection that made the insert, before another insert replaces
        // the value.
        const auto other = transaction->connection().last_insert_rowid();
        // Committed before the calls to add_outlet, each of which begins a transaction of its own
        // and refers to this business.
        ASSERT_TRUE(transaction->commit());
        foreign_outlet = add_outlet("Asing", true, other);
        foreign_inactive = add_outlet("Asing Tutup", false, other);
    }
    add_user("dapur@example.com", Role::kitchen, {first_outlet_});
    TestBrowser kitchen(app_);
    login(kitchen, "dapur@example.com");

    // Sends the form a realtime client would send, without token or page headers. Outlet 7 would
    // ask for the channel "private-outlets.7.orders".
    auto authorize = [](TestBrowser& browser, std::int64_t outlet) {
        return browser.send(
            "POST", "/broadcasting/auth",
            "socket_id=123.456&channel_name=private-outlets." + std::to_string(outlet) + ".orders",
            "application/x-www-form-urlencoded", {.send_xsrf = false, .page_headers = false});
    };
    struct Case {
        TestBrowser* browser;
        std::int64_t outlet;
        int status;
    };
    // The owner gets 403 for an inactive outlet of the own business, while the kitchen user gets
    // 404 for an outlet of the same business without an assignment.
    const Case cases[] = {
        {&owner, first_outlet_, 200},
        {&owner, inactive, 403},
        // Another business's outlets, active or not, answer exactly like one that does not exist.
        {&owner, foreign_outlet, 404},
        {&owner, foreign_inactive, 404},
        {&owner, 999999, 404},
        {&kitchen, first_outlet_, 200},
        {&kitchen, unassigned, 404},
    };
    // The answer for an id that does not exist serves as the reference for the other 404 cases.
    const std::string unknown_body = authorize(owner, 999999).body;
    for (const auto& c : cases) {
        auto answer = authorize(*c.browser, c.outlet);
        EXPECT_EQ(answer.status, c.status) << c.outlet << " " << answer.describe();
        if (c.status == 404) {
            // The status alone is not enough: a different text would still tell that the outlet
            // exists.
            EXPECT_EQ(answer.body, unknown_body) << c.outlet;
        }
        if (c.status == 200) {
            // Compares the seven characters up to and including the colon; what follows them is
            // left unchecked.
            EXPECT_EQ(answer.json().at("auth").as_string().subview().substr(0, 7), "bilumo:");
        }
    }
}

} // namespace
} // namespace bilumo::tests
