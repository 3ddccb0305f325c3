// Every address of the route table, swept on the demo shop through real HTTP: state-changing
// requests without the XSRF header are refused with 419 and change nothing; each role and a guest
// get what the permissions imply; another business's ids answer 404 and change nothing; no page
// carries a password, PIN or token hash. The routes come from the table itself, so a new route
// without an entry in `kAccess` fails here until someone says who may call it.
#include "app/database/seeders/demo_seeder.hpp"
#include "app/events/announce.hpp"
#include "app/models/roles.hpp"
#include "app/routes/routes.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/storage/public_store.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Permission;
using app::models::Role;
using framework::database::Connection;

// Requests the addresses of the built route table as guest, owner and the other roles, and
// compares the statuses with what access_table says about them. The group decides which sweeps a
// route enters: bare and api routes are left out of the XSRF and guest sweeps, and workspace
// routes are the ones measured against permissions. One seeded app is shared by the whole suite,
// so a test that altered its data would disturb those after it; two sweeps compare a snapshot from
// before and after. Paths with parameters are filled by target_of, which asks id_for for a record
// of the member's own business or of the other one.
enum class Group { bare, api, public_, guest, signed_in, workspace };

// Who may call a route: its group and, for workspace routes, the permissions of which the role
// needs one (none listed: every signed-in member).
struct Access {
    Group group;
    std::vector<Permission> any_of;
};

