/*
 * Checks that a business's categories come back in display order with their colour, and that item
 * counts are filled in only on request. Each test starts from a seeded business; rows go in
 * through the fixture's write() and are queried back through read().
 */
#include "app/models/category_store.hpp"

#include "app/models/item_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class CategoryStore : public store_fixture::StoreTest {
  protected:
    Category add(const std::string& name, CategoryColor color, std::int32_t sort_order) {
        Category category;
        category.business_id = business_.id;
        category.name = name;
        category.color = color;
        category.sort_order = sort_order;
        return write([&](auto& tx) { return insert_category(tx, category); });
    }
    // gtest builds a new fixture object for each test, so seed_business() runs again before each
    // body, once the StoreTest base is constructed.
    Business business_ = seed_business();
};

TEST_F(CategoryStore, DisplayOrderColorsAndItemCounts) {
    Category drinks = add("Minuman", CategoryColor::teal, 1);
    Category food = add("Makanan", CategoryColor::rose, 0);
    // Shares sort_order 1 with Minuman, so their order rests on the tie-break: the one inserted
    // first leads, although Kosong comes first by name.
    Category empty = add("Kosong", CategoryColor::slate, 1);
    for (int i = 0; i < 2; ++i) {
        Item item;
        item.business_id = business_.id;
        item.category_id = drinks.id;
        item.name = "Es " + std::to_string(i);
        write([&](auto& tx) { return insert_item(tx, item); });
    }

    std::vector<Category> categories = must(categories_of(*read(), business_.id));
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].id, food.id);
    EXPECT_EQ(categories[1].id, drinks.id);
    EXPECT_EQ(categories[2].id, empty.id);
    EXPECT_EQ(categories[1].color, CategoryColor::teal);
    EXPECT_FALSE(categories[0].items_count.has_value());

    must(load_items_count(*read(), categories));
    // A category without items must get 0, not stay unset.
    EXPECT_EQ(categories[0].items_count, 0);
    EXPECT_EQ(categories[1].items_count, 2);
    EXPECT_EQ(categories[2].items_count, 0);
}

} // namespace
} // namespace bilumo::app::models
