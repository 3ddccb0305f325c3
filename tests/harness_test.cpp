/*
 * Checks the test support that the HTTP tests rely on: the app started per test, the cookie jar,
 * the reader that takes a page object out of HTML, and the browser that joins them. The jar and
 * the reader are tested on plain strings. The browser is tested mainly against probe routes, where
 * echo() returns each request as JSON and seen() picks one header out of it, so a test can assert
 * what was really sent. The last test drops the probe routes and runs the browser against the
 * app's own pages.
 */
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <optional>
#include <string>
#include <vector>

namespace bilumo::tests {
namespace {

namespace http = framework::http;
namespace json = boost::json;

TEST(TestAppTest, ServesTheRoutesThatExist) {
    TestApp app;
    // The file is written into this app's own public directory before it is requested, so the test
    // does not depend on files in the source tree.
    app.write_file("public/robots.txt", "User-agent: *\n");
    TestBrowser browser(app);

    auto up = browser.plain_get("/up");
    EXPECT_EQ(up.status, 200) << up.describe();

    auto version = browser.plain_get("/api/version");
    ASSERT_EQ(version.status, 200) << version.describe();
    // Compares parsed JSON, so spacing and key order do not matter. The version number is fixed
    // here and has to change together with the app's.
    EXPECT_EQ(version.json(), json::parse(R"({"version":"0.1.0"})"));

    auto file = browser.plain_get("/robots.txt");
    ASSERT_EQ(file.status, 200) << file.describe();
    EXPECT_EQ(file.body, "User-agent: *\n");
    // rfind with position 0 is a prefix test: it returns 0 only if the value starts with
    // "text/plain", so a charset after it is accepted. A missing header becomes "" and fails.
    EXPECT_EQ(file.header("Content-Type").value_or("").rfind("text/plain", 0), 0u);

    auto unknown = browser.plain_get("/no-such-page");
    EXPECT_EQ(unknown.status, 404) << unknown.describe();
}

TEST(TestAppTest, MigratesAndRunsOnTheTestClock) {
    TestApp app;
    // The clock starts at a fixed moment and moves when advance() is called, which lets tests
    // check time limits exactly.
    EXPECT_EQ(app.clock().now(), kTestStart);
    app.clock().advance(std::chrono::minutes(5));
    EXPECT_EQ(app.clock().now(), kTestStart + std::chrono::minutes(5));

    // The lambda passes on the first database error as its result, so a failed query shows up in
    // the assertion below with its message.
    auto applied =
        app.database().read([](framework::database::Connection& connection) -> Result<int> {
            auto statement = connection.prepare("SELECT count(*) FROM migrations");
            if (!statement) return statement.error();
            // step() has to run before a column can be read. A count without GROUP BY yields one
            // row even for an empty table.
            auto row = statement->step();
            if (!row) return row.error();
            return statement->column_int(0);
        });
    ASSERT_TRUE(applied) << applied.error().message();
    // Asks for more than zero, not for an exact number, so adding a migration does not break this
    // test.
    EXPECT_GT(*applied, 0);
}

// Each case feeds Set-Cookie fields in order and names what the jar holds afterwards.
TEST(CookieJarTest, StoresReplacesAndDeletesAsABrowserDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        std::optional<std::string> expected; // value of "a"; nothing when deleted or never set
    };
    const std::vector<Case> cases = {
        {"stores", {"a=1; Path=/; HttpOnly; SameSite=Lax"}, "1"},
        {"replaces", {"a=1", "a=2; Max-Age=60"}, "2"},
        {"Max-Age=0 deletes", {"a=1", "a=x; Path=/; Max-Age=0"}, std::nullopt},
        {"negative Max-Age deletes", {"a=1", "a=x; Max-Age=-1"}, std::nullopt},
        {"attribute names ignore case", {"a=1", "a=x; max-age=0"}, std::nullopt},
        {"an empty value deletes", {"a=1", "a=; Path=/"}, std::nullopt},
        {"quotes are not part of the value", {"a=\"q\""}, "q"},
        {"a malformed Max-Age is ignored", {"a=1; Max-Age=soon"}, "1"},
        {"a field without = is ignored", {"a=1", "a; Max-Age=0"}, "1"},
        {"other cookies are untouched", {"a=1", "b=x; Max-Age=0"}, "1"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty jar. For "a field without = is ignored", the first field
        // stores 1, the second has no = and is dropped together with its Max-Age=0, and 1 remains.
        CookieJar jar;
        for (const auto& field : c.fields) jar.receive(field);
        EXPECT_EQ(jar.get("a"), c.expected) << c.name;
    }
}

TEST(CookieJarTest, SendsRawValuesAndDecodesOnRequest) {
    CookieJar jar;
    http::Headers headers;
    headers.add("Set-Cookie", "XSRF-TOKEN=ab%3Dcd; Path=/; SameSite=Lax");
    headers.add("Set-Cookie", "session=s1; Path=/; HttpOnly");
    jar.receive_all(headers);

    // The Cookie header repeats the values exactly as received, joined by "; " in order of
    // arrival. Decoding them here would send back something other than what the server set.
    EXPECT_EQ(jar.header(), "XSRF-TOKEN=ab%3Dcd; session=s1");
    // Decoding is a separate step: %3D becomes "=", the form needed for the X-XSRF-TOKEN header.
    EXPECT_EQ(jar.decoded("XSRF-TOKEN"), "ab=cd");

    auto parsed = parse_set_cookie("session=s1; Path=/; HttpOnly; SameSite=Lax; Max-Age=7200");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->http_only);
    EXPECT_EQ(parsed->same_site, "Lax");
    EXPECT_EQ(parsed->max_age, 7200);
    // A positive Max-Age with a non-empty value means the cookie is kept.
    EXPECT_FALSE(parsed->deletes());
}

TEST(PageFromHtmlTest, ReadsTheEscapedPageObject) {
    // The slashes and "<" are escaped as JSON allows, so the text inside the script element holds
    // no literal end tag that would close it early. Parsing the JSON restores "</script>" in the
    // note.
    const std::string html =
        R"(<body><script data-page="app" type="application/json">)"
        R"({"component":"Auth\/Login","props":{"errors":{},"note":"\u003c\/script>"},)"
        R"("url":"\/login","version":"v1"}</script><div id="app"></div></body>)";
    auto page = page_from_html(html);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->at("component"), "Auth/Login");
    EXPECT_EQ(page->at("props").at("note"), "</script>");
    EXPECT_EQ(page->at("url"), "/login");

