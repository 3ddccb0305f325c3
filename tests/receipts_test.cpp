// The public receipt page through the real HTTP stack: lookup by token, what it shows of the
// order and its payment, and its refusals.
#include "tests/order_pages_fixture.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
namespace m = app::models;
using m::OrderStatus;
using m::PaymentMethod;
using m::PaymentRecordStatus;
using m::PaymentStatus;

// Opens receipts by token as an anonymous visitor and compares the page's props with exact JSON.
// Each test first places orders through the inherited fixture, adjusting rows with SQL where the
// order options do not reach, and then requests /r/ followed by the token. Every open() uses a new
// browser, so no cookie carries over from one view to the next.
class ReceiptsTest : public OrderPagesTest {
  protected:
    // A customer's phone: no session, no page seen before.
    BrowserResponse open(const std::string& token) {
        TestBrowser customer(app_);
        return customer.visit("/r/" + token);
    }
};

TEST_F(ReceiptsTest, ShowsTheOrderLinesRoundByRoundInTheBusinesssLanguage) {
    // Neither update has a WHERE clause, so both change every row. That is enough here because the
    // test adds no second business or outlet.
    exec("UPDATE businesses SET locale = 'en', address = 'Jl. Melati 3', whatsapp = '6281234'");
    exec("UPDATE outlets SET name = 'Pusat', address = 'Jl. Mawar 1', receipt_footer = 'Terima "
         "kasih'");
    // Round 2's line is written first, so its id is lower: the order of rounds must still win.
    const auto order = place({.rounds = {OrderStatus::new_, OrderStatus::new_},
                              .lines = {NewLine{.name = "Roti", .round = 2, .quantity = 2},
                                        NewLine{.name = "Kopi",
                                                .variant = "Besar",
                                                .unit_price = 18000,
                                                .options = {"Sedikit", "Es batu"},
                                                .note = "panas"}}});
    // Only the tax label and rate change after the order was totalled. The page must show the
    // stored total of 38000; working out 10% again would add 3800.
    exec("UPDATE orders SET table_number = '7', customer_name = 'Budi', tax_name = 'PB1',"
         " tax_rate_bps = 1000 WHERE id = " +
         std::to_string(order.id));

    auto page = open(order.token);
    ASSERT_EQ(page.status, 200) << page.describe();
    ASSERT_EQ(page.component(), "Receipt");
    EXPECT_EQ(page.prop("locale"), "en");
    const auto& receipt = page.prop("receipt").as_object();
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. Comparing the whole object also fails on an additional key, so nothing more about
    // the business can slip onto the page unnoticed.
    EXPECT_EQ(receipt.at("business"), (json::object{{"name", "Kopi Senja"},
                                                    {"logo_url", nullptr},
                                                    {"address", "Jl. Melati 3"},
                                                    {"whatsapp", "6281234"}}));
    EXPECT_EQ(receipt.at("outlet"), (json::object{{"name", "Pusat"},
                                                  {"address", "Jl. Mawar 1"},
                                                  {"receipt_footer", "Terima kasih"},
                                                  {"timezone", "Asia/Jakarta"}}));
    const auto& shown = receipt.at("order").as_object();
    EXPECT_EQ(shown.at("number").as_int64(), 1);
    // Times are sent in UTC. The outlet's zone travels beside them, where this moment reads 10:00
    // in Jakarta.
    EXPECT_EQ(shown.at("created_at"), "2025-01-15T03:00:00Z");
    EXPECT_EQ(shown.at("type"), "dine_in");
    EXPECT_EQ(shown.at("table_number"), "7");
    EXPECT_EQ(shown.at("customer_name"), "Budi");
    // An order without a number still has the key, with null as its value.
    EXPECT_TRUE(shown.at("customer_whatsapp").is_null());
    EXPECT_EQ(shown.at("tax_name"), "PB1");
    EXPECT_EQ(shown.at("total").as_int64(), 38000);
    EXPECT_FALSE(shown.contains("receipt_token")) << "the receipt shows the order, not its keys";
    EXPECT_FALSE(shown.contains("id"));
    const auto& lines = shown.at("items").as_array();
    ASSERT_EQ(lines.size(), 2u);
    // Kopi belongs to round 1 and comes first although its row was written second. Its chosen
    // options appear as plain names under `modifiers`.
    EXPECT_EQ(lines[0], (json::object{{"item_name", "Kopi"},
                                      {"variant_name", "Besar"},
                                      {"quantity", 1},
                                      {"unit_price", 18000},
                                      {"line_total", 18000},
                                      {"note", "panas"},
                                      {"modifiers", json::array{"Sedikit", "Es batu"}}}));
    EXPECT_EQ(lines[1].at("item_name"), "Roti");
    EXPECT_EQ(lines[1].at("line_total").as_int64(), 20000);
    EXPECT_TRUE(receipt.at("payment").is_null()) << "nothing paid yet";
}

