#pragma once

#include "app/actions/before_commit.hpp"
#include "app/events/announce.hpp"
#include "app/models/order.hpp"
#include "app/models/payment.hpp"
#include "framework/database/database.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::actions {

// Refusals of a payment are reported on this field, for a later payment and one taken with a new
// order alike.
inline constexpr std::string_view kPaymentField = "payment";

// A payment as the register sends it.
struct PaymentInput {
    std::string method;
    std::string method_detail;
    std::int64_t amount = 0;
    std::optional<std::int64_t> amount_received;
    std::string reference;
};

// Records a payment for the whole outstanding amount inside the caller's transaction: the payment
// row, the order marked paid only while it is still unpaid in the database, and the audit event.
// `order` must carry its payments; on success it also carries the new payment, payment status and
// paid_at. Refusals on `payment`: ORDER_CANCELLED, ALREADY_PAID, then the codes of
// payment_problem; and, when the bill changed after it was read, ALREADY_PAID (paid meanwhile),
// ORDER_CANCELLED (cancelled meanwhile) or AMOUNT_MISMATCH (a round was added meanwhile). Neither
// commits nor announces.
[[nodiscard]] Result<models::Payment>
record_payment(bilumo::framework::database::Transaction& transaction, models::Order& order,
               const PaymentInput& input, const std::string& actor);

// A later payment of an open bill (the order as the request loaded it, with details), in one
// transaction, announcing OrderUpdated after the commit. Returns the order with its new payment,
// event and payment status. `before_commit` joins the transaction.
[[nodiscard]] Result<models::Order> pay_order(bilumo::framework::database::Database& database,
                                              const events::Listeners& listeners,
                                              models::Order order, const PaymentInput& input,
                                              const std::string& actor,
                                              const BeforeCommit& before_commit = {});

} // namespace bilumo::app::actions