const std::map<std::string, Access>& access_table() {
    using P = Permission;
    // Built on the first call and shared afterwards. The keys must match key_of character for
    // character, parameter names included: the sweeps look routes up with at, which throws for an
    // unlisted one, so a renamed parameter needs its entry renamed too.
    static const std::map<std::string, Access> table{
        {"GET /up", {Group::bare, {}}},
        {"GET /storage/{path...}", {Group::bare, {}}},
        {"GET /api/version", {Group::api, {}}},
        {"PUT /locale", {Group::public_, {}}},
        {"GET /r/{token}", {Group::public_, {}}},
        {"GET /invite/{user}", {Group::public_, {}}},
        {"POST /invite/{user}", {Group::public_, {}}},
        {"POST /broadcasting/auth", {Group::public_, {}}},
        {"POST /pin-login", {Group::public_, {}}},
        {"GET /login", {Group::guest, {}}},
        {"POST /login", {Group::guest, {}}},
        {"GET /register", {Group::guest, {}}},
        {"POST /register", {Group::guest, {}}},
        {"DELETE /logout", {Group::signed_in, {}}},
        {"GET /home", {Group::workspace, {}}},
        {"PUT /active-outlet", {Group::workspace, {}}},
        {"GET /settings", {Group::workspace, {P::settings_manage, P::device_manage}}},
        {"GET /settings/business", {Group::workspace, {P::settings_manage}}},
        {"PUT /settings/business", {Group::workspace, {P::settings_manage}}},
        {"POST /settings/business/logo", {Group::workspace, {P::settings_manage}}},
        {"DELETE /settings/business/logo", {Group::workspace, {P::settings_manage}}},
        {"GET /settings/outlets", {Group::workspace, {P::settings_manage}}},
        {"POST /settings/outlets", {Group::workspace, {P::settings_manage}}},
        {"PUT /settings/outlets/{outlet}", {Group::workspace, {P::settings_manage}}},
        {"GET /settings/sources", {Group::workspace, {P::settings_manage}}},
        {"POST /settings/sources", {Group::workspace, {P::settings_manage}}},
        {"PUT /settings/sources/{source}", {Group::workspace, {P::settings_manage}}},
        {"DELETE /settings/sources/{source}", {Group::workspace, {P::settings_manage}}},
        {"GET /settings/backups", {Group::workspace, {P::settings_manage}}},
        {"POST /settings/backups", {Group::workspace, {P::settings_manage}}},
        {"POST /settings/backups/upload", {Group::workspace, {P::settings_manage}}},
        {"GET /settings/backups/{backup}", {Group::workspace, {P::settings_manage}}},
        {"POST /settings/backups/{backup}/restore", {Group::workspace, {P::settings_manage}}},
        {"GET /settings/device", {Group::workspace, {P::device_manage}}},
        {"POST /settings/device", {Group::workspace, {P::device_manage}}},
        {"DELETE /settings/device", {Group::workspace, {P::device_manage}}},
        {"GET /settings/connect", {Group::workspace, {P::device_manage}}},
        {"POST /settings/printers", {Group::workspace, {P::settings_manage, P::device_manage}}},
        {"PUT /settings/printers/{printer}",
         {Group::workspace, {P::settings_manage, P::device_manage}}},
        {"DELETE /settings/printers/{printer}",
         {Group::workspace, {P::settings_manage, P::device_manage}}},
        {"POST /print-jobs", {Group::workspace, {P::pos_use, P::orders_view}}},
        {"GET /print-jobs/{job}", {Group::workspace, {P::pos_use, P::orders_view}}},
        {"POST /print-jobs/{job}/retry", {Group::workspace, {P::pos_use, P::orders_view}}},
        {"GET /staff", {Group::workspace, {P::staff_manage}}},
        {"POST /staff", {Group::workspace, {P::staff_manage}}},
        {"PUT /staff/{user}", {Group::workspace, {P::staff_manage}}},
        {"POST /staff/{user}/deactivation", {Group::workspace, {P::staff_manage}}},
        {"DELETE /staff/{user}/deactivation", {Group::workspace, {P::staff_manage}}},
        {"DELETE /staff/{user}/pin-lock", {Group::workspace, {P::staff_manage}}},
        {"POST /staff/{user}/invitation", {Group::workspace, {P::staff_manage}}},
        {"GET /pos", {Group::workspace, {P::pos_use}}},
        {"GET /orders", {Group::workspace, {P::orders_view}}},
        {"POST /orders", {Group::workspace, {P::pos_use}}},
        {"GET /orders/{order}", {Group::workspace, {P::orders_view}}},
        {"POST /orders/{order}/payments", {Group::workspace, {P::payments_record}}},
        {"POST /orders/{order}/rounds", {Group::workspace, {P::pos_use}}},
        {"PUT /orders/{order}/status", {Group::workspace, {P::orders_update_status}}},
        {"POST /orders/{order}/cancellation", {Group::workspace, {P::orders_cancel}}},
        {"PUT /orders/{order}/delivery", {Group::workspace, {P::pos_use, P::orders_update_status}}},
        {"PUT /orders/{order}/customer", {Group::workspace, {P::pos_use, P::orders_update_status}}},
        {"GET /kitchen", {Group::workspace, {P::kitchen_view}}},
        {"GET /reports", {Group::workspace, {P::reports_view}}},
        {"GET /menu", {Group::workspace, {P::menu_manage, P::menu_availability}}},
        {"GET /menu/items/create", {Group::workspace, {P::menu_manage}}},
        {"GET /menu/items/{item}/edit", {Group::workspace, {P::menu_manage}}},
        {"GET /menu/categories", {Group::workspace, {P::menu_manage}}},
        {"GET /menu/modifiers", {Group::workspace, {P::menu_manage}}},
        {"POST /menu/items", {Group::workspace, {P::menu_manage}}},
        {"PUT /menu/items/{item}", {Group::workspace, {P::menu_manage}}},
        {"DELETE /menu/items/{item}", {Group::workspace, {P::menu_manage}}},
        {"POST /menu/items/{item}/sold-out", {Group::workspace, {P::menu_availability}}},
        {"DELETE /menu/items/{item}/sold-out", {Group::workspace, {P::menu_availability}}},
        {"POST /menu/categories", {Group::workspace, {P::menu_manage}}},
        {"PUT /menu/categories/order", {Group::workspace, {P::menu_manage}}},
        {"PUT /menu/categories/{category}", {Group::workspace, {P::menu_manage}}},
        {"DELETE /menu/categories/{category}", {Group::workspace, {P::menu_manage}}},
        {"POST /menu/modifiers", {Group::workspace, {P::menu_manage}}},
        {"PUT /menu/modifiers/{group}", {Group::workspace, {P::menu_manage}}},
        {"DELETE /menu/modifiers/{group}", {Group::workspace, {P::menu_manage}}},
    };
    return table;
}

// Builds a router with default dependencies just to read its listing; no handler runs. The list is
// returned by value and so outlives the router.
std::vector<framework::http::RouteListing> route_table() {
    auto router = app::routes::build({});
    return router->routes();
}

