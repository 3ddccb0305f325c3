// Placing orders through the real HTTP stack: the stored rows, validation paths, the menu and
// pricing refusals, the immediate payment, numbering and the business date.
#include "framework/time/time_text.hpp"
#include "tests/support/recording_broadcast.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <regex>
#include <set>
#include <string>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// A small menu that covers the choices an order line can carry: a plain item, one with variants
// and one with modifier groups. The tests start from a valid order built by the helpers and change
// only what they are about.
class PlaceOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        coffee_ = shop_.item("Kopi Susu", 18000);
        tea_ = shop_.item("Es Teh", 9000);
        rice_ = shop_.item("Nasi Goreng", 20000);
        // Because rice has variants, a line must name one of them, or it is refused with
        // VARIANT_REQUIRED. The variant's price replaces the item's: Jumbo counts as 25,000, not
        // 20,000 + 25,000.
        large_ = shop_.variant(rice_, "Jumbo", 25000);
        regular_ = shop_.variant(rice_, "Biasa", 20000);
        // The two numbers are the fewest and most options allowed. A coffee therefore needs one or
        // two from Gula and may have at most one from Topping.
        sugar_ = shop_.group("Gula", 1, 2);
        less_sugar_ = shop_.option(sugar_, "Sedikit", 0);
        extra_sugar_ = shop_.option(sugar_, "Ekstra", 1000);
        no_sugar_ = shop_.option(sugar_, "Tanpa", 0);
        topping_ = shop_.group("Topping", 0, 1);
        boba_ = shop_.option(topping_, "Boba", 5000);
        // Topping is linked before Gula although it was created after it. The stored modifiers are
        // expected in this link order, so swapping the two would break the first test.
        shop_.link(coffee_, {topping_, sugar_});
        walk_in_ = shop_.source("walk_in");
        // A post redirects back to the page visited before it. This visit makes a followed answer
        // land on /settings/sources, where the flash and the errors can be read.
        shop_.owner().visit("/settings/sources");
    }

    json::object line(std::int64_t item, int quantity = 1) {
        return {{"item_id", item},
                {"variant_id", nullptr},
                {"modifier_option_ids", json::array{}},
                {"quantity", quantity},
                {"note", ""}};
    }
    // The options are passed on exactly as given, in their order and with repeats, so a test can
    // also send selections the server has to refuse.
    json::object coffee_line(json::array options, int quantity = 1) {
        json::object coffee = line(coffee_, quantity);
        coffee["modifier_option_ids"] = std::move(options);
        return coffee;
    }
    // A takeaway of one Es Teh, 9,000 with no charges.
    json::object order(json::array items = {}, std::int64_t expected_total = 9000) {
        // An empty list is replaced by one Es Teh, so this helper cannot build an order without
        // lines. A test that wants one must clear the items afterwards.
        if (items.empty()) items.push_back(line(tea_));
        return {{"type", "takeaway"},
                {"source_id", walk_in_},
                {"items", std::move(items)},
                {"expected_total", expected_total}};
    }
    // Following the redirect means that success and refusal both end in a page with status 200.
    // Callers tell them apart by the placedOrder flash and the errors, not by the status.
    BrowserResponse place(const json::object& body, TestBrowser* browser = nullptr) {
        return (browser != nullptr ? *browser : shop_.owner())
            .post("/orders", body, {.follow = true});
    }
    std::int64_t count(const std::string& table) {
        return shop_.number("SELECT COUNT(*) FROM " + table);
    }

    // Keep this order: the app is constructed with the broadcast server and the shop with the app,
    // so each must exist before the next and be destroyed after it.
    RecordingBroadcastServer broadcast_;
    TestApp app_{with_broadcast(broadcast_)};
    Shop shop_{app_};
    std::int64_t coffee_ = 0, tea_ = 0, rice_ = 0, large_ = 0, regular_ = 0;
    std::int64_t sugar_ = 0, less_sugar_ = 0, extra_sugar_ = 0, no_sugar_ = 0;
    std::int64_t topping_ = 0, boba_ = 0, walk_in_ = 0;
};

