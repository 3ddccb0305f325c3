/*
 * Runs the category actions against the fixture's database and compares the names and sort_order
 * values that the listing gives afterwards. Refusals are checked together with the order they must
 * leave untouched. A second business is seeded where ownership matters, and raw SQL is used to
 * attach items, to empty the table between cases and to make a single write fail.
 */
#include "app/actions/categories.hpp"

#include "app/models/category_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::CategoryColor;
using models::store_fixture::must;

// GoogleTest builds a new fixture object for each test, so the constructor seeds a business of its
// own for every one of them.
class CategoriesTest : public models::store_fixture::StoreTest {
  protected:
    CategoriesTest() { business_ = seed_business().id; }

    // A `business` of 0 stands for the fixture's own. Categories start as teal, so the later
    // change to rose is visible.
    models::Category add(const std::string& name, std::int64_t business = 0) {
        return must(add_category(*database_, business != 0 ? business : business_,
                                 {name, CategoryColor::teal}));
    }
    std::vector<models::Category> listed() {
        auto connection = read();
        return must(models::categories_of(*connection, business_));
    }
    // Keeps the sequence of the listing, so one comparison covers both the numbers and the order
    // in which the rows come back.
    std::vector<std::pair<std::string, int>> order() {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& category : listed()) out.emplace_back(category.name, category.sort_order);
        return out;
    }
    // The delete rule depends only on an item pointing to the category; the name, price and times
    // are filler that no assertion reads.
    void add_item(std::int64_t category_id) {
        exec("INSERT INTO items (business_id, category_id, name, price, created_at, updated_at)"
             " VALUES (" +
             std::to_string(business_) + ", " + std::to_string(category_id) +
             ", 'Kopi Susu', 18000, '2026-12-01 08:00:00', '2026-12-01 08:00:00')");
    }
    std::int64_t business_ = 0;
};

using Order = std::vector<std::pair<std::string, int>>;

// Coffee sees a count of 0 and Food a count of 1. Deleting Coffee brings the count back to 1,
// which Snacks then takes.
TEST_F(CategoriesTest, NewCategoriesTakeTheCountBeforeThemAsSortOrder) {
    const auto coffee = add("Coffee");
    add("Food");
    EXPECT_EQ(coffee.sort_order, 0);
    ASSERT_TRUE(delete_category(*database_, business_, coffee.id));
    const auto snacks = add("Snacks");
    // Food and Snacks now share 1; the listing falls back to id.
    EXPECT_EQ(snacks.sort_order, 1);
    EXPECT_EQ(order(), (Order{{"Food", 1}, {"Snacks", 1}}));
}

TEST_F(CategoriesTest, ChangeKeepsTheSortOrderAndStaysInsideTheBusiness) {
    add("Coffee");
    const auto food = add("Food");
    auto changed =
        change_category(*database_, business_, food.id, {"Makanan", CategoryColor::rose});
    ASSERT_TRUE(changed) << changed.error().message();
    EXPECT_EQ(changed->name, "Makanan");
    EXPECT_EQ(changed->color, CategoryColor::rose);
    EXPECT_EQ(changed->sort_order, 1);

    // The id exists, but under the first business. Both calls must answer not found, and the order
    // at the end shows that neither touched the row.
    const auto other = seed_business("Warung Lain").id;
    auto foreign = change_category(*database_, other, food.id, {"X", CategoryColor::blue});
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind, Failure::Kind::not_found);
    auto removed = delete_category(*database_, other, food.id);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind, Failure::Kind::not_found);
    EXPECT_EQ(order(), (Order{{"Coffee", 0}, {"Makanan", 1}}));
}

