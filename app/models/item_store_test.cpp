/*
 * Exercises the item store's queries against a seeded business, through the fixture's write, read
 * and exec helpers. The constructor inserts a category and two items tied on sort_order, and the
 * helpers add variants, groups, options and links by id, so a parent row has to be stored before
 * its children. Each test writes its rows first, then reads them back and compares ordered lists
 * of names, so a wrong order fails just as a missing row does.
 */
#include "app/models/item_store.hpp"

#include "app/models/category_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <string>
#include <vector>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

// A small menu: two items in one category, three groups with options, linked in a chosen order.
class ItemStore : public store_fixture::StoreTest {
  protected:
    // business_ is already seeded by its member initializer when this body runs, and the category
    // must be stored before add_item reads category_.id. Latte and Teh share sort_order 0, so
    // their relative order in the tests rests on Latte being inserted first and getting the lower
    // id.
    ItemStore() {
        Category category;
        category.business_id = business_.id;
        category.name = "Kopi";
        category_ = write([&](auto& tx) { return insert_category(tx, category); });
        latte_ = add_item("Latte", 0);
        tea_ = add_item("Teh", 0);
    }

    // Returns the stored row rather than the local item, because callers need the id assigned on
    // insert.
    Item add_item(const std::string& name, std::int32_t sort_order, bool active = true) {
        Item item;
        item.business_id = business_.id;
        item.category_id = category_.id;
        item.name = name;
        item.price = 18000;
        item.sort_order = sort_order;
        item.is_active = active;
        return write([&](auto& tx) { return insert_item(tx, item); });
    }
    ItemVariant add_variant(std::int64_t item_id, const std::string& name,
                            std::int32_t sort_order) {
        // The leading 0 only fills the id field.
        ItemVariant variant{0, item_id, name, 20000, sort_order};
        return write([&](auto& tx) { return insert_item_variant(tx, variant); });
    }
    ModifierGroup add_group(const std::string& name) {
        ModifierGroup group;
        group.business_id = business_.id;
        group.name = name;
        return write([&](auto& tx) { return insert_modifier_group(tx, group); });
    }
    ModifierOption add_option(std::int64_t group_id, const std::string& name,
                              std::int32_t sort_order) {
        ModifierOption option{0, group_id, name, 1000, sort_order};
        return write([&](auto& tx) { return insert_modifier_option(tx, option); });
    }
    void link(const Item& item, const ModifierGroup& group, int sort_order) {
        // Written as raw SQL so that a test picks each link's sort_order itself;
        // replace_modifier_links would derive it from the position in its list.
        exec("INSERT INTO item_modifier_group (item_id, modifier_group_id, sort_order) VALUES (" +
             std::to_string(item.id) + ", " + std::to_string(group.id) + ", " +
             std::to_string(sort_order) + ")");
    }

    Business business_ = seed_business();
    Category category_;
    Item latte_;
    Item tea_;
};

// Copies the names out, so the result stays valid after a temporary vector passed in is gone.
template <class Record> std::vector<std::string> names(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const Record& record : records) out.push_back(record.name);
    return out;
}

using Names = std::vector<std::string>;

TEST_F(ItemStore, VariantsBySortOrderThenId) {
    add_variant(latte_.id, "Large", 1);
    add_variant(latte_.id, "Small", 0);
    add_variant(latte_.id, "Medium", 1); // same position as Large: the later id comes after
    // A variant on the other item shows up in the wrong list if the query or the grouping mixes
    // items.
    add_variant(tea_.id, "Jumbo", 0);
    EXPECT_EQ(names(must(ordered_variants(*read(), latte_.id))),
              (Names{"Small", "Large", "Medium"}));

    Item no_variants = add_item("Air", 0);
    std::vector<Item> items{latte_, tea_, no_variants};
    // One call covers three cases: several variants, a single one and none.
    must(load_variants(*read(), items));
    EXPECT_EQ(names(*items[0].variants), (Names{"Small", "Large", "Medium"}));
    EXPECT_EQ(names(*items[1].variants), (Names{"Jumbo"}));
    ASSERT_TRUE(items[2].variants.has_value()); // loaded, and empty
    EXPECT_TRUE(items[2].variants->empty());
}