// Method, a space and the unfilled pattern, for example PUT /staff/{user}. The method is needed
// because one pattern can serve several, with different permissions.
std::string key_of(const framework::http::RouteListing& route) {
    return route.method + " " + route.pattern;
}

// Decides which routes need the XSRF header and which ones the role sweep leaves out when the
// member is allowed to call them.
bool changes_state(const std::string& method) {
    return method != "GET" && method != "HEAD";
}

// The demo shop: the coffee shop (business 1, every role) and the food stall (business 2, whose
// ids the coffee shop's staff must never reach).
class RouteSweepTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The app comes first, since the listeners take its publisher and the seeding below needs
        // its database.
        app_ = new TestApp();
        listeners_ = new app::events::Listeners(app_->application().publisher(), "", {});
        // The password seeded here has to be the one signed_in posts, as the members are logged in
        // with that literal.
        const app::database::seeders::SeedContext context{
            app_->database(), *listeners_,
            framework::storage::PublicStore(framework::storage::public_root(app_->data_folder())),
            4, std::string(app::database::seeders::kDemoPassword)};
        // The sweeps rely on the seeding order: the first business must get id 1 and the second id
        // 2, because the statements below and id_for write those numbers out.
        auto businesses = app::database::seeders::seed_businesses(context);
        if (!businesses) throw std::runtime_error(businesses.error().message());
        // Today's sales are seeded for the first business alone, which is why the second needs an
        // order made by hand.
        if (auto today = app::database::seeders::seed_today(context, businesses->front().id);
            !today) {
            throw std::runtime_error(today.error().message());
        }
        // The stall sells nothing today: it gets a copy of the coffee shop's first order, so
        // there is a real order of another business to ask for.
        exec("CREATE TEMP TABLE stall_order AS SELECT * FROM orders ORDER BY id LIMIT 1;"
             "UPDATE stall_order SET id = (SELECT max(id) + 1 FROM orders), business_id = 2, "
             "outlet_id = (SELECT min(id) FROM outlets WHERE business_id = 2), order_source_id = "
             "(SELECT min(id) FROM order_sources WHERE business_id = 2), receipt_token = "
             "'StallReceiptToken00001';"
             "INSERT INTO orders SELECT * FROM stall_order;"
             "INSERT INTO order_rounds (order_id, number, status, created_by_name, created_at, "
             "updated_at) SELECT id, 1, 'new', 'Wati', created_at, updated_at FROM stall_order;"
             "DROP TABLE stall_order");
        // The cashier and the kitchen member sign in with a PIN on a terminal; here they get an
        // address and the owner's password so a browser can sign them in directly.
        exec("UPDATE users SET email = 'sari.kasir@kopisenja.test', password = (SELECT password "
             "FROM users WHERE email = 'dewi@kopisenja.test') WHERE name = 'Sari Wulandari'");
        // Copying the stored hash rather than hashing anew lets the same plain password open this
        // account. The addresses must agree with those in members_.
        exec("UPDATE users SET email = 'bayu.dapur@kopisenja.test', password = (SELECT password "
             "FROM users WHERE email = 'dewi@kopisenja.test') WHERE name = 'Bayu Saputra'");
    }
    static void TearDownTestSuite() {
        // The listeners were built on the app's publisher, so they go first. Clearing the pointers
        // keeps a later use from reaching freed objects.
        delete listeners_;
        delete app_;
        listeners_ = nullptr;
        app_ = nullptr;
    }

    static void exec(const std::string& sql) {
        auto transaction = app_->database().begin();
        // The conditions run from left to right, so the commit is tried only after the statement
        // has succeeded. A failure at any step throws, which stops the suite from sweeping a
        // half-prepared shop.
        if (!transaction || !transaction->connection().exec(sql) || !transaction->commit()) {
            throw std::runtime_error("fixture statement failed: " + sql);
        }
    }
    static std::vector<std::vector<std::string>> rows(const std::string& sql) {
        // The rows are copied into plain strings inside the callback, so nothing returned depends
        // on the statement or its connection. Database errors travel out as a Result and become an
        // exception below.
        auto result = app_->database().read(
            [&](Connection& connection) -> Result<std::vector<std::vector<std::string>>> {
                auto statement = connection.query(sql);
                if (!statement) return statement.error();
                std::vector<std::vector<std::string>> rows;
                // A step yields a row, the end or an error. The error has to be tested before the
                // step is dereferenced, and the end before any column is read.
                while (true) {
                    auto step = statement->step();
                    if (!step) return step.error();
                    if (*step == framework::database::Step::done) break;
                    std::vector<std::string> row;
                    for (int column = 0; column < statement->column_count(); ++column) {
                        row.push_back(statement->column_text(column));
                    }
                    rows.push_back(std::move(row));
                }
                return rows;
            });
        if (!result) throw std::runtime_error(result.error().message());
        return *result;
    }
    static std::string text(const std::string& sql) {
        auto found = rows(sql);
        // An empty string stands for no row as well as for an empty first column; id_for uses that
        // to notice that a record is lacking.
        return found.empty() || found[0].empty() ? std::string() : found[0][0];
    }

    // Every row of every table but those that change with any request (sessions, the cache and
    // its rate-limit counters), so a sweep can show it left the data as it found it.
    static std::map<std::string, std::vector<std::vector<std::string>>> snapshot() {
        std::map<std::string, std::vector<std::vector<std::string>>> tables;
        // The tables are read from the schema, so a new one is compared without being named here,
        // unless its name starts with one of the excluded prefixes. The first pattern leaves out
        // SQLite's own tables, such as the one holding autoincrement counters.
        for (const auto& row : rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                    "NOT LIKE 'sqlite_%' AND name NOT LIKE 'session%' AND name NOT "
                                    "LIKE 'cache%'")) {
            // The fixed order lets two snapshots be compared row by row, as SQL promises none
            // without it. It also means that a table declared WITHOUT ROWID would make this query
            // fail.
            tables[row[0]] = rows("SELECT * FROM \"" + row[0] + "\" ORDER BY rowid");
        }
        return tables;
    }
    static void
    expect_unchanged(const std::map<std::string, std::vector<std::vector<std::string>>>& before,
                     const std::string& what) {
        const auto now = snapshot();
        // Walks the tables of the earlier snapshot; at throws if one has since disappeared. The
        // tables are compared one at a time, so a failure names the table that changed.
        for (const auto& [table, content] : before) {
            EXPECT_EQ(now.at(table), content) << what << " changed the table " << table;
        }
    }

    // Ids standing in for route parameters: of the coffee shop's active outlet, or of the stall.
    static std::string id_for(const std::string& parameter, bool foreign) {
        const std::string business = foreign ? "2" : "1";
        // The keys are the parameter names as they stand between the braces of a pattern. Printers
        // and print jobs are tied to a business through their outlet, hence the joins, and the
        // user query passes over owners. The order query takes the lowest outlet id, which is also
        // where SetUpTestSuite put the stall's copied order, so a foreign order is found.
        const std::map<std::string, std::string> queries{
            {"order", "SELECT id FROM orders WHERE business_id = " + business +
                          " AND outlet_id = (SELECT min(id) FROM outlets WHERE business_id = " +
                          business + ") ORDER BY id LIMIT 1"},
            {"item", "SELECT id FROM items WHERE business_id = " + business + " LIMIT 1"},
            {"category", "SELECT id FROM categories WHERE business_id = " + business + " LIMIT 1"},
            {"group",
             "SELECT id FROM modifier_groups WHERE business_id = " + business + " LIMIT 1"},
            {"outlet", "SELECT id FROM outlets WHERE business_id = " + business + " LIMIT 1"},
            {"source", "SELECT id FROM order_sources WHERE business_id = " + business + " LIMIT 1"},
            {"user", "SELECT id FROM users WHERE business_id = " + business +
                         " AND role <> 'owner' LIMIT 1"},
            {"printer", "SELECT p.id FROM printers p JOIN outlets o ON o.id = p.outlet_id WHERE "
                        "o.business_id = " +
                            business + " LIMIT 1"},
            {"job", "SELECT j.id FROM print_jobs j JOIN printers p ON p.id = j.printer_id JOIN "
                    "outlets o ON o.id = p.outlet_id WHERE o.business_id = " +
                        business + " LIMIT 1"},
            {"token",
             "SELECT receipt_token FROM orders WHERE business_id = " + business + " LIMIT 1"},
        };
        const auto query = queries.find(parameter);
        // A parameter without a query gets a fixed word: {backup} has none, so its download path
        // becomes /settings/backups/missing for either business. A new parameter name therefore
        // needs a query here if its routes are to be tried with a real record.
        if (query == queries.end()) return "missing";
        std::string value;
        try {
            value = text(query->second);
        } catch (const std::exception&) {
            value.clear();
        }
        // Without such a record, an id nobody has stands in: it must answer like a foreign one.
        return value.empty() ? "987654" : value;
    }

    static std::string target_of(const std::string& pattern, bool foreign) {
        // The first group is the name, the second the three dots of a parameter that takes the
        // rest of the path. Compiled once, as the function runs for nearly every request of the
        // sweeps.
        static const std::regex parameter(R"(\{([a-z_]+)(\.\.\.)?\})");
        std::string target;
        auto begin = std::sregex_iterator(pattern.begin(), pattern.end(), parameter);
        std::size_t last = 0;
        // Copies the literal text before a match, then the value in its place. For
        // /staff/{user}/invitation and a user with id 3 that is /staff/, then 3; the remaining
        // /invitation is added by the return.
        for (auto match = begin; match != std::sregex_iterator(); ++match) {
            target += pattern.substr(last, match->position() - last);
            target += (*match)[2].matched ? "logo.png" : id_for((*match)[1].str(), foreign);
            last = match->position() + match->length();
        }
        // Without a parameter the loop does not run and last is still 0, so the whole pattern
        // comes back unchanged.
        return target + pattern.substr(last);
    }

    // Tells the routes that can be aimed at another business's record from those that name no
    // record.
    static bool has_parameter(const std::string& pattern) {
        return pattern.find('{') != std::string::npos;
    }

    std::unique_ptr<TestBrowser> signed_in(const std::string& email) {
        auto browser = std::make_unique<TestBrowser>(*app_);
        browser->visit("/login");
        auto answer =
            browser->post("/login", json::object{{"email", email}, {"password", "kopi2026"}});
        // Stops here when the login is not answered by a redirect; otherwise the sweep would go on
        // and report a long list of misleading statuses.
        if (!answer.is_redirect())
            throw std::runtime_error("login " + email + ": " + answer.describe());
        return browser;
    }
    // A browser that has opened the login page without signing in, so it has made a first visit
    // like the signed-in ones.
    static std::unique_ptr<TestBrowser> guest() {
        auto browser = std::make_unique<TestBrowser>(*app_);
        browser->visit("/login");
        return browser;
    }

    static BrowserResponse call(TestBrowser& browser, const std::string& method,
                                const std::string& target, bool xsrf = true) {
        RequestOptions options;
        options.send_xsrf = xsrf;
        options.referer = app_->origin() + "/home";
        // GET goes out as a page visit; other methods carry an empty JSON object, so a handler
        // that is reached finds no fields. The xsrf flag is true unless a caller clears it, which
        // the 419 sweep does.
        if (method == "GET") return browser.visit(target, options);
        return browser.send(method, target, "{}", "application/json", options);
    }

    struct Member {
        Role role;
        std::string email;
    };
    // One account per role. The last two addresses exist only because SetUpTestSuite writes them
    // into the users table.
    const std::vector<Member> members_{{Role::owner, "dewi@kopisenja.test"},
                                       {Role::manager, "rizky@kopisenja.test"},
                                       {Role::cashier, "sari.kasir@kopisenja.test"},
                                       {Role::kitchen, "bayu.dapur@kopisenja.test"}};

    // Static because GoogleTest creates a new fixture object for each test, while the seeded shop
    // is meant to be made once for the suite.
    static TestApp* app_;
    static app::events::Listeners* listeners_;
};

