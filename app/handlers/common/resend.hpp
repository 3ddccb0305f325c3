#pragma once

#include "app/actions/before_commit.hpp"
#include "app/models/order.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bilumo::app::handlers::common {

// The request header under which a screen names one user action, so that resending it after a
// lost answer repeats the first outcome instead of the change.
inline constexpr std::string_view kIdempotencyKeyHeader = "Idempotency-Key";

// The flash values an order action answers with, built from the order it returned.
using Outcome = std::function<boost::json::object(const models::Order&)>;

// One state-changing request of an order screen and the key it was sent under (none: it is not
// protected and runs as sent).
class Resend {
  public:
    // Reads the key of a workspace request. A key that is not 16 to 128 letters, digits, "-" or
    // "_" is refused as a malformed request.
    [[nodiscard]] static Result<Resend> of(framework::http::Context& context);

    // When the key already answered: its first outcome (same body) or IDEMPOTENCY_KEY_REUSED on
    // `idempotency_key` (another body). Nothing: run the action.
    [[nodiscard]] std::optional<framework::http::Response>
    earlier_answer(framework::http::Context& context) const;

    // Stores `outcome` of the order under the key in the action's own transaction.
    [[nodiscard]] actions::BeforeCommit remember(Outcome outcome) const;

    // The answer for an action that failed: when a request with this key committed in between (a
    // duplicate that raced this one), its outcome; otherwise the failure's own answer.
    [[nodiscard]] framework::http::Response answer_failure(framework::http::Context& context,
                                                           const Failure& failure) const;

  private:
    std::optional<std::string> key_;
    std::string fingerprint_;
    std::int64_t business_id_ = 0;
};

// Work for an order action's own transaction: `first` (the key remembered, say), then the session
// as answer_outcome() with `outcome` will leave it, so the request takes the write lock once.
[[nodiscard]] actions::BeforeCommit with_session(framework::http::Context& context, Outcome outcome,
                                                 actions::BeforeCommit first = {});

// Flashes each of `outcome`'s values and goes back to the previous page.
[[nodiscard]] framework::http::Response answer_outcome(framework::http::Context& context,
                                                       const boost::json::object& outcome);

} // namespace bilumo::app::handlers::common
