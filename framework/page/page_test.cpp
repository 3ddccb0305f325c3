/*
 * Exercises page rendering from the outside: each request is built by hand, run through the page
 * middleware with a small handler, and judged by the status, headers and page object that come
 * back. `Browser` keeps one set of pages and one in-memory session across its requests, so a test
 * can follow flashed data from a POST to the pages after it. The session ages its flashed data at
 * the end of every `send` except for a prefetch, which makes the order of requests part of each
 * such test. Helpers take the page object from a JSON answer or from the script element of an HTML
 * one. The last tests build `Pages` directly, without `Browser`.
 */
#include "framework/page/middleware.hpp"
#include "framework/page/pages.hpp"
#include "framework/page/props.hpp"
#include "framework/page/render.hpp"

#include "framework/crypto/crypto.hpp"
#include "framework/http/request.hpp"
#include "framework/session/session.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bilumo::framework::page {
namespace {

namespace json = boost::json;

// Keeps everything in three maps: `values_` lasts, `arriving_` holds what the previous request
// flashed, and `outgoing_` collects what the current one flashes. Only `end_request` moves data
// from one of the flash maps to the other.
class FakeSession : public session::Session {
  public:
    // What one request flashed arrives with the next one; a prefetch sees it but does not age it.
    void end_request(bool prefetch) {
        // Leaves both flash maps as they are, so the request after the prefetch still finds the
        // same arriving values.
        if (prefetch) return;
        // Replaces the arriving values and empties the outgoing ones in one step: a value flashed
        // in request 1 is readable in request 2 and gone in request 3.
        arriving_ = std::exchange(outgoing_, {});
    }

    // A lasting value hides a flashed one of the same key.
    std::optional<json::value> get(std::string_view key) const override {
        if (auto it = values_.find(key); it != values_.end()) return it->second;
        return flashed(key);
    }
    bool has(std::string_view key) const override { return get(key).has_value(); }
    void put(std::string_view key, json::value value) override {
        values_[std::string(key)] = std::move(value);
    }
    // Removes the lasting value only; a flashed value of the same key can still be read until the
    // request ends.
    void forget(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    }
    std::optional<json::value> pull(std::string_view key) override {
        auto value = get(key);
        forget(key);
        return value;
    }
    // Goes to `outgoing_`, so `get` and `flashed` do not see it during the request that sets it.
    void flash(std::string_view key, json::value value) override {
        outgoing_[std::string(key)] = std::move(value);
    }
    std::optional<json::value> flashed(std::string_view key) const override {
        if (auto it = arriving_.find(key); it != arriving_.end()) return it->second;
        return std::nullopt;
    }
    void reflash() override {
        // `emplace` keeps an entry that is already there, so a value flashed anew in this request
        // wins over the older one.
        for (const auto& [key, value] : arriving_) outgoing_.emplace(key, value);
    }
    const std::string& token() override { return token_; }
    void regenerate_token() override {}
    void regenerate() override {}
    // Drops pending flashes as well as lasting values, so nothing written to the session before
    // this call gets through to the next request.
    void invalidate() override {
        values_.clear();
        arriving_.clear();
        outgoing_.clear();
    }
    const std::string& id() const override { return token_; }

  private:
    using Values = std::map<std::string, json::value, std::less<>>;
    // The transparent comparison of these maps lets a `string_view` be looked up without building
    // a string first.
    Values values_;
    Values arriving_;
    Values outgoing_;
    std::string token_ = "t";
};

// The opening script tag has to match the one `script_text` searches for, character by character.
constexpr std::string_view kTemplate =
    "<html lang=\"{{lang}}\"><head>{{vite_tags}}{{head}}</head><body>"
    "<script data-page=\"app\" type=\"application/json\">{{page_json}}</script><div "
    "id=\"app\"></div>"
    "</body></html>";
// Tests hash these exact bytes to get the expected version, so even a change of white space here
// changes it. The entry for Pos.tsx is what gives the component "Pos" its own stylesheet and
// script.
constexpr std::string_view kManifest = R"({
  "resources/js/app.tsx": {"file": "assets/app-1.js", "isEntry": true, "css": ["assets/app-1.css"]},
  "resources/js/pages/Pos.tsx": {"file": "assets/Pos-2.js", "imports": ["resources/js/app.tsx"],
                                 "css": ["assets/Pos-2.css"]}
})";

using Handler = std::function<http::Response(http::Context&)>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One browser talking to the page middleware: a session that lives across requests.
class Browser {
  public:
    // `adjust` runs after the defaults are set and before the pages are created, so a test can
    // override a single option.
    explicit Browser(std::function<void(Options&)> adjust = {}) {
        Options options;
        options.template_html = kTemplate;
        options.manifest_json = kManifest;
        options.base_url = "https://pos.example/";
        options.head.title = "Bilumo";
        options.head.description = "Kasir online";
        options.share = [](http::Context& context) {
            share(context, "name", "Bilumo");
            share(context, "locale", "en");
        };
        // This callback and the one for logging hold `this`, so a `Browser` has to stay at the
        // address where it was built.
        options.session = [this](http::Context&) -> session::Session* { return &session; };
        options.log_error = [this](std::string_view message) { logged.emplace_back(message); };
        if (adjust) adjust(options);
        auto created = Pages::create(std::move(options));
        EXPECT_TRUE(created) << created.error().message();
        pages = std::move(*created);
    }

