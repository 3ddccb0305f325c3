/*
 * Runs the token check behind a real session middleware, with a test browser that keeps cookies
 * from one request to the next. The fixture makes a first visit and stores the token it receives;
 * the tests then send that token, a damaged one or another session's, and look at the status and
 * at the cookie afterwards. Tests that need other options build their own middleware and browser
 * on the same database. The last test leaves the session out.
 */
#include "framework/csrf/protection.hpp"

#include "framework/session/middleware.hpp"
#include "framework/session/testing.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::csrf {
namespace {

using session::testing::Browser;

class CsrfTest : public ::testing::Test {
  protected:
    // Leaves each test with a browser that has a session and already holds its token.
    void SetUp() override {
        session::Options session_options;
        session_options.key = session::testing::kTestKey;
        auto sessions = session::middleware(database_.get(), session_options);
        ASSERT_TRUE(sessions);
        Options options;
        options.except = {"broadcasting/auth"};
        auto protection = middleware(options);
        ASSERT_TRUE(protection);
        // The order matters: the session middleware comes first, so that a current session exists
        // when the token check runs.
        browser_.emplace(std::vector<http::Middleware>{*sessions, *protection});
        // The first visit hands out the token, as the page would.
        auto first = browser_->get("/login", session::testing::ok_text);
        ASSERT_EQ(first.status, 200);
        // Checked before the value is read, since a missing cookie would leave nothing to
        // dereference.
        ASSERT_TRUE(browser_->cookie("XSRF-TOKEN"));
        token_ = *browser_->cookie("XSRF-TOKEN");
    }

    session::testing::SchemaDatabase database_;
    // Optional because the browser can be built only once both middlewares exist, which is during
    // SetUp.
    std::optional<Browser> browser_;
    std::string token_;
};

TEST_F(CsrfTest, TheTokenCookieIsReadableByThePageAndNeedsNoEscaping) {
    // Without this the answer would carry no token cookie, because the browser would already have
    // sent the current value. The session cookie stays, so the token is the same as before.
    browser_->drop_cookie("XSRF-TOKEN");
    auto answer = browser_->get("/", session::testing::ok_text);
    auto field = session::testing::set_cookie_field(answer, "XSRF-TOKEN");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->find("HttpOnly"), std::string::npos);
    EXPECT_NE(field->find("; Path=/"), std::string::npos);
    EXPECT_NE(field->find("; SameSite=Lax"), std::string::npos);
    // Comparing the whole field shows that the token appears unescaped and that nothing else, such
    // as Secure or a Domain, was added.
    EXPECT_EQ(*field, "XSRF-TOKEN=" + token_ + "; Path=/; SameSite=Lax");
    EXPECT_EQ(token_.size(), 40U);
}

TEST_F(CsrfTest, StateChangingRequestsNeedTheSessionsToken) {
    std::string wrong = token_;
    // Changes a single character to one it can't already be, so the wrong token has the right
    // length and differs in one place.
    wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
    const std::string form = "application/x-www-form-urlencoded";
    const std::string json = "application/json";
    struct Case {
        std::string name;
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        int status;
    };
    // The cases cover each place a token may come from, with right and wrong values, then the
    // methods, then the exempt path. The prefix case sends the first 20 of 40 characters, so a
    // comparison that stopped at the shorter text would let it through. The last two show that an
    // exemption without '*' covers neither a longer name nor a path below it.
    const Case cases[] = {
        {"POST without a token", "POST", "/orders", {}, "", 419},
        {"X-XSRF-TOKEN", "POST", "/orders", {{"X-XSRF-TOKEN", token_}}, "", 200},
        {"X-CSRF-TOKEN", "POST", "/orders", {{"X-CSRF-TOKEN", token_}}, "", 200},
        {"wrong X-XSRF-TOKEN", "POST", "/orders", {{"X-XSRF-TOKEN", wrong}}, "", 419},
        {"token prefix", "POST", "/orders", {{"X-XSRF-TOKEN", token_.substr(0, 20)}}, "", 419},
        {"empty header", "POST", "/orders", {{"X-XSRF-TOKEN", ""}}, "", 419},
        {"_token field",
         "POST",
         "/login",
         {{"Content-Type", form}},
         "email=a&_token=" + token_,
         200},
        {"wrong _token field", "POST", "/login", {{"Content-Type", form}}, "_token=" + wrong, 419},
        {"_token in a JSON body",
         "POST",
         "/login",
         {{"Content-Type", json}},
         "{\"_token\":\"" + token_ + "\"}",
         200},
        {"PUT without", "PUT", "/orders/1/status", {}, "", 419},
        {"PATCH without", "PATCH", "/orders/1", {}, "", 419},
        {"DELETE without", "DELETE", "/logout", {}, "", 419},
        {"DELETE with", "DELETE", "/logout", {{"X-XSRF-TOKEN", token_}}, "", 200},
        {"GET without", "GET", "/orders", {}, "", 200},
        {"HEAD without", "HEAD", "/orders", {}, "", 200},
        {"OPTIONS without", "OPTIONS", "/orders", {}, "", 200},
        {"exempt path", "POST", "/broadcasting/auth", {}, "", 200},
        {"exempt path, trailing slash", "POST", "/broadcasting/auth/", {}, "", 200},
        {"exempt path is exact", "POST", "/broadcasting/authorize", {}, "", 419},
        {"exempt path is not a prefix", "POST", "/broadcasting/auth/x", {}, "", 419},
    };
    for (const Case& c : cases) {
        // All cases share one browser and therefore one session, so token_ stays valid through the
        // loop.
        auto answer =
            browser_->send({c.method, c.target, c.headers, c.body}, session::testing::ok_text);
        EXPECT_EQ(answer.status, c.status) << c.name;
        if (c.status == 419) {
            EXPECT_EQ(std::get<std::string>(answer.body), "Page Expired") << c.name;
        }
        // The browser holds the current token already: no answer repeats it.
        EXPECT_FALSE(session::testing::set_cookie_field(answer, "XSRF-TOKEN")) << c.name;
    }
    // A page holding a stale token gets the current one, refused or not, and so recovers.
    browser_->set_cookie("XSRF-TOKEN", wrong);
    auto refused = browser_->send({"POST", "/orders", {{"X-XSRF-TOKEN", wrong}}, ""},
                                  session::testing::ok_text);
    EXPECT_EQ(refused.status, 419);
    // The refusal itself repaired the cookie, so the page's next attempt can succeed.
    EXPECT_EQ(*browser_->cookie("XSRF-TOKEN"), token_);
}