TEST_F(ItemStore, GroupsInLinkOrderWithOrderedOptions) {
    ModifierGroup sugar = add_group("Gula");
    ModifierGroup ice = add_group("Es");
    ModifierGroup topping = add_group("Topping");
    add_option(sugar.id, "Normal", 1);
    add_option(sugar.id, "Less", 0);
    add_option(topping.id, "Boba", 0);
    // Links are inserted as 2, 0, 1, so reading them in insertion order would give Topping, Gula,
    // Es and fail.
    link(latte_, topping, 2);
    link(latte_, sugar, 0);
    link(latte_, ice, 1);
    link(tea_, sugar, 0);

    EXPECT_EQ(names(must(groups_in_item_order(*read(), latte_.id))),
              (Names{"Gula", "Es", "Topping"}));
    EXPECT_EQ(names(must(ordered_options(*read(), sugar.id))), (Names{"Less", "Normal"}));

    std::vector<Item> items{latte_, tea_};
    must(load_modifier_groups(*read(), items, /*with_options=*/true));
    ASSERT_TRUE(items[0].modifier_groups.has_value());
    EXPECT_EQ(names(*items[0].modifier_groups), (Names{"Gula", "Es", "Topping"}));
    EXPECT_EQ(names(*(*items[0].modifier_groups)[0].options), (Names{"Less", "Normal"}));
    // Es has no options, yet its list must be present and empty; an absent list would mean the
    // options were not loaded.
    EXPECT_TRUE((*items[0].modifier_groups)[1].options->empty());
    // A group shared by two items carries its options on both.
    EXPECT_EQ(names(*(*items[1].modifier_groups)[0].options), (Names{"Less", "Normal"}));

    // Loads again into the same items: the groups must be replaced, since options kept from the
    // first load would still have a value here.
    must(load_modifier_groups(*read(), items, /*with_options=*/false));
    EXPECT_FALSE((*items[0].modifier_groups)[0].options.has_value());

    std::vector<ModifierGroup> groups = must(modifier_groups_of(*read(), business_.id));
    // Counts linked items per group: Gula is linked to both items, Es and Topping to Latte alone.
    must(load_items_count(*read(), groups));
    EXPECT_EQ(groups[0].items_count, 2); // Gula
    EXPECT_EQ(groups[1].items_count, 1);
    EXPECT_EQ(groups[2].items_count, 1);
}

TEST_F(ItemStore, SoldOutIdsOfOneOutletOnly) {
    Outlet here = seed_outlet(business_.id, "Pusat");
    Outlet there = seed_outlet(business_.id, "Cabang");
    // The marks are crossed, Teh at the first outlet and Latte at the second, so ignoring the
    // outlet would mark both items.
    exec("INSERT INTO sold_out_items (outlet_id, item_id) VALUES (" + std::to_string(here.id) +
         ", " + std::to_string(tea_.id) + "), (" + std::to_string(there.id) + ", " +
         std::to_string(latte_.id) + ")");

    std::vector<Item> items = must(items_of(*read(), business_.id, /*active_only=*/true));
    mark_sold_out(items, must(sold_out_item_ids(*read(), here.id)));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].sold_out); // Latte: sold out only elsewhere
    EXPECT_TRUE(items[1].sold_out);
    // An outlet id without marks yields an empty set, not an error.
    EXPECT_TRUE(must(sold_out_item_ids(*read(), 9999)).empty());
}

TEST_F(ItemStore, ItemsOfTheBusinessInMenuOrder) {
    // Both new items sit at -1, ahead of the two at 0. Hidden is inserted first, so it wins the
    // tie by id when inactive items are included.
    add_item("Hidden", -1, /*active=*/false);
    add_item("First", -1);
    EXPECT_EQ(names(must(items_of(*read(), business_.id, true))), (Names{"First", "Latte", "Teh"}));
    EXPECT_EQ(names(must(items_of(*read(), business_.id, false))),
              (Names{"Hidden", "First", "Latte", "Teh"}));

    Item moved = latte_;
    moved.photo_path = "menu/latte.jpg";
    moved.description = "Susu segar";
    // The outer dereference opens the optional that update_item returns, which is empty when the
    // item's row is missing.
    moved = *write([&](auto& tx) { return update_item(tx, moved); });
    // Comparing the JSON checks every serialized field at once, so the row returned by the update
    // must match a fresh read, timestamps included.
    EXPECT_EQ(boost::json::serialize(to_json(moved)),
              boost::json::serialize(to_json(*must(find_item(*read(), latte_.id)))));
    EXPECT_EQ(to_json(moved).at("photo_url"), "/storage/menu/latte.jpg");
}

} // namespace
} // namespace bilumo::app::models
