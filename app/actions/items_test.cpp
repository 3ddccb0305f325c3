/*
 * Tests the item actions against a real database and a photo store in a temporary folder, so both
 * rows and files can be checked. The fixture seeds two businesses, each with a category, and one
 * outlet; the second business supplies the foreign ids that must be refused or left alone. A test
 * usually starts from input(), changes the fields it is about, runs an action, and then reads the
 * result back through stored(), count() or file_of() instead of relying on the returned item
 * alone.
 */
#include "app/actions/items.hpp"

#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/store_test_fixture.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace bilumo::app::actions {
namespace {

namespace fs = std::filesystem;
using models::store_fixture::must;

// Sample photo contents. The save passes bytes and extension on as given, so the extension comes
// from PhotoUpload and is not worked out from these bytes.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "png body";

// Gives each test its own seeded rows and photo folder, with helpers to add more and to read back
// what was saved.
class ItemsTest : public models::store_fixture::StoreTest {
  protected:
    ItemsTest() {
        business_ = seed_business().id;
        other_business_ = seed_business("Warung Lain").id;
        outlet_ = seed_outlet(business_, "Pusat").id;
        category_ = add_category(business_, "Kopi");
        other_category_ = add_category(other_business_, "Teh");
    }

    std::int64_t add_category(std::int64_t business, const std::string& name) {
        models::Category category;
        category.business_id = business;
        category.name = name;
        return write([&](auto& tx) { return models::insert_category(tx, category); }).id;
    }
    std::int64_t add_group(std::int64_t business, const std::string& name) {
        models::ModifierGroup group;
        group.business_id = business;
        group.name = name;
        return write([&](auto& tx) { return models::insert_modifier_group(tx, group); }).id;
    }

    // A valid form for the first business, with no groups and no photo. The price of 18000 counts
    // only while the variant list is empty.
    ItemInput input(std::vector<VariantInput> variants = {}) const {
        ItemInput in;
        in.category_id = category_;
        in.name = "Es Kopi Susu";
        in.price = 18000;
        in.variants = std::move(variants);
        return in;
    }

    // Loads the item with its variants and groups as the editor would, so a test sees what was
    // written and not what the action returned. Throws when the item is gone, since there is
    // nothing to dereference.
    models::Item stored(std::int64_t id) {
        auto connection = read();
        auto item = must(models::editor_item(*connection, business_, id));
        if (!item) throw std::runtime_error("item gone");
        return *item;
    }
    // For queries that give one row with a number in the first column; only that value is read.
    std::int64_t count(const std::string& sql) {
        auto connection = read();
        auto statement = must(connection->query(sql));
        must(statement.step());
        return statement.column_int64(0);
    }
    // Stored paths are relative to the store's root, as in "menu/" followed by the file name.
    fs::path file_of(const std::string& stored_path) const { return store_.root() / stored_path; }

    // Must stay above store_: members are built in the order they are declared, and store_ takes
    // its root from this folder. They are destroyed in reverse, so the folder also outlasts the
    // store.
    tests::TempFolder folder_{"items-action"};
    framework::storage::PublicStore store_{framework::storage::public_root(folder_.path())};
    std::int64_t business_ = 0, other_business_ = 0, outlet_ = 0;
    std::int64_t category_ = 0, other_category_ = 0;
};

TEST_F(ItemsTest, VariantsSetThePriceToTheCheapestAndKeepTheirOrder) {
    // The cheapest variant stands in the middle, so neither taking the first nor taking the last
    // would give 15000.
    ItemInput in = input({{std::nullopt, "Regular", 18000},
                          {std::nullopt, "Small", 15000},
                          {std::nullopt, "Large", 22000}});
    in.price = -5; // not looked at with variants
    auto item = create_item(*database_, store_, business_, in);
    ASSERT_TRUE(item) << item.error().message();
    EXPECT_EQ(item->price, 15000);
    EXPECT_EQ(item->sort_order, 0);

    // Regular stays first although Small is cheaper: the price is derived from the variants, but
    // their order is the form's.
    const auto saved = stored(item->id);
    ASSERT_EQ(saved.variants->size(), 3u);
    EXPECT_EQ((*saved.variants)[0].name, "Regular");
    EXPECT_EQ((*saved.variants)[2].name, "Large");
    EXPECT_EQ((*saved.variants)[2].sort_order, 2);

    // Without variants the form's price is the price.
    auto plain = create_item(*database_, store_, business_, input());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->price, 18000);
}