TEST_F(PlaceOrderTest, StoresTheOrderWithItsRoundLinesAndEventAndAnnouncesIt) {
    // Rates are in hundredths of a percent: 1100 is 11 % and 500 is 5 %. The service charge is 5 %
    // of the discounted 65,700 = 3,285, and the tax is taken on the two together, 68,985.
    shop_.exec("UPDATE outlets SET kitchen_enabled = 1, tax_enabled = 1, tax_rate_bps = 1100, "
               "tax_name = 'PB1',"
               " service_charge_enabled = 1, service_charge_rate_bps = 500");
    // 2 x (18,000 + 1,000 + 5,000) + 1 x 25,000 = 73,000; 10 % off 65,700; service 3,285;
    // tax 11 % of 68,985 = 7,588.35 -> 7,588; total 76,573.
    json::array items{coffee_line({extra_sugar_, boba_}, 2), line(rice_)};
    items[1].as_object()["variant_id"] = large_;
    // The spaces around the note, table number and customer name are sent on purpose; the
    // assertions below expect the values back without them.
    items[1].as_object()["note"] = "  pedas  ";
    json::object body = order(std::move(items), 76573);
    body["type"] = "dine_in";
    body["table_number"] = " 12 ";
    body["customer_name"] = " Budi ";
    body["customer_whatsapp"] = "0812-3456-7890";
    body["discount"] = json::object{{"type", "percent"}, {"value", 10}};

    auto answer = place(body);
    ASSERT_EQ(answer.status, 200) << answer.describe();
    ASSERT_TRUE(answer.errors().empty()) << json::serialize(answer.errors());
    EXPECT_EQ(answer.url(), "/settings/sources");
    const auto& placed = answer.flash().at("placedOrder").as_object();
    EXPECT_EQ(placed.at("number").as_int64(), 1);
    EXPECT_EQ(placed.at("status").as_string(), "new");
    EXPECT_EQ(placed.at("payment_status").as_string(), "unpaid");
    EXPECT_EQ(placed.at("subtotal").as_int64(), 73000);
    EXPECT_EQ(placed.at("discount_amount").as_int64(), 7300);
    EXPECT_EQ(placed.at("service_charge_amount").as_int64(), 3285);
    EXPECT_EQ(placed.at("tax_amount").as_int64(), 7588);
    EXPECT_EQ(placed.at("total").as_int64(), 76573);
    EXPECT_EQ(placed.at("tax_name").as_string(), "PB1");
    EXPECT_EQ(placed.at("discount_type").as_string(), "percent");
    EXPECT_EQ(placed.at("table_number").as_string(), "12");
    EXPECT_EQ(placed.at("customer_name").as_string(), "Budi");
    // The dashes are dropped and the leading 0 becomes the country code 62, so 0812-3456-7890
    // comes back as 6281234567890.
    EXPECT_EQ(placed.at("customer_whatsapp").as_string(), "6281234567890");
    EXPECT_EQ(placed.at("source_code").as_string(), "walk_in");
    EXPECT_EQ(placed.at("created_by_name").as_string(), "Sari");
    EXPECT_EQ(placed.at("business_date").as_string(), "2025-01-15");
    // regex_match has to match the whole text, so the token must be exactly 22 letters and digits,
    // with nothing before or after.
    EXPECT_TRUE(std::regex_match(std::string(placed.at("receipt_token").as_string()),
                                 std::regex("[A-Za-z0-9]{22}")));
    EXPECT_FALSE(placed.contains("payments")); // not paid at once
    ASSERT_EQ(placed.at("rounds").as_array().size(), 1u);
    ASSERT_EQ(placed.at("events").as_array().size(), 1u);
    EXPECT_EQ(placed.at("events").at(0).at("type").as_string(), "created");
    EXPECT_EQ(placed.at("events").at(0).at("to_status").as_string(), "new");

    const auto& lines = placed.at("items").as_array();
    ASSERT_EQ(lines.size(), 2u);
    // Options follow the menu's group order (Topping before Gula), not the order sent.
    const auto& modifiers = lines[0].at("modifiers").as_array();
    ASSERT_EQ(modifiers.size(), 2u);
    EXPECT_EQ(modifiers[0].at("option_name").as_string(), "Boba");
    EXPECT_EQ(modifiers[0].at("group_name").as_string(), "Topping");
    EXPECT_EQ(modifiers[1].at("option_name").as_string(), "Ekstra");
    // The unit price already includes the options: 18,000 + 5,000 + 1,000 = 24,000, and two of
    // them make 48,000.
    EXPECT_EQ(lines[0].at("unit_price").as_int64(), 24000);
    EXPECT_EQ(lines[0].at("line_total").as_int64(), 48000);
    EXPECT_EQ(lines[1].at("variant_name").as_string(), "Jumbo");
    EXPECT_EQ(lines[1].at("note").as_string(), "pedas");

    // The discount was sent as the integer 10 but is stored with two decimals.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE discount_value = '10.00'"), 1);
    ASSERT_TRUE(app_.application().publisher().flush(std::chrono::seconds(5)));
    auto events = broadcast_.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("name").as_string(), "OrderPlaced");
    EXPECT_EQ(events[0].at("channels").at(0).as_string(),
              "private-outlets." + std::to_string(shop_.outlet()) + ".orders");
    // Both sides are parsed before comparing, so key order and spacing do not matter, while an
    // extra field would fail: the announcement carries the id and number and no customer data.
    EXPECT_EQ(json::parse(events[0].at("data").as_string()),
              json::parse(R"({"order_id":)" + std::to_string(placed.at("id").as_int64()) +
                          R"(,"number":1})"));
}