// Null until SetUpTestSuite fills them; the static helpers dereference them, so they cannot be
// used before that.
TestApp* RouteSweepTest::app_ = nullptr;
app::events::Listeners* RouteSweepTest::listeners_ = nullptr;

TEST_F(RouteSweepTest, EveryRouteOfTheTableSaysWhoMayCallIt) {
    // Collects the real routes while checking them against the access table, so the second loop
    // can go the other way and find entries whose route is gone. EXPECT lets one run report all
    // the differences.
    std::set<std::string> listed;
    for (const auto& route : route_table()) {
        listed.insert(key_of(route));
        EXPECT_TRUE(access_table().contains(key_of(route)))
            << key_of(route) << " is in the route table but nobody said who may call it";
    }
    for (const auto& [key, access] : access_table()) {
        EXPECT_TRUE(listed.contains(key)) << key << " is no longer in the route table";
    }
}

TEST_F(RouteSweepTest, StateChangingRoutesWithoutTheXsrfHeaderAnswer419AndChangeNothing) {
    auto owner = signed_in("dewi@kopisenja.test");
    auto visitor = guest();
    // Taken after both browsers are ready, so whatever signing in writes is already part of it.
    const auto before = snapshot();
    int swept = 0;
    for (const auto& route : route_table()) {
        const auto& access = access_table().at(key_of(route));
        // Reads need no XSRF header, and the bare and api groups and the broadcasting address are
        // left out of this check.
        if (!changes_state(route.method) || access.group == Group::bare ||
            access.group == Group::api || route.pattern == "/broadcasting/auth") {
            continue;
        }
        // The member's own records: the refusal must come before any handler looks at them.
        const std::string target = target_of(route.pattern, false);
        // Login and registration are tried by a visitor, because a signed-in member is redirected
        // away from them. The rest go through the owner, whose role would not be a reason for
        // refusal.
        TestBrowser& browser = access.group == Group::guest ? *visitor : *owner;
        const auto answer = call(browser, route.method, target, false);
        EXPECT_EQ(answer.status, 419) << route.method << " " << target << ": " << answer.describe();
        ++swept;
    }
    // Keeps the test from passing because nearly everything was skipped. The access table lists
    // fifty routes that meet the conditions above, so the bound leaves some room for removals.
    EXPECT_GT(swept, 40);
    expect_unchanged(before, "a request without the XSRF header");
    // The session is still there: the owner goes on working.
    EXPECT_EQ(call(*owner, "GET", "/orders").status, 200);
}