TEST_F(CsrfTest, AnotherSessionsTokenIsRefused) {
    session::Options session_options;
    session_options.key = session::testing::kTestKey;
    auto sessions = session::middleware(database_.get(), session_options);
    auto protection = middleware({});
    ASSERT_TRUE(sessions && protection);
    // A second browser starts with no cookies and so gets a session of its own, although the key
    // and the database are the same.
    Browser other({*sessions, *protection});
    other.get("/", session::testing::ok_text);
    // Makes sure the two tokens really differ; if they were equal, the refusal below would prove
    // nothing.
    ASSERT_NE(*other.cookie("XSRF-TOKEN"), token_);
    auto answer =
        other.send({"POST", "/orders", {{"X-XSRF-TOKEN", token_}}, {}}, session::testing::ok_text);
    EXPECT_EQ(answer.status, 419);
}

TEST_F(CsrfTest, TheRefusalIsConfigurableAndTheHandlerIsNotReached) {
    session::Options session_options;
    session_options.key = session::testing::kTestKey;
    auto sessions = session::middleware(database_.get(), session_options);
    Options options;
    // Keeps the status at 419 but changes the body, which tells this handler's answer from the
    // default "Page Expired".
    options.refuse = [](http::Context&) { return http::Response::text(419, "error page"); };
    auto protection = middleware(options);
    ASSERT_TRUE(sessions && protection);
    Browser b({*sessions, *protection});
    bool reached = false;
    // The handler records that it ran, because the status alone can't show that a refused request
    // had no effect.
    auto answer = b.send({"POST", "/orders", {}, {}}, [&](http::Context&) {
        reached = true;
        return http::Response::text(200, "ok");
    });
    EXPECT_FALSE(reached);
    EXPECT_EQ(answer.status, 419);
    EXPECT_EQ(std::get<std::string>(answer.body), "error page");
}

TEST_F(CsrfTest, ANewTokenIssuedDuringTheRequestIsTheOneSent) {
    auto answer = browser_->send({"POST", "/logout", {{"X-XSRF-TOKEN", token_}}, {}},
                                 [](http::Context& context) {
                                     // The old token has already been accepted by the time the
                                     // handler replaces it, so this request still succeeds.
                                     session::current(context)->regenerate_token();
                                     return http::Response::text(200, "ok");
                                 });
    ASSERT_EQ(answer.status, 200);
    // The middleware reads the token after the handler returns. Had it kept the value from before,
    // the browser would hold the old token here.
    const std::string fresh = *browser_->cookie("XSRF-TOKEN");
    EXPECT_NE(fresh, token_);
    // The replaced token is refused at once, with no period in which both are accepted.
    auto stale = browser_->send({"POST", "/orders", {{"X-XSRF-TOKEN", token_}}, {}},
                                session::testing::ok_text);
    EXPECT_EQ(stale.status, 419);
    auto current = browser_->send({"POST", "/orders", {{"X-XSRF-TOKEN", fresh}}, {}},
                                  session::testing::ok_text);
    EXPECT_EQ(current.status, 200);
}

TEST(Csrf, WithoutASessionItIsAServerError) {
    auto protection = middleware({});
    ASSERT_TRUE(protection);
    // With no session middleware in the chain there is no token to compare, so even a GET, which
    // needs none, is answered with 500.
    Browser b({*protection});
    EXPECT_EQ(b.get("/", session::testing::ok_text).status, 500);
}

} // namespace
} // namespace bilumo::framework::csrf
