/*
 * Checks the JSON of a modifier group by growing one object in stages: first its plain fields,
 * then a count with options, then linked items. The first two stages compare the whole serialised
 * text, so member order is checked as well as the values.
 */
#include "app/models/modifier_group.hpp"

#include "app/models/item.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <memory>

namespace bilumo::app::models {
namespace {

TEST(ModifierGroupJson, CountBeforeRelationsOnlyWhenRequested) {
    ModifierGroup group;
    group.id = 31;
    group.business_id = 1;
    group.name = "Topping";
    group.min_select = 1;
    group.max_select = 3;
    group.sort_order = 2;
    group.created_at = time::from_stored("2026-01-15 03:00:00");
    group.updated_at = time::from_stored("2026-01-15 03:00:00");
    // Left without its closing brace, so the first check can add just the brace and the second can
    // append further members to the same text.
    const std::string fields =
        R"({"id":31,"business_id":1,"name":"Topping","min_select":1,"max_select":3,)"
        R"("sort_order":2,"created_at":"2026-01-15T03:00:00Z",)"
        R"("updated_at":"2026-01-15T03:00:00Z")";
    EXPECT_EQ(boost::json::serialize(to_json(group)), fields + "}");

    group.items_count = 4;
    group.options.emplace();
    group.options->push_back(ModifierOption{41, 31, "Boba", 5000, 0});
    EXPECT_EQ(
        boost::json::serialize(to_json(group)),
        fields +
            R"(,"items_count":4,)"
            R"("options":[{"id":41,"modifier_group_id":31,"name":"Boba","price_delta":5000,"sort_order":0}]})");

    auto linked = std::make_shared<std::vector<Item>>(1);
    (*linked)[0].id = 11;
    group.items = linked;
    // Compares only the nested id, which keeps this check independent of the other members an item
    // writes.
    EXPECT_EQ(to_json(group).at("items").as_array().at(0).as_object().at("id"), 11);
}

} // namespace
} // namespace bilumo::app::models