TEST_F(ItemsTest, UpdateMatchesVariantsByIdAndNeverTouchesAnotherItemsVariant) {
    auto first = must(create_item(
        *database_, store_, business_,
        input(
            {{std::nullopt, "S", 10000}, {std::nullopt, "M", 12000}, {std::nullopt, "L", 14000}})));
    auto other =
        must(create_item(*database_, store_, business_, input({{std::nullopt, "Other", 9000}})));
    // Copies of the variants with their ids, to compare with the rows after the update.
    const auto s = (*first.variants)[0], m = (*first.variants)[1];
    const auto foreign = (*other.variants)[0];

    // L dropped, M moved first and repriced, S kept, the other item's variant id reused.
    auto updated =
        update_item(*database_, store_, business_, first.id,
                    input({{m.id, "M", 11000}, {s.id, "S", 10000}, {foreign.id, "XL", 16000}}));
    ASSERT_TRUE(updated) << updated.error().message();
    // The least of 11000, 10000 and 16000. It belongs to S, which is now second in the list.
    EXPECT_EQ(updated->price, 10000);

    const auto saved = *stored(first.id).variants;
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].id, m.id);
    EXPECT_EQ(saved[0].price, 11000);
    EXPECT_EQ(saved[1].id, s.id);
    EXPECT_EQ(saved[1].sort_order, 1);
    // The foreign id matched no variant of this item, so XL was inserted under an id of its own.
    EXPECT_NE(saved[2].id, foreign.id);
    EXPECT_EQ(saved[2].name, "XL");
    EXPECT_EQ((*stored(other.id).variants)[0].name, "Other");
    // Three variants of the first item and one of the other; L would make five if it had not been
    // deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM item_variants"), 4);

    // No variants left: all deleted, the form's price applies again.
    auto plain = update_item(*database_, store_, business_, first.id, input());
    ASSERT_TRUE(plain);
    // With no variants the price falls back to the 18000 of input(), not to the earlier minimum of
    // 10000.
    EXPECT_EQ(plain->price, 18000);
    EXPECT_TRUE(stored(first.id).variants->empty());
}

TEST_F(ItemsTest, GroupLinksFollowTheListAndItsOrder) {
    const auto a = add_group(business_, "Gula"), b = add_group(business_, "Es"),
               c = add_group(business_, "Topping");
    ItemInput in = input();
    in.modifier_group_ids = {a, b};
    auto item = must(create_item(*database_, store_, business_, in));
    // Group a is dropped, c takes position 0 and b stays at position 1, so one update covers
    // removing, adding and keeping a link.
    in.modifier_group_ids = {c, b};
    ASSERT_TRUE(update_item(*database_, store_, business_, item.id, in));

    const auto groups = *stored(item.id).modifier_groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, c);
    EXPECT_EQ(groups[1].id, b);
    // Needs no item id in the query, because b is linked to a single item here.
    EXPECT_EQ(count("SELECT sort_order FROM item_modifier_group WHERE modifier_group_id = " +
                    std::to_string(b)),
              1);
}

