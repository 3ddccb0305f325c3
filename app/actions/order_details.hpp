#pragma once

#include "app/actions/before_commit.hpp"
#include "app/events/announce.hpp"
#include "app/models/order.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <optional>
#include <string>

namespace bilumo::app::actions {

// The customer as the orders screen sends it, texts as typed (lengths already checked).
struct CustomerChange {
    std::string name;
    std::optional<std::string> whatsapp;
};

// The delivery details as the orders screen sends them, texts as typed (lengths already checked).
struct DeliveryChange {
    std::string ref;
    std::string driver_name;
    std::string driver_plate;
};

// Sets the order's customer: the name trimmed, the WhatsApp number normalised (none when empty
// or not valid), each none when empty. Only columns that change are written; OrderUpdated is
// announced to `listeners` after the commit in any case. Writes no audit event and ignores the
// payment status. Returns the order as stored after, without relations; `before_commit` runs in
// the same transaction with it. Refusal: `name` ORDER_CANCELLED.
[[nodiscard]] Result<models::Order> change_customer(bilumo::framework::database::Database& database,
                                                    const events::Listeners& listeners,
                                                    const models::Order& order,
                                                    const CustomerChange& change,
                                                    const BeforeCommit& before_commit = {});

// Sets a delivery order's marketplace code and driver's name (cleaned of extra white space) and
// plate (normalised), each none when empty. Writes and announces as change_customer. Refusals:
// `delivery` ORDER_CANCELLED, `delivery` NOT_DELIVERY.
[[nodiscard]] Result<models::Order> change_delivery(bilumo::framework::database::Database& database,
                                                    const events::Listeners& listeners,
                                                    const models::Order& order,
                                                    const DeliveryChange& change,
                                                    const BeforeCommit& before_commit = {});

} // namespace bilumo::app::actions