    http::Response send(std::string method, std::string target, HeaderList headers,
                        const Handler& handler) {
        http::Request request;
        request.method = std::move(method);
        // Copied rather than moved, because the next line still splits `target`.
        request.target = target;
        auto split = http::split_target(target);
        request.path = split.path;
        request.query = split.query;
        // Noted here because the fake session has to be told about a prefetch; the header itself
        // is passed on like the others.
        bool prefetch = false;
        for (auto& [name, value] : headers) {
            prefetch = prefetch || (name == "Purpose" && value == "prefetch");
            request.headers.add(name, value);
        }
        http::Context context(request);
        // Counts per request, so a 0 afterwards means the middleware answered without calling the
        // handler.
        handler_calls = 0;
        auto response = middleware(pages)(context, [&](http::Context& c) {
            ++handler_calls;
            return handler(c);
        });
        // Runs after the middleware has returned: what the handler flashed is in `outgoing_` by
        // then and becomes readable for the next request.
        session.end_request(prefetch);
        return response;
    }

    // A page visit of the client, with the current asset version.
    http::Response visit(std::string method, std::string target, const Handler& handler,
                         HeaderList extra = {}) {
        // The version is the one these pages report, so the version check lets the request through
        // to the handler.
        HeaderList headers{{"X-Inertia", "true"}, {"X-Inertia-Version", pages->version()}};
        headers.insert(headers.end(), extra.begin(), extra.end());
        return send(std::move(method), std::move(target), std::move(headers), handler);
    }

    std::shared_ptr<const Pages> pages;
    FakeSession session;
    int handler_calls = 0;
    std::vector<std::string> logged;
};

// Gives an empty string when the body holds something other than a string.
std::string body(const http::Response& response) {
    const auto* text = std::get_if<std::string>(&response.body);
    return text ? *text : std::string();
}

// Expects the header that marks a page answer, then parses. A body that is not a JSON object
// throws and so fails the test.
json::object page_of(const http::Response& response) {
    EXPECT_EQ(response.headers.get("X-Inertia"), "true");
    return json::parse(body(response)).as_object();
}

// Returns an empty string when the opening tag is absent.
std::string script_text(const std::string& html) {
    const std::string open = "<script data-page=\"app\" type=\"application/json\">";
    const auto start = html.find(open);
    if (start == std::string::npos) return {};
    // The first closing tag after the opening one ends the element as a browser would see it, so
    // an unescaped one inside the page would cut the text short. With the 48-character opening tag
    // at 10 and the closing one at 80, the text starts at 58 and is 22 long.
    const auto end = html.find("</script>", start);
    return html.substr(start + open.size(), end - start - open.size());
}

// An object of Boost.JSON is walked in the order its members were inserted, so comparing these
// lists checks the order of members as well as their presence.
std::vector<std::string> keys_of(const json::object& object) {
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// The handler owns its component and props and passes them on as constants, so it can serve more
// than one request.
Handler renders(std::string component, Props props = {}) {
    return [component = std::move(component), props = std::move(props)](http::Context& context) {
        return render(context, component, props);
    };
}

TEST(PageRenderTest, FirstVisitEmbedsAnEscapedPageThatParsesBack) {
    Browser browser;
    // Combines what could break the embedding: a closing tag, a comment opening, a template
    // placeholder, a line separator, an ampersand and quotes.
    const std::string hostile = "</script><!-- {{head}} \xE2\x80\xA8 & \"x\"";
    Head head;
    head.title = "Kasir <b>&</b> \"Bilumo\"";
    const auto response = browser.send("GET", "/pos?tab=open", {}, [&](http::Context& context) {
        return render(context, "Pos", {{"note", hostile}, {"count", 3}}, head);
    });

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.get("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(response.headers.get("Vary"), "X-Inertia");
    EXPECT_EQ(response.headers.get("Cache-Control"), "no-store");
    // That header marks a JSON page; a document load gets HTML and must not carry it.
    EXPECT_FALSE(response.headers.contains("X-Inertia"));
    const auto html = body(response);
    EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
    // The title goes through HTML escaping, unlike the page object, whose text uses JSON escapes.
    EXPECT_NE(
        html.find("<title data-inertia>Kasir &lt;b&gt;&amp;&lt;/b&gt; &quot;Bilumo&quot;</title>"),
        std::string::npos);
    // The head given to `render` sets just a title, so the description comes from the options.
    EXPECT_NE(html.find("<meta name=\"description\" content=\"Kasir online\">"), std::string::npos);
    // The query is left out, and the slash that ends the base URL is not doubled.
    EXPECT_NE(html.find("<link rel=\"canonical\" href=\"https://pos.example/pos\">"),
              std::string::npos);
    // The stylesheet and the preload come from the manifest entry of the rendered component.
    EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"/build/assets/Pos-2.css\">"),
              std::string::npos);
    EXPECT_NE(html.find("<link rel=\"modulepreload\" href=\"/build/assets/Pos-2.js\">"),
              std::string::npos);

    const auto text = script_text(html);
    // The hostile note has two "<" in it, so none may be left in the embedded text.
    EXPECT_EQ(text.find('<'), std::string::npos);
    EXPECT_EQ(text.find("\xE2\x80\xA8"), std::string::npos);
    const auto page = json::parse(text).as_object();
    EXPECT_EQ(keys_of(page), (std::vector<std::string>{"component", "props", "url", "version"}));
    EXPECT_EQ(page.at("component"), "Pos");
    EXPECT_EQ(page.at("url"), "/pos?tab=open");
    // Hashes the manifest again instead of asking `pages` for its version, so the way the version
    // is made is checked too.
    EXPECT_EQ(page.at("version"), json::value(crypto::sha256_hex(kManifest)));
    const auto& props = page.at("props").as_object();
    EXPECT_EQ(props.at("note"), json::value(hostile)); // the placeholder spelling was not expanded
    EXPECT_EQ(props.at("count"), 3);
    EXPECT_EQ(props.at("name"), "Bilumo");
    // No errors were flashed, yet the prop is there as an empty object.
    EXPECT_EQ(props.at("errors"), json::object());
}