TEST_F(PlaceOrderTest, ValidationReportsEachFieldUnderItsPath) {
    using Change = std::function<void(json::object&)>;
    // Each case breaks one thing in an otherwise valid order and names the path under which the
    // error must appear. Paths are dotted, and lines count from zero, so items.0.quantity belongs
    // to the first line.
    struct Case {
        const char* name;
        Change change;
        const char* field;
        const char* code; // nullptr: the web layer's standard sentence
    };
    const Case cases[] = {
        {"no type", [](json::object& b) { b.erase("type"); }, "type", nullptr},
        {"blank type", [](json::object& b) { b["type"] = "  "; }, "type", nullptr},
        {"unknown type", [](json::object& b) { b["type"] = "drive_thru"; }, "type",
         "INVALID_ORDER_TYPE"},
        {"long table", [](json::object& b) { b["table_number"] = std::string(11, '7'); },
         "table_number", "TABLE_TOO_LONG"},
        {"no source", [](json::object& b) { b["source_id"] = nullptr; }, "source_id",
         "SOURCE_REQUIRED"},
        {"long name", [](json::object& b) { b["customer_name"] = std::string(61, 'n'); },
         "customer_name", "NAME_TOO_LONG"},
        {"bad phone", [](json::object& b) { b["customer_whatsapp"] = "12345"; },
         "customer_whatsapp", "INVALID_PHONE"},
        {"long note", [](json::object& b) { b["note"] = std::string(201, 'x'); }, "note",
         "NOTE_TOO_LONG"},
        {"no lines", [](json::object& b) { b["items"] = json::array{}; }, "items", "EMPTY_ORDER"},
        {"too many lines",
         [this](json::object& b) {
             json::array lines;
             // The lines are all orderable, so it is their number, 101, that has to be reported
             // under items. The total no longer fits either, but the test does not ask about that.
             for (int i = 0; i < 101; ++i) lines.push_back(line(tea_));
             b["items"] = std::move(lines);
         },
         "items", "TOO_MANY_LINES"},
        {"long delivery plate",
         [](json::object& b) {
             b["delivery"] = json::object{{"driver_plate", std::string(13, 'B')}};
         },
         "delivery.driver_plate", "DRIVER_PLATE_TOO_LONG"},
        {"long delivery ref",
         [](json::object& b) {
             b["delivery"] = json::object{{"ref", std::string(41, 'r')}};
         },
         "delivery.ref", "DELIVERY_REF_TOO_LONG"},
        {"line without item",
         [](json::object& b) { b["items"].as_array()[0].as_object()["item_id"] = nullptr; },
         "items.0.item_id", "ITEM_UNAVAILABLE"},
        {"quantity 0",
         [](json::object& b) { b["items"].as_array()[0].as_object()["quantity"] = 0; },
         "items.0.quantity", "INVALID_QUANTITY"},
        {"quantity 1000",
         [](json::object& b) { b["items"].as_array()[0].as_object()["quantity"] = 1000; },
         "items.0.quantity", "INVALID_QUANTITY"},
        {"long line note",
         [](json::object& b) {
             b["items"].as_array()[0].as_object()["note"] = std::string(141, 'x');
         },
         "items.0.note", "NOTE_TOO_LONG"},
        {"discount without type",
         [](json::object& b) {
             // A missing type gets the web layer's sentence, just like the missing order type
             // above, while an unknown type in the next case gets a code.
             b["discount"] = json::object{{"value", 5}};
         },
         "discount.type", nullptr},
        {"unknown discount type",
         [](json::object& b) {
             b["discount"] = json::object{{"type", "free"}, {"value", 5}};
         },
         "discount.type", "INVALID_DISCOUNT"},
        {"payment without method",
         [](json::object& b) {
             b["payment"] = json::object{{"amount", 9000}};
         },
         "payment.method", "INVALID_METHOD"},
        {"unknown method",
         [](json::object& b) {
             b["payment"] = json::object{{"method", "bitcoin"}, {"amount", 9000}};
         },
         "payment.method", "INVALID_METHOD"},
        // Texts are checked as sent, exactly as the later correction of the details checks them.
        {"name long only with its spaces",
         [](json::object& b) { b["customer_name"] = " " + std::string(58, 'n') + "  "; },
         "customer_name", "NAME_TOO_LONG"},
        {"plate long only with its spaces",
         [](json::object& b) {
             // This plate has 14 characters with its spaces and 10 without. The case above shows
             // that 13 are already too many, so it is refused only because the spaces count. The
             // name before it works the same way: 1 + 58 + 2 = 61.
             b["delivery"] = json::object{{"driver_plate", "  B 1234 XYZ  "}};
         },
         "delivery.driver_plate", "DRIVER_PLATE_TOO_LONG"},
        {"method with a space",
         [](json::object& b) {
             // Unlike the free texts, a method has to match exactly; the leading space is not
             // trimmed away to find qris.
             b["payment"] = json::object{{"method", " qris"}, {"amount", 9000}};
         },
         "payment.method", "INVALID_METHOD"},
        {"long reference",
         [](json::object& b) {
             b["payment"] = json::object{
                 {"method", "qris"}, {"amount", 9000}, {"reference", std::string(61, 'r')}};
         },
         "payment.reference", "REFERENCE_TOO_LONG"},
    };
    for (const auto& c : cases) {
        // A fresh order for each case keeps one change from leaking into the next.
        json::object body = order();
        c.change(body);
        auto answer = place(body);
        ASSERT_EQ(answer.status, 200) << c.name << " " << answer.describe();
        ASSERT_TRUE(answer.errors().contains(c.field))
            << c.name << " " << json::serialize(answer.errors());
        const std::string message(answer.errors().at(c.field).as_string());
        if (c.code != nullptr) {
            EXPECT_EQ(message, c.code) << c.name;
        } else {
            EXPECT_FALSE(message.empty()) << c.name;
            // The error codes in this table all contain an underscore, so a message without one is
            // taken to be a sentence and not a code that slipped through.
            EXPECT_EQ(message.find('_'), std::string::npos) << c.name << ": " << message;
        }
    }
    // Checked once after the loop, so a single case that stored its order despite the error would
    // show here.
    EXPECT_EQ(count("orders"), 0);
}

