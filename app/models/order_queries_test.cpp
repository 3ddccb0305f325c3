/*
 * Tests the order reads on a seeded database for two properties: the number of SQL statements
 * stays fixed as rows are added, and child rows land in their own order in the right sequence. The
 * fixture seeds a business and an outlet, and its helpers write orders and menu items beneath
 * them. The tests then call the reads on connections taken after those writes, and one of them
 * counts statements through SQLite's trace hook.
 */
#include "app/models/order_queries.hpp"

#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

// Counts the statements SQLite starts on one connection while `work` runs, through its own trace
// hook, so the figure is what the database saw rather than what the code meant to do.
std::size_t statements_run(bilumo::framework::database::Connection& connection,
                           const std::function<void()>& work) {
    std::size_t count = 0;
    // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the
    // counter through the context pointer. The event fires each time a prepared statement starts
    // running, so one statement reused in a loop counts once per pass.
    sqlite3_trace_v2(
        connection.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void*) -> int {
            ++*static_cast<std::size_t*>(context);
            return 0;
        },
        &count);
    work();
    // Unhooks the callback before returning, because count is a local and the connection lives on;
    // a later statement would otherwise write through a dangling pointer.
    sqlite3_trace_v2(connection.handle(), 0, nullptr, nullptr);
    return count;
}

class OrderQueries : public store_fixture::StoreTest {
  protected:
    // `count` orders of today, each with two rounds of one line and one payment.
    void place_orders(int count, int first_number = 1) {
        // Numbers and receipt tokens both derive from first_number, and insert_order rejects a
        // repeat of either. A second call must start past the first: after place_orders(2) has
        // used 1 and 2, the next begins at 3.
        for (int i = 0; i < count; ++i) {
            // The return type is spelled out because the body returns both a bare error and a
            // Result<Order>, which could not be deduced as one type.
            write([&](auto& tx) -> Result<Order> {
                Order order;
                order.business_id = business_.id;
                order.outlet_id = outlet_.id;
                order.number = first_number + i;
                // Uses the fixture's clock, as the tests do when they work out today, so the reads
                // by date find these orders.
                order.business_date = outlet_today(outlet_, database_.clock().now());
                order.source_name = "Walk-in";
                // Matches the two lines of 10000 below and the single payment of 20000.
                order.subtotal = 20000;
                order.total = 20000;
                order.receipt_token = "token-" + std::to_string(first_number + i) + "-padding";
                order.created_by_name = "Dewi";
                auto stored = insert_order(tx, order);
                if (!stored) return stored;
                for (std::int32_t round = 1; round <= 2; ++round) {
                    OrderRound r;
                    r.order_id = stored->id;
                    r.number = round;
                    r.created_by_name = "Dewi";
                    if (auto added = insert_order_round(tx, r); !added) return added.error();
                    OrderItem line;
                    line.order_id = stored->id;
                    line.round = round;
                    line.item_name = "Kopi";
                    line.unit_price = 10000;
                    line.quantity = 1;
                    line.line_total = 10000;
                    if (auto added = insert_order_item(tx, line); !added) return added.error();
                }
                // Only a payment row is added; the order is not marked paid here, and the
                // statement count test relies on open_bills still listing it.
                Payment payment;
                payment.order_id = stored->id;
                payment.amount = 20000;
                payment.recorded_by_name = "Dewi";
                if (auto added = insert_payment(tx, payment); !added) return added.error();
                return stored;
            });
        }
    }

    // `count` active items, each with two variants and one group of two options.
    void add_menu(int count) {
        Category category;
        category.business_id = business_.id;
        category.name = "Minuman";
        const auto category_id = write([&](auto& tx) { return insert_category(tx, category); }).id;
        // Every item gets a group of its own, so groups, variants and options grow along with the
        // items: 22 items mean 22 groups, 44 variants and 44 options.
        for (int i = 0; i < count; ++i) {
            Item item;
            item.business_id = business_.id;
            item.category_id = category_id;
            item.name = "Item " + std::to_string(i);
            item.price = 5000;
            const auto item_id = write([&](auto& tx) { return insert_item(tx, item); }).id;
            ModifierGroup group;
            group.business_id = business_.id;
            group.name = "Gula " + std::to_string(i);
            const auto group_id =
                write([&](auto& tx) { return insert_modifier_group(tx, group); }).id;
            for (int v = 0; v < 2; ++v) {
                ItemVariant variant;
                variant.item_id = item_id;
                variant.name = "V" + std::to_string(v);
                variant.price = 5000;
                write([&](auto& tx) { return insert_item_variant(tx, variant); });
                ModifierOption option;
                option.modifier_group_id = group_id;
                option.name = "O" + std::to_string(v);
                write([&](auto& tx) { return insert_modifier_option(tx, option); });
            }
            // The link row needs both ids, so it is written after the item and the group are
            // stored.
            exec("INSERT INTO item_modifier_group (item_id, modifier_group_id) VALUES (" +
                 std::to_string(item_id) + ", " + std::to_string(group_id) + ")");
        }
    }

