/*
 * Follows sign-in, remember-me and sign-out over several requests, with a simulated browser that
 * keeps its cookies from one answer to the next. Handlers built by the fixture call the guard from
 * inside a request and then answer with who(), so the body shows which user that request sees.
 * Tests change the user rows, the failure switch or the cookies between requests and look at what
 * the next one restores. The guard reads the rows afresh on each restore, which is what lets such
 * changes take effect.
 */
#include "framework/auth/guard.hpp"

#include "framework/auth/testing.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/session/stored_session.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::auth {
namespace {

using session::testing::Browser;
using testing::TestUser;
using testing::who;

std::string body(const http::Response& response) {
    // Throws when the body is not held as a string, which ends the test with an error.
    return std::get<std::string>(response.body);
}

class GuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        users_.rows[1] = {"Ayu", true, std::nullopt};
        users_.rows[2] = {"Budi", true, std::nullopt};
    }

    // A handler that signs `id` in.
    http::RouteHandler sign_in(std::int64_t id, bool remember) {
        // Captures the fixture by pointer, so the handler must not outlive the test that made it.
        return [this, id, remember](http::Context& context) {
            auto user = users_.provider().find(id);
            EXPECT_TRUE(user && *user);
            auto signed_in = guard_.login(context, **user, remember);
            EXPECT_TRUE(signed_in) << (signed_in ? "" : signed_in.error().message());
            return who(context); // the rest of this request already sees the user
        };
    }
    http::RouteHandler sign_out() {
        return [this](http::Context& context) {
            auto signed_out = guard_.logout(context);
            EXPECT_TRUE(signed_out);
            return who(context);
        };
    }

    session::testing::SchemaDatabase database_;
    // users_ and reported_ come before guard_, and guard_ and database_ before browser_, because
    // each initializer uses members declared above it.
    testing::TestUsers users_;
    std::vector<std::string> reported_;
    Guard<TestUser> guard_ = testing::make_guard(users_, &reported_);
    Browser browser_ = testing::web_browser(database_.get(), guard_);
};

TEST_F(GuardTest, LoginSignsInUnderANewSessionId) {
    // A guest visit first, so that there is a session id from before the sign-in to compare with.
    browser_.get("/login", who);
    const std::string before = *browser_.cookie("bilumo_session");
    auto answer = browser_.get("/login", sign_in(1, false));
    EXPECT_EQ(body(answer), "Ayu");
    EXPECT_NE(*browser_.cookie("bilumo_session"), before);
    EXPECT_FALSE(session::testing::set_cookie_field(answer, "remember_web"));
    // Without remembering, the guard stores no token, so the row stays as SetUp left it.
    EXPECT_EQ(users_.rows[1].remember_token, std::nullopt);
    EXPECT_EQ(body(browser_.get("/home", who)), "Ayu");

    // The id known before sign-in signs nobody in.
    Browser before_sign_in = browser_;
    // The copied browser differs in nothing but its session id. Sign-in moved the session to a new
    // id, so the old one must lead to a guest.
    before_sign_in.set_cookie("bilumo_session", before);
    EXPECT_EQ(body(before_sign_in.get("/home", who)), "guest");
}

TEST_F(GuardTest, ARememberedSignInOutlivesTheSession) {
    auto answer = browser_.get("/login", sign_in(1, true));
    auto field = session::testing::set_cookie_field(answer, "remember_web");
    ASSERT_TRUE(field);
    // The default lifetime: 400 days of 86400 seconds.
    EXPECT_NE(field->find("; Max-Age=34560000"), std::string::npos);
    EXPECT_NE(field->find("; HttpOnly"), std::string::npos);
    EXPECT_NE(field->find("; SameSite=Lax"), std::string::npos);
    EXPECT_NE(field->find("; Path=/"), std::string::npos);

    // Only the token's hash is stored, so the users table alone signs nobody in.
    const std::string cookie = *browser_.cookie("remember_web");
    const auto first = cookie.find('|');
    // The value is "1|<token>|<signature>", so the separators are at 1 and 62 and the token
    // between them has 60 characters.
    const auto second = cookie.find('|', first + 1);
    ASSERT_EQ(cookie.substr(0, first), "1");
    const std::string token = cookie.substr(first + 1, second - first - 1);
    EXPECT_EQ(users_.rows[1].remember_token, crypto::sha256_hex(token));

    browser_.drop_cookie("bilumo_session"); // the browser was closed
    // With no session the guard falls back to the cookie, checks its token against the stored hash
    // and signs the user in again under a new session. That sign-in does not ask to be remembered,
    // so the token and its cookie stay as they are.
    auto restored = browser_.get("/home", who);
    EXPECT_EQ(body(restored), "Ayu");
    EXPECT_TRUE(session::testing::set_cookie_field(restored, "bilumo_session"));

    browser_.drop_cookie("remember_web"); // the new session carries the sign-in by itself
    EXPECT_EQ(body(browser_.get("/home", who)), "Ayu");
}