TEST_F(PlaceOrderTest, MenuAndPricingRefusalsStoreAndAnnounceNothing) {
    const auto inactive = shop_.item("Kopi Lama", 10000);
    shop_.exec("UPDATE items SET is_active = 0 WHERE id = " + std::to_string(inactive));
    const auto gone = shop_.item("Es Jeruk", 8000);
    shop_.sold_out(gone);
    // The new name contains spaces and a plus sign because the error carries it as a parameter. It
    // must arrive percent-encoded, with %20 for a space and %2B for the plus.
    shop_.exec("UPDATE items SET name = 'Es Teh + Lemon' WHERE id = " + std::to_string(gone));
    const auto disabled = shop_.source("tiktok_shop");
    shop_.exec("UPDATE order_sources SET is_enabled = 0 WHERE id = " + std::to_string(disabled));
    // This option exists, but its group is not linked to the coffee, so it must be refused there
    // even though its id is valid.
    const auto foreign_option = shop_.option(shop_.group("Lain", 0, 5), "Keju", 0);

    using Change = std::function<void(json::object&)>;
    // The returned function keeps its own copy of the line, since the parameter is gone by the
    // time the case runs. The expected total stays at 9,000, so a line with another price must
    // still be refused for its menu fault under items.
    auto with_line = [](json::object item) {
        return [item](json::object& b) { b["items"] = json::array{item}; };
    };
    auto variant_line = [this](json::value variant) {
        json::object rice = line(rice_);
        rice["variant_id"] = std::move(variant);
        return rice;
    };
    struct Case {
        const char* name;
        Change change;
        const char* field;
        std::string code;
    };
    // Faults found against the menu are reported under items as a whole, not under a line's path
    // as in the validation test. For the coffee, no options fall short of Gula's minimum of one
    // and three exceed its maximum of two; the error names the group.
    const Case cases[] = {
        {"disabled source", [&](json::object& b) { b["source_id"] = disabled; }, "source_id",
         "SOURCE_REQUIRED"},
        {"source 0", [](json::object& b) { b["source_id"] = 0; }, "source_id", "SOURCE_REQUIRED"},
        {"inactive item", with_line(line(inactive)), "items", "ITEM_UNAVAILABLE"},
        {"item 0", with_line(line(0)), "items", "ITEM_UNAVAILABLE"},
        {"sold out", with_line(line(gone)), "items",
         "ITEM_SOLD_OUT|itemName=Es%20Teh%20%2B%20Lemon"},
        {"variant missing", with_line(variant_line(nullptr)), "items", "VARIANT_REQUIRED"},
        {"variant unknown", with_line(variant_line(999)), "items", "VARIANT_REQUIRED"},
        {"variant on plain item", with_line([&] {
             // The variant is a real one but belongs to the rice. Es Teh has no variants, so the
             // answer is INVALID_MODIFIER and not VARIANT_REQUIRED.
             json::object tea = line(tea_);
             tea["variant_id"] = regular_;
             return tea;
         }()),
         "items", "INVALID_MODIFIER"},
        {"repeated option", with_line(coffee_line({less_sugar_, less_sugar_})), "items",
         "INVALID_MODIFIER"},
        {"option of another group", with_line(coffee_line({less_sugar_, foreign_option})), "items",
         "INVALID_MODIFIER"},
        {"mandatory group left empty", with_line(coffee_line({})), "items",
         "MODIFIER_SELECTION|group=Gula"},
        {"too many from a group", with_line(coffee_line({less_sugar_, extra_sugar_, no_sugar_})),
         "items", "MODIFIER_SELECTION|group=Gula"},
        {"stale total", [](json::object& b) { b["expected_total"] = 8999; }, "expected_total",
         "PRICE_CHANGED"},
        {"three-decimal percent",
         [](json::object& b) {
             // Two decimals are the limit for a percentage: 12.5 is accepted in the discount test
             // below, 12.345 is not. The refusal appears under items, although the fault lies in
             // the discount.
             b["discount"] = json::object{{"type", "percent"}, {"value", 12.345}};
         },
         "items", "INVALID_DISCOUNT"},
        {"fractional amount",
         [](json::object& b) {
             b["discount"] = json::object{{"type", "amount"}, {"value", "5000.5"}};
         },
         "items", "INVALID_DISCOUNT"},
        {"short cash",
         [](json::object& b) {
             b["payment"] =
                 json::object{{"method", "cash"}, {"amount", 9000}, {"amount_received", 5000}};
         },
         "payment", "INSUFFICIENT_CASH"},
        {"wrong amount",
         [](json::object& b) {
             // Two things are wrong here: 8,000 is not the order's 9,000, and 5,000 in cash does
             // not cover it. AMOUNT_MISMATCH must win, so the amount has to be checked before the
             // cash.
             b["payment"] =
                 json::object{{"method", "cash"}, {"amount", 8000}, {"amount_received", 5000}};
         },
         "payment", "AMOUNT_MISMATCH"},
        {"marketplace on walk-in",
         [](json::object& b) {
             b["payment"] = json::object{{"method", "marketplace"}, {"amount", 9000}};
         },
         "payment", "MARKETPLACE_ONLY"},
    };
    for (const auto& c : cases) {
        json::object body = order();
        c.change(body);
        auto answer = place(body);
        ASSERT_EQ(answer.status, 200) << c.name << " " << answer.describe();
        ASSERT_TRUE(answer.errors().contains(c.field))
            << c.name << " " << json::serialize(answer.errors());
        EXPECT_EQ(answer.errors().at(c.field).as_string(), c.code) << c.name;
    }
    // A refused payment rolls the numbering back with the order.
    for (const char* table :
         {"orders", "order_rounds", "order_items", "order_events", "payments", "order_counters"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
    // Without the flush an announcement still on its way would go unnoticed, and the empty check
    // would prove nothing.
    ASSERT_TRUE(app_.application().publisher().flush(std::chrono::seconds(5)));
    EXPECT_TRUE(broadcast_.bodies().empty());

    // Two sugars are the most Gula allows, and the total is 18,000 + 0 + 1,000 = 19,000. Getting
    // number 1 shows that none of the refusals above used up a number.
    auto accepted = place(order({coffee_line({less_sugar_, extra_sugar_})}, 19000));
    EXPECT_EQ(accepted.flash().at("placedOrder").at("number").as_int64(), 1)
        << json::serialize(accepted.errors());
}

TEST_F(PlaceOrderTest, DiscountsKeepTheirExactDecimalsAndANullDiscountIsForgotten) {
    struct Case {
        json::value value;
        const char* type;
        std::int64_t expected_total; // on a subtotal of 20,000
        const char* stored;          // nullptr: no discount remembered
    };
    // The subtotal is 9,000 + 11,000 = 20,000, so 12.5 % takes off 2,500 and leaves 17,500.
    // Numbers and strings must give the same result. A discount of 50,000 stops at a total of 0
    // instead of going negative, yet is stored in full.
    const Case cases[] = {
        {json::value(12.5), "percent", 17500, "12.50"},
        {json::value("12.5"), "percent", 17500, "12.50"},
        {json::value(5000.00), "amount", 15000, "5000.00"},
        {json::value("5000.00"), "amount", 15000, "5000.00"},
        {json::value(0), "percent", 20000, nullptr},
        {json::value(50000), "amount", 0, "50000.00"},
    };
    for (const auto& c : cases) {
        json::object body =
            order({line(tea_), line(shop_.item("Teh Tarik", 11000))}, c.expected_total);
        body["discount"] = json::object{{"type", c.type}, {"value", c.value}};
        auto answer = place(body);
        ASSERT_TRUE(answer.flash().contains("placedOrder"))
            << json::serialize(c.value) << " " << json::serialize(answer.errors());
        const auto& placed = answer.flash().at("placedOrder").as_object();
        if (c.stored == nullptr) {
            // A discount of zero is accepted, but the order then looks as if none had been given:
            // both type and value are null.
            EXPECT_TRUE(placed.at("discount_type").is_null());
            EXPECT_TRUE(placed.at("discount_value").is_null());
        } else {
            EXPECT_EQ(placed.at("discount_type").as_string(), c.type);
            const auto id = placed.at("id").as_int64();
            EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE id = " + std::to_string(id) +
                                   " AND discount_value = '" + c.stored + "'"),
                      1)
                << json::serialize(c.value);
        }
    }
}

