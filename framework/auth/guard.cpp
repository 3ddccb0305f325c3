/*
 * Holds the user-independent half of sign-in: the signed remember-me cookie, the user id in the
 * session, and a per-request slot that carries a cookie change to the answer. The middleware opens
 * the slot, restores the user, runs the handler and then closes the slot, which writes the queued
 * cookie. Sign-in and sign-out go through changeable() first, so they fail when no slot is open. A
 * cookie that passes recall() proves only its signature; the caller must still compare its token
 * with the stored hash.
 */
#include "framework/auth/guard.hpp"

#include "framework/crypto/crypto.hpp"
#include "framework/http/cookies.hpp"
#include "framework/session/session_id.hpp"
#include "framework/session/stored_session.hpp"

#include <charconv>

namespace bilumo::framework::auth {

namespace {

constexpr std::size_t kMinimumKeyBytes = 16;
// Used both to create tokens and to check them, so a change here makes remember-me cookies already
// handed out invalid.
constexpr std::size_t kTokenLength = 60;

// Where login/logout leave the remember-me cookie until the middleware writes the answer.
struct PendingCookie {
    // Empty means the answer leaves the browser's cookie alone. A later login or logout in the
    // same request overwrites an earlier one.
    std::optional<http::SetCookie> cookie;
};

// Keeps this signature apart from anything else signed with the application key.
std::string signature(std::string_view key, std::string_view id, std::string_view token) {
    // User 7 signs "remember:7|<token>". Neither an id nor a token can contain the separator, so
    // two different pairs never give the same message.
    std::string message = "remember:";
    message.append(id).append("|").append(token);
    return crypto::hmac_sha256_hex(key, message);
}

std::optional<std::int64_t> parse_id(std::string_view text) {
    std::int64_t value = 0;
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Demands that the whole text is used: "12x" stops early, a number beyond 64 bits sets the
    // error, and "0" is no valid id.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

bool is_token(std::string_view text) {
    if (text.size() != kTokenLength) return false;
    for (char c : text) {
        const bool alphanumeric =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

} // namespace

std::optional<std::int64_t> signed_in_id(const http::Context& context) {
    const auto* signed_in = context.get<SignedIn>();
    if (signed_in == nullptr) return std::nullopt;
    return signed_in->user_id;
}

namespace detail {

Result<void> GuardCore::check(const GuardOptions& options) {
    if (options.key.size() < kMinimumKeyBytes) {
        return Failure::internal("sign-in guard: the application key must have at least 16 bytes");
    }
    // Serializing a trial cookie makes a bad name or domain fail when the guard is created, not on
    // some later request.
    http::SetCookie probe;
    probe.name = options.remember_cookie;
    probe.domain = options.cookie_domain;
    if (auto valid = http::serialize_set_cookie(probe); !valid) return valid.error();
    return ok();
}

void GuardCore::open(http::Context& context) const {
    context.set(PendingCookie{});
}

http::Response GuardCore::close(http::Context& context, http::Response response) const {
    if (const auto* pending = context.get<PendingCookie>(); pending && pending->cookie) {
        // A cookie that cannot be added is reported, and the user still gets the answer.
        if (auto added = http::add_cookie(response, *pending->cookie); !added) {
            report(added.error());
        }
    }
    context.erase<PendingCookie>();
    return response;
}

Result<session::Session*> GuardCore::changeable(http::Context& context) const {
    session::Session* session = session::current(context);
    if (session == nullptr || context.get<PendingCookie>() == nullptr) {
        return Failure::internal("sign-in changed outside the session and sign-in middleware");
    }
    return session;
}

std::optional<std::int64_t> GuardCore::session_user_id(const session::Session& session) {
    auto value = session.get(session::kUserIdKey);
    if (!value) return std::nullopt;
    // A value of another type, or one that is zero or negative, counts as a guest and not as an
    // error.
    if (const auto* number = value->if_int64(); number && *number > 0) return *number;
    return std::nullopt;
}

void GuardCore::put_user(session::Session& session, std::int64_t user_id) {
    session.put(session::kUserIdKey, user_id);
}

void GuardCore::forget_user(session::Session& session) {
    session.forget(session::kUserIdKey);
}

// Splits "<id>|<token>|<signature>" and fills `recalled` only when the result is valid. For id 7
// the separators sit at 1 and 62, which leaves 60 characters of token and the signature from 63
// on. Absent and invalid differ because the caller clears the cookie only for the latter.
GuardCore::CookieState GuardCore::recall(const http::Request& request, Recalled& recalled) const {
    auto value = http::request_cookie(request, options_.remember_cookie);
    if (!value) return CookieState::absent;
    const std::string_view text = *value;
    const auto first = text.find('|');
    const auto second = first == std::string_view::npos ? first : text.find('|', first + 1);
    if (second == std::string_view::npos) return CookieState::invalid;
    const std::string_view id_text = text.substr(0, first);
    const std::string_view token = text.substr(first + 1, second - first - 1);
    auto id = parse_id(id_text);
    if (!id || !is_token(token)) return CookieState::invalid;
    // Signs the id as it was sent, not as parsed: "07" would parse to 7 but does not match a
    // signature made over "7".
    if (!crypto::equal_constant_time(text.substr(second + 1),
                                     signature(options_.key, id_text, token))) {
        return CookieState::invalid;
    }
    recalled.user_id = *id;
    recalled.token = std::string(token);
    return CookieState::valid;
}

std::string GuardCore::new_token() {
    return crypto::random_alphanumeric(kTokenLength);
}

std::string GuardCore::token_hash(std::string_view token) {
    return crypto::sha256_hex(token);
}

bool GuardCore::token_matches(const std::optional<std::string>& stored_hash,
                              std::string_view token) {
    // A user with no stored hash, or an empty one, matches no token.
    return stored_hash && !stored_hash->empty() &&
           crypto::equal_constant_time(*stored_hash, token_hash(token));
}

void GuardCore::remember(http::Context& context, std::int64_t user_id,
                         std::string_view token) const {
    auto* pending = context.get<PendingCookie>();
    if (pending == nullptr) return;
    const std::string id = std::to_string(user_id);
    http::SetCookie cookie;
    cookie.name = options_.remember_cookie;
    cookie.value = id + "|" + std::string(token) + "|" + signature(options_.key, id, token);
    cookie.domain = options_.cookie_domain;
    cookie.secure = options_.secure;
    cookie.max_age = options_.remember_lifetime.count();
    pending->cookie = std::move(cookie);
}

void GuardCore::forget_cookie(http::Context& context) const {
    auto* pending = context.get<PendingCookie>();
    if (pending == nullptr) return;
    // Browsers replace a cookie only when name, domain and path agree, so these must equal the
    // ones it was set with.
    http::SetCookie cookie =
        http::expired_cookie(options_.remember_cookie, "/", options_.cookie_domain);
    cookie.secure = options_.secure;
    pending->cookie = std::move(cookie);
}

void GuardCore::report(const Failure& failure) const {
    // The callback is optional, and calling an empty std::function would throw.
    if (options_.report) options_.report(failure);
}

} // namespace detail

} // namespace bilumo::framework::auth