TEST_F(RouteSweepTest, GuestsAreSentToSignInAndSignedInMembersAwayFromIt) {
    auto owner = signed_in("dewi@kopisenja.test");
    for (const auto& route : route_table()) {
        const auto& access = access_table().at(key_of(route));
        if (access.group == Group::bare || access.group == Group::api) continue;
        const std::string target = target_of(route.pattern, false);
        // A new visitor for each route, so nothing an earlier request left in a session can affect
        // the next answer.
        auto visitor = guest();
        // The XSRF header is sent this time, so a state-changing request is not stopped with 419
        // before the sign-in check.
        const auto answer = call(*visitor, route.method, target);
        const std::string where = route.method + " " + target + ": " + answer.describe();
        // For the public routes this is the whole check: a guest may call them, and the empty body
        // or unknown token must not end in a server error.
        EXPECT_LT(answer.status, 500) << where;
        if (access.group == Group::signed_in || access.group == Group::workspace) {
            EXPECT_TRUE(answer.is_redirect()) << where;
            EXPECT_TRUE(answer.location().ends_with("/login")) << where;
        }
        // These routes get a second request, from the owner, who must land on /home. The guest's
        // own answer is held to the status bound above.
        if (access.group == Group::guest) {
            const auto away = call(*owner, route.method, target);
            EXPECT_TRUE(away.is_redirect()) << where;
            EXPECT_TRUE(away.location().ends_with("/home")) << route.method << " " << target;
        }
    }
}