TEST_F(PlaceOrderTest, AnImmediatePaymentSettlesTheOrderAndIsAnnouncedAsPlacingOnly) {
    json::object body = order();
    // Cash has no use for a method detail, so the one sent here must come back as null. The change
    // is 10,000 - 9,000 = 1,000, and the reference loses its spaces.
    body["payment"] = json::object{{"method", "cash"},
                                   {"method_detail", "ignored"},
                                   {"amount", 9000},
                                   {"amount_received", 10000},
                                   {"reference", " R1 "}};
    auto answer = place(body);
    const auto& placed = answer.flash().at("placedOrder").as_object();
    EXPECT_EQ(placed.at("payment_status").as_string(), "paid");
    EXPECT_FALSE(placed.at("paid_at").is_null());
    ASSERT_EQ(placed.at("payments").as_array().size(), 1u);
    const auto& payment = placed.at("payments").at(0).as_object();
    EXPECT_EQ(payment.at("amount_received").as_int64(), 10000);
    EXPECT_EQ(payment.at("change_amount").as_int64(), 1000);
    EXPECT_TRUE(payment.at("method_detail").is_null());
    EXPECT_EQ(payment.at("reference").as_string(), "R1");
    EXPECT_EQ(payment.at("recorded_by_name").as_string(), "Sari");
    ASSERT_EQ(placed.at("events").as_array().size(), 2u);
    EXPECT_EQ(placed.at("events").at(1).at("type").as_string(), "payment_recorded");

    ASSERT_TRUE(app_.application().publisher().flush(std::chrono::seconds(5)));
    auto events = broadcast_.events();
    // The order's own history holds two events, created and payment_recorded, but only one message
    // goes out. Listeners learn of the payment through OrderPlaced.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("name").as_string(), "OrderPlaced");
}

