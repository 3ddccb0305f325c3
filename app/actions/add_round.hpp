#pragma once

#include "app/actions/before_commit.hpp"
#include "app/actions/order_lines.hpp"
#include "app/events/announce.hpp"
#include "app/models/order.hpp"
#include "app/models/outlet.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace bilumo::app::actions {

// An order has at most this many rounds, the first included.
inline constexpr std::size_t kMaxRounds = 20;

// Adds a round of lines to an open bill (the order as the request loaded it, with details) at the
// outlet. The whole order is repriced with its own stored discount and rates, never the outlet's
// current ones. Refusals, in order: ORDER_CANCELLED and ALREADY_PAID on `order`; TOO_MANY_ROUNDS
// and TOO_MANY_LINES on `items`; the line and pricing codes on `items`; PRICE_CHANGED on
// `expected_total`; STATUS_CHANGED on `order` when another terminal added a round first.
// ItemsAdded is announced after the commit. Returns the order with details as it now stands.
// `before_commit` joins the transaction.
[[nodiscard]] Result<models::Order> add_round(bilumo::framework::database::Database& database,
                                              const events::Listeners& listeners,
                                              const models::Outlet& outlet, models::Order order,
                                              const std::vector<LineInput>& lines,
                                              std::int64_t expected_total, const std::string& actor,
                                              const BeforeCommit& before_commit = {});

} // namespace bilumo::app::actions
