/*
 * Pins the exact JSON of an item, including key order and the difference between a relation that
 * is not loaded and one that is loaded but empty, and checks how sold-out marks are applied. It
 * works on records built in memory, without a database. The JSON tests start from one sample item
 * and change only the fields they are about.
 */
#include "app/models/item.hpp"

#include "app/models/category.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <memory>

namespace bilumo::app::models {
namespace {

// Description, sort_order, is_active and the relations keep their defaults, which the expected
// text below spells out; changing a default breaks these strings.
Item latte() {
    Item item;
    item.id = 11;
    item.business_id = 1;
    item.category_id = 2;
    item.name = "Es Kopi Susu";
    item.price = 18000;
    item.created_at = time::from_stored("2026-01-15 03:00:00");
    item.updated_at = time::from_stored("2026-01-15 03:00:00");
    return item;
}

// The expected text is split where photo_url goes, so each case can insert its own value. The tail
// ends in a comma because sold_out follows it.
const std::string kLatteHead =
    R"({"id":11,"business_id":1,"category_id":2,"name":"Es Kopi Susu","description":"",)";
const std::string kLatteTail =
    R"("price":18000,"sort_order":0,"is_active":true,)"
    R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z",)";

TEST(ItemJson, PhotoUrlFromTheStoredPath) {
    struct Case {
        std::optional<std::string> path;
        const char* photo_url;
    };
    // An empty path counts as no photo and gives null, just like an absent one, instead of a bare
    // "/storage/".
    for (const Case& c : {Case{"menu/abc.jpg", R"("/storage/menu/abc.jpg")"},
                          Case{std::nullopt, "null"}, Case{"", "null"}}) {
        Item item = latte();
        item.photo_path = c.path;
        EXPECT_EQ(boost::json::serialize(to_json(item)), kLatteHead + R"("photo_url":)" +
                                                             c.photo_url + "," + kLatteTail +
                                                             R"("sold_out":false})");
    }
}

TEST(ItemJson, RelationsInDeclaredOrderOnlyWhenLoaded) {
    Item item = latte();
    item.sold_out = true;
    // emplace marks the relation as loaded with an empty list; there is no vector to push into
    // before that.
    item.variants.emplace();
    item.variants->push_back(ItemVariant{21, 11, "Large", 22000, 1});
    ModifierGroup sugar;
    sugar.id = 31;
    sugar.business_id = 1;
    sugar.name = "Gula";
    sugar.options.emplace();
    sugar.options->push_back(ModifierOption{41, 31, "Less", 0, 0});
    item.modifier_groups.emplace();
    item.modifier_groups->push_back(sugar);
    EXPECT_EQ(
        boost::json::serialize(to_json(item)),
        kLatteHead + R"("photo_url":null,)" + kLatteTail + R"("sold_out":true,)" +
            R"("variants":[{"id":21,"item_id":11,"name":"Large","price":22000,"sort_order":1}],)"
            R"("modifier_groups":[{"id":31,"business_id":1,"name":"Gula","min_select":0,"max_select":1,)"
            R"("sort_order":0,"created_at":null,"updated_at":null,)"
            R"("options":[{"id":41,"modifier_group_id":31,"name":"Less","price_delta":0,"sort_order":0}]}]})");

    // The belongs-to side comes first, as declared.
    auto category = std::make_shared<Category>();
    category->id = 2;
    item.category = category;
    // The two relations are emptied differently: reset makes variants unloaded, so its key
    // disappears, while clear leaves modifier_groups loaded, so its key stays with an empty array.
    item.variants.reset();
    item.modifier_groups->clear();
    boost::json::object json = to_json(item);
    std::vector<std::string> keys;
    for (const auto& member : json) keys.emplace_back(member.key());
    // Stops the test before keys.end() - 3 could step in front of the first key.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"sold_out", "category", "modifier_groups"}));
    EXPECT_TRUE(json.at("modifier_groups").as_array().empty());
}

TEST(ItemRecord, MarkSoldOutSetsExactlyTheListedItems) {
    std::vector<Item> items{latte(), latte(), latte()};
    items[0].id = 1;
    items[1].id = 2;
    items[2].id = 3;
    items[2].sold_out = true; // stale mark from another outlet
    // Id 99 matches no item and has no effect. Item 3 is not listed, so its old mark must be
    // cleared, not just left alone.
    mark_sold_out(items, {2, 99});
    EXPECT_FALSE(items[0].sold_out);
    EXPECT_TRUE(items[1].sold_out);
    EXPECT_FALSE(items[2].sold_out);
}

} // namespace
} // namespace bilumo::app::models