// The order, its payment, the resend key and the session's flash are one write transaction; the
// page after it shows the flash once and writes nothing.
TEST_F(PlaceOrderTest, APlacedOrderIsOneWriteTransactionAndItsFlashStillArrivesOnce) {
    auto& database = app_.database();
    TestBrowser& cashier = shop_.owner();
    // The visit comes before the first reading of the counters, so anything this request writes is
    // not charged to the order.
    cashier.visit("/pos");
    json::object body = order();
    body["payment"] = json::object{{"method", "cash"}, {"amount", 9000}, {"amount_received", 9000}};
    for (const bool with_key : {false, true}) {
        SCOPED_TRACE(with_key ? "with an idempotency key" : "without a key");
        // The redirect is not followed here. That allows the counters to be read between the post
        // and the page that shows the flash, so each is measured separately.
        RequestOptions options;
        if (with_key) options.headers.set("Idempotency-Key", "one-write-per-order-0001");
        const auto before = database.write_counts();
        auto posted = cashier.post("/orders", body, options);
        ASSERT_TRUE(posted.is_redirect()) << posted.describe();
        const auto after = database.write_counts();
        EXPECT_EQ(after.transactions - before.transactions, 1u);
        EXPECT_EQ(after.commits - before.commits, 1u);

        // The page that shows the flash writes nothing.
        auto next = cashier.visit(posted.location());
        ASSERT_EQ(next.status, 200) << next.describe();
        EXPECT_TRUE(next.flash().contains("placedOrder"));
        EXPECT_EQ(database.write_counts().transactions, after.transactions);
        // Loading the same page again must no longer show the order, although the visit before it
        // wrote nothing to the database.
        auto again = cashier.visit(posted.location());
        EXPECT_FALSE(again.flash().contains("placedOrder"));
    }
    EXPECT_EQ(count("orders"), 2);
    // Both passes placed an order, but only the second sent a key, so only one is stored.
    EXPECT_EQ(count("idempotency_keys"), 1);
}

