#pragma once

#include "framework/http/context.hpp"
#include "framework/result.hpp"
#include "framework/session/middleware.hpp"
#include "framework/session/session.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bilumo::framework::auth {

// Attached to the Context while a user is signed in; what the access middleware look at.
struct SignedIn {
    std::int64_t user_id = 0;
};

// The signed-in user, attached beside SignedIn; read it with Guard<User>::user.
template <class User> struct CurrentUser { User user; };

// The signed-in user's id; nothing for a guest.
[[nodiscard]] std::optional<std::int64_t> signed_in_id(const http::Context& context);

struct GuardOptions {
    // The application key (raw bytes) that signs the remember-me cookie; at least 16 bytes.
    std::string key;
    std::string remember_cookie = "remember_web";
    std::chrono::seconds remember_lifetime = std::chrono::seconds(34560000); // 400 days
    std::string cookie_domain;                                               // empty: host-only
    bool secure = false;
    // Told about database failures behind a 500 answer of the middleware.
    std::function<void(const Failure&)> report;
};

// How the guard reaches the application's users.
template <class User> struct UserProvider {
    // The user with this id while active; nothing otherwise (a deactivated user is signed out).
    std::function<Result<std::optional<User>>(std::int64_t id)> find;
    std::function<std::int64_t(const User&)> id_of;
    // The stored hash of the user's remember-me token, if any.
    std::function<std::optional<std::string>(const User&)> remember_token_of;
    // Stores the hash of a new remember-me token, or clears it (nothing).
    std::function<Result<void>(std::int64_t id, const std::optional<std::string>& token_hash)>
        store_remember_token;
};

namespace detail {

// The parts of the guard that do not depend on the user type.
class GuardCore {
  public:
    explicit GuardCore(GuardOptions options) : options_(std::move(options)) {}

    [[nodiscard]] static Result<void> check(const GuardOptions& options);

    // Opens and closes the per-request slot where login/logout leave the remember-me cookie.
    void open(http::Context& context) const;
    [[nodiscard]] http::Response close(http::Context& context, http::Response response) const;
    // The session and the open slot, or why a sign-in cannot change here.
    [[nodiscard]] Result<session::Session*> changeable(http::Context& context) const;

    [[nodiscard]] static std::optional<std::int64_t> session_user_id(const session::Session& s);
    static void put_user(session::Session& session, std::int64_t user_id);
    static void forget_user(session::Session& session);

    struct Recalled {
        std::int64_t user_id = 0;
        std::string token;
    };
    enum class CookieState { absent, invalid, valid };
    // The remember-me cookie of the request, its signature checked.
    [[nodiscard]] CookieState recall(const http::Request& request, Recalled& recalled) const;

    [[nodiscard]] static std::string new_token();
    [[nodiscard]] static std::string token_hash(std::string_view token);
    [[nodiscard]] static bool token_matches(const std::optional<std::string>& stored_hash,
                                            std::string_view token);
    // Queue the remember-me cookie for the answer: set, or cleared.
    void remember(http::Context& context, std::int64_t user_id, std::string_view token) const;
    void forget_cookie(http::Context& context) const;

    void report(const Failure& failure) const;

  private:
    GuardOptions options_;
};

} // namespace detail

