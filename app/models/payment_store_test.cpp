/*
 * Checks that a stored payment comes back with the provider default filled in and its unset
 * amounts still empty. The business, outlet and order are created first, because the payment
 * refers to an order.
 */
#include "app/models/payment_store.hpp"

#include "app/models/order_store.hpp"
#include "app/models/store_test_fixture.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class PaymentStore : public store_fixture::StoreTest {};

TEST_F(PaymentStore, EmptyProviderIsStoredAsManualAndOptionalAmountsStayNull) {
    Business business = seed_business();
    Outlet outlet = seed_outlet(business.id, "Pusat");
    Order order;
    order.business_id = business.id;
    order.outlet_id = outlet.id;
    order.number = 1;
    order.business_date = *time::parse_date("2026-01-15");
    order.source_name = "Walk-in";
    order.receipt_token = "tok";
    order.created_by_name = "Dewi";
    // Replaced by the stored order, because the payment below needs the id given on insert.
    order = write([&](auto& tx) { return insert_order(tx, order); });

    Payment card;
    card.order_id = order.id;
    card.method = PaymentMethod::card;
    card.method_detail = "debit";
    card.amount = 45000;
    card.recorded_by_name = "Dewi";
    card.paid_at = database_.clock().now();
    Payment stored = write([&](auto& tx) { return insert_payment(tx, card); });
    EXPECT_EQ(stored.provider, "manual");
    EXPECT_EQ(stored.method, PaymentMethod::card);
    EXPECT_EQ(stored.status, PaymentRecordStatus::succeeded);
    // Nothing was set for these two on the card payment, so they must come back as none and not as
    // 0.
    EXPECT_FALSE(stored.amount_received.has_value());
    EXPECT_FALSE(stored.change_amount.has_value());
    EXPECT_EQ(stored.paid_at, database_.clock().now());

    // card never received the stored id, so this inserts a second payment; a provider that is set
    // must win over the default.
    card.provider = "midtrans";
    EXPECT_EQ(write([&](auto& tx) { return insert_payment(tx, card); }).provider, "midtrans");
}

} // namespace
} // namespace bilumo::app::models