TEST_F(RouteSweepTest, EachRoleGetsWhatItsPermissionsAllowAndOtherBusinessesIdsAnswer404) {
    // Taken before the members sign in, so the comparison at the end also requires that logging in
    // leaves these tables alone.
    const auto before = snapshot();
    for (const auto& member : members_) {
        auto browser = signed_in(member.email);
        const std::string who(app::models::to_string(member.role));
        for (const auto& route : route_table()) {
            const auto& access = access_table().at(key_of(route));
            if (access.group != Group::workspace) continue;
            // An empty list means that membership is enough, so the value starts out true;
            // otherwise one matching permission will do. GET /settings, for example, opens with
            // either settings_manage or device_manage.
            bool allowed = access.any_of.empty();
            for (const auto permission : access.any_of) {
                allowed = allowed || app::models::role_can(member.role, permission);
            }
            if (has_parameter(route.pattern)) {
                // The stall's records, through every method: refused before anything is read.
                const std::string target = target_of(route.pattern, true);
                const auto answer = call(*browser, route.method, target);
                const std::string where =
                    who + " " + route.method + " " + target + ": " + answer.describe();
                // The permission is judged before the record is looked up: without it the answer
                // is 403 even for a foreign id, so the status does not tell whether that record
                // exists. With it, a foreign record and an id nobody has both give 404.
                if (!allowed) {
                    EXPECT_EQ(answer.status, 403) << where;
                } else {
                    EXPECT_EQ(answer.status, 404) << where;
                }
            } else if (!changes_state(route.method) || !allowed) {
                // Pages the member may open, and every change the member may not make. (A change
                // the member may make with an empty body is left to its handler's tests.)
                const auto answer = call(*browser, route.method, route.pattern);
                const std::string where =
                    who + " " + route.method + " " + route.pattern + ": " + answer.describe();
                // An allowed request here is a GET, by the condition of the branch. A redirect
                // also passes, since the check is about permission and not about the content of
                // the page.
                if (allowed) {
                    EXPECT_NE(answer.status, 403) << where;
                    EXPECT_LT(answer.status, 500) << where;
                } else {
                    EXPECT_EQ(answer.status, 403) << where;
                }
            }
        }
    }
    // Compared once, after all four members, so a failure names the table but not the request that
    // changed it.
    expect_unchanged(before, "refused and foreign requests");
}

