/*
 * Checks the JSON form of a category and the sorting of items by category position, all on values
 * built in memory. The small builders set only ids, and ids() reduces a sorted list to numbers
 * that compare in one step.
 */
#include "app/models/category.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace bilumo::app::models {
namespace {

TEST(CategoryJson, ItemsCountAndItemsOnlyWhenRequested) {
    Category category;
    category.id = 2;
    category.business_id = 1;
    category.name = "Kopi";
    category.color = CategoryColor::amber;
    category.sort_order = 1;
    category.created_at = time::from_stored("2026-01-15 03:00:00");
    // Left without its closing brace, so the same prefix can be finished with the brace alone or
    // with the optional members.
    const std::string fields =
        R"({"id":2,"business_id":1,"name":"Kopi","color":"amber","sort_order":1,)"
        R"("created_at":"2026-01-15T03:00:00Z","updated_at":null)";
    EXPECT_EQ(boost::json::serialize(to_json(category)), fields + "}");

    // Zero and an empty list count as present: they must be written as 0 and [], not left out.
    category.items_count = 0;
    category.items.emplace();
    EXPECT_EQ(boost::json::serialize(to_json(category)),
              fields + R"(,"items_count":0,"items":[]})");
}

Item item(std::int64_t id, std::int64_t category_id) {
    Item out;
    out.id = id;
    out.category_id = category_id;
    return out;
}

Category category_with_id(std::int64_t id) {
    Category out;
    out.id = id;
    return out;
}

std::vector<std::int64_t> ids(const std::vector<Item>& items) {
    std::vector<std::int64_t> out;
    for (const Item& i : items) out.push_back(i.id);
    return out;
}

TEST(SortByCategory, StableByCategoryPositionUnknownCountsAsFirst) {
    const std::int64_t kA = 100;
    const std::int64_t kB = 200;
    const std::int64_t kGone = 300; // not in the category list
    struct Case {
        const char* name;
        std::vector<Category> categories;
        std::vector<Item> items;
        std::vector<std::int64_t> expected;
    };
    // In the second case kB has position 0 and kA position 1. kGone counts as 0, so items 2 and 3
    // tie and keep their incoming order ahead of item 1, which gives 2, 3, 1.
    const Case cases[] = {
        {"B before A keeps incoming order within each",
         {category_with_id(kB), category_with_id(kA)},
         {item(1, kA), item(2, kB), item(3, kA), item(4, kB)},
         {2, 4, 1, 3}},
        {"unknown category sorts with the first position",
         {category_with_id(kB), category_with_id(kA)},
         {item(1, kA), item(2, kGone), item(3, kB)},
         {2, 3, 1}},
        {"no categories leaves the order alone",
         {},
         {item(3, kA), item(1, kB), item(2, kA)},
         {3, 1, 2}},
    };
    for (const Case& c : cases) {
        // The sort works in place and the table is const, so each case sorts its own copy.
        std::vector<Item> items = c.items;
        sort_by_category(items, c.categories);
        EXPECT_EQ(ids(items), c.expected) << c.name;
    }
}

} // namespace
} // namespace bilumo::app::models
