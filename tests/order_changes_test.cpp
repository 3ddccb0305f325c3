// Changing a placed order through the real HTTP stack: moving a round's status, cancelling, and
// correcting customer and delivery details, with their permissions, validation, answers and the
// live events the other terminals hear.
#include "app/actions/order_change_fixture.hpp"
#include "app/models/outlet_store.hpp"
#include "tests/support/recording_broadcast.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::OrderStatus;
using app::models::OrderType;
using app::models::Role;

// Runs requests through the whole HTTP stack and checks what each one leaves behind. Orders are
// written straight into the database, browser sessions of the shop then send changes to them, and
// the outcome is read from three places: the answered page, the stored rows and the events that
// reached the recording broadcast server. Refusals are mostly tables of cases sharing one order,
// so an order must come through each refused request unchanged for the next case to mean anything.
class OrderChangesTest : public ::testing::Test {
  protected:
    // The visit gives the owner's browser a page to be sent back to. Changes answer with a
    // redirect, and the first test expects its target to be exactly this address.
    void SetUp() override { shop_.owner().visit("/settings/sources"); }

    // An order at the outlet (the active one unless another is named), rounds at these statuses.
    app::models::Order place(const std::vector<OrderStatus>& rounds,
                             OrderType type = OrderType::takeaway, std::int64_t outlet_id = 0) {
        // The order is laid out in the database without a request, so placing it adds nothing to
        // the events that the tests count. The commit has to come before the return, because the
        // requests that follow can only see committed rows.
        auto transaction = app_.database().begin();
        EXPECT_TRUE(transaction);
        // Zero stands for "no outlet named" and selects the shop's own outlet.
        auto outlet = app::models::find_outlet(transaction->connection(),
                                               outlet_id != 0 ? outlet_id : shop_.outlet());
        EXPECT_TRUE(outlet && *outlet);
        // The counter is raised before use, so the first order of a test is number 101 and the
        // next 102.
        auto order = app::actions::order_change_fixture::lay_out_order(*transaction, **outlet,
                                                                       ++numbers_, rounds, type);
        EXPECT_TRUE(order) << order.error().message();
        EXPECT_TRUE(transaction->commit());
        // This is a snapshot from the time of placing. Later requests change the rows but not this
        // object, so tests take the id and number from it and read the current state through
        // column() and round_status().
        return *order;
    }
    static std::string path(const app::models::Order& order, const std::string& what) {
        return "/orders/" + std::to_string(order.id) + "/" + what;
    }
    // Reads the first column of the first row and expects that there is one. NULL comes back as
    // "<null>", which keeps a cleared column distinct from one holding an empty string.
    std::string text(const std::string& sql) {
        auto lease = app_.database().connection();
        auto statement = lease->get().query(sql);
        EXPECT_TRUE(statement && statement->step());
        return statement->column_optional_text(0).value_or("<null>");
    }
    // Both parts go into the SQL as they are, so the name must be a column of orders. The order's
    // status read here is stored apart from the statuses of its rounds.
    std::string column(const app::models::Order& order, const std::string& name) {
        return text("SELECT " + name + " FROM orders WHERE id = " + std::to_string(order.id));
    }
    // Rounds count from 1 in the sequence given to place(): for {completed, new_}, round 2 is the
    // new one.
    std::string round_status(const app::models::Order& order, int round) {
        return text("SELECT status FROM order_rounds WHERE order_id = " + std::to_string(order.id) +
                    " AND number = " + std::to_string(round));
    }
    // What the broadcast server received, once the application's publisher has sent everything.
    std::vector<json::object> published() {
        // Events may still be on their way when the answer arrives. Without the flush, a count
        // could come out too low, and a check that nothing was sent could pass too early.
        EXPECT_TRUE(app_.application().publisher().flush(std::chrono::seconds(5)));
        return broadcast_.events();
    }
    // The one field error of a refused change, as the page that the browser is sent back to shows
    // it; "" when the change was accepted.
    static std::string error_of(const BrowserResponse& answer, const std::string& field) {
        // An answer without a page yields a description, which equals neither "" nor an error
        // code, so both kinds of expectation fail with a readable text.
        if (!answer.has_page()) return "no page: " + answer.describe();
        const auto& errors = answer.errors();
        if (errors.empty()) return "";
        // An error under a different field is returned as text instead of being ignored. An
        // expected "" therefore means no errors at all, whichever field name was asked for.
        if (!errors.contains(field)) return "other field: " + json::serialize(errors);
        return std::string(errors.at(field).as_string());
    }