TEST(PageRenderTest, PageVisitGetsJsonPageWithOnlyTheMembersThatApply) {
    struct Case {
        const char* label;
        bool encrypt_history;
        std::vector<std::string> members;
    };
    // `encryptHistory` appears when it is true and is absent, not false, when it is off.
    const Case cases[] = {
        {"plain", false, {"component", "props", "url", "version"}},
        {"https app", true, {"component", "props", "url", "version", "encryptHistory"}},
    };
    for (const auto& c : cases) {
        Browser browser([&](Options& options) { options.encrypt_history = c.encrypt_history; });
        const auto response = browser.visit("GET", "/orders?date=2025-01-02",
                                            renders("Orders/Index", {{"selected", nullptr}}));
        EXPECT_EQ(response.status, 200) << c.label;
        EXPECT_EQ(response.headers.get("Content-Type"), "application/json") << c.label;
        EXPECT_EQ(response.headers.get("Vary"), "X-Inertia") << c.label;
        EXPECT_EQ(response.headers.get("Cache-Control"), "no-store") << c.label;
        const auto page = page_of(response);
        EXPECT_EQ(keys_of(page), c.members) << c.label;
        EXPECT_EQ(page.at("url"), "/orders?date=2025-01-02") << c.label;
        EXPECT_EQ(page.at("props").at("errors"), json::object()) << c.label;
        if (c.encrypt_history) {
            EXPECT_EQ(page.at("encryptHistory"), true);
        }
    }
}

