#pragma once

#include "framework/http/client.hpp"
#include "framework/http/headers.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::tests {

class TestApp;

// One Set-Cookie field as a browser reads it. Attribute names are matched ignoring case.
struct SetCookieField {
    std::string name;
    std::string value; // as sent, still percent-encoded
    std::string path;
    std::string domain;
    std::optional<std::int64_t> max_age;
    std::optional<std::string> expires;
    std::string same_site; // as written: "Lax", "Strict", "None"; empty when absent
    bool http_only = false;
    bool secure = false;

    // True when a browser would delete the cookie on receiving this field.
    [[nodiscard]] bool deletes() const { return value.empty() || (max_age && *max_age <= 0); }
};

// Nothing for a field without "=" before the first ";" or with an empty name (browsers ignore it).
[[nodiscard]] std::optional<SetCookieField> parse_set_cookie(std::string_view field);

// A browser's cookies for one site: name → value as the server sent it. Every cookie counts as
// belonging to "/"; Path and Domain are not used for scoping.
class CookieJar {
  public:
    // Applies one Set-Cookie field: stores the value, or deletes the cookie when the value is
    // empty or Max-Age is zero or less. Malformed fields are ignored.
    void receive(std::string_view set_cookie_field);
    // Applies every Set-Cookie field of an answer, in order.
    void receive_all(const framework::http::Headers& headers);

    // The value as stored (still percent-encoded, as the browser sends it back).
    [[nodiscard]] std::optional<std::string> get(std::string_view name) const;
    // The value percent-decoded, as the page client's decodeURIComponent gives it.
    [[nodiscard]] std::optional<std::string> decoded(std::string_view name) const;
    [[nodiscard]] bool contains(std::string_view name) const { return get(name).has_value(); }
    void set(std::string name, std::string value) { cookies_[std::move(name)] = std::move(value); }
    void erase(std::string_view name);
    void clear() { cookies_.clear(); }
    [[nodiscard]] bool empty() const { return cookies_.empty(); }
    [[nodiscard]] const std::map<std::string, std::string, std::less<>>& all() const {
        return cookies_;
    }

    // The Cookie header value ("a=1; b=2"); empty when the jar is.
    [[nodiscard]] std::string header() const;

  private:
    std::map<std::string, std::string, std::less<>> cookies_;
};

// One answer as the browser saw it. For a page-protocol JSON answer and for an HTML first load,
// `page` holds the page object.
struct BrowserResponse {
    struct Hop {
        int status = 0;
        std::string location;
    };

    int status = 0;
    framework::http::Headers headers;
    std::string body;
    std::optional<boost::json::object> page;
    // The target that produced this answer (the last one when redirects were followed).
    std::string target;
    // Redirects followed on the way here, in order; empty unless following was asked for.
    std::vector<Hop> redirects;

    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
    // The Location header; empty when there is none.
    [[nodiscard]] std::string location() const;
    [[nodiscard]] bool is_redirect() const {
        return status >= 300 && status < 400 && status != 304;
    }
    [[nodiscard]] bool has_page() const { return page.has_value(); }

    // Page members. Each throws std::runtime_error (failing the test with the status and the start
    // of the body) when the answer carries no page, or the member is missing or mistyped.
    [[nodiscard]] const boost::json::object& page_object() const;
    [[nodiscard]] std::string component() const;
    [[nodiscard]] const boost::json::object& props() const;
    [[nodiscard]] const boost::json::value& prop(std::string_view name) const;
    [[nodiscard]] const boost::json::object& errors() const;
    [[nodiscard]] std::string url() const;
    // The page's `flash`; an empty object when the page has none (it is sent only when non-empty).
    [[nodiscard]] const boost::json::object& flash() const;

    // The body parsed as JSON (API answers); throws std::runtime_error when it is not JSON.
    [[nodiscard]] boost::json::value json() const;

    // "<status> <start of body>", for failure messages: EXPECT_EQ(r.status, 200) << r.describe();
    [[nodiscard]] std::string describe() const;
};

// Extracts the page object of an HTML first load from its
// <script data-page="app" type="application/json"> element; nothing when absent or not JSON.
[[nodiscard]] std::optional<boost::json::object> page_from_html(std::string_view html);