TEST_F(ItemsTest, CategoryAndGroupsMustBelongToTheBusiness) {
    const auto own = add_group(business_, "Gula");
    const auto foreign = add_group(other_business_, "Asing");
    struct Case {
        const char* name;
        std::int64_t category;
        std::vector<std::int64_t> groups;
        const char* field;
        const char* code;
    };
    // The group cases pair an owned id with a bad one, so a list that is only partly valid has to
    // be refused as a whole.
    const Case cases[] = {
        {"foreign category", other_category_, {}, "category_id", "CATEGORY_NOT_FOUND"},
        {"missing category", 999999, {}, "category_id", "CATEGORY_NOT_FOUND"},
        {"foreign group", category_, {own, foreign}, "modifier_group_ids", "INVALID_MODIFIER"},
        {"missing group", category_, {own, 999999}, "modifier_group_ids", "INVALID_MODIFIER"},
    };
    for (const auto& c : cases) {
        ItemInput in = input();
        in.category_id = c.category;
        in.modifier_group_ids = c.groups;
        // Every case carries a photo, so that the missing folder checked below proves something: a
        // save that stored first would have created it.
        in.photo = PhotoUpload{"jpg", kJpeg};
        auto refused = create_item(*database_, store_, business_, in);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().field, c.field) << c.name;
        EXPECT_EQ(refused.error().code, c.code) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 0);
    // Refused before the photo was written.
    EXPECT_FALSE(fs::exists(store_.root() / "menu"));

    auto item = must(create_item(*database_, store_, business_, input()));
    // The form's category is foreign to the other business too. Not found, instead of a refusal
    // for the category, shows that the item is looked up first.
    EXPECT_EQ(update_item(*database_, store_, other_business_, item.id, input()).error().kind,
              Failure::Kind::not_found);
}

TEST_F(ItemsTest, PhotoIsStoredReplacedAndRemovedWithItsFile) {
    ItemInput in = input();
    in.photo = PhotoUpload{"jpg", kJpeg};
    auto item = must(create_item(*database_, store_, business_, in));
    ASSERT_TRUE(item.photo_path);
    const std::string first = *item.photo_path;
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // path starts with "menu/".
    EXPECT_EQ(first.rfind("menu/", 0), 0u);
    EXPECT_TRUE(fs::exists(file_of(first)));

    // Saving without a photo keeps it.
    auto kept = must(update_item(*database_, store_, business_, item.id, input()));
    // The form has neither a photo nor remove_photo set, which means no change.
    EXPECT_EQ(kept.photo_path, first);

    // A new photo wins over remove_photo, and the old file goes.
    in.photo = PhotoUpload{"png", kPng};
    // Both are set on purpose; save_item looks at remove_photo only when there is no upload.
    in.remove_photo = true;
    auto replaced = must(update_item(*database_, store_, business_, item.id, in));
    ASSERT_TRUE(replaced.photo_path);
    EXPECT_NE(*replaced.photo_path, first);
    EXPECT_TRUE(replaced.photo_path->ends_with(".png"));
    // The old file is deleted by a callback that runs after the commit, so it is gone by the time
    // update_item has returned.
    EXPECT_FALSE(fs::exists(file_of(first)));
    EXPECT_TRUE(fs::exists(file_of(*replaced.photo_path)));

    ItemInput removing = input();
    removing.remove_photo = true;
    auto removed = must(update_item(*database_, store_, business_, item.id, removing));
    EXPECT_FALSE(removed.photo_path);
    // Removing clears the path in the row and deletes the file as well.
    EXPECT_FALSE(fs::exists(file_of(*replaced.photo_path)));
}

TEST_F(ItemsTest, AStoreThatCannotWriteFailsTheSaveWithNothingWritten) {
    // A file where the store's folder should be.
    fs::create_directories(store_.root());
    // The root has to exist first, since opening a stream does not create folders. The temporary
    // stream closes at the end of the statement, so the file is in place before the save.
    std::ofstream(store_.root() / "menu") << "in the way";
    ItemInput in = input();
    in.photo = PhotoUpload{"jpg", kJpeg};
    auto failed = create_item(*database_, store_, business_, in);
    ASSERT_FALSE(failed);
    // An internal failure and not a refusal: nothing in the form was wrong.
    EXPECT_EQ(failed.error().kind, Failure::Kind::internal);
    // The photo is stored before the item is inserted, so the failure comes before any row is
    // written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM items"), 0);
}