    // Must stay declared before outlet_: members are initialised in declaration order, and seeding
    // the outlet reads business_.id.
    Business business_ = seed_business();
    Outlet outlet_ = seed_outlet(business_.id, "Pusat");
};

TEST_F(OrderQueries, TheStatementCountDoesNotGrowWithTheNumberOfRows) {
    const auto today = outlet_today(outlet_, database_.clock().now());
    const std::vector<std::int64_t> outlets{outlet_.id};
    struct Read {
        const char* name;
        std::size_t statements;
        std::function<void(bilumo::framework::database::Connection&)> run;
    };
    // Each entry pairs a read with its exact statement count. The check for a non-empty result
    // keeps a low count from passing just because the read found nothing to load.
    const std::vector<Read> reads{
        {"open_bills", 5, [&](auto& c) { EXPECT_FALSE(must(open_bills(c, outlet_.id)).empty()); }},
        {"orders_of_day", 2,
         [&](auto& c) { EXPECT_FALSE(must(orders_of_day(c, outlet_.id, today)).empty()); }},
        {"kitchen_orders", 3,
         [&](auto& c) { EXPECT_FALSE(must(kitchen_orders(c, outlet_.id)).empty()); }},
        {"report_orders", 3,
         [&](auto& c) {
             EXPECT_FALSE(must(report_orders(c, business_.id, outlets, today)).empty());
         }},
        {"register_menu", 7,
         [&](auto& c) {
             EXPECT_FALSE(must(register_menu(c, business_.id, outlet_.id)).items.empty());
         }},
    };
    place_orders(2);
    add_menu(2);
    std::vector<std::size_t> few;
    {
        // The block ends this connection's use before more rows are written; the second
        // measurement takes a new one.
        auto connection = read();
        for (const auto& r : reads)
            few.push_back(statements_run(*connection, [&] { r.run(*connection); }));
    }
    place_orders(20, 3);
    add_menu(20);
    auto connection = read();
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const auto many = statements_run(*connection, [&] { reads[i].run(*connection); });
        // Checks the exact figure on little data, then the same figure on more. If orders_of_day
        // loaded lines order by order, it would run 1 + 2 = 3 statements for two orders and 1 + 22
        // = 23 for all of them, instead of 2 both times.
        EXPECT_EQ(few[i], reads[i].statements) << reads[i].name;
        EXPECT_EQ(many, few[i]) << reads[i].name;
    }
}

TEST_F(OrderQueries, ChildRowsReachTheirOwnOrderInRoundThenIdOrder) {
    place_orders(3);
    // A later round-1 line of the first order, with a higher id than its round-2 line.
    const auto first =
        must(orders_of_day(*read(), outlet_.id, outlet_today(outlet_, database_.clock().now())))
            .back();
    // Makes id order and round order disagree, which the rows from place_orders alone do not.
    write([&](auto& tx) {
        OrderItem line;
        line.order_id = first.id;
        line.round = 1;
        line.item_name = "Roti";
        line.quantity = 1;
        return insert_order_item(tx, line);
    });
    const auto orders = must(kitchen_orders(*read(), outlet_.id));
    ASSERT_EQ(orders.size(), 3u);
    // The order was taken from the end of a newest-first list, so it must lead this oldest-first
    // one.
    EXPECT_EQ(orders[0].id, first.id);
    ASSERT_EQ(orders[0].items->size(), 3u);
    // Sorting by id alone would give Kopi, Kopi, Roti. By round and then id, Roti moves between
    // the round 1 and round 2 Kopi lines.
    EXPECT_EQ((*orders[0].items)[1].item_name, "Roti");
    EXPECT_EQ((*orders[0].items)[2].round, 2);
    for (const auto& order : orders) {
        // The lines of all three orders come back from one query, so a grouping mistake would show
        // up as a foreign order_id.
        for (const auto& line : *order.items) EXPECT_EQ(line.order_id, order.id);
        ASSERT_EQ(order.rounds->size(), 2u);
        EXPECT_EQ((*order.rounds)[0].number, 1);
        // A payment row does exist for each order; no value here means the kitchen read did not
        // load it.
        EXPECT_FALSE(order.payments.has_value());
    }
}

} // namespace
} // namespace bilumo::app::models