    // The order of these members matters: the application is configured from the broadcast server
    // and the shop is built on the application. Destruction runs in reverse, so the server
    // outlives the application that publishes to it.
    RecordingBroadcastServer broadcast_;
    TestApp app_{with_broadcast(broadcast_)};
    Shop shop_{app_};
    // GoogleTest builds a new fixture for each test, so numbering starts over from 100 every time.
    std::int32_t numbers_ = 100;
};

// The round is sent as null, leaving the choice to the application. Round 1 is already completed,
// so the change is expected to land on round 2, and the order as a whole then reads preparing.
TEST_F(OrderChangesTest, MovingARoundGoesBackAndIsHeardByEveryOtherTerminal) {
    const auto order = place({OrderStatus::completed, OrderStatus::new_});
    // Has to be set before the request, since the event is expected to carry the id of the browser
    // that made the change.
    shop_.owner().set_socket_id("123.456");
    auto moved = shop_.owner().put(
        path(order, "status"),
        json::object{{"to", "preparing"}, {"expected_status", "new"}, {"round", nullptr}});
    // The redirect is not followed here, so its status and target can be checked directly. A 303
    // makes the browser fetch the target with GET instead of repeating the PUT.
    ASSERT_EQ(moved.status, 303) << moved.describe();
    EXPECT_EQ(moved.location(), "/settings/sources");
    EXPECT_EQ(round_status(order, 2), "preparing");
    EXPECT_EQ(column(order, "status"), "preparing");
    EXPECT_EQ(text("SELECT actor_name FROM order_events"), "Sari");

    const auto sent = published();
    // An assertion that stops the test, because the lines below index the first event.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("name").as_string(), "OrderUpdated");
    EXPECT_EQ(sent[0].at("channels").as_array().at(0).as_string(),
              "private-outlets." + std::to_string(shop_.outlet()) + ".orders");
    EXPECT_EQ(sent[0].at("socket_id").as_string(), "123.456")
        << "the mover's own screen is left out";
    // The event's data is itself a JSON text inside the event, so it is parsed first. Comparing
    // the whole object also proves that it holds nothing beyond the id and the number.
    EXPECT_EQ(json::parse(sent[0].at("data").as_string()),
              (json::object{{"order_id", order.id}, {"number", order.number}}));
}