struct RequestOptions {
    // Added after the browser's own headers; a name given here replaces the browser's value.
    framework::http::Headers headers;
    // Follow redirects as the browser's XHR does (at most 5): 303, and 301/302 after POST, become
    // GET without a body; other redirects repeat method and body. A 409 with X-Inertia-Location
    // is followed by a document load of that location, as the page client does.
    bool follow = false;
    // False leaves out X-XSRF-TOKEN although the cookie is there (CSRF refusals).
    bool send_xsrf = true;
    // Page-protocol headers (X-Inertia & co.); false sends a plain browser request.
    bool page_headers = true;
    // Overrides the remembered Referer; an empty text sends none.
    std::optional<std::string> referer;
    // Partial reload: X-Inertia-Partial-Component (the current page's component unless
    // `partial_component` names another) with X-Inertia-Partial-Data and -Except.
    std::vector<std::string> only;
    std::vector<std::string> except;
    std::optional<std::string> partial_component;
    // False leaves the body unread as a page (no `page`, nothing remembered from it), so a
    // benchmark times the server's answer rather than this client's JSON parse.
    bool read_page = true;
};

// A browser that talks to the server the way the page client does: it keeps cookies, sends the
// page-protocol headers, copies the XSRF-TOKEN cookie into X-XSRF-TOKEN, remembers the asset
// version and URL of the last page it saw (sent as X-Inertia-Version and Referer), and follows
// redirects only when asked to, so tests can assert on them. One kept-alive connection.
class TestBrowser {
  public:
    // A browser that has already loaded the application's current build: its version is the
    // application's asset version.
    explicit TestBrowser(const TestApp& app);
    // A browser that has seen no page yet: no version, no Referer.
    explicit TestBrowser(std::uint16_t port);
    ~TestBrowser();
    TestBrowser(const TestBrowser&) = delete;
    TestBrowser& operator=(const TestBrowser&) = delete;

    // Page-protocol visits. Bodies are JSON, sent with Content-Type: application/json.
    BrowserResponse visit(std::string_view target, const RequestOptions& options = {});
    BrowserResponse post(std::string_view target,
                         const boost::json::value& body = boost::json::object(),
                         const RequestOptions& options = {});
    BrowserResponse put(std::string_view target,
                        const boost::json::value& body = boost::json::object(),
                        const RequestOptions& options = {});
    BrowserResponse patch(std::string_view target,
                          const boost::json::value& body = boost::json::object(),
                          const RequestOptions& options = {});
    BrowserResponse delete_(std::string_view target,
                            const boost::json::value& body = boost::json::object(),
                            const RequestOptions& options = {});
    // A partial reload of the current page (its URL, its component).
    BrowserResponse reload(std::vector<std::string> only, RequestOptions options = {});

    // A document load: GET without page headers, as typing the address does (the first visit).
    BrowserResponse plain_get(std::string_view target, const RequestOptions& options = {});

    // Any method with a body of a chosen type (a form post, multipart, broken JSON). Page headers
    // and XSRF are sent unless the options say otherwise.
    BrowserResponse send(std::string_view method, std::string_view target, std::string body,
                         std::string_view content_type, const RequestOptions& options = {});

    [[nodiscard]] CookieJar& cookies() { return cookies_; }
    [[nodiscard]] const CookieJar& cookies() const { return cookies_; }
    // The asset version last seen in a page; empty before any.
    [[nodiscard]] const std::string& version() const { return version_; }
    void set_version(std::string version) { version_ = std::move(version); }
    // URL and component of the last page seen; empty before any.
    [[nodiscard]] const std::string& current_url() const { return current_url_; }
    [[nodiscard]] const std::string& current_component() const { return current_component_; }
    // Sent as X-Socket-ID on page visits when set, as the client does once its socket connects.
    void set_socket_id(std::string socket_id) { socket_id_ = std::move(socket_id); }
    // "http://127.0.0.1:<port>".
    [[nodiscard]] std::string origin() const;

  private:
    BrowserResponse exchange(std::string method, std::string target, std::string body,
                             std::string content_type, const RequestOptions& options);
    BrowserResponse once(const std::string& method, const std::string& target,
                         const std::string& body, const std::string& content_type,
                         const RequestOptions& options);
    void remember_page(const BrowserResponse& response);

    std::uint16_t port_;
    framework::http::Client client_;
    CookieJar cookies_;
    std::string version_;
    std::string current_url_;
    std::string current_component_;
    std::string socket_id_;
    std::chrono::milliseconds timeout_{30'000};
};

} // namespace bilumo::tests