TEST_F(PlaceOrderTest, PermissionsForPlacingAndForPayingAtOnce) {
    auto kitchen = shop_.staff(Role::kitchen, "Dapur");
    // A missing permission is answered with a plain 403 and not with a redirect and field errors,
    // so this posts directly instead of going through place.
    EXPECT_EQ(kitchen->post("/orders", order()).status, 403);

    auto cashier = shop_.staff(Role::cashier, "Kasir");
    cashier->visit("/settings/sources");
    json::object body = order();
    body["payment"] = json::object{{"method", "qris"}, {"amount", 9000}};
    auto answer = place(body, cashier.get());
    EXPECT_EQ(answer.flash().at("placedOrder").at("created_by_name").as_string(), "Kasir");
    // Only the cashier's order is there; the kitchen's attempt left no row.
    EXPECT_EQ(count("orders"), 1);
}

TEST_F(PlaceOrderTest, NumbersFollowTheStartNumberAndSkipWhatRandomNumbersTook) {
    auto number_of = [this](const BrowserResponse& answer) {
        EXPECT_TRUE(answer.flash().contains("placedOrder")) << json::serialize(answer.errors());
        return answer.flash().at("placedOrder").at("number").as_int64();
    };
    shop_.exec("UPDATE outlets SET first_order_number = 50");
    EXPECT_EQ(number_of(place(order())), 50);
    EXPECT_EQ(number_of(place(order())), 51);
    // Raising the start number in the middle of the day takes effect at once: the next order is
    // 100, not 52.
    shop_.exec("UPDATE outlets SET first_order_number = 100");
    EXPECT_EQ(number_of(place(order())), 100);

    shop_.exec("UPDATE outlets SET random_order_numbers = 1");
    std::set<std::int64_t> random;
    for (int i = 0; i < 20; ++i) {
        const auto number = number_of(place(order()));
        EXPECT_GE(number, 100);
        EXPECT_LE(number, 999);
        EXPECT_TRUE(random.insert(number).second) << number;
    }
    EXPECT_FALSE(random.contains(50));
    shop_.exec("UPDATE outlets SET random_order_numbers = 0");
    // Back on sequential numbers, each must be higher than the last and skip those drawn at
    // random. If 103 was drawn, the step after 102 has to go to 104.
    std::int64_t previous = 0;
    for (int i = 0; i < 10; ++i) {
        const auto number = number_of(place(order()));
        EXPECT_GT(number, previous);
        EXPECT_FALSE(random.contains(number)) << number;
        previous = number;
    }
    // The loops only compare numbers within their own group; this compares all 33 orders with each
    // other, including 50, 51 and 100 from the start.
    EXPECT_EQ(shop_.number("SELECT COUNT(DISTINCT number) FROM orders"), count("orders"));
}

