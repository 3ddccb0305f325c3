#pragma once

// Test support for the tests of the actions that change a placed order: a migrated database with
// one business and outlet, orders laid out directly through the stores, and a publisher whose
// announcements a stand-in broadcast server records.

#include "app/events/announce.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/models/store_test_fixture.hpp"
#include "app/support/lifecycle/lifecycle.hpp"
#include "framework/broadcast/publisher.hpp"
#include "tests/support/recording_broadcast.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace bilumo::app::actions::order_change_fixture {

using models::store_fixture::must;

// The socket id the acting terminal's requests carry.
inline constexpr const char* kOwnSocket = "123.456";

// Inserts an order of 45,000 numbered `number` at the outlet, whose rounds 1, 2, ...
// have these statuses; its status and completed_at follow from them as after the last move.
// Returns the stored row, without relations.
inline Result<models::Order> lay_out_order(bilumo::framework::database::Transaction& transaction,
                                           const models::Outlet& outlet, std::int32_t number,
                                           const std::vector<models::OrderStatus>& rounds,
                                           models::OrderType type) {
    std::vector<models::OrderRound> stored_rounds;
    for (models::OrderStatus status : rounds) {
        models::OrderRound round;
        round.number = static_cast<std::int32_t>(stored_rounds.size()) + 1;
        round.status = status;
        round.created_by_name = "Dewi";
        stored_rounds.push_back(round);
    }
    const auto derived =
        support::lifecycle::order_status_from_rounds(stored_rounds, transaction.now());
    models::Order order;
    order.business_id = outlet.business_id;
    order.outlet_id = outlet.id;
    order.number = number;
    order.business_date = models::outlet_today(outlet, transaction.now());
    order.type = type;
    order.source_name = "Walk-in";
    order.status = derived.status;
    order.completed_at = derived.completed_at;
    order.subtotal = 45000;
    order.total = 45000;
    order.receipt_token = "token-" + std::to_string(outlet.id) + "-" + std::to_string(number);
    order.created_by_name = "Dewi";
    auto inserted = models::insert_order(transaction, order);
    if (!inserted) return inserted;
    for (models::OrderRound round : stored_rounds) {
        round.order_id = inserted->id;
        if (auto added = models::insert_order_round(transaction, round); !added)
            return added.error();
    }
    return inserted;
}

class OrderChangeTest : public models::store_fixture::StoreTest {
  protected:
    OrderChangeTest() : publisher_(publisher_options(broadcast_.port())) {}

    // An order of the outlet whose rounds 1, 2, ... have these statuses (see lay_out_order).
    models::Order place(const std::vector<models::OrderStatus>& rounds,
                        models::OrderType type = models::OrderType::takeaway) {
        auto transaction = must(database_->begin());
        const models::Order stored =
            must(lay_out_order(transaction, outlet_, ++numbers_, rounds, type));
        must(transaction.commit());
        return load(stored.id);
    }

    // A payment of the order as recorded at the register.
    void pay(std::int64_t order_id, std::int64_t amount,
             models::PaymentRecordStatus status = models::PaymentRecordStatus::succeeded) {
        models::Payment payment;
        payment.order_id = order_id;
        payment.method = models::PaymentMethod::cash;
        payment.amount = amount;
        payment.status = status;
        payment.recorded_by_name = "Dewi";
        write([&](auto& tx) { return models::insert_payment(tx, payment); });
    }

    // The order as a request reads it: among the outlet's orders, with details.
    models::Order load(std::int64_t order_id) {
        auto found = must(models::find_outlet_order_with_details(*read(), outlet_.id, order_id));
        if (!found) ADD_FAILURE() << "order " << order_id << " not found";
        return found.value_or(models::Order{});
    }

    // Announcements of the acting terminal (which names its own socket).
    events::Listeners listeners() { return {publisher_, kOwnSocket, {}}; }

    // Everything announced so far, once the publisher has sent it.
    std::vector<boost::json::object> published() {
        EXPECT_TRUE(publisher_.flush(std::chrono::seconds(5)));
        return broadcast_.events();
    }

    static framework::broadcast::PublisherOptions publisher_options(std::uint16_t port) {
        framework::broadcast::PublisherOptions options;
        options.port = port;
        options.application = {"bilumo", "bilumo", "secret"};
        options.log = [](std::string_view) {};
        return options;
    }

    models::Business business_ = seed_business();
    models::Outlet outlet_ = seed_outlet(business_.id, "Pusat");
    tests::RecordingBroadcastServer broadcast_;
    framework::broadcast::Publisher publisher_;
    std::int32_t numbers_ = 100;
};

// The payload of a recorded announcement.
inline boost::json::object data_of(const boost::json::object& published) {
    return boost::json::parse(published.at("data").as_string()).as_object();
}

} // namespace bilumo::app::actions::order_change_fixture