TEST_F(OrderChangesTest, StatusRefusalsAnswerWithTheirFieldAndCode) {
    const auto open = place({OrderStatus::preparing});
    auto cancelled = place({OrderStatus::new_});
    // Only the order's row is changed; its round stays new. The case below can thus send "new" as
    // the expected status and still be refused because of the order.
    shop_.exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(cancelled.id));
    struct Case {
        const char* name;
        // A reference, so the orders must be declared before the table and live as long as it
        // does.
        const app::models::Order& order;
        json::object body;
        const char* field;
        const char* code;
    };
    // Malformed input is reported under its own field, a refused move under "status" and a
    // cancelled order under "order". Going from preparing to completed skips ready. In the stale
    // case the round is already at the requested status, yet the mismatch with the expected one is
    // what gets reported.
    const Case cases[] = {
        {"no target", open, {{"expected_status", "preparing"}}, "to", "INVALID_TRANSITION"},
        {"blank target",
         open,
         {{"to", "  "}, {"expected_status", "preparing"}},
         "to",
         "INVALID_TRANSITION"},
        {"no expected status", open, {{"to", "ready"}}, "expected_status", "INVALID_TRANSITION"},
        {"a round that is no number",
         open,
         {{"to", "ready"}, {"expected_status", "preparing"}, {"round", "first"}},
         "round",
         "INVALID_TRANSITION"},
        {"skipping a step",
         open,
         {{"to", "completed"}, {"expected_status", "preparing"}},
         "status",
         "INVALID_TRANSITION"},
        {"a stale status",
         open,
         {{"to", "preparing"}, {"expected_status", "new"}},
         "status",
         "STATUS_CHANGED"},
        {"a cancelled order",
         cancelled,
         {{"to", "preparing"}, {"expected_status", "new"}},
         "order",
         "ORDER_CANCELLED"},
    };
    for (const auto& c : cases) {
        // The redirect is followed because the errors appear on the page behind it, which is where
        // error_of() looks.
        auto answer = shop_.owner().put(path(c.order, "status"), c.body, {.follow = true});
        EXPECT_EQ(error_of(answer, c.field), c.code) << c.name;
    }
    // Six of the cases share this order. Had one been accepted, the later ones would have started
    // from another status.
    EXPECT_EQ(round_status(open, 1), "preparing");
    EXPECT_TRUE(published().empty());
}

TEST_F(OrderChangesTest, TheKitchenMovesRoundsButMayNotCancel) {
    auto kitchen = shop_.staff(Role::kitchen, "Koki");
    // Gives this new session its own page to be sent back to, as SetUp() does for the owner.
    kitchen->visit("/home", {.follow = true});
    const auto order = place({OrderStatus::new_});
    auto moved = kitchen->put(path(order, "status"),
                              json::object{{"to", "preparing"}, {"expected_status", "new"}},
                              {.follow = true});
    EXPECT_EQ(error_of(moved, "status"), "") << moved.describe();
    EXPECT_EQ(round_status(order, 1), "preparing");
    EXPECT_EQ(text("SELECT actor_name FROM order_events"), "Koki");

    // The expected status is the current one and a reason is given, so that the missing permission
    // is what decides. It shows as a plain 403, not as a field error on a page.
    auto refused = kitchen->post(path(order, "cancellation"),
                                 json::object{{"reason", "x"}, {"expected_status", "preparing"}});
    EXPECT_EQ(refused.status, 403) << refused.describe();
    EXPECT_EQ(column(order, "status"), "preparing");
}