TEST_F(PlaceOrderTest, TheBusinessDateFollowsTheOutletsZoneAcrossMidnight) {
    // 16:59 UTC is 23:59 in Jakarta; a minute later the outlet's day has turned.
    app_.clock().set(*time::from_stored("2025-01-15 16:59:00"));
    auto cashier = shop_.staff(Role::cashier, "Kasir"); // the owner's session has gone idle
    cashier->visit("/settings/sources");
    // The flash is copied into its own object because the answer it comes from is a temporary that
    // is gone after this statement.
    auto late = place(order(), cashier.get()).flash().at("placedOrder").as_object();
    EXPECT_EQ(late.at("business_date").as_string(), "2025-01-15");
    // 17:01 UTC is 00:01 on the 16th in Jakarta, so the order belongs to a new business date and
    // the numbering starts again at 1.
    app_.clock().set(*time::from_stored("2025-01-15 17:01:00"));
    auto after = place(order(), cashier.get()).flash().at("placedOrder").as_object();
    EXPECT_EQ(after.at("business_date").as_string(), "2025-01-16");
    EXPECT_EQ(after.at("number").as_int64(), 1);

    // In London the same instant is still the afternoon of the 15th, whose numbering goes on.
    shop_.exec("UPDATE outlets SET timezone = 'Europe/London'");
    // London is on UTC in January, so it is 17:01 on the 15th there. That date already has the
    // order placed at 16:59, which makes this one number 2.
    auto london = place(order(), cashier.get()).flash().at("placedOrder").as_object();
    EXPECT_EQ(london.at("business_date").as_string(), "2025-01-15");
    EXPECT_EQ(london.at("number").as_int64(), 2);
}

} // namespace
} // namespace bilumo::tests