TEST_F(ItemsTest, DeleteRemovesTheItemItsRowsAndItsPhotoButNotPastOrderLines) {
    const auto group = add_group(business_, "Gula");
    ItemInput in = input({{std::nullopt, "S", 10000}});
    in.modifier_group_ids = {group};
    in.photo = PhotoUpload{"jpg", kJpeg};
    auto item = must(create_item(*database_, store_, business_, in));
    // Puts a row into sold_out_items, so that the check for that table below is not met by a table
    // that was empty all along.
    must(set_sold_out(*database_, business_, outlet_, item.id, true));
    // The order is written straight into the tables, so the test does not depend on the code that
    // places orders.
    exec("INSERT INTO orders (business_id, outlet_id, number, business_date, type, source_name,"
         " status, payment_status, subtotal, total, receipt_token, created_by_name) VALUES (" +
         std::to_string(business_) + ", " + std::to_string(outlet_) +
         ", 1, '2026-01-15', 'takeaway', 'Walk-in', 'new', 'unpaid', 10000, 10000, 'tok', 'K')");
    // The inner SELECT can stand for the order's id because there is exactly one order.
    exec("INSERT INTO order_items (order_id, item_id, item_name, variant_id, variant_name,"
         " unit_price, quantity, line_total, modifiers) VALUES ((SELECT id FROM orders), " +
         std::to_string(item.id) + ", 'Es Kopi Susu', " + std::to_string((*item.variants)[0].id) +
         ", 'S', 10000, 1, 10000, '[]')");

    // Tried first by the wrong business; the delete that follows succeeds only because this one
    // left the item in place.
    EXPECT_EQ(delete_item(*database_, store_, other_business_, item.id).error().kind,
              Failure::Kind::not_found);
    auto deleted = delete_item(*database_, store_, business_, item.id);
    ASSERT_TRUE(deleted) << deleted.error().message();
    EXPECT_EQ(deleted->name, "Es Kopi Susu");
    EXPECT_FALSE(fs::exists(file_of(*item.photo_path)));
    // The action deletes just the item, and the rows that hang on it have to go with it.
    for (const char* table : {"items", "item_variants", "item_modifier_group", "sold_out_items"}) {
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    // The past line keeps the name it was sold under, while its references to the deleted item and
    // variant become null.
    EXPECT_EQ(count("SELECT COUNT(*) FROM order_items WHERE item_name = 'Es Kopi Susu'"
                    " AND item_id IS NULL AND variant_id IS NULL"),
              1);
}

TEST_F(ItemsTest, SoldOutIsPerOutletAndRepeatingChangesNothing) {
    const auto second = seed_outlet(business_, "Cabang").id;
    auto item = must(create_item(*database_, store_, business_, input()));
    ASSERT_TRUE(set_sold_out(*database_, business_, outlet_, item.id, true));
    // The second call has to succeed as well, without adding a second row.
    ASSERT_TRUE(set_sold_out(*database_, business_, outlet_, item.id, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sold_out_items"), 1);

    {
        // The block lets go of the read connection before the writes that follow.
        auto connection = read();
        auto here = must(models::menu_list_items(*connection, business_, outlet_));
        auto there = must(models::menu_list_items(*connection, business_, second));
        EXPECT_TRUE(here.at(0).sold_out);
        // The mark belongs to a pair of outlet and item, so the second outlet still sells it.
        EXPECT_FALSE(there.at(0).sold_out);
    }

    ASSERT_TRUE(set_sold_out(*database_, business_, outlet_, item.id, false));
    // Making an item available that already is succeeds and deletes nothing.
    ASSERT_TRUE(set_sold_out(*database_, business_, outlet_, item.id, false));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sold_out_items"), 0);
    // The item exists, but it is looked up under the other business, so the call ends before any
    // mark is written.
    EXPECT_EQ(set_sold_out(*database_, other_business_, outlet_, item.id, true).error().kind,
              Failure::Kind::not_found);
}

} // namespace
} // namespace bilumo::app::actions