    // HTML without the page script gives no value, which is how an ordinary document is told from
    // a page.
    EXPECT_FALSE(page_from_html("<div id=\"app\"></div>"));
}

// Answers with the request's headers as JSON, and sets the cookies named in ?set=.
http::Response echo(http::Request& request) {
    json::object seen;
    // Assigning by name keeps the last value if a header is repeated. The method and body are
    // added after the headers, so they win over a header with the same name.
    for (const auto& field : request.headers) seen[field.name] = field.value;
    seen["method"] = request.method;
    seen["body"] = request.body;
    auto response = http::Response::text(200, json::serialize(seen), "application/json");
    // Matches the whole query string, so "/echo?set" sets the cookie and plain "/echo" does not.
    // The value is encoded on purpose: t%2Bk decodes to t+k, which tells the raw form from the
    // decoded one.
    if (request.query == "set")
        response.headers.add("Set-Cookie", "XSRF-TOKEN=t%2Bk; Path=/; SameSite=Lax");
    return response;
}

// Sends each request on to the next redirect status, ending at /echo.
http::Response redirect_with(int status, std::string to) {
    auto response = http::Response::empty(status);
    response.headers.add("Location", std::move(to));
    return response;
}

// Adds the routes the browser tests need. /echo is registered for PUT as well as GET, because a
// followed redirect may arrive there with either method.
TestAppOptions with_probe_routes() {
    TestAppOptions options;
    options.bare_routes.push_back({"GET", "/echo", echo});
    options.bare_routes.push_back({"POST", "/echo", echo});
    options.bare_routes.push_back({"PUT", "/echo", echo});
    options.bare_routes.push_back(
        {"PUT", "/see-other", [](http::Request&) { return redirect_with(303, "/echo"); }});
    options.bare_routes.push_back(
        {"PUT", "/found", [](http::Request&) { return redirect_with(302, "/echo"); }});
    // Imitates the server's answer to an outdated asset version: 409 with the address to load in
    // X-Inertia-Location.
    options.bare_routes.push_back({"GET", "/stale", [](http::Request&) {
                                       auto response = http::Response::empty(409);
                                       response.headers.add("X-Inertia-Location", "/echo");
                                       return response;
                                   }});
    return options;
}

// Returns "(absent)" for a missing key, so it cannot be confused with an empty value such as the
// body of a GET. Keys are compared exactly, so the name must be spelled as the browser sends it.
std::string seen(const BrowserResponse& response, std::string_view header) {
    const auto body = response.json();
    const auto* value = body.as_object().if_contains(header);
    return value != nullptr && value->is_string() ? std::string(value->as_string()) : "(absent)";
}