// Keys that must never reach a page, and the stored secrets themselves.
void expect_no_hidden_field(const json::value& value, const std::string& where) {
    // Whole key names, so a field that merely contains one of these words, such as pin_locked, is
    // not reported.
    static const std::set<std::string> hidden{
        "password", "pin", "pin_hash", "remember_token", "token_hash", "password_hash", "secret"};
    // Goes down through objects and arrays to any depth; strings, numbers, booleans and null end
    // the recursion. It judges names, while the search for stored hashes in the test below judges
    // the content.
    if (const auto* object = value.if_object()) {
        for (const auto& member : *object) {
            const std::string key(member.key());
            // The suffix also catches hash fields that are not in the list, for instance an
            // invitation_hash added later.
            EXPECT_FALSE(hidden.contains(key) || key.ends_with("_hash"))
                << where << " carries the hidden field " << key;
            expect_no_hidden_field(member.value(), where);
        }
    } else if (const auto* array = value.if_array()) {
        for (const auto& element : *array) expect_no_hidden_field(element, where);
    }
}

TEST_F(RouteSweepTest, NoPageLeaksAPasswordPinOrTokenHash) {
    std::vector<std::string> secrets;
    // UNION drops duplicates, so the hash shared by the owner, the cashier and the kitchen member
    // is searched for once.
    for (const auto& row : rows("SELECT password FROM users WHERE password IS NOT NULL UNION "
                                "SELECT pin FROM users WHERE pin IS NOT NULL")) {
        // An empty string is found at the start of any text, so keeping one would make every page
        // fail.
        if (!row[0].empty()) secrets.push_back(row[0]);
    }
    // Without a stored hash to look for, the searches below would pass without proving anything.
    ASSERT_FALSE(secrets.empty());
    int pages = 0;
    for (const auto& member : members_) {
        auto browser = signed_in(member.email);
        for (const auto& route : route_table()) {
            const auto& access = access_table().at(key_of(route));
            // Routes the member may not open stay in: the body of a refusal is searched as well.
            if (route.method != "GET" || access.group == Group::bare) continue;
            // The member's own business, so that allowed pages show real records rather than a
            // 404.
            const std::string target = target_of(route.pattern, false);
            const auto answer = call(*browser, "GET", target);
            for (const auto& secret : secrets) {
                EXPECT_EQ(answer.body.find(secret), std::string::npos)
                    << target << " shows a stored hash to " << member.email;
            }
            // The prefix of a bcrypt hash. It catches hashes that the two queried columns do not
            // hold, whatever field they appear in.
            EXPECT_EQ(answer.body.find("$2y$"), std::string::npos) << target;
            // Redirects and plain answers have no page object to walk; their bodies were already
            // searched above.
            if (answer.has_page()) {
                expect_no_hidden_field(answer.page_object(), target);
                ++pages;
            }
        }
    }
    // Counted over all four members. It fails if the sweep met mostly answers without a page, in
    // which case the field check would have had little to look at.
    EXPECT_GT(pages, 30);
}

} // namespace
} // namespace bilumo::tests