// Each case signs in remembered, spoils either the cookie or the stored user, drops the session
// and expects a guest whose cookie is cleared. The first five cases are refused by recall() from
// the cookie alone. The last three carry a good signature and are refused when the user is looked
// up or the token is compared.
TEST_F(GuardTest, ForgedOrStaleRememberCookiesSignNobodyIn) {
    struct Case {
        std::string name;
        std::function<void(std::string& cookie, testing::TestUsers& users)> spoil;
    };
    // Replaces one field of the cookie: 0 is the id, 1 the token, 2 the signature. Both separators
    // are located before anything changes, so a replacement of another length does no harm.
    auto replace_part = [](std::string& cookie, int part, const std::string& with) {
        const auto first = cookie.find('|');
        const auto second = cookie.find('|', first + 1);
        if (part == 0) cookie.replace(0, first, with);
        if (part == 1) cookie.replace(first + 1, second - first - 1, with);
        if (part == 2) cookie.replace(second + 1, std::string::npos, with);
    };
    // User 2 exists and is active, and 60 times 'x' is a well-formed token, so in those two rows
    // it is the signature that must fail.
    const Case cases[] = {
        {"signature changed",
         [](std::string& cookie, auto&) { cookie.back() = cookie.back() == '0' ? '1' : '0'; }},
        {"another user's id", [&](std::string& cookie, auto&) { replace_part(cookie, 0, "2"); }},
        {"token changed",
         [&](std::string& cookie, auto&) { replace_part(cookie, 1, std::string(60, 'x')); }},
        {"no signature", [&](std::string& cookie, auto&) { replace_part(cookie, 2, ""); }},
        {"garbage", [](std::string& cookie, auto&) { cookie = "not-a-cookie"; }},
        {"token no longer stored",
         [](std::string&, testing::TestUsers& users) { users.rows[1].remember_token.reset(); }},
        {"token replaced by a newer one",
         [](std::string&, testing::TestUsers& users) {
             users.rows[1].remember_token = crypto::sha256_hex("another token");
         }},
        {"user deactivated",
         [](std::string&, testing::TestUsers& users) { users.rows[1].active = false; }},
    };
    for (const Case& c : cases) {
        // Lets the rows stand in any order: sign_in() dereferences the user it finds, and an
        // inactive one is not found.
        users_.rows[1].active = true;
        Browser b = testing::web_browser(database_.get(), guard_);
        b.get("/login", sign_in(1, true));
        std::string cookie = *b.cookie("remember_web");
        c.spoil(cookie, users_);
        // While the session lived, the guard would restore the user from it and never read the
        // remember-me cookie.
        b.drop_cookie("bilumo_session");
        b.set_cookie("remember_web", cookie);
        auto answer = b.get("/home", who);
        // A refused cookie is no error: the request goes on as a guest and reaches the handler.
        EXPECT_EQ(answer.status, 200) << c.name;
        EXPECT_EQ(body(answer), "guest") << c.name;
        auto cleared = session::testing::set_cookie_field(answer, "remember_web");
        // Max-Age=0 tells the browser to delete the cookie at once.
        EXPECT_TRUE(cleared && cleared->find("Max-Age=0") != std::string::npos) << c.name;
    }
}

