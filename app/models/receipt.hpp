#pragma once

#include "app/models/business.hpp"
#include "app/models/order.hpp"
#include "app/models/outlet.hpp"
#include "app/models/payment.hpp"

#include <boost/json/object.hpp>

#include <optional>

namespace bilumo::app::models {

// The payment a receipt shows: none when the outlet keeps payment details off its receipts;
// otherwise the latest (highest id) succeeded or refunded payment of the order, or none. The
// order's payments must be loaded; unloaded payments count as none.
[[nodiscard]] std::optional<Payment> receipt_payment(const Order& order, const Outlet& outlet);

// The public receipt's page form: what the customer may see of the business, the outlet, the
// order and its lines, and the shown payment (null when none). Nothing else of the business
// (ids, tokens, staff) is in it, since anyone holding the link can read it. The order's items
// must be loaded.
[[nodiscard]] boost::json::object receipt_json(const Business& business, const Outlet& outlet,
                                               const Order& order);

} // namespace bilumo::app::models
