/*
 * Lets a repeated order request answer with its first outcome instead of running again. Resend::of
 * reads the key and fingerprints the request, earlier_answer looks for a stored outcome, and
 * remember yields the callback that stores one in the action's transaction. If the action fails,
 * answer_failure looks once more. Without a key these steps fall through and the request runs
 * unprotected. The session callback and answer_outcome also serve handlers that use no key.
 */
#include "app/handlers/common/resend.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/idempotency_key_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/http/body.hpp"
#include "framework/page/middleware.hpp"

#include <algorithm>
#include <utility>

namespace bilumo::app::handlers::common {

namespace http = framework::http;
namespace page = framework::page;

namespace {

bool well_formed(std::string_view key) {
    if (key.size() < 16 || key.size() > 128) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

} // namespace

Result<Resend> Resend::of(http::Context& context) {
    Resend resend;
    auto header = context.request().header(kIdempotencyKeyHeader);
    // An empty header counts as no key and is let through, whereas a malformed one, say 15
    // characters long, is refused.
    if (!header || header->empty()) return resend;
    if (!well_formed(*header)) {
        return Failure::refused("idempotency_key", std::string(http::kMalformedBody));
    }
    const http::Request& request = context.request();
    resend.key_ = std::string(*header);
    // The route and the body as sent: a resend repeats both byte for byte.
    resend.fingerprint_ =
        framework::crypto::sha256_hex(request.method + " " + request.path + "\n" + request.body);
    // Keys are stored and looked up per business, so the same key sent from two businesses does
    // not collide.
    resend.business_id_ = middleware::workspace_of(context).business.id;
    return resend;
}

std::optional<http::Response> Resend::earlier_answer(http::Context& context) const {
    if (!key_) return std::nullopt;
    auto& database = services::app(context).database;
    auto stored = database.read([&](bilumo::framework::database::Connection& connection) {
        return models::find_idempotency_key(connection, business_id_, *key_,
                                            database.clock().now());
    });
    // A failed lookup is itself an answer: the caller stops instead of running an action that may
    // already have been done.
    if (!stored) return bootstrap::answer_failure(context, stored.error());
    if (!*stored) return std::nullopt;
    // The fingerprint covers method, path and body, so the same key sent for another order or with
    // another reason is refused rather than given an outcome that belongs to a different request.
    if ((*stored)->fingerprint != fingerprint_) {
        return bootstrap::answer_failure(
            context, Failure::refused("idempotency_key",
                                      std::string(support::errors::kIdempotencyKeyReused)));
    }
    return answer_outcome(context, (*stored)->outcome);
}

actions::BeforeCommit Resend::remember(Outcome outcome) const {
    if (!key_) return {};
    // Copies the key, fingerprint and business id, so the callback does not depend on this object
    // staying alive.
    return [key = *key_, fingerprint = fingerprint_, business_id = business_id_,
            outcome = std::move(outcome)](bilumo::framework::database::Transaction& transaction,
                                          const models::Order& order) {
        return models::insert_idempotency_key(transaction, business_id, key, fingerprint,
                                              outcome(order));
    };
}

// Two duplicates can both find nothing in earlier_answer before either commits. The one that then
// fails looks again here and repeats the outcome the other stored. With no stored outcome, the
// action's own failure is the answer.
http::Response Resend::answer_failure(http::Context& context, const Failure& failure) const {
    if (key_) {
        if (auto earlier = earlier_answer(context)) return std::move(*earlier);
    }
    return bootstrap::answer_failure(context, failure);
}

actions::BeforeCommit with_session(http::Context& context, Outcome outcome,
                                   actions::BeforeCommit first) {
    // Holds the context by reference, so it must run before the request ends. The session is saved
    // only after `first` has succeeded.
    return [&context, outcome = std::move(outcome),
            first = std::move(first)](bilumo::framework::database::Transaction& transaction,
                                      const models::Order& order) -> Result<void> {
        if (auto kept = actions::run_before_commit(first, transaction, order); !kept) return kept;
        return page::save_session_within(context, transaction, outcome(order));
    };
}

http::Response answer_outcome(http::Context& context, const boost::json::object& outcome) {
    for (const auto& [name, value] : outcome) page::flash(context, std::string(name), value);
    return page::back(context);
}

} // namespace bilumo::app::handlers::common
