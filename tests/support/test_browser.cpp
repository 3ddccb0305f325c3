/*
 * Acts as a browser with the Inertia page client for tests, sending real HTTP requests to the
 * local server. The public request methods go through exchange, which follows redirects, and each
 * hop is one call of once, which builds the headers, sends the request and reads the answer.
 * Cookies, asset version, current address and component carry over from one answer to the next
 * request, so the order of a test's calls matters. Accessors on the answer throw with a short
 * description of it when the expected page data is absent.
 */
#include "tests/support/test_browser.hpp"

#include "framework/http/percent.hpp"
#include "tests/support/test_app.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <charconv>
#include <stdexcept>
#include <utility>

namespace bilumo::tests {

namespace http = framework::http;
namespace json = boost::json;

namespace {

constexpr int kMaxRedirects = 5;
constexpr std::string_view kPageAccept = "text/html, application/xhtml+xml";
constexpr std::string_view kDocumentAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// Only spaces and tabs are cut. The result is a view into the given text and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string join(const std::vector<std::string>& items) {
    std::string joined;
    for (const auto& item : items) {
        if (!joined.empty()) joined += ',';
        joined += item;
    }
    return joined;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    // The length is checked first, so a text shorter than the prefix is simply no match.
    return text.size() >= prefix.size() &&
           http::equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// A Location or X-Inertia-Location as a request-target on this server. Absolute addresses keep
// their path and query: the tests' server is the only host there is.
std::string target_of(std::string_view location, std::string_view current_target) {
    const auto scheme_end = location.find("://");
    if (scheme_end != std::string_view::npos && location.find('/') > scheme_end) {
        const auto path_start = location.find_first_of("/?#", scheme_end + 3);
        if (path_start == std::string_view::npos) return "/";
        std::string rest(location.substr(path_start));
        return rest.front() == '/' ? rest : "/" + rest;
    }
    if (location.starts_with('/')) return std::string(location);
    // Relative to the folder of the current target.
    auto base = current_target.substr(0, current_target.find('?'));
    // Keeps everything up to the last slash: from "/orders/12/edit?tab=1" the base is
    // "/orders/12/", so "items" becomes "/orders/12/items". Without a slash, rfind gives npos,
    // adding 1 wraps to 0, and the empty base is replaced by "/".
    base = base.substr(0, base.rfind('/') + 1);
    return std::string(base.empty() ? "/" : base) + std::string(location);
}

[[noreturn]] void fail(const BrowserResponse& response, const std::string& what) {
    throw std::runtime_error(what + " (answer: " + response.describe() + ")");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cookies

std::optional<SetCookieField> parse_set_cookie(std::string_view field) {
    // The first part up to a semicolon is the name and value, and the loop below reads the
    // attributes. A field without an equals sign or with an empty name gives nullopt. Only the
    // first equals sign splits, so "a=b=c" is the name "a" with the value "b=c".
    auto pair_end = field.find(';');
    const auto pair = field.substr(0, pair_end);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    SetCookieField cookie;
    cookie.name = std::string(trim(pair.substr(0, equals)));
    if (cookie.name.empty()) return std::nullopt;
    auto value = trim(pair.substr(equals + 1));
    // The size check keeps a value that is a single quote character from counting as both its
    // opening and closing quote.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    cookie.value = std::string(value);

    while (pair_end != std::string_view::npos) {
        // Each pass drops the text through the last semicolon found and looks for the next. When
        // there is none, the remaining text is still read as the final attribute before the loop
        // ends.
        field.remove_prefix(pair_end + 1);
        pair_end = field.find(';');
        const auto attribute = trim(field.substr(0, pair_end));
        const auto attribute_equals = attribute.find('=');
        // Without an equals sign the position is npos, so the whole attribute is the name, as for
        // "Secure".
        const auto name = trim(attribute.substr(0, attribute_equals));
        const auto argument = attribute_equals == std::string_view::npos
                                  ? std::string_view()
                                  : trim(attribute.substr(attribute_equals + 1));
        if (http::equals_ignoring_case(name, "Path")) {
            cookie.path = std::string(argument);
        } else if (http::equals_ignoring_case(name, "Domain")) {
            cookie.domain = std::string(argument);
        } else if (http::equals_ignoring_case(name, "Max-Age")) {
            std::int64_t seconds = 0;
            const auto* end = argument.data() + argument.size();
            // from_chars stops at the first character that does not fit, so "60s" yields 60
            // without an error. Comparing the stop position with the end is what rejects it.
            auto [at, error] = std::from_chars(argument.data(), end, seconds);
            // A malformed Max-Age is ignored, as browsers do.
            if (error == std::errc() && at == end) cookie.max_age = seconds;
        } else if (http::equals_ignoring_case(name, "Expires")) {
            cookie.expires = std::string(argument);
        } else if (http::equals_ignoring_case(name, "SameSite")) {
            cookie.same_site = std::string(argument);
        } else if (http::equals_ignoring_case(name, "HttpOnly")) {
            cookie.http_only = true;
        } else if (http::equals_ignoring_case(name, "Secure")) {
            cookie.secure = true;
        }
    }
    return cookie;
}

// Cookies are kept by name alone: a later one replaces an earlier one of the same name, whatever
// their paths or domains. A field that cannot be parsed leaves the jar as it was.
void CookieJar::receive(std::string_view set_cookie_field) {
    auto cookie = parse_set_cookie(set_cookie_field);
    if (!cookie) return;
    if (cookie->deletes()) {
        erase(cookie->name);
    } else {
        cookies_[cookie->name] = std::move(cookie->value);
    }
}

void CookieJar::receive_all(const http::Headers& headers) {
    // Each cookie has its own Set-Cookie field, so all of them are read, in turn.
    for (const auto field : headers.get_all("Set-Cookie")) receive(field);
}

std::optional<std::string> CookieJar::get(std::string_view name) const {
    const auto found = cookies_.find(name);
    if (found == cookies_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> CookieJar::decoded(std::string_view name) const {
    auto value = get(name);
    if (!value) return std::nullopt;
    // decodeURIComponent throws on a malformed escape and the client then sends nothing; keeping
    // the raw text instead makes such a cookie visible in a failing test.
    return http::percent_decode(*value).value_or(*value);
}

void CookieJar::erase(std::string_view name) {
    const auto found = cookies_.find(name);
    if (found != cookies_.end()) cookies_.erase(found);
}

std::string CookieJar::header() const {
    std::string header;
    // Values go back exactly as received, with any percent escapes still in them, joined as "a=1;
    // b=2".
    for (const auto& [name, value] : cookies_) {
        if (!header.empty()) header += "; ";
        header += name + "=" + value;
    }
    return header;
}

// ---------------------------------------------------------------------------------------------
// Answers

std::optional<boost::json::object> page_from_html(std::string_view html) {
    constexpr std::string_view kOpen = R"(<script data-page="app" type="application/json">)";
    // The opening tag has to match character for character, so a template that reorders its
    // attributes yields no page. The JSON runs to the first closing script tag after it, which
    // means the page data itself must not contain that text unescaped.
    const auto open = html.find(kOpen);
    if (open == std::string_view::npos) return std::nullopt;
    const auto start = open + kOpen.size();
    const auto close = html.find("</script>", start);
    if (close == std::string_view::npos) return std::nullopt;
    boost::system::error_code error;
    auto parsed = json::parse(html.substr(start, close - start), error);
    if (error || !parsed.is_object()) return std::nullopt;
    return std::move(parsed.as_object());
}

std::optional<std::string> BrowserResponse::header(std::string_view name) const {
    auto value = headers.get(name);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::string BrowserResponse::location() const {
    return header("Location").value_or("");
}

// The reference points into this response, as do those from props, prop and errors, so keep the
// response in a variable while using them. fail does not return, so the dereference is reached
// only when there is a page.
const boost::json::object& BrowserResponse::page_object() const {
    if (!page) fail(*this, "the answer carries no page");
    return *page;
}

std::string BrowserResponse::component() const {
    const auto* component = page_object().if_contains("component");
    if (component == nullptr || !component->is_string())
        fail(*this, "the page has no component text");
    return std::string(component->as_string());
}

const boost::json::object& BrowserResponse::props() const {
    const auto* props = page_object().if_contains("props");
    if (props == nullptr || !props->is_object()) fail(*this, "the page has no props object");
    return props->as_object();
}

const boost::json::value& BrowserResponse::prop(std::string_view name) const {
    const auto* value = props().if_contains(name);
    if (value == nullptr) fail(*this, "the page has no prop " + std::string(name));
    return *value;
}

const boost::json::object& BrowserResponse::errors() const {
    const auto& value = prop("errors");
    if (!value.is_object()) fail(*this, "the page's errors are not an object");
    return value.as_object();
}

std::string BrowserResponse::url() const {
    const auto* url = page_object().if_contains("url");
    if (url == nullptr || !url->is_string()) fail(*this, "the page has no url text");
    return std::string(url->as_string());
}

const boost::json::object& BrowserResponse::flash() const {
    // A page without flash data is normal and reads as an empty object. It is static because the
    // function returns a reference, which has to stay valid after the call.
    static const json::object kNone;
    const auto* flash = page_object().if_contains("flash");
    if (flash == nullptr) return kNone;
    if (!flash->is_object()) fail(*this, "the page's flash is not an object");
    return flash->as_object();
}

// Parses the raw body afresh on each call and does not depend on `page`, so it also serves answers
// that are not pages.
boost::json::value BrowserResponse::json() const {
    boost::system::error_code error;
    auto parsed = json::parse(body, error);
    if (error) fail(*this, "the body is not JSON: " + error.message());
    return parsed;
}

std::string BrowserResponse::describe() const {
    constexpr std::size_t kShown = 300;
    // The target is the one this answer came from, so after followed redirects it names the last
    // address requested, not the first.
    std::string text = std::to_string(status) + " " + target;
    if (auto at = headers.get("Location")) text += " -> " + std::string(*at);
    if (page) {
        // A document's body starts with the template, which says nothing about the page.
        text += ": " + json::serialize(*page).substr(0, kShown);
        return text;
    }
    text += ": " + body.substr(0, kShown);
    if (body.size() > kShown) text += "...";
    return text;
}

// ---------------------------------------------------------------------------------------------
// The browser

TestBrowser::TestBrowser(const TestApp& app) : TestBrowser(app.port()) {
    // Knowing the version from the start lets the very first request carry it. With the port
    // constructor it stays empty, and the header is left out, until a page has been read.
    version_ = app.asset_version();
}

TestBrowser::TestBrowser(std::uint16_t port) : port_(port), client_("127.0.0.1", port) {}

TestBrowser::~TestBrowser() = default;

std::string TestBrowser::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

BrowserResponse TestBrowser::visit(std::string_view target, const RequestOptions& options) {
    return exchange("GET", std::string(target), {}, {}, options);
}

BrowserResponse TestBrowser::post(std::string_view target, const boost::json::value& body,
                                  const RequestOptions& options) {
    return exchange("POST", std::string(target), json::serialize(body), "application/json",
                    options);
}

BrowserResponse TestBrowser::put(std::string_view target, const boost::json::value& body,
                                 const RequestOptions& options) {
    return exchange("PUT", std::string(target), json::serialize(body), "application/json", options);
}

BrowserResponse TestBrowser::patch(std::string_view target, const boost::json::value& body,
                                   const RequestOptions& options) {
    return exchange("PATCH", std::string(target), json::serialize(body), "application/json",
                    options);
}

BrowserResponse TestBrowser::delete_(std::string_view target, const boost::json::value& body,
                                     const RequestOptions& options) {
    return exchange("DELETE", std::string(target), json::serialize(body), "application/json",
                    options);
}

// Asks again for the address of the last page read, or "/" before there is one. A non-empty list
// makes it a partial reload, for which once() names the component.
BrowserResponse TestBrowser::reload(std::vector<std::string> only, RequestOptions options) {
    options.only = std::move(only);
    return exchange("GET", current_url_.empty() ? "/" : current_url_, {}, {}, options);
}

BrowserResponse TestBrowser::plain_get(std::string_view target, const RequestOptions& options) {
    RequestOptions document = options;
    // Works on a copy, so the caller's options stay as they are. Turning this off also leaves out
    // the CSRF token, socket id and partial reload headers, and the automatic Referer.
    document.page_headers = false;
    return exchange("GET", std::string(target), {}, {}, document);
}

BrowserResponse TestBrowser::send(std::string_view method, std::string_view target,
                                  std::string body, std::string_view content_type,
                                  const RequestOptions& options) {
    return exchange(std::string(method), std::string(target), std::move(body),
                    std::string(content_type), options);
}

// Repeats once() until an answer asks for no further step. Method, target, body and content type
// are taken by value because each hop may rewrite them.
BrowserResponse TestBrowser::exchange(std::string method, std::string target, std::string body,
                                      std::string content_type, const RequestOptions& options) {
    // A copy, because a switch to document loading must last for the remaining hops without
    // touching the caller's options.
    RequestOptions current = options;
    std::vector<BrowserResponse::Hop> hops;
    for (;;) {
        auto response = once(method, target, body, content_type, current);
        // The limit counts hops already taken: after five, the sixth answer is returned even if it
        // is another redirect, so a loop ends without an exception and shows in `redirects`.
        if (!options.follow || static_cast<int>(hops.size()) == kMaxRedirects) {
            response.redirects = std::move(hops);
            return response;
        }

        // Tells a page that merely has status 409 from the server's 409 instructions, which come
        // without this header. The former is returned to the test as it is.
        const bool page_answer = response.headers.contains("X-Inertia");
        std::string next;
        if (response.is_redirect() && response.headers.contains("Location")) {
            next = response.location();
            // A 303 turns into GET, and so does a POST answered with 301 or 302. A PUT answered
            // with 302 keeps its method and is sent again with the same body, so a handler that
            // wants a page shown after PUT, PATCH or DELETE has to answer 303.
            const bool to_get =
                response.status == 303 ||
                ((response.status == 301 || response.status == 302) && method == "POST");
            // HEAD stays HEAD, since turning it into GET would ask for a body the caller did not
            // want.
            if (to_get && method != "HEAD") {
                method = "GET";
                body.clear();
                content_type.clear();
            }
        } else if (response.status == 409 && !page_answer &&
                   response.headers.contains("X-Inertia-Location")) {
            // The page client gives up on XHR and loads the address as a document.
            next = *response.header("X-Inertia-Location");
            method = "GET";
            body.clear();
            content_type.clear();
            current.page_headers = false;
        } else if (response.status == 409 && !page_answer &&
                   response.headers.contains("X-Inertia-Redirect")) {
            // Unlike the location case above, the page headers stay on, so the next request is
            // still a page visit.
            next = *response.header("X-Inertia-Redirect");
            method = "GET";
            body.clear();
            content_type.clear();
        } else {
            response.redirects = std::move(hops);
            return response;
        }
        // Records the address as the server wrote it, before it is resolved, so tests can check
        // the exact text.
        hops.push_back({response.status, next});
        // A relative address is resolved against the target just requested, not the one the chain
        // began with.
        target = target_of(next, target);
    }
}

// Sends one request and does not follow redirects. The order of the header steps counts: the
// browser's own come first, so that the caller's can replace them at the end.
BrowserResponse TestBrowser::once(const std::string& method, const std::string& target,
                                  const std::string& body, const std::string& content_type,
                                  const RequestOptions& options) {
    http::Headers headers;
    if (!cookies_.empty()) headers.add("Cookie", cookies_.header());
    if (options.page_headers) {
        headers.add("X-Inertia", "true");
        if (!version_.empty()) headers.add("X-Inertia-Version", version_);
        headers.add("X-Requested-With", "XMLHttpRequest");
        headers.add("Accept", std::string(kPageAccept));
        if (options.send_xsrf) {
            // The header carries the percent-decoded token while the Cookie header keeps the raw
            // text. Without the cookie no token is sent, as is the case with send_xsrf off.
            if (auto token = cookies_.decoded("XSRF-TOKEN")) headers.add("X-XSRF-TOKEN", *token);
        }
        if (!socket_id_.empty()) headers.add("X-Socket-ID", socket_id_);
        // Either list makes this a partial reload. The component defaults to that of the last page
        // read, and a test can name another one to see how the server treats a mismatch.
        if (!options.only.empty() || !options.except.empty()) {
            headers.add("X-Inertia-Partial-Component",
                        options.partial_component.value_or(current_component_));
            if (!options.only.empty()) headers.add("X-Inertia-Partial-Data", join(options.only));
            if (!options.except.empty())
                headers.add("X-Inertia-Partial-Except", join(options.except));
        }
    } else {
        headers.add("Accept", std::string(kDocumentAccept));
    }
    if (!content_type.empty()) headers.add("Content-Type", content_type);
    if (options.referer) {
        // Three cases: a given referer is sent as it is, an empty one suppresses the header, and
        // an unset one falls back to the current page's address on page requests.
        if (!options.referer->empty()) headers.add("Referer", *options.referer);
    } else if (options.page_headers && !current_url_.empty()) {
        // Pages usually report their url as a path, and Referer needs a full address, so the
        // origin is put in front.
        headers.add("Referer",
                    current_url_.starts_with('/') ? origin() + current_url_ : current_url_);
    }
    // Caller-given headers replace the browser's own of the same name.
    for (const auto& field : options.headers) headers.remove(field.name);
    // Adding is a loop of its own so that a caller can give one name twice: removing and adding in
    // a single pass would drop the first of the two.
    for (const auto& field : options.headers) headers.add(field.name, field.value);

    auto answer = client_.request(method, target, headers, body, timeout_);
    // Only a request that brings back no answer throws. The status is not looked at here, so error
    // statuses reach the test as ordinary responses.
    if (!answer) {
        throw std::runtime_error("test browser: " + method + " " + target + ": " +
                                 answer.error().message());
    }

    BrowserResponse response;
    response.status = answer->status;
    response.headers = std::move(answer->headers);
    response.body = std::move(answer->body);
    response.target = target;
    // Done before the page is read and before exchange moves on, so the next hop already sends
    // cookies set by a redirect, and they are kept even with read_page off.
    cookies_.receive_all(response.headers);

    const auto type = response.header("Content-Type").value_or("");
    // With reading turned off the response has no page and remember_page is not called, so the
    // browser's version, address and component stay those of the page before.
    if (!options.read_page) return response;
    if (response.headers.contains("X-Inertia") && type.find("json") != std::string::npos) {
        boost::system::error_code error;
        auto parsed = json::parse(response.body, error);
        // A body that does not parse to an object leaves `page` empty without an error here. The
        // page accessors then fail with a description of the answer.
        if (!error && parsed.is_object()) response.page = std::move(parsed.as_object());
    } else if (starts_with_ignoring_case(type, "text/html")) {
        response.page = page_from_html(response.body);
    }
    remember_page(response);
    return response;
}

// Carries the state of the last page into later requests. An answer without a page, such as a
// redirect or a plain file, changes nothing.
void TestBrowser::remember_page(const BrowserResponse& response) {
    if (!response.page) return;
    const auto& page = *response.page;
    if (const auto* version = page.if_contains("version")) {
        // A version that is present but not text, such as null, clears the stored one, and later
        // requests go without the header. A page lacking the member keeps the old version, just as
        // a missing url or component keeps its old value.
        version_ = version->is_string() ? std::string(version->as_string()) : std::string();
    }
    if (const auto* url = page.if_contains("url"); url && url->is_string())
        current_url_ = std::string(url->as_string());
    if (const auto* component = page.if_contains("component"); component && component->is_string())
        current_component_ = std::string(component->as_string());
}

} // namespace bilumo::tests