// A written prop goes into the page as its own text, escaped for where the page goes; a reload
// that names one of its members still gets only that member.
TEST(PageRenderTest, WrittenPropsJoinThePageAsTheyWereWritten) {
    const std::string hostile = "</script> \xE2\x80\xA8";
    // Counts how often the written prop is produced; the partial reload below must leave it at
    // zero.
    int writes = 0;
    const auto handler = [&](http::Context& context) {
        return render(context, "Pos",
                      {{"menu", Prop::written([&](JsonWriter& out) -> Result<void> {
                            // The same callback serves HTML and JSON answers; the writer it is
                            // given decides the escaping, not the callback.
                            ++writes;
                            out.begin_object();
                            out.key("items");
                            out.begin_array();
                            out.number(1);
                            out.text(hostile);
                            out.end_array();
                            out.key("open");
                            out.boolean(true);
                            out.end_object();
                            return {};
                        })},
                       {"count", 2}});
    };
    // The value the pieces should add up to, compared after parsing, so the escaping used on the
    // way does not matter.
    const json::value menu = {{"items", {1, hostile}}, {"open", true}};
    Browser browser;

    const auto html = body(browser.send("GET", "/pos", {}, handler));
    const auto text = script_text(html);
    EXPECT_EQ(text.find('<'), std::string::npos);
    EXPECT_EQ(text.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(json::parse(text).at("props").at("menu"), menu);

    const auto visit = page_of(browser.visit("GET", "/pos", handler));
    EXPECT_EQ(visit.at("props").at("menu"), menu);
    EXPECT_EQ(visit.at("props").at("count"), 2);

    // "menu.open" names one member inside the prop, so `items` is dropped from the already written
    // object and the sibling prop `count` goes altogether.
    const auto narrowed = page_of(browser.visit(
        "GET", "/pos", handler,
        {{"X-Inertia-Partial-Component", "Pos"}, {"X-Inertia-Partial-Data", "menu.open"}}));
    EXPECT_EQ(narrowed.at("props").at("menu"), (json::object{{"open", true}}));
    EXPECT_FALSE(narrowed.at("props").as_object().contains("count"));

    // Set back because the visits above have written the prop.
    writes = 0;
    const auto other = page_of(browser.visit(
        "GET", "/pos", handler,
        {{"X-Inertia-Partial-Component", "Pos"}, {"X-Inertia-Partial-Data", "count"}}));
    EXPECT_FALSE(other.at("props").as_object().contains("menu"));
    EXPECT_EQ(writes, 0) << "a prop the reload leaves out is never written";

    // A failure from the callback replaces the whole page: the answer has status 500 and the
    // component "Error", not a page lacking one prop.
    const auto failing = browser.visit("GET", "/pos", [](http::Context& context) {
        return render(context, "Pos", {{"menu", Prop::written([](JsonWriter&) -> Result<void> {
                                            return Failure::internal("menu gone");
                                        })}});
    });
    EXPECT_EQ(failing.status, 500);
    EXPECT_EQ(page_of(failing).at("component"), "Error");
}

TEST(PageRenderTest, PagePropsWinOverSharedOnes) {
    Browser browser;
    const auto page = page_of(
        browser.visit("GET", "/", renders("Home", {{"name", "Mine"}, {"errors", "ignored"}})));
    // `name` keeps the place it has among the shared props although its value comes from the page.
    EXPECT_EQ(keys_of(page.at("props").as_object()),
              (std::vector<std::string>{"errors", "name", "locale"}));
    EXPECT_EQ(page.at("props").at("name"), "Mine");
    // `errors` is reserved: the page's own "ignored" does not get through.
    EXPECT_EQ(page.at("props").at("errors"), json::object());
}

TEST(PageMiddlewareTest, VersionMismatchOnAPageGetAsksForAFullReload) {
    struct Case {
        const char* method;
        bool inertia;
        std::optional<std::string> version; // nullopt: header absent
        bool expect_409;
    };
    const std::string current = crypto::sha256_hex(kManifest);
    // A missing version counts as a mismatch on a page GET. Other methods go on to the handler
    // with a stale or even unprintable version.
    const Case cases[] = {
        {"GET", true, "stale", true},
        {"GET", true, std::nullopt, true},
        {"GET", true, current, false},
        {"GET", false, "stale", false}, // a document load always gets the current build
        {"POST", true, "stale", false}, // its redirect's GET will catch it
        {"PUT", true, std::string("\x01\xff\r"), false},
    };
    for (const auto& c : cases) {
        Browser browser;
        HeaderList headers;
        if (c.inertia) headers.emplace_back("X-Inertia", "true");
        if (c.version) headers.emplace_back("X-Inertia-Version", *c.version);
        const auto response =
            browser.send(c.method, "/orders?date=2025-01-02", headers, renders("Orders/Index"));
        const auto label = std::string(c.method) + " " + c.version.value_or("(none)");
        // The status of these cases depends on the method, so it is enough that it is not 409 and
        // that the handler ran exactly once.
        if (!c.expect_409) {
            EXPECT_NE(response.status, 409) << label;
            EXPECT_EQ(browser.handler_calls, 1) << label;
            continue;
        }
        EXPECT_EQ(response.status, 409) << label;
        // The check comes before the handler, so a stale client causes no work or side effects
        // there.
        EXPECT_EQ(browser.handler_calls, 0) << label;
        // The location keeps the query, so the full reload lands on the same view.
        EXPECT_EQ(response.headers.get("X-Inertia-Location"), "/orders?date=2025-01-02") << label;
        EXPECT_EQ(response.headers.get("X-Inertia-Version"), std::string_view(current)) << label;
        EXPECT_FALSE(response.headers.contains("X-Inertia")) << label;
        // The client reloads from the headers; the answer carries no page.
        EXPECT_EQ(body(response), "") << label;
    }
}

TEST(PageMiddlewareTest, VersionReloadKeepsTheFlashForThePageAfterIt) {
    Browser browser;
    // The flash waits in `outgoing_` during this request and is arriving when the next one starts.
    browser.visit("POST", "/orders", [](http::Context& context) {
        flash(context, "success", "orders:placed");
        return redirect(context, "/pos");
    });
    // This GET ends like any other and ages the session. The flash gets past it only if the
    // middleware passes it on while answering 409.
    const auto stale = browser.send(
        "GET", "/pos", {{"X-Inertia", "true"}, {"X-Inertia-Version", "old"}}, renders("Pos"));
    ASSERT_EQ(stale.status, 409);
    // Sent without page headers, as the browser does for the full reload, so the page is read from
    // the HTML.
    const auto reloaded = browser.send("GET", "/pos", {}, renders("Pos"));
    const auto page = json::parse(script_text(body(reloaded))).as_object();
    EXPECT_EQ(page.at("flash"), (json::object{{"success", "orders:placed"}}));
}

TEST(PageMiddlewareTest, RedirectsAfterPutPatchDeleteBecome303) {
    struct Case {
        const char* method;
        bool raw_302; // the handler built the 302 itself instead of calling redirect()
        int expected;
    };
    // A 302 built by hand becomes 303 for PUT, PATCH and DELETE, so the client follows with GET
    // instead of repeating the method. It stays 302 for POST, while `redirect` itself picks 303
    // there and 302 for GET.
    const Case cases[] = {
        {"PUT", true, 303},  {"PATCH", true, 303}, {"DELETE", true, 303}, {"POST", false, 303},
        {"PUT", false, 303}, {"GET", true, 302},   {"GET", false, 302},   {"POST", true, 302},
    };
    for (const auto& c : cases) {
        Browser browser;
        const auto response = browser.visit(c.method, "/orders/7", [&](http::Context& context) {
            if (!c.raw_302) return redirect(context, "/orders");
            auto found = http::Response::empty(302);
            found.headers.set("Location", "/orders");
            return found;
        });
        EXPECT_EQ(response.status, c.expected) << c.method << (c.raw_302 ? " raw" : "");
        EXPECT_EQ(response.headers.get("Location"), "/orders");
    }
}

TEST(PageMiddlewareTest, PartialReloadsFilterPropsAndComputeOnlyWhatTheyInclude) {
    struct Case {
        const char* label;
        HeaderList headers;
        const char* component; // rendered
        std::vector<std::string> props;
        int lazy_calls;
    };
    // `errors` and `always` are in every list, even when the except header names them. `report` is
    // missing from full visits but joins a partial reload that names it or does not narrow it
    // away. The blank list still counts as a partial reload, which is why `report` shows up there
    // too.
    const Case cases[] = {
        {"full visit",
         {},
         "Pos",
         {"errors", "name", "locale", "auth", "items", "openBills", "always"},
         1},
        {"only",
         {{"X-Inertia-Partial-Component", "Pos"}, {"X-Inertia-Partial-Data", "openBills"}},
         "Pos",
         {"errors", "openBills", "always"},
         1},
        {"only skips the lazy prop",
         {{"X-Inertia-Partial-Component", "Pos"}, {"X-Inertia-Partial-Data", "items, report"}},
         "Pos",
         {"errors", "items", "always", "report"},
         0},
        {"except",
         {{"X-Inertia-Partial-Component", "Pos"},
          {"X-Inertia-Partial-Except", "openBills,name,errors,always"}},
         "Pos",
         {"errors", "locale", "auth", "items", "always", "report"},
         0},
        {"only then except",
         {{"X-Inertia-Partial-Component", "Pos"},
          {"X-Inertia-Partial-Data", "items,openBills"},
          {"X-Inertia-Partial-Except", "openBills"}},
         "Pos",
         {"errors", "items", "always"},
         0},
        {"another component renders in full",
         {{"X-Inertia-Partial-Component", "Kitchen"}, {"X-Inertia-Partial-Data", "items"}},
         "Pos",
         {"errors", "name", "locale", "auth", "items", "openBills", "always"},
         1},
        {"empty lists narrow nothing",
         {{"X-Inertia-Partial-Component", "Pos"}, {"X-Inertia-Partial-Data", " , ,,"}},
         "Pos",
         {"errors", "name", "locale", "auth", "items", "openBills", "always", "report"},
         1},
        {"dotted path keeps its ancestor",
         {{"X-Inertia-Partial-Component", "Pos"}, {"X-Inertia-Partial-Data", "auth.user.name"}},
         "Pos",
         {"errors", "auth", "always"},
         0},
    };
    for (const auto& c : cases) {
        Browser browser;
        int lazy_calls = 0;
        const auto response = browser.visit(
            "GET", "/pos",
            [&](http::Context& context) {
                // Shared by the handler during the request, so `auth` comes after the shared props
                // of the options and before the page's own.
                share(context, "auth",
                      json::object{{"user", json::object{{"name", "Ani"}, {"role", "owner"}}},
                                   {"can", json::array{"pos.use"}}});
                return render(context, c.component,
                              {{"items", json::array{1, 2}},
                               {"openBills",
                                [&] {
                                    // Raised only when the value is computed, which shows that a
                                    // prop left out of a reload costs nothing.
                                    ++lazy_calls;
                                    return json::value(json::array{});
                                }},
                               {"always", Prop::always(Prop([] { return json::value(1); }))},
                               {"report", Prop::optional([] { return json::value("r"); })}});
            },
            c.headers);
        const auto page = page_of(response);
        // Compares order too: `errors` first, then shared props, then the page's own.
        EXPECT_EQ(keys_of(page.at("props").as_object()), c.props) << c.label;
        EXPECT_EQ(lazy_calls, c.lazy_calls) << c.label;
        // The list of keys cannot show that `auth` was narrowed inside, so this case also checks
        // that `role` and `can` are gone.
        if (std::string(c.label) == "dotted path keeps its ancestor") {
            EXPECT_EQ(page.at("props").at("auth"),
                      (json::object{{"user", json::object{{"name", "Ani"}}}}));
        }
    }
}

TEST(PageMiddlewareTest, LivePropsAreAnnouncedInFullOnEveryResponse) {
    const std::vector<std::string> events{"OrderPlaced", "ItemsAdded", "OrderUpdated",
                                          "OrderCancelled"};
    const auto handler = [&](http::Context& context) {
        // The first prop names the same channel twice, the second time with an event it already
        // has. The expected text has one listener with four events, so repeats are merged.
        // `report` uses two channels and keeps them apart.
        return render(context, "Reports",
                      {{"openBills", Prop([] { return json::value(json::array{}); })
                                         .live(Live()
                                                   .on({"outlets.3.orders"}, events)
                                                   .on({"outlets.3.orders"}, {"OrderPlaced"}))},
                       {"report", Prop([] { return json::value(json::object{}); })
                                      .live(Live()
                                                .on({"outlets.3.orders"}, events)
                                                .on({"outlets.5.orders", "private"}, events)
                                                .throttle(std::chrono::milliseconds(5000)))},
                       {"date", "2025-01-02"}});
    };
    // A channel without a given type comes out as private, and `throttle` is a number of
    // milliseconds that is present only where it was set. `date` has no listeners and so no entry.
    const auto expected = json::parse(R"({
      "openBills": {"listeners": [
        {"channel": {"name": "outlets.3.orders", "type": "private"},
         "events": ["OrderPlaced", "ItemsAdded", "OrderUpdated", "OrderCancelled"]}]},
      "report": {"listeners": [
        {"channel": {"name": "outlets.3.orders", "type": "private"},
         "events": ["OrderPlaced", "ItemsAdded", "OrderUpdated", "OrderCancelled"]},
        {"channel": {"name": "outlets.5.orders", "type": "private"},
         "events": ["OrderPlaced", "ItemsAdded", "OrderUpdated", "OrderCancelled"]}],
        "throttle": 5000}
    })");

    Browser browser;
    EXPECT_EQ(page_of(browser.visit("GET", "/reports", handler)).at("liveProps"), expected);
    // Asks for `date` alone: the two live props leave `props`, but their listeners must still be
    // announced in full.
    const auto partial = page_of(browser.visit(
        "GET", "/reports", handler,
        {{"X-Inertia-Partial-Component", "Reports"}, {"X-Inertia-Partial-Data", "date"}}));
    EXPECT_EQ(keys_of(partial.at("props").as_object()),
              (std::vector<std::string>{"errors", "date"}));
    EXPECT_EQ(partial.at("liveProps"), expected);
}