TEST_F(CategoriesTest, ACategoryWithItemsIsNotDeletedUntilTheyLeave) {
    const auto coffee = add("Coffee");
    const auto food = add("Food");
    add_item(coffee.id);
    auto refused = delete_category(*database_, business_, coffee.id);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Failure::Kind::refused);
    EXPECT_EQ(refused.error().field, "category");
    EXPECT_EQ(refused.error().code, "CATEGORY_NOT_EMPTY");
    EXPECT_EQ(listed().size(), 2u);

    // Has no WHERE because the table holds just the one item; moving it leaves Coffee empty.
    exec("UPDATE items SET category_id = " + std::to_string(food.id));
    auto removed = delete_category(*database_, business_, coffee.id);
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_EQ(removed->name, "Coffee");
    // Food stays at 1: a delete does not close the gap it leaves.
    EXPECT_EQ(order(), (Order{{"Food", 1}}));
}

TEST_F(CategoriesTest, Reorder) {
    const auto other = seed_business("Warung Lain").id;
    const auto foreign = add("Theirs", other);
    // The ids are given as names because real ids exist only once the loop has inserted the rows.
    // For a refused case `after` is the starting order.
    struct Case {
        const char* name;
        std::vector<std::string> ids; // names, or "foreign" / "missing"
        bool refused;
        Order after;
    };
    const Case cases[] = {
        {"another business's id", {"C", "foreign", "A"}, true, {{"A", 0}, {"B", 1}, {"C", 2}}},
        {"an id that does not exist", {"missing", "B"}, true, {{"A", 0}, {"B", 1}, {"C", 2}}},
        {"a repeated id", {"B", "B", "A"}, true, {{"A", 0}, {"B", 1}, {"C", 2}}},
        {"all of them", {"C", "A", "B"}, false, {{"C", 0}, {"A", 1}, {"B", 2}}},
        // Only the named ones are renumbered; C keeps its 2 and sorts after B by id.
        {"some of them", {"B", "A"}, false, {{"B", 0}, {"A", 1}, {"C", 2}}},
    };
    for (const auto& c : cases) {
        // Emptying the business brings its count back to 0, so A, B and C are numbered 0, 1 and 2
        // in every case. The other business's category is outside the WHERE and survives.
        exec("DELETE FROM categories WHERE business_id = " + std::to_string(business_));
        std::map<std::string, std::int64_t> id{{"foreign", foreign.id}, {"missing", 999999}};
        for (const char* name : {"A", "B", "C"}) id[name] = add(name).id;
        std::vector<std::int64_t> ids;
        // at() throws on a name missing from the map, so a typo in the table fails the test
        // instead of passing on an id of 0.
        for (const auto& name : c.ids) ids.push_back(id.at(name));

        auto result = reorder_categories(*database_, business_, ids);
        if (c.refused) {
            // Has to be ASSERT, since the next lines read the error, which a successful result
            // does not have.
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().field, "ids") << c.name;
            EXPECT_EQ(result.error().code, "CATEGORY_NOT_FOUND") << c.name;
        } else {
            EXPECT_TRUE(result) << c.name << ": " << result.error().message();
        }
        EXPECT_EQ(order(), c.after) << c.name;
    }
    // The first case lists the foreign category at position 1. Its number still being 0 shows that
    // the refusal came before any write reached it.
    auto connection = read();
    EXPECT_EQ(must(models::categories_of(*connection, other))[0].sort_order, 0);
}

TEST_F(CategoriesTest, AFailedReorderWriteLeavesNoPartialOrder) {
    const auto a = add("A");
    const auto b = add("B");
    // B is renumbered first, then the write of A fails: B's new number must go with it.
    exec("CREATE TRIGGER refuse_a BEFORE UPDATE OF sort_order ON categories"
         " WHEN NEW.id = " +
         std::to_string(a.id) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // B must come first. With A in front, nothing would have been written when the trigger fires,
    // and the test would say nothing about undoing earlier writes.
    auto result = reorder_categories(*database_, business_, std::vector<std::int64_t>{b.id, a.id});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Failure::Kind::internal);
    EXPECT_EQ(order(), (Order{{"A", 0}, {"B", 1}}));
}

} // namespace
} // namespace bilumo::app::actions
