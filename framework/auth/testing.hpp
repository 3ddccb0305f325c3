/*
 * Builds the pieces a sign-in test needs: users held in a map, a guard that reads them through
 * provider callbacks, and a browser that sends requests through the middleware chain. A test
 * normally fills TestUsers, passes it to make_guard, and hands that guard to web_browser. The
 * callbacks refer back to the TestUsers object, so it must outlive the guards made from it. Setup
 * failures throw, since these helpers have to return a finished object.
 */
#pragma once

// Test support only (included by *_test.cpp files): an in-memory user provider for the sign-in
// guard, and a browser whose chain is session → CSRF → sign-in (the web stack's order).

#include "framework/auth/guard.hpp"
#include "framework/csrf/protection.hpp"
#include "framework/session/middleware.hpp"
#include "framework/session/testing.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace bilumo::framework::auth::testing {

struct TestUser {
    std::int64_t id = 0;
    std::string name;
};

// The callbacks capture this object's address, so it must not be moved or destroyed while a
// provider made from it is in use. Changes to its rows take effect on the next callback.
class TestUsers {
  public:
    struct Row {
        std::string name;
        bool active = true;
        std::optional<std::string> remember_token;
    };
    std::map<std::int64_t, Row> rows;
    bool failing = false; // every lookup fails, as a broken database would

    UserProvider<TestUser> provider() {
        UserProvider<TestUser> provider;
        provider.find = [this](std::int64_t id) -> Result<std::optional<TestUser>> {
            if (failing) return Failure::internal("users: database is locked");
            auto it = rows.find(id);
            // An inactive user looks just like a missing one: the lookup succeeds with an empty
            // optional. A Failure is kept for lookups that could not be made.
            if (it == rows.end() || !it->second.active) return std::optional<TestUser>();
            return std::optional<TestUser>(TestUser{id, it->second.name});
        };
        provider.id_of = [](const TestUser& user) { return user.id; };
        provider.remember_token_of = [this](const TestUser& user) {
            // at() throws for an id without a row, so a test that removes a user must not ask for
            // that user's token afterwards.
            return rows.at(user.id).remember_token;
        };
        provider.store_remember_token =
            [this](std::int64_t id, const std::optional<std::string>& hash) -> Result<void> {
            // The same switch makes storing a token fail, and the row then keeps its old value.
            if (failing) return Failure::internal("users: database is locked");
            rows.at(id).remember_token = hash;
            return ok();
        };
        return provider;
    }
};

inline Guard<TestUser> make_guard(TestUsers& users, std::vector<std::string>* reported = nullptr) {
    GuardOptions options;
    options.key = session::testing::kTestKey;
    // Without a list the report option keeps its default. With one, the guard holds the bare
    // pointer, so the list must live as long as the guard and its copies.
    if (reported != nullptr) {
        options.report = [reported](const Failure& failure) {
            reported->push_back(failure.message());
        };
    }
    auto guard = Guard<TestUser>::create(users.provider(), options);
    if (!guard) throw std::runtime_error(guard.error().message());
    return *guard;
}

// session → CSRF → sign-in, then `more`.
inline session::testing::Browser web_browser(bilumo::framework::database::Database& database,
                                             const Guard<TestUser>& guard,
                                             std::vector<http::Middleware> more = {}) {
    session::Options options;
    // The same key that make_guard gives the guard.
    options.key = session::testing::kTestKey;
    auto sessions = session::middleware(database, options);
    auto protection = csrf::middleware({});
    if (!sessions || !protection) throw std::runtime_error("web stack");
    // The order matters: a middleware can rely only on what those before it have set up, so the
    // session comes first.
    std::vector<http::Middleware> chain{*sessions, *protection, guard.middleware()};
    // The extra middlewares go after sign-in, closest to the handler, in the order given.
    for (auto& middleware : more) chain.push_back(std::move(middleware));
    return session::testing::Browser(std::move(chain));
}

// The name of the signed-in user, or "guest".
inline http::Response who(http::Context& context) {
    // The pointer is null when nobody is signed in.
    const TestUser* user = Guard<TestUser>::user(context);
    return http::Response::text(200, user ? user->name : "guest");
}

} // namespace bilumo::framework::auth::testing