// Session sign-in: the signed-in user's id lives in the session (session::kUserIdKey), and a
// "remember me" sign-in also gets a long-lived cookie "<id>|<token>|<signature>" whose token's
// SHA-256 is stored with the user, so that a copy of the users table signs nobody in.
// Remembering on a second browser replaces the first browser's token (one per user).
template <class User> class Guard {
  public:
    // Fails when the key is shorter than 16 bytes, a provider function is missing, or the cookie
    // name or domain cannot be a cookie's.
    [[nodiscard]] static Result<Guard> create(UserProvider<User> provider, GuardOptions options) {
        if (!provider.find || !provider.id_of || !provider.remember_token_of ||
            !provider.store_remember_token) {
            return Failure::internal("sign-in guard: the user provider is incomplete");
        }
        if (auto checked = detail::GuardCore::check(options); !checked) return checked.error();
        return Guard(std::make_shared<const State>(std::move(provider), std::move(options)));
    }

    // Restores the signed-in user from the session or, failing that, from a valid remember-me
    // cookie (which signs the user in again, so the session carries them from then on). A
    // forged or stale cookie is cleared and the request goes on as a guest. Runs inside the
    // session middleware; answers 500 without a session or when the user lookup fails.
    [[nodiscard]] http::Middleware middleware() const {
        return [state = state_](http::Context& context, const http::Next& next) {
            session::Session* session = session::current(context);
            if (session == nullptr) return http::Response::text(500, "Server Error");
            state->core.open(context);
            if (auto restored = restore(*state, context, *session); !restored) {
                state->core.report(restored.error());
                return state->core.close(context, http::Response::text(500, "Server Error"));
            }
            return state->core.close(context, next(context));
        };
    }

    // Signs `user` in: new session id and CSRF token (what was learned of the old ones is
    // worthless), the user's id in the session and, when remembered, a new remember-me token and
    // cookie. Fails (internal) outside the middleware or when storing the token fails; nothing
    // changes then.
    [[nodiscard]] Result<void> login(http::Context& context, const User& user,
                                     bool remember) const {
        return sign_in(*state_, context, user, remember);
    }

    // Signs out: clears the remember-me token and cookie, then starts a new empty session with a
    // new CSRF token. Fails (internal) outside the middleware or when clearing the token fails.
    [[nodiscard]] Result<void> logout(http::Context& context) const {
        auto session = state_->core.changeable(context);
        if (!session) return session.error();
        if (auto id = signed_in_id(context)) {
            if (auto cleared = state_->provider.store_remember_token(*id, std::nullopt); !cleared) {
                return cleared.error();
            }
        }
        state_->core.forget_cookie(context);
        (*session)->invalidate();
        (*session)->regenerate_token();
        context.erase<SignedIn>();
        context.erase<CurrentUser<User>>();
        return ok();
    }

    // The signed-in user of the request; null for a guest.
    [[nodiscard]] static const User* user(const http::Context& context) {
        const auto* current = context.get<CurrentUser<User>>();
        return current ? &current->user : nullptr;
    }

  private:
    struct State {
        State(UserProvider<User> p, GuardOptions options)
            : provider(std::move(p)), core(std::move(options)) {}
        UserProvider<User> provider;
        detail::GuardCore core;
    };

    explicit Guard(std::shared_ptr<const State> state) : state_(std::move(state)) {}

    static void attach(http::Context& context, std::int64_t id, const User& user) {
        context.set(SignedIn{id});
        context.set(CurrentUser<User>{user});
    }

    static Result<void> sign_in(const State& state, http::Context& context, const User& user,
                                bool remember) {
        auto session = state.core.changeable(context);
        if (!session) return session.error();
        const std::int64_t id = state.provider.id_of(user);
        if (remember) {
            // Stored first: when it fails, nothing of the sign-in has happened.
            std::string token = detail::GuardCore::new_token();
            if (auto stored =
                    state.provider.store_remember_token(id, detail::GuardCore::token_hash(token));
                !stored) {
                return stored.error();
            }
            state.core.remember(context, id, token);
        }
        // A token learned before the sign-in (a shared terminal, a planted page) is worthless
        // after.
        (*session)->regenerate();
        (*session)->regenerate_token();
        detail::GuardCore::put_user(**session, id);
        attach(context, id, user);
        return ok();
    }

    static Result<void> restore(const State& state, http::Context& context,
                                session::Session& session) {
        if (auto id = detail::GuardCore::session_user_id(session)) {
            auto found = state.provider.find(*id);
            if (!found) return found.error();
            if (*found) {
                attach(context, *id, **found);
                return ok();
            }
            // Deactivated or deleted: this session no longer signs anybody in.
            detail::GuardCore::forget_user(session);
        }
        detail::GuardCore::Recalled recalled;
        switch (state.core.recall(context.request(), recalled)) {
        case detail::GuardCore::CookieState::absent:
            return ok();
        case detail::GuardCore::CookieState::invalid:
            state.core.forget_cookie(context);
            return ok();
        case detail::GuardCore::CookieState::valid:
            break;
        }
        auto found = state.provider.find(recalled.user_id);
        if (!found) return found.error();
        if (!*found || !detail::GuardCore::token_matches(state.provider.remember_token_of(**found),
                                                         recalled.token)) {
            state.core.forget_cookie(context);
            return ok();
        }
        return sign_in(state, context, **found, false);
    }

    std::shared_ptr<const State> state_;
};

} // namespace bilumo::framework::auth