TEST_F(ReceiptsTest, ShowsTheCashPaymentOnlyWhileTheOutletPrintsPaymentDetails) {
    // The default order comes to 10000, so 50000 received leaves 40000 in change. The method is
    // left at its default, which the page reports as cash.
    const auto order = place({.status = OrderStatus::completed,
                              .payment_status = PaymentStatus::paid,
                              .payments = {{.received = 50000, .change = 40000}}});
    auto page = open(order.token);
    ASSERT_EQ(page.status, 200) << page.describe();
    EXPECT_EQ(page.prop("receipt").at("payment"), (json::object{{"method", "cash"},
                                                                {"method_detail", nullptr},
                                                                {"amount_received", 50000},
                                                                {"change_amount", 40000}}));

    // The setting is read when the receipt is viewed: the same order, with its payment row
    // untouched, now shows no payment.
    exec("UPDATE outlets SET receipt_payment_details = 0");
    EXPECT_TRUE(open(order.token).prop("receipt").at("payment").is_null());
}

TEST_F(ReceiptsTest, ACancelledPaidOrderShowsItsRefundedPayment) {
    // The failed card attempt is listed after the refunded one, so picking the newest payment row
    // would show the wrong method. Neither states cash received, hence the two null amounts.
    const auto order = place({.status = OrderStatus::cancelled,
                              .payment_status = PaymentStatus::refunded,
                              .payments = {{.method = PaymentMethod::ewallet,
                                            .detail = "gopay",
                                            .status = PaymentRecordStatus::refunded},
                                           {.method = PaymentMethod::card,
                                            .detail = "debit",
                                            .status = PaymentRecordStatus::failed}}});
    auto page = open(order.token);
    ASSERT_EQ(page.status, 200) << page.describe();
    const auto& receipt = page.prop("receipt").as_object();
    EXPECT_EQ(receipt.at("order").at("status"), "cancelled");
    EXPECT_EQ(receipt.at("order").at("payment_status"), "refunded");
    EXPECT_EQ(receipt.at("payment"), (json::object{{"method", "ewallet"},
                                                   {"method_detail", "gopay"},
                                                   {"amount_received", nullptr},
                                                   {"change_amount", nullptr}}))
        << "the later failed attempt is not what the customer paid with";
}

TEST_F(ReceiptsTest, UnknownOrTooShortTokensAreNotFound) {
    // An order really exists under this 15-character token, so its 404 comes from the length rule
    // and not from a missing row.
    const std::string fifteen = "abcdefghijklmno";
    place({.token = fifteen});
    const auto order = place({});
    // The second token matches no order, and the third is the first 16 characters of a real one,
    // which shows that a prefix is not enough. The full token still opens afterwards.
    for (const std::string& token :
         {fifteen, std::string("zzzzzzzzzzzzzzzzzzzzzzzz"), order.token.substr(0, 16)}) {
        auto page = open(token);
        EXPECT_EQ(page.status, 404) << token << ": " << page.describe();
        EXPECT_EQ(page.component(), "Error") << token;
    }
    EXPECT_EQ(open(order.token).status, 200);
}

TEST_F(ReceiptsTest, TheFirstLoadTellsSearchEnginesToStayAway) {
    exec("UPDATE businesses SET locale = 'en'");
    const auto order = place({});
    TestBrowser customer(app_.port());
    // The robots tag and the language attribute are in the HTML document and not in the page's
    // props, so this test searches the raw body of a full page load.
    auto page = customer.plain_get("/r/" + order.token);
    ASSERT_EQ(page.status, 200) << page.describe();
    // The search text stops before the end of the tag, so it matches however the tag is closed.
    EXPECT_NE(page.body.find(R"(<meta name="robots" content="noindex, nofollow")"),
              std::string::npos);
    EXPECT_NE(page.body.find(R"(<html lang="en")"), std::string::npos) << "the business's locale";
}

} // namespace
} // namespace bilumo::tests