TEST_F(OrderChangesTest, CancellingChecksTheReasonAndThanksWithTheNumber) {
    // With a kitchen, an order already completed cannot be cancelled, which the last case of the
    // table relies on.
    shop_.exec("UPDATE outlets SET kitchen_enabled = 1");
    const auto completed = place({OrderStatus::completed});
    const auto order = place({OrderStatus::ready});
    struct Case {
        const char* name;
        const app::models::Order& order;
        json::object body;
        const char* field;
        const char* code;
    };
    // A missing expected status is reported under its own field, a stale one under "reason", both
    // as STATUS_CHANGED. The status route answers a missing one with INVALID_TRANSITION instead.
    const Case cases[] = {
        {"no reason", order, {{"expected_status", "ready"}}, "reason", "REASON_REQUIRED"},
        {"only spaces",
         order,
         {{"reason", "   "}, {"expected_status", "ready"}},
         "reason",
         "REASON_REQUIRED"},
        {"201 characters",
         order,
         {{"reason", std::string(201, 'r')}, {"expected_status", "ready"}},
         "reason",
         "REASON_TOO_LONG"},
        {"no expected status",
         order,
         {{"reason", "customer left"}},
         "expected_status",
         "STATUS_CHANGED"},
        {"a stale status",
         order,
         {{"reason", "customer left"}, {"expected_status", "preparing"}},
         "reason",
         "STATUS_CHANGED"},
        {"served where there is a kitchen",
         completed,
         {{"reason", "customer left"}, {"expected_status", "completed"}},
         "reason",
         "ORDER_COMPLETED"},
    };
    for (const auto& c : cases) {
        auto answer = shop_.owner().post(path(c.order, "cancellation"), c.body, {.follow = true});
        EXPECT_EQ(error_of(answer, c.field), c.code) << c.name;
    }
    EXPECT_EQ(column(order, "status"), "ready");
    EXPECT_TRUE(published().empty());

    // Exactly 200 characters, 199 plus the mark, is the longest reason accepted; 201 was refused
    // above. The different last character would reveal a stored reason that lost its end.
    const std::string reason = std::string(199, 'r') + "!";
    auto cancelled = shop_.owner().post(
        path(order, "cancellation"), json::object{{"reason", reason}, {"expected_status", "ready"}},
        {.follow = true});
    ASSERT_EQ(error_of(cancelled, "reason"), "") << cancelled.describe();
    // This message carries a translation key with parameters, and the order number in it is text,
    // not a JSON number. The customer and delivery messages are plain strings.
    const auto& toast = cancelled.flash().at("success");
    EXPECT_EQ(toast.at("key").as_string(), "orders:toast.cancelled");
    EXPECT_EQ(toast.at("params").at("number").as_string(), std::to_string(order.number));
    EXPECT_EQ(column(order, "status"), "cancelled");
    EXPECT_EQ(column(order, "cancel_reason"), reason);

    const auto sent = published();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("name").as_string(), "OrderCancelled");
    EXPECT_FALSE(sent[0].contains("socket_id")) << "a request without a socket id excludes nobody";
    EXPECT_EQ(json::parse(sent[0].at("data").as_string()).at("reason").as_string(), reason);

    // Cancelling again is a stale view, not a second cancellation.
    auto again = shop_.owner().post(
        path(order, "cancellation"),
        json::object{{"reason", "twice"}, {"expected_status", "cancelled"}}, {.follow = true});
    // Refused although the expected status names the order's true status, so a matching status
    // alone does not let a cancellation through.
    EXPECT_EQ(error_of(again, "reason"), "STATUS_CHANGED");

    // Without a kitchen, completing is the cashier's own step and a served order may be cancelled.
    shop_.exec("UPDATE outlets SET kitchen_enabled = 0");
    // The same order and expected status were refused with ORDER_COMPLETED above. Only the
    // outlet's setting has changed, directly in the database, so the running application must pick
    // it up by the next request.
    auto served = shop_.owner().post(
        path(completed, "cancellation"),
        json::object{{"reason", "wrong order"}, {"expected_status", "completed"}},
        {.follow = true});
    EXPECT_EQ(error_of(served, "reason"), "") << served.describe();
    EXPECT_EQ(column(completed, "status"), "cancelled");
}

