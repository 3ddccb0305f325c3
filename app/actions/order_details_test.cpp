/*
 * Checks how customer and delivery corrections are normalised, stored, announced and refused.
 * Orders are laid out directly through the stores, which announces nothing, so every recorded
 * announcement comes from the action under test. Table-driven cases cover the text rules, and the
 * remaining tests cover saves that change nothing and orders that must be refused. Stored values
 * are read back with a fresh load instead of being taken from the action's result.
 */
#include "app/actions/order_details.hpp"

#include "app/actions/order_change_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bilumo::app::actions {
namespace {

using models::OrderStatus;
using models::OrderType;
using order_change_fixture::data_of;

using OptionalText = std::optional<std::string>;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class OrderDetailsTest : public order_change_fixture::OrderChangeTest {};

TEST_F(OrderDetailsTest, TheCustomerIsStoredTrimmedAndNormalised) {
    struct Case {
        const char* name;
        CustomerChange change;
        OptionalText stored_name;
        OptionalText stored_whatsapp;
    };
    // The first three numbers are one number written in three ways and must be stored alike. The
    // last case has neither 0 nor 62 in front and still gets the 62, while its blank name shows
    // that name and number are handled independently.
    const Case cases[] = {
        {"local number with hyphens", {" Budi ", "0812-3456-7890"}, "Budi", "6281234567890"},
        {"international with plus", {"Budi", "+62 812 3456 7890"}, "Budi", "6281234567890"},
        {"international with 00", {"Budi", "0062 812 3456 7890"}, "Budi", "6281234567890"},
        {"empty number", {"Budi", ""}, "Budi", std::nullopt},
        {"no number", {"Budi", std::nullopt}, "Budi", std::nullopt},
        {"blank name", {"   ", "812345678"}, std::nullopt, "62812345678"},
    };
    std::size_t announced = 0;
    for (const auto& c : cases) {
        models::Order order = place({OrderStatus::completed});
        pay(order.id, 45000); // paid and completed orders are corrected all the same
        // Loads the order again so that the action receives it with the payment just recorded.
        auto saved = change_customer(*database_, listeners(), load(order.id), c.change);
        ASSERT_TRUE(saved) << c.name << ": " << saved.error().message();
        ++announced;
        const models::Order after = load(order.id);
        EXPECT_EQ(after.customer_name, c.stored_name) << c.name;
        EXPECT_EQ(after.customer_whatsapp, c.stored_whatsapp) << c.name;
        EXPECT_TRUE(after.events->empty()) << c.name << ": no audit event";
    }
    // Asked for once after the loop, since the server keeps all events: six cases must give six
    // announcements.
    const auto sent = published();
    ASSERT_EQ(sent.size(), announced);
    EXPECT_EQ(sent.back().at("name").as_string(), "OrderUpdated");
    EXPECT_EQ(sent.back().at("socket_id").as_string(), order_change_fixture::kOwnSocket);
    // `numbers_` starts at 100 and rises by one before each order, so the last event must name
    // order 106.
    EXPECT_EQ(data_of(sent.back()).at("number").as_int64(), numbers_);
}

TEST_F(OrderDetailsTest, DeliveryDetailsAreCleanedAndThePlateSpaced) {
    struct Case {
        const char* name;
        DeliveryChange change;
        OptionalText ref;
        OptionalText driver_name;
        OptionalText driver_plate;
    };
    // Letters and digits are split into groups and put in capitals, whether typed together, with
    // hyphens or with spaces. Five digits do not fit the plate pattern, so that text is kept.
    const Case cases[] = {
        {"usual plate",
         {" GF-123 ", "  Budi   Santoso\t", "b1234xyz"},
         "GF-123",
         "Budi Santoso",
         "B 1234 XYZ"},
        {"plate with hyphens", {"GF-124", "Budi", "ab-12-c"}, "GF-124", "Budi", "AB 12 C"},
        {"plate without suffix", {"GF-125", "Budi", "dk 1"}, "GF-125", "Budi", "DK 1"},
        {"five digits stay as typed", {"GF-126", "Budi", "B 12345"}, "GF-126", "Budi", "B 12345"},
        {"punctuation only", {"", " ", "-.-"}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The type must be given, because place() makes a takeaway order by default and the action
        // would refuse it.
        const models::Order order = place({OrderStatus::new_}, OrderType::delivery);
        auto saved = change_delivery(*database_, listeners(), order, c.change);
        ASSERT_TRUE(saved) << c.name << ": " << saved.error().message();
        const models::Order after = load(order.id);
        EXPECT_EQ(after.delivery_ref, c.ref) << c.name;
        EXPECT_EQ(after.driver_name, c.driver_name) << c.name;
        EXPECT_EQ(after.driver_plate, c.driver_plate) << c.name;
    }
}

TEST_F(OrderDetailsTest, UnchangedDetailsWriteNothingButAreStillAnnounced) {
    const models::Order order = place({OrderStatus::new_}, OrderType::delivery);
    ASSERT_TRUE(change_delivery(*database_, listeners(), order, {"GF-1", "Budi", "b 1 a"}));
    const models::Order first = load(order.id);
    // Moves the clock so that a write would be visible: had the next save touched the row, its
    // updated_at would be 60 seconds later than in `first`.
    database_.clock().advance(std::chrono::seconds(60));

    // The same values as typed differently: nothing differs once normalised.
    ASSERT_TRUE(change_delivery(*database_, listeners(), first, {" GF-1", "Budi ", "B1A"}));
    EXPECT_EQ(load(order.id).updated_at, first.updated_at);

    // `first` still matches the stored row, as the save before wrote nothing. Now the plate
    // differs, so updated_at moves to the current time.
    ASSERT_TRUE(change_delivery(*database_, listeners(), first, {"GF-1", "Budi", "B 2 A"}));
    const models::Order changed = load(order.id);
    EXPECT_EQ(changed.driver_plate, "B 2 A");
    EXPECT_EQ(changed.updated_at, database_.clock().now());
    // One announcement for each of the three successful saves, including the one that wrote
    // nothing.
    EXPECT_EQ(published().size(), 3u);
}

TEST_F(OrderDetailsTest, RefusalsOfCancelledAndNonDeliveryOrders) {
    const models::Order takeaway = place({OrderStatus::new_}, OrderType::takeaway);
    const models::Order seen = place({OrderStatus::new_}, OrderType::delivery);
    // Cancelled after the screen loaded it: the stored order decides.
    exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(seen.id));

    // Refused on the caller's copy already, since the type there is takeaway.
    auto not_delivery = change_delivery(*database_, listeners(), takeaway, {"GF-1", "", ""});
    ASSERT_FALSE(not_delivery);
    EXPECT_EQ(not_delivery.error().field, "delivery");
    EXPECT_EQ(not_delivery.error().code, "NOT_DELIVERY");

    // `seen` still says new, so the first check lets it pass; the refusal comes from the second
    // check, on the row read inside the transaction.
    auto delivery = change_delivery(*database_, listeners(), seen, {"GF-1", "", ""});
    ASSERT_FALSE(delivery);
    EXPECT_EQ(delivery.error().field, "delivery");
    EXPECT_EQ(delivery.error().code, "ORDER_CANCELLED");

    auto customer = change_customer(*database_, listeners(), seen, {"Budi", std::nullopt});
    ASSERT_FALSE(customer);
    EXPECT_EQ(customer.error().field, "name");
    EXPECT_EQ(customer.error().code, "ORDER_CANCELLED");

    // The refused saves must leave no trace: both columns are still empty, and nothing was
    // announced because the routine returns before it reaches that step.
    EXPECT_FALSE(load(seen.id).customer_name);
    EXPECT_FALSE(load(seen.id).delivery_ref);
    EXPECT_TRUE(published().empty());
}

} // namespace
} // namespace bilumo::app::actions
