#include "app/actions/order_numbering.hpp"

#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::store_fixture::must;

constexpr std::chrono::year_month_day kDay{std::chrono::year{2026}, std::chrono::January,
                                           std::chrono::day{15}};

class OrderNumberingTest : public models::store_fixture::StoreTest {
  protected:
    OrderNumberingTest() : outlet_(seed_outlet(seed_business().id, "Pusat")) {}

    // Orders of the day numbered low..high, except `skip`.
    void take(std::int64_t low, std::int64_t high, std::int64_t skip = 0) {
        exec("WITH RECURSIVE n(v) AS (SELECT " + std::to_string(low) +
             " UNION ALL SELECT v + 1"
             " FROM n WHERE v < " +
             std::to_string(high) +
             ")"
             " INSERT INTO orders (business_id, outlet_id, number, business_date, type,"
             " source_name, status, payment_status, subtotal, total, receipt_token,"
             " created_by_name) SELECT " +
             std::to_string(outlet_.business_id) + ", " + std::to_string(outlet_.id) +
             ", v, '2026-01-15', 'takeaway', 'Walk-in', 'new',"
             " 'unpaid', 0, 0, 'token-' || v, 'Dewi' FROM n WHERE v <> " +
             std::to_string(skip));
    }

    // Numbers one order; the picker answers `low` (or 0 for an index), recording each range.
    std::int64_t number(bool random) {
        models::Outlet outlet = outlet_;
        outlet.random_order_numbers = random;
        const NumberPicker pick = [this](std::int64_t low, std::int64_t high) {
            asked_.emplace_back(low, high);
            return low;
        };
        return write([&](auto& tx) { return number_order(tx, outlet, kDay, pick); });
    }

    models::Outlet outlet_;
    std::vector<std::pair<std::int64_t, std::int64_t>> asked_;
};

TEST_F(OrderNumberingTest, RandomNumbersFindTheLastFreeOneAndMoveOnOnceARangeIsFull) {
    // Every draw lands on a taken number, so only the exhaustive search can find the free one.
    take(100, 999, 537);
    EXPECT_EQ(number(true), 537);
    EXPECT_EQ(asked_.back(), (std::pair<std::int64_t, std::int64_t>{0, 0}));

    take(537, 537);
    take(1000, 1000);
    asked_.clear();
    EXPECT_EQ(number(true), 1001);
    // Once three digits are known to be full, the next order starts at four without a probe.
    asked_.clear();
    take(1001, 1001);
    EXPECT_EQ(number(true), 1002);
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.front(), (std::pair<std::int64_t, std::int64_t>{1000, 9999}));
}

TEST_F(OrderNumberingTest, SequentialNumbersSkipTakenOnesAndKeepCounting) {
    take(2, 3);
    EXPECT_EQ(number(false), 1);
    EXPECT_EQ(number(false), 4);
    take(6, 6);
    EXPECT_EQ(number(false), 5);
    EXPECT_EQ(number(false), 7);
    EXPECT_TRUE(asked_.empty());
}

} // namespace
} // namespace bilumo::app::actions
