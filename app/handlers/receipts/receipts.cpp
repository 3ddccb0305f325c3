/*
 * Shows a receipt to whoever holds its token, without asking for a sign-in or permission. A token
 * that is missing, too short or unknown ends in the same not-found answer, so the reply does not
 * reveal which case applied.
 */
#include "app/handlers/receipts/receipts.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/models/order_queries.hpp"
#include "app/models/receipt.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/page/render.hpp"
#include "framework/text/text.hpp"

#include <string>

namespace bilumo::app::handlers::receipts {

namespace http = framework::http;
namespace page = framework::page;
using bilumo::framework::database::Connection;

namespace {

// Receipt tokens are long random strings; anything shorter is not worth a lookup, and refusing it
// early keeps short guesses from probing the table.
constexpr std::size_t kMinTokenLength = 16;

http::Response not_found(http::Context& context) {
    return bootstrap::answer_failure(
        context, Failure::not_found(std::string(support::errors::kReceiptNotFound)));
}

} // namespace

http::Response show(http::Context& context) {
    const auto token = context.param("token");
    // Counts characters, not bytes: 15 are refused here, 16 go on to the lookup.
    if (!token || framework::text::char_count(*token) < kMinTokenLength) {
        return not_found(context);
    }
    auto found = services::app(context).database.snapshot(
        [&](Connection& c) { return models::find_receipt(c, *token); });
    if (!found) return bootstrap::answer_failure(context, found.error());
    if (!*found) return not_found(context);

    // These names refer into `found`, which therefore has to stay alive until the props are built.
    const auto& [order, outlet, business] = **found;
    page::Head head;
    head.robots = "noindex, nofollow";
    return page::render(
        context, "Receipt",
        {{"locale", business.locale}, {"receipt", models::receipt_json(business, outlet, order)}},
        std::move(head));
}

} // namespace bilumo::app::handlers::receipts
