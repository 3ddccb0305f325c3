/*
 * Exercises adding, changing and deleting modifier groups against a real test database. The tests
 * call an action and then read the tables back, so they check what was stored as well as what was
 * returned. Most setup goes through the add action itself, with raw SQL for rows it cannot make:
 * categories, items, links and a trigger that forces a failure.
 */
#include "app/actions/modifier_groups.hpp"

#include "app/models/modifier_group_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::store_fixture::must;

// name, price_delta, sort_order of each stored option, in order.
using Options = std::vector<std::tuple<std::string, std::int64_t, int>>;

// Gives each test a seeded business and short helpers around the actions and the store. The
// business is seeded in the constructor body, which runs after the member's initial 0 has been
// set, so the id is not overwritten.
class ModifierGroupsTest : public models::store_fixture::StoreTest {
  protected:
    ModifierGroupsTest() { business_ = seed_business().id; }

    // A valid group with three new options, whose missing ids mean that each is inserted. It is
    // built afresh on each call, so a test may alter its copy.
    static ModifierGroupInput sugar() {
        return {
            "Sugar",
            1,
            1,
            {{std::nullopt, "Normal", 0}, {std::nullopt, "Less", 0}, {std::nullopt, "None", 0}}};
    }
    // A `business` of 0 stands for the seeded one.
    models::ModifierGroup add(ModifierGroupInput input, std::int64_t business = 0) {
        return must(add_modifier_group(*database_, business != 0 ? business : business_, input));
    }
    // Reads after the action has returned, so the result shows the rows that remain rather than
    // the action's own copy.
    std::vector<models::ModifierOption> stored_options(std::int64_t group_id) {
        auto connection = read();
        return must(models::ordered_options(*connection, group_id));
    }
    // Leaves out the ids, which the database assigns, so whole lists can be compared with
    // literals; tests that care about identity use stored_options.
    Options options_of(std::int64_t group_id) {
        Options out;
        for (const auto& option : stored_options(group_id))
            out.emplace_back(option.name, option.price_delta, option.sort_order);
        return out;
    }
    // Returns the first column of the first row, so it serves for any query that yields one
    // integer, not just COUNT.
    std::int64_t count(const std::string& sql) {
        auto connection = read();
        auto statement = must(connection->query(sql));
        must(statement.step());
        return statement.column_int64(0);
    }
    std::int64_t business_ = 0;
};

TEST_F(ModifierGroupsTest, AddGoesLastWithItsOptionsInOrder) {
    const auto first = add(sugar());
    // "Egg" carries the id of the first group's "Normal". The new group has no such option, so the
    // id is ignored and a row is inserted.
    const auto second =
        add({"Toppings",
             0,
             2,
             {{std::nullopt, "Cheese", 5000}, {first.options->front().id, "Egg", 4000}}});
    EXPECT_EQ(first.sort_order, 0);
    EXPECT_EQ(second.sort_order, 1);
    EXPECT_EQ(second.min_select, 0);
    EXPECT_EQ(second.max_select, 2);
    // An id of another group's option makes a new option and leaves that one alone.
    EXPECT_EQ(options_of(second.id), (Options{{"Cheese", 5000, 0}, {"Egg", 4000, 1}}));
    EXPECT_EQ(options_of(first.id), (Options{{"Normal", 0, 0}, {"Less", 0, 1}, {"None", 0, 2}}));
}