TEST_F(OrderChangesTest, CustomerDetailsAreCheckedAsTypedAndStoredNormalised) {
    // A completed order can still have its customer corrected; a cancelled one cannot.
    const auto order = place({OrderStatus::completed});
    auto cancelled = place({OrderStatus::new_});
    shop_.exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(cancelled.id));
    // 58 letters and three spaces: too long as typed, although trimming would make it fit.
    const std::string padded = " " + std::string(58, 'n') + "  ";
    struct Case {
        const char* name;
        const app::models::Order& order;
        json::object body;
        const char* field;
        const char* code;
    };
    // The padded name is 1 + 58 + 2 = 61 characters as typed. The numbers fail for different
    // reasons: "6281234" has only 7 digits, while "620812345678" keeps the local leading zero
    // after the country code.
    const Case cases[] = {
        {"long as typed", order, {{"name", padded}, {"whatsapp", ""}}, "name", "NAME_TOO_LONG"},
        {"too short a number",
         order,
         {{"name", "Budi"}, {"whatsapp", "6281234"}},
         "whatsapp",
         "INVALID_PHONE"},
        {"a zero after 62",
         order,
         {{"name", "Budi"}, {"whatsapp", "620812345678"}},
         "whatsapp",
         "INVALID_PHONE"},
        {"a cancelled order",
         cancelled,
         {{"name", "Budi"}, {"whatsapp", nullptr}},
         "name",
         "ORDER_CANCELLED"},
    };
    for (const auto& c : cases) {
        auto answer = shop_.owner().put(path(c.order, "customer"), c.body, {.follow = true});
        EXPECT_EQ(error_of(answer, c.field), c.code) << c.name;
    }
    // Two of the refused requests held a valid name beside a bad number. The column is still NULL,
    // so a refused change is not saved in part.
    EXPECT_EQ(column(order, "customer_name"), "<null>");

    // The name is 1 + 59 = 60 characters as typed, which is just accepted, and 59 once the leading
    // space is trimmed. The number loses its plus sign and spaces.
    auto saved = shop_.owner().put(
        path(order, "customer"),
        json::object{{"name", " " + std::string(59, 'n')}, {"whatsapp", "+62 812 3456 7890"}},
        {.follow = true});
    ASSERT_EQ(error_of(saved, "name"), "") << saved.describe();
    EXPECT_EQ(saved.flash().at("success").as_string(), "orders:toast.customerSaved");
    EXPECT_EQ(column(order, "customer_name"), std::string(59, 'n'));
    EXPECT_EQ(column(order, "customer_whatsapp"), "6281234567890");

    // Empty strings clear the details: they are stored as NULL, not as empty text.
    auto cleared = shop_.owner().put(
        path(order, "customer"), json::object{{"name", ""}, {"whatsapp", ""}}, {.follow = true});
    ASSERT_EQ(error_of(cleared, "name"), "") << cleared.describe();
    EXPECT_EQ(column(order, "customer_name"), "<null>");
    EXPECT_EQ(column(order, "customer_whatsapp"), "<null>");
    // One event for each of the two accepted changes and none for the four refusals.
    EXPECT_EQ(published().size(), 2u);
}

TEST_F(OrderChangesTest, DeliveryDetailsOnlyForDeliveryOrders) {
    const auto delivery = place({OrderStatus::new_}, OrderType::delivery);
    const auto takeaway = place({OrderStatus::new_}, OrderType::takeaway);
    // Sends all three fields each time, so a case differs from a valid body only in the value it
    // is about.
    auto body = [](std::string ref, std::string driver, std::string plate) {
        return json::object{{"ref", ref}, {"driver_name", driver}, {"driver_plate", plate}};
    };
    struct Case {
        const char* name;
        const app::models::Order& order;
        json::object body;
        const char* field;
        const char* code;
    };
    // The plate is 10 characters plus three trailing spaces, 13 as typed, and is refused although
    // the trimmed form is one that gets stored below. The takeaway order fails under "delivery",
    // which is not one of the submitted fields.
    const Case cases[] = {
        {"41-character code", delivery, body(std::string(41, 'r'), "", ""), "ref",
         "DELIVERY_REF_TOO_LONG"},
        {"61-character driver", delivery, body("", std::string(61, 'd'), ""), "driver_name",
         "DRIVER_NAME_TOO_LONG"},
        {"plate long as typed", delivery, body("", "", "B 1234 XYZ   "), "driver_plate",
         "DRIVER_PLATE_TOO_LONG"},
        {"a takeaway order", takeaway, body("GF-1", "", ""), "delivery", "NOT_DELIVERY"},
    };
    for (const auto& c : cases) {
        auto answer = shop_.owner().put(path(c.order, "delivery"), c.body, {.follow = true});
        EXPECT_EQ(error_of(answer, c.field), c.code) << c.name;
    }

    // A code of exactly 40 characters is accepted, one less than the refused 41.
    auto saved = shop_.owner().put(path(delivery, "delivery"),
                                   body(std::string(40, 'r'), "  Budi   Santoso ", "b1234xyz"),
                                   {.follow = true});
    ASSERT_EQ(error_of(saved, "delivery"), "") << saved.describe();
    EXPECT_EQ(saved.flash().at("success").as_string(), "orders:toast.deliverySaved");
    EXPECT_EQ(column(delivery, "delivery_ref"), std::string(40, 'r'));
    // Outer spaces are dropped and the run of three inside becomes one.
    EXPECT_EQ(column(delivery, "driver_name"), "Budi Santoso");
    // "b1234xyz" is put in capitals and split where letters and digits meet.
    EXPECT_EQ(column(delivery, "driver_plate"), "B 1234 XYZ");
    EXPECT_EQ(column(takeaway, "delivery_ref"), "<null>");
}