TEST(PageMiddlewareTest, FieldErrorsReachTheNextPageOnlyAndFollowTheErrorBag) {
    Browser browser;
    // The errors travel by flash. The redirect goes to the path and query of the referer, whose
    // host matches the Host header.
    const auto failed =
        browser.visit("POST", "/orders",
                      [](http::Context& context) {
                          return back_with_errors(context, {{"expected_total", "PRICE_CHANGED"},
                                                            {"lines.0.qty", "INVALID_QUANTITY"}});
                      },
                      {{"Referer", "https://pos.example/pos?tab=1"}, {"Host", "pos.example"}});
    EXPECT_EQ(failed.status, 303);
    EXPECT_EQ(failed.headers.get("Location"), "/pos?tab=1");

    const auto shown = page_of(browser.visit("GET", "/pos?tab=1", renders("Pos")));
    // "lines.0.qty" stays one flat key; the dots do not make nested objects here.
    EXPECT_EQ(shown.at("props").at("errors"), (json::object{{"expected_total", "PRICE_CHANGED"},
                                                            {"lines.0.qty", "INVALID_QUANTITY"}}));
    // The second page after the failure: the errors were used up by the first.
    const auto after = page_of(browser.visit("GET", "/pos?tab=1", renders("Pos")));
    EXPECT_EQ(after.at("props").at("errors"), json::object());

    browser.visit("PUT", "/settings", [](http::Context& context) {
        return back_with_errors(context, {{"name", "NAME_REQUIRED"}});
    });
    // The bag is named on the GET that shows the errors, not on the PUT that failed, and the same
    // errors are then nested under that name.
    const auto bagged = page_of(
        browser.visit("GET", "/", renders("Settings"), {{"X-Inertia-Error-Bag", "outlet"}}));
    EXPECT_EQ(bagged.at("props").at("errors"),
              (json::object{{"outlet", json::object{{"name", "NAME_REQUIRED"}}}}));
}