TEST_F(ModifierGroupsTest, ChangeSynchronisesOptionsById) {
    const auto group = add(sugar());
    const auto other = add({"Ice", 0, 1, {{std::nullopt, "Less ice", 0}}});
    const auto& old = *group.options; // Normal, Less, None
    // Traced through the loop: "None" and "Regular" reuse the ids of old[2] and old[0]; "Extra"
    // has no id, "Stolen" names an option outside this group and "Twin" repeats an id already
    // taken, so these three are inserted. Positions 0 to 4 become the sort_order.
    ModifierGroupInput input{"Sugar level",
                             0,
                             2,
                             {{old[2].id, "None", 0},
                              {std::nullopt, "Extra", 2000},
                              {old[0].id, "Regular", 1000},
                              {other.options->front().id, "Stolen", 0},
                              // A second claim on the same option makes a new one.
                              {old[0].id, "Twin", 0}}};
    auto changed = change_modifier_group(*database_, business_, group.id, input);
    ASSERT_TRUE(changed) << changed.error().message();
    EXPECT_EQ(changed->name, "Sugar level");
    EXPECT_EQ(changed->sort_order, 0);
    EXPECT_EQ(changed->max_select, 2);

    auto stored = stored_options(group.id);
    EXPECT_EQ(options_of(group.id), (Options{{"None", 0, 0},
                                             {"Extra", 2000, 1},
                                             {"Regular", 1000, 2},
                                             {"Stolen", 0, 3},
                                             {"Twin", 0, 4}}));
    ASSERT_EQ(stored.size(), 5u);
    // Ids prove that these rows were updated in place; deleting and inserting them again would
    // give the same names and prices.
    EXPECT_EQ(stored[0].id, old[2].id);
    EXPECT_EQ(stored[2].id, old[0].id);
    EXPECT_NE(stored[4].id, old[0].id);
    // "Less" was not sent, so it is gone; the other group is untouched.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM modifier_options WHERE id = " + std::to_string(old[1].id)), 0);
    EXPECT_EQ(options_of(other.id), (Options{{"Less ice", 0, 0}}));
}

TEST_F(ModifierGroupsTest, AFailedSaveRollsBackTheGroupRowToo) {
    const auto group = add(sugar());
    // Makes the database itself refuse one option by name, so the failure comes midway, after
    // earlier writes of the same save have succeeded.
    exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON modifier_options WHEN NEW.name = 'Boom'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto input = sugar();
    input.name = "Renamed";
    // "Kept" comes before "Boom" on purpose: by the time the insert fails, the group has been
    // renamed and "Normal" updated to "Kept". Both must be undone, which the two checks on stored
    // rows confirm.
    input.options = {{group.options->front().id, "Kept", 0}, {std::nullopt, "Boom", 0}};
    auto changed = change_modifier_group(*database_, business_, group.id, input);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind, Failure::Kind::internal);
    EXPECT_EQ(count("SELECT COUNT(*) FROM modifier_groups WHERE name = 'Sugar'"), 1);
    EXPECT_EQ(options_of(group.id), (Options{{"Normal", 0, 0}, {"Less", 0, 1}, {"None", 0, 2}}));

    // The same failure while adding: the group row is inserted before its options, so a count
    // still at 1 shows that this row was discarded too.
    input.name = "Another";
    EXPECT_FALSE(add_modifier_group(*database_, business_, input));
    EXPECT_EQ(count("SELECT COUNT(*) FROM modifier_groups"), 1);
}

TEST_F(ModifierGroupsTest, DeleteTakesOptionsAndLinksButLeavesItems) {
    const auto group = add(sugar());
    const auto kept = add({"Ice", 0, 1, {{std::nullopt, "Less ice", 0}}});
    exec("INSERT INTO categories (business_id, name, color) VALUES (" + std::to_string(business_) +
         ", 'Coffee', 'teal')");
    exec("INSERT INTO items (business_id, category_id, name, price) SELECT business_id, id,"
         " 'Kopi Susu', 18000 FROM categories");
    // The join has no condition, so it pairs the one item with both groups and makes two links.
    // One must go with the deleted group and the other must stay.
    exec("INSERT INTO item_modifier_group (item_id, modifier_group_id) SELECT items.id, "
         "modifier_groups.id FROM items, modifier_groups");

    // The attempts from another business come first, while the group still exists, so not_found
    // can only be due to the ownership check.
    const auto other = seed_business("Warung Lain").id;
    auto foreign = delete_modifier_group(*database_, other, group.id);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind, Failure::Kind::not_found);
    auto foreign_change = change_modifier_group(*database_, other, group.id, sugar());
    ASSERT_FALSE(foreign_change);
    EXPECT_EQ(foreign_change.error().kind, Failure::Kind::not_found);

    auto removed = delete_modifier_group(*database_, business_, group.id);
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_EQ(removed->name, "Sugar");
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM modifier_options WHERE modifier_group_id = " +
                    std::to_string(group.id)),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM item_modifier_group"), 1);
    // Here the helper fetches an id rather than a count: the link that is left must be the one to
    // the other group.
    EXPECT_EQ(count("SELECT modifier_group_id FROM item_modifier_group"), kept.id);
}

} // namespace
} // namespace bilumo::app::actions