TEST_F(OrderChangesTest, DetailsMayBeCorrectedWithEitherPermission) {
    const auto order = place({OrderStatus::new_}, OrderType::delivery);
    // The cashier holds pos.use; the kitchen only orders.updateStatus.
    for (Role role : {Role::cashier, Role::kitchen}) {
        auto staff = shop_.staff(role, std::string(app::models::to_string(role)));
        staff->visit("/home", {.follow = true});
        const std::string name(app::models::to_string(role));
        auto customer =
            staff->put(path(order, "customer"), json::object{{"name", name}, {"whatsapp", nullptr}},
                       {.follow = true});
        EXPECT_EQ(error_of(customer, "name"), "") << name << " " << customer.describe();
        EXPECT_EQ(column(order, "customer_name"), name);
        auto delivery =
            staff->put(path(order, "delivery"),
                       json::object{{"ref", name}, {"driver_name", ""}, {"driver_plate", ""}},
                       {.follow = true});
        EXPECT_EQ(error_of(delivery, "delivery"), "") << name << " " << delivery.describe();
        EXPECT_EQ(column(order, "delivery_ref"), name);
    }
}

TEST_F(OrderChangesTest, AnOrderOfAnotherOutletIsNotFoundBeforeAnythingIsChecked) {
    // The outlet is committed in its own transaction before place() opens another one to look it
    // up.
    const std::int64_t other_outlet = [&] {
        app::models::Outlet outlet;
        outlet.business_id = shop_.business();
        outlet.name = "Zeta"; // after the shop's own outlet by name, so not the active one
        auto transaction = app_.database().begin();
        auto stored = app::models::insert_outlet(*transaction, outlet);
        EXPECT_TRUE(stored && transaction->commit());
        return stored->id;
    }();
    const auto elsewhere = place({OrderStatus::new_}, OrderType::delivery, other_outlet);
    const auto own = place({OrderStatus::new_}, OrderType::delivery);
    // An empty body lacks what these routes ask for, so a 404 shows that the order was looked up
    // before the input was checked.
    const json::object empty;
    struct Route {
        const char* method;
        const char* what;
    };
    const Route routes[] = {
        {"PUT", "status"}, {"POST", "cancellation"}, {"PUT", "customer"}, {"PUT", "delivery"}};
    for (const auto& route : routes) {
        // An order of another outlet, an unknown id and an id that is no number get the same 404,
        // so the status does not tell that the order exists elsewhere.
        for (const std::string& target :
             {path(elsewhere, route.what), "/orders/99999/" + std::string(route.what),
              "/orders/abc/" + std::string(route.what)}) {
            auto answer = shop_.owner().send(route.method, target, json::serialize(empty),
                                             "application/json");
            EXPECT_EQ(answer.status, 404) << target << " " << answer.describe();
        }
        // The same empty body on the active outlet's order is checked, not 404.
        auto own_answer = shop_.owner().send(route.method, path(own, route.what),
                                             json::serialize(empty), "application/json");
        // Proves that the method and path do lead to a route; otherwise the 404s above could come
        // from a mistyped address.
        EXPECT_NE(own_answer.status, 404) << route.what;
    }
    EXPECT_EQ(round_status(elsewhere, 1), "new");
    EXPECT_EQ(column(elsewhere, "status"), "new");
}

} // namespace
} // namespace bilumo::tests
