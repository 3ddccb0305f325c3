/*
 * Lets tests drive middleware without a server. Browser::send builds a request with the cookies in
 * its jar, passes it through run_chain and stores the cookies of the answer, so successive calls
 * on one Browser act as one visitor's requests. SchemaDatabase is independent of it; a test joins
 * the two through the middleware it puts in the chain.
 */
#pragma once

// Test support only (included by *_test.cpp files): a temporary database with the application's
// schema, and a browser that keeps the cookies answers set and sends requests through a chain of
// middleware.

#include "app/database/migrations/migrations.hpp"
#include "framework/database/migrator.hpp"
#include "framework/database/testing.hpp"
#include "framework/http/context.hpp"
#include "framework/http/headers.hpp"
#include "framework/http/percent.hpp"
#include "framework/http/request.hpp"
#include "framework/http/response.hpp"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bilumo::framework::session::testing {

// 32 bytes, as the application key has.
inline const std::string kTestKey = "0123456789abcdef0123456789abcdef";

class SchemaDatabase : public bilumo::framework::database::testing::TemporaryDatabase {
  public:
    SchemaDatabase() {
        auto ran =
            bilumo::framework::database::run_migrations(get(), app::database::migrations::all());
        // A constructor cannot return a Result, so a failed migration is thrown and the test stops
        // during setup instead of running against an incomplete schema.
        if (!ran) throw std::runtime_error("migrating test database: " + ran.error().message());
    }
};

// Runs `chain` in order around `handler`.
inline http::Response run_chain(const std::vector<http::Middleware>& chain, http::Context& context,
                                const http::RouteHandler& handler, std::size_t index = 0) {
    if (index == chain.size()) return handler(context);
    // Each middleware receives the rest of the chain as its next handler. With two entries, the
    // first one's next runs index 1, whose next reaches index 2, the chain's size, and calls the
    // handler. A middleware that answers without calling next skips everything after it. The
    // lambda captures by reference, so next may only be called before the middleware returns.
    return chain[index](
        context, [&](http::Context& inner) { return run_chain(chain, inner, handler, index + 1); });
}

// The Set-Cookie field of `name` in the answer, if any.
inline std::optional<std::string> set_cookie_field(const http::Response& response,
                                                   std::string_view name) {
    for (std::string_view field : response.headers.get_all("Set-Cookie")) {
        // The equals sign is part of the prefix so that looking for "sid" does not match a cookie
        // named "sid2".
        if (field.starts_with(std::string(name) + "=")) return std::string(field);
    }
    return std::nullopt;
}

// The jar is a flat map from name to value: attributes such as Path, Domain and Secure are
// ignored, and a cookie goes out with every request until it is dropped or an answer expires it.
// Values are kept exactly as they appeared in Set-Cookie and decoded only by cookie().
class Browser {
  public:
    explicit Browser(std::vector<http::Middleware> chain) : chain_(std::move(chain)) {}

    struct Sent {
        std::string method = "GET";
        std::string target = "/";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    http::Response send(const Sent& sent, const http::RouteHandler& handler) {
        http::Request request;
        request.method = sent.method;
        request.target = sent.target;
        auto split = http::split_target(sent.target);
        request.path = split.path;
        request.query = split.query;
        request.body = sent.body;
        request.peer_address = "192.168.1.20";
        request.headers.add("User-Agent", "TestBrowser/1.0");
        for (const auto& [name, value] : sent.headers) request.headers.add(name, value);
        // The whole jar goes into one header, as in "a=1; b=2", ordered by name because of the
        // map. An empty jar sends no Cookie header at all.
        if (!jar_.empty()) {
            std::string header;
            for (const auto& [name, value] : jar_) {
                if (!header.empty()) header += "; ";
                header += name + "=" + value;
            }
            request.headers.add("Cookie", header);
        }
        http::Context context(request);
        http::Response response = run_chain(chain_, context, handler);
        // Must happen before returning, so that the next send already carries what this answer
        // set.
        keep_cookies(response);
        return response;
    }

    http::Response get(std::string target, const http::RouteHandler& handler) {
        // Fills Sent by position, so the order of its members matters here.
        return send(Sent{"GET", std::move(target), {}, {}}, handler);
    }

    // The value as the browser holds it (decoded).
    [[nodiscard]] std::optional<std::string> cookie(const std::string& name) const {
        auto it = jar_.find(name);
        if (it == jar_.end()) return std::nullopt;
        return http::percent_decode(it->second);
    }
    // The value is sent as given, so a test has to pass it in the encoded form a server would have
    // set.
    void set_cookie(const std::string& name, std::string value) { jar_[name] = std::move(value); }
    void drop_cookie(const std::string& name) { jar_.erase(name); }
    // Carries on as `other` (its cookies), e.g. behind another chain.
    void take_cookies(const Browser& other) { jar_ = other.jar_; }

  private:
    void keep_cookies(const http::Response& response) {
        for (std::string_view field : response.headers.get_all("Set-Cookie")) {
            const auto equals = field.find('=');
            const auto end = field.find(';');
            std::string name(field.substr(0, equals));
            // For "sid=abc; Path=/" equals is 3 and end is 7, so three characters from offset 4
            // give "abc". Without a semicolon end is npos, and substr stops at the end of the
            // field.
            std::string value(field.substr(equals + 1, end - equals - 1));
            // Max-Age=0 is how an answer deletes a cookie, so the entry is removed rather than
            // kept with its last value.
            if (field.find("Max-Age=0") != std::string_view::npos) {
                jar_.erase(name);
            } else {
                jar_[name] = value;
            }
        }
    }

    std::vector<http::Middleware> chain_;
    std::map<std::string, std::string> jar_;
};

inline http::Response ok_text(http::Context&) {
    return http::Response::text(200, "ok");
}

} // namespace bilumo::framework::session::testing