TEST_F(GuardTest, LogoutEndsTheSessionTheRememberTokenAndTheCsrfToken) {
    browser_.get("/login", sign_in(1, true));
    browser_.get("/", [](http::Context& context) {
        // An entry that has nothing to do with sign-in, to show that logout empties the whole
        // session and does not just remove the user.
        session::current(context)->put("locale", "en");
        return http::Response::text(200, "");
    });
    const std::string session_before = *browser_.cookie("bilumo_session");
    const std::string remember_before = *browser_.cookie("remember_web");
    const std::string xsrf_before = *browser_.cookie("XSRF-TOKEN");

    auto answer = browser_.get("/logout", sign_out());
    EXPECT_EQ(body(answer), "guest");
    EXPECT_FALSE(browser_.cookie("remember_web"));
    EXPECT_EQ(users_.rows[1].remember_token, std::nullopt);
    EXPECT_NE(*browser_.cookie("bilumo_session"), session_before);
    EXPECT_NE(*browser_.cookie("XSRF-TOKEN"), xsrf_before);
    EXPECT_EQ(body(browser_.get("/home", who)), "guest");
    EXPECT_EQ(body(browser_.get("/",
                                [](http::Context& context) {
                                    auto locale = session::current(context)->get("locale");
                                    return http::Response::text(200, locale ? "kept" : "dropped");
                                })),
              "dropped");

    // Neither the old session cookie nor the old remember cookie comes back to life.
    for (const auto& [name, value] : {std::pair{"bilumo_session", session_before},
                                      std::pair{"remember_web", remember_before}}) {
        Browser thief = testing::web_browser(database_.get(), guard_);
        thief.set_cookie(name, value);
        EXPECT_EQ(body(thief.get("/home", who)), "guest") << name;
    }
}

TEST_F(GuardTest, ADeactivatedUserIsSignedOutOfTheirSession) {
    browser_.get("/login", sign_in(2, false));
    users_.rows[2].active = false;
    EXPECT_EQ(body(browser_.get("/home", who)), "guest");
    // Reactivated before the session is read: had the guard merely ignored the id while the user
    // was inactive, it would now sign the user in again.
    users_.rows[2].active = true; // reactivation does not revive the old session
    auto left = browser_.get("/", [](http::Context& context) {
        return http::Response::text(
            200, session::current(context)->has(session::kUserIdKey) ? "still there" : "forgotten");
    });
    EXPECT_EQ(body(left), "forgotten");
    EXPECT_EQ(body(browser_.get("/home", who)), "guest");
}

TEST_F(GuardTest, AFailingUserLookupIsAServerError) {
    browser_.get("/login", sign_in(1, false));
    // Set after the sign-in, so the failure hits the lookup that restores the user. The guard then
    // answers 500 without calling the handler.
    users_.failing = true;
    auto answer = browser_.get("/home", who);
    EXPECT_EQ(answer.status, 500);
    // Exactly one report, for the one failed request.
    EXPECT_EQ(reported_.size(), 1U);
}

TEST_F(GuardTest, AFailedTokenStoreLeavesTheVisitorSignedOut) {
    browser_.get("/", who);
    const std::string session_before = *browser_.cookie("bilumo_session");
    auto answer = browser_.get("/login", [this](http::Context& context) {
        // Fails just the token store inside login. The guard stores the token before it queues the
        // cookie or changes the session id, so the checks below find both untouched.
        users_.failing = true;
        EXPECT_FALSE(guard_.login(context, TestUser{1, "Ayu"}, true));
        users_.failing = false;
        return who(context);
    });
    EXPECT_EQ(body(answer), "guest");
    EXPECT_EQ(*browser_.cookie("bilumo_session"), session_before);
    EXPECT_FALSE(browser_.cookie("remember_web"));
}

TEST_F(GuardTest, SignInNeedsItsMiddlewareAndACompleteSetUp) {
    session::Options options;
    options.key = session::testing::kTestKey;
    auto sessions = session::middleware(database_.get(), options);
    ASSERT_TRUE(sessions);
    // This chain has a session but no guard middleware, so no cookie slot is open. Both calls must
    // fail even though a session is there.
    Browser without_guard({*sessions});
    without_guard.get("/login", [this](http::Context& context) {
        EXPECT_FALSE(guard_.login(context, TestUser{1, "Ayu"}, false));
        EXPECT_FALSE(guard_.logout(context));
        return http::Response::text(200, "");
    });

    GuardOptions short_key;
    // Five bytes, below the minimum of 16.
    short_key.key = "short";
    EXPECT_FALSE(Guard<TestUser>::create(users_.provider(), short_key));
    auto incomplete = users_.provider();
    // Assigning null empties the function. create() looks at the provider before the options, so
    // this is what it refuses.
    incomplete.store_remember_token = nullptr;
    GuardOptions good;
    good.key = session::testing::kTestKey;
    EXPECT_FALSE(Guard<TestUser>::create(incomplete, good));
}

} // namespace
} // namespace bilumo::framework::auth