TEST(PageMiddlewareTest, BackFollowsOnlyRefererPathsOfThisHost) {
    struct Case {
        std::optional<std::string> referer;
        std::string expected;
    };
    // The fragment is dropped, the host is compared without regard to case, and the scheme may
    // differ. Whatever could lead to another host ends at "/": a host that merely begins with this
    // one, a path starting with two slashes or a slash and a backslash, a line break, or a URL
    // that does not parse.
    const Case cases[] = {
        {"https://pos.example/menu/items?page=2#top", "/menu/items?page=2"},
        {"http://POS.example/kitchen", "/kitchen"},
        {"/orders", "/orders"},
        {std::nullopt, "/"},
        {"https://evil.example/pos", "/"},
        {"https://pos.example.evil.example/pos", "/"},
        {"//evil.example/pos", "/"},
        {"https://pos.example//evil.example/x", "/"},
        {"/\\evil.example", "/"},
        {"javascript:alert(1)", "/"},
        {"https://pos.example/a\r\nSet-Cookie: x=1", "/"},
        {"http://[::1", "/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        Browser browser;
        HeaderList headers{{"Host", "pos.example"}};
        // A missing header and an empty one are separate cases, and both fall back to "/".
        if (c.referer) headers.emplace_back("Referer", *c.referer);
        const auto response = browser.visit(
            "PUT", "/locale", [](http::Context& context) { return back(context); }, headers);
        EXPECT_EQ(response.status, 303);
        EXPECT_EQ(response.headers.get("Location"), c.expected) << c.referer.value_or("(none)");
    }
}

TEST(PageMiddlewareTest, FlashIsATopLevelMemberOfOnePage) {
    Browser browser;
    // Two keys are flashed in one request, one with a nested object, and both must arrive
    // unchanged.
    browser.visit("POST", "/orders", [](http::Context& context) {
        flash(context, "success",
              json::object{{"key", "pos:placed"}, {"params", json::object{{"number", "7"}}}});
        flash(context, "placedOrder", json::object{{"id", 7}});
        return redirect(context, "/pos");
    });
    // A prefetch must not use up the toast: it may never be shown.
    const auto prefetched =
        page_of(browser.visit("GET", "/pos", renders("Pos"), {{"Purpose", "prefetch"}}));
    // The prefetched page must not carry the flash either, as the client could show it from there
    // a second time.
    EXPECT_FALSE(prefetched.contains("flash"));

    const auto shown = page_of(browser.visit("GET", "/pos", renders("Pos")));
    EXPECT_EQ(shown.at("flash"),
              (json::object{{"success", json::object{{"key", "pos:placed"},
                                                     {"params", json::object{{"number", "7"}}}}},
                            {"placedOrder", json::object{{"id", 7}}}}));
    // The flash sits beside `props`, not among them.
    EXPECT_FALSE(shown.at("props").as_object().contains("flash"));
    EXPECT_FALSE(page_of(browser.visit("GET", "/pos", renders("Pos"))).contains("flash"));

    // Set and rendered in one request: shown now, not again.
    const auto same = page_of(browser.visit("GET", "/pos", [](http::Context& context) {
        flash(context, "error", "common:errors.CATEGORY_NOT_EMPTY");
        return render(context, "Pos", {});
    }));
    EXPECT_EQ(same.at("flash"), (json::object{{"error", "common:errors.CATEGORY_NOT_EMPTY"}}));
    EXPECT_FALSE(page_of(browser.visit("GET", "/pos", renders("Pos"))).contains("flash"));
}

TEST(PageMiddlewareTest, ClearHistorySurvivesSignOutAndAppliesOnce) {
    Browser browser;
    const auto out = browser.visit("DELETE", "/logout", [&](http::Context& context) {
        clear_history(context);
        // Clears the flash maps too, so a flag that `clear_history` had put straight into the
        // session would be lost here.
        browser.session.invalidate(); // sign-out drops the session's data after the flag was set
        return redirect(context, "/login");
    });
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(page_of(browser.visit("GET", "/login", renders("Auth/Login"))).at("clearHistory"),
              true);
    // The flag belongs to one page: a second visit to the same address no longer has it.
    EXPECT_FALSE(
        page_of(browser.visit("GET", "/login", renders("Auth/Login"))).contains("clearHistory"));
}

TEST(PageErrorTest, ErrorPageCarriesStatusAndMessage) {
    struct Case {
        int status;
        std::string code;
        std::string message;
    };
    // The code becomes the message for 403 alone. Without a code, 403 gets a sentence, and the
    // other statuses use their standard text even when a code is given.
    const Case cases[] = {
        {403, "NO_OUTLET", "NO_OUTLET"},           {403, "", "This action is unauthorized."},
        {404, "RECEIPT_NOT_FOUND", "Not Found"},   {419, "", "Page Expired"},
        {500, "ignored", "Internal Server Error"},
    };
    for (const auto& c : cases) {
        Browser browser;
        const auto handler = [&](http::Context& context) {
            return error_page(context, c.status, c.code);
        };
        const auto inertia = browser.visit("GET", "/pos", handler);
        EXPECT_EQ(inertia.status, c.status);
        const auto page = page_of(inertia);
        EXPECT_EQ(page.at("component"), "Error");
        EXPECT_EQ(page.at("props").at("error"),
                  (json::object{{"status", c.status}, {"message", c.message}}));
        EXPECT_EQ(page.at("props").at("locale"), "en"); // shared props still come along

        // The same error as a document load: the status stays on the HTML answer and the page
        // object is embedded as for any other page.
        const auto document = browser.send("GET", "/pos", {}, handler);
        EXPECT_EQ(document.status, c.status);
        const auto embedded = json::parse(script_text(body(document)));
        EXPECT_EQ(embedded.at("props").at("error").at("message"), json::value(c.message))
            << c.status;

        // A caller that accepts JSON and sends no page headers gets a bare object. The comparison
        // is exact, so the status is not repeated in the body.
        const auto api =
            browser.send("POST", "/broadcasting/auth", {{"Accept", "application/json"}}, handler);
        EXPECT_EQ(api.status, c.status);
        EXPECT_EQ(json::parse(body(api)), (json::object{{"message", c.message}}));
    }
}

TEST(PageErrorTest, BareErrorAnswersBecomeTheErrorPageUnlessTheyAreMeantAsTheyAre) {
    struct Case {
        const char* label;
        HeaderList headers;
        std::function<http::Response()> answer;
        bool becomes_error_page;
    };
    // The first two answers are bare text and are replaced. The others are kept: one is already
    // JSON, one goes to a caller that is not a page visit, and one tells the client where to go.
    const Case cases[] = {
        {"404 text", {}, [] { return http::Response::text(404, "nothing here"); }, true},
        {"403 code", {}, [] { return http::Response::text(403, "NO_OUTLET"); }, true},
        {"json answer",
         {},
         [] { return http::Response::text(422, "{}", "application/json"); },
         false},
        {"caller wants json",
         {{"X-Requested-With", "XMLHttpRequest"}},
         [] { return http::Response::empty(403); },
         false},
        {"location",
         {},
         [] {
             auto response = http::Response::empty(409);
             response.headers.set("X-Inertia-Location", "https://elsewhere.example/");
             return response;
         },
         false},
    };
    for (const auto& c : cases) {
        Browser browser;
        // Without the current version this GET would end in a 409 and the handler's answer would
        // never be looked at.
        HeaderList headers{{"X-Inertia", "true"}, {"X-Inertia-Version", browser.pages->version()}};
        // This case must not look like a page visit, so only its own header is sent.
        if (std::string(c.label) == "caller wants json") headers.clear();
        headers.insert(headers.end(), c.headers.begin(), c.headers.end());
        const auto response =
            browser.send("GET", "/x", headers, [&](http::Context&) { return c.answer(); });
        // The handlers here do not set this header, so its presence shows that the middleware has
        // put a page in place of the answer.
        EXPECT_EQ(response.headers.contains("X-Inertia"), c.becomes_error_page) << c.label;
        if (!c.becomes_error_page) continue;
        const auto page = page_of(response);
        EXPECT_EQ(page.at("component"), "Error") << c.label;
        EXPECT_EQ(page.at("props").at("error").at("status"), response.status) << c.label;
        // The text of a bare 403 is taken as its code and becomes the message, as if it had been
        // given to `error_page`.
        if (response.status == 403) {
            EXPECT_EQ(page.at("props").at("error").at("message"), "NO_OUTLET");
        }
    }
}

TEST(PageErrorTest, FailingComputedPropTurnsIntoTheErrorPage) {
    Browser browser;
    const auto response = browser.visit("GET", "/orders/9", [](http::Context& context) {
        // The failing prop is listed first and a working one after it; one failure is enough to
        // replace the page.
        return render(
            context, "Orders/Index",
            {{"selected", [] { return Result<json::value>(Failure::internal("disk gone")); }},
             {"orders", [] { return Result<json::value>(json::array{}); }}});
    });
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(page_of(response).at("component"), "Error");
    // Stops the test when nothing was logged, because `front` on an empty vector is undefined.
    ASSERT_EQ(browser.logged.size(), 1U);
    EXPECT_NE(browser.logged.front().find("disk gone"), std::string::npos);

    // The status follows the kind of failure: a forbidden one gives 403, and its code reaches the
    // client as the message.
    const auto forbidden = browser.visit("GET", "/orders/9", [](http::Context& context) {
        return render(
            context, "Orders/Index",
            {{"selected", [] { return Result<json::value>(Failure::forbidden("NO_OUTLET")); }}});
    });
    EXPECT_EQ(forbidden.status, 403);
    EXPECT_EQ(page_of(forbidden).at("props").at("error").at("message"), "NO_OUTLET");
}

TEST(PageErrorTest, EmptyAnswerToAPageVisitGoesBack) {
    Browser browser;
    // A page visit needs a page to show, so an empty 204 turns into a redirect to the referer. A
    // bare path is accepted as referer without a Host header.
    const auto response = browser.visit("POST", "/printer/test",
                                        [](http::Context&) { return http::Response::empty(204); },
                                        {{"Referer", "/settings/device"}});
    EXPECT_EQ(response.status, 303);
    EXPECT_EQ(response.headers.get("Location"), "/settings/device");
}

TEST(PagesTest, RefusesATemplateWithoutThePageSlot) {
    Options options;
    // Has the head slot but not the one for the page object, without which the client would have
    // nothing to start from.
    options.template_html = "<html>{{head}}</html>";
    options.manifest_json = kManifest;
    EXPECT_FALSE(Pages::create(options));
}

TEST(PagesTest, TheShippedTemplateAndBuildRenderAPage) {
    // Reads in binary mode so the bytes stay as they are on disk. A file that cannot be opened
    // gives an empty string, which the check on the manifest below relies on.
    const auto read = [](const std::string& path) {
        std::ifstream file(std::string(BILUMO_SOURCE_DIR) + "/" + path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // Sets neither a session nor shared props, so the page has to render without them.
    Options options;
    options.template_html = read("views/app.html");
    options.manifest_json = read("public/build/.vite/manifest.json");
    if (options.manifest_json.empty()) GTEST_SKIP() << "the client has not been built";
    auto pages = Pages::create(options);
    // Ends the test on failure, as `pages` is dereferenced below.
    ASSERT_TRUE(pages) << pages.error().message();

    http::Request request;
    request.method = "GET";
    request.target = request.path = "/missing";
    http::Context context(request);
    const auto response =
        middleware(*pages)(context, [](http::Context& c) { return error_page(c, 404); });
    const auto html = body(response);
    EXPECT_EQ(response.status, 404);
    // No locale is shared in this test, unlike in `Browser`, and the page is expected in "id".
    EXPECT_NE(html.find("<html lang=\"id\">"), std::string::npos);
    EXPECT_NE(html.find("<script type=\"module\" src=\"/build/assets/"), std::string::npos);
    // No placeholder may be left over, which shows that each slot of the real template was filled.
    EXPECT_EQ(html.find("{{"), std::string::npos);
    // Also shows that the real template has the script tag in the exact form `script_text` looks
    // for; otherwise the text would be empty and parsing would throw.
    EXPECT_EQ(json::parse(script_text(html)).at("component"), "Error");
}

} // namespace
} // namespace bilumo::framework::page