TEST(TestBrowserTest, SendsThePageClientHeadersAndCookies) {
    TestApp app(with_probe_routes());
    TestBrowser browser(app);
    // This first request plants the XSRF cookie. The cookie and token checks below depend on it.
    ASSERT_EQ(browser.plain_get("/echo?set").status, 200);

    auto page = browser.post("/echo", json::object{{"name", "Kopi"}});
    EXPECT_EQ(seen(page, "X-Inertia"), "true");
    EXPECT_EQ(seen(page, "X-Inertia-Version"), app.asset_version());
    EXPECT_EQ(seen(page, "X-Requested-With"), "XMLHttpRequest");
    EXPECT_EQ(seen(page, "Accept"), "text/html, application/xhtml+xml");
    EXPECT_EQ(seen(page, "Content-Type"), "application/json");
    // The same cookie goes out in two forms: raw in Cookie, decoded as t+k in X-XSRF-TOKEN.
    EXPECT_EQ(seen(page, "Cookie"), "XSRF-TOKEN=t%2Bk");
    EXPECT_EQ(seen(page, "X-XSRF-TOKEN"), "t+k");
    EXPECT_EQ(seen(page, "body"), R"({"name":"Kopi"})");

    RequestOptions no_xsrf;
    no_xsrf.send_xsrf = false;
    EXPECT_EQ(seen(browser.post("/echo", json::object(), no_xsrf), "X-XSRF-TOKEN"), "(absent)");

    // A document load still carries the cookies but none of the page client's headers.
    auto document = browser.plain_get("/echo");
    EXPECT_EQ(seen(document, "X-Inertia"), "(absent)");
    EXPECT_EQ(seen(document, "X-XSRF-TOKEN"), "(absent)");
    EXPECT_EQ(seen(document, "Cookie"), "XSRF-TOKEN=t%2Bk");

    // The wanted props are joined with a comma and no space.
    RequestOptions partial;
    partial.only = {"orders", "report"};
    partial.partial_component = "Orders/Index";
    auto reload = browser.visit("/echo", partial);
    EXPECT_EQ(seen(reload, "X-Inertia-Partial-Component"), "Orders/Index");
    EXPECT_EQ(seen(reload, "X-Inertia-Partial-Data"), "orders,report");
}

TEST(TestBrowserTest, FollowsRedirectsOnlyWhenAskedAndAsXhrDoes) {
    TestApp app(with_probe_routes());
    TestBrowser browser(app);

    // Without the follow option the redirect itself is the result, so tests can check its status
    // and target.
    auto kept = browser.put("/see-other", json::object{{"a", 1}});
    EXPECT_EQ(kept.status, 303);
    EXPECT_EQ(kept.location(), "/echo");

    RequestOptions follow;
    follow.follow = true;
    // 303 turns into GET without the body; 302 after PUT repeats the PUT.
    auto after_303 = browser.put("/see-other", json::object{{"a", 1}}, follow);
    EXPECT_EQ(seen(after_303, "method"), "GET");
    EXPECT_EQ(seen(after_303, "body"), "");
    // The final response keeps the redirects passed on the way, here the single 303.
    ASSERT_EQ(after_303.redirects.size(), 1u);
    EXPECT_EQ(after_303.redirects[0].status, 303);

    auto after_302 = browser.put("/found", json::object{{"a", 1}}, follow);
    EXPECT_EQ(seen(after_302, "method"), "PUT");
    EXPECT_EQ(seen(after_302, "body"), R"({"a":1})");

    // A version mismatch makes the client load the location as a document.
    auto reloaded = browser.visit("/stale", follow);
    // target is the address finally loaded. The missing X-Inertia header shows that it was fetched
    // as a document and not as another page visit.
    EXPECT_EQ(reloaded.target, "/echo");
    EXPECT_EQ(seen(reloaded, "X-Inertia"), "(absent)");
}

// Against the real web stack: a browser that starts with a document load reads the page from the
// HTML, takes its version and the XSRF cookie, and its page visits are then accepted.
TEST(TestBrowserTest, StartsFromADocumentLoadLikeTheClient) {
    TestApp app;
    // Built from the port alone, so the browser has to learn the asset version from the first
    // document it loads.
    TestBrowser browser(app.port());

    // An unknown address is enough for the start: the 404 is still a full page with the version
    // and the XSRF cookie.
    auto document = browser.plain_get("/no-such-page");
    EXPECT_EQ(document.status, 404);
    ASSERT_TRUE(document.has_page()) << document.describe();
    EXPECT_EQ(document.component(), "Error");
    EXPECT_EQ(browser.version(), app.asset_version());
    EXPECT_TRUE(browser.cookies().contains("XSRF-TOKEN"));

    auto visit = browser.visit("/no-such-page");
    EXPECT_EQ(visit.status, 404) << visit.describe();
    EXPECT_TRUE(visit.has_page()) << visit.describe();

    RequestOptions no_xsrf;
    no_xsrf.send_xsrf = false;
    EXPECT_EQ(browser.post("/login", json::object(), no_xsrf).status, 419);
    // Only the CSRF result matters here. The empty body is no valid sign-in, so the test rules out
    // 419 and leaves the actual status open.
    auto posted = browser.post("/login", json::object());
    EXPECT_NE(posted.status, 419) << posted.describe();
}

} // namespace
} // namespace bilumo::tests
