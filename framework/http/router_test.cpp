/*
 * Exercises the router by building small route tables and pushing hand-made requests through
 * dispatch, with no socket involved. Most tests share one path: send() turns a method and target
 * into a Request and Context, dispatches it, and flattens the Response into a Sent that tables of
 * cases compare field by field. Handlers from answer() echo what was matched and decoded, while
 * recording() middleware write to a log owned by the test, which shows the order in which a stack
 * ran. The remaining checks read the table without dispatching, through url, find and check.
 */
#include "framework/http/router.hpp"

#include "framework/http/body.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bilumo::framework::http {
namespace {

// Answers with the label and the decoded parameters: "show order=15".
RouteHandler answer(std::string label) {
    // The label moves into the closure because the router keeps the handler long after answer()
    // has returned.
    return [label = std::move(label)](Context& context) {
        std::string body = label;
        // Each pattern registered with answer() has at most one parameter, so the expected bodies
        // do not depend on the order in which params() yields them.
        for (const auto& [name, value] : context.params()) body += ' ' + name + '=' + value;
        return Response::text(200, body);
    };
}

// A response reduced to what the case tables compare. A missing Allow header reads as "", and so
// does a body that is not held as a string, which lets a case write "" for "nothing here".
struct Sent {
    int status = 0;
    std::string body;
    std::string allow;
};

// Runs one request through the router and returns the flattened answer. The query is split off the
// target before dispatch, so "/orders?page=2" is matched as the path "/orders". The Request lives
// on this stack frame, so a handler must copy whatever a test wants to look at afterwards.
Sent send(const Router& router, std::string method, std::string target, std::string body = {},
          std::string content_type = {}) {
    Request request;
    request.method = std::move(method);
    request.target = target;
    // The same split the server applies to a target from the wire, so paths reach the router still
    // percent-encoded here too.
    const auto split = split_target(target);
    request.path = split.path;
    request.query = split.query;
    request.body = std::move(body);
    // Left out entirely when no type is given, so the cases without a body carry no Content-Type
    // instead of an empty one.
    if (!content_type.empty()) request.headers.set("Content-Type", std::move(content_type));
    Context context(request);
    auto response = router.dispatch(context);
    // A file or an empty body is another alternative of the variant; get_if then gives null and
    // the result reports an empty string.
    const auto* text = std::get_if<std::string>(&response.body);
    return {response.status, text ? *text : std::string(),
            std::string(response.headers.get("Allow").value_or(""))};
}

// One table holds literals, one-segment parameters and a rest parameter, so the cases also show
// which pattern wins when several fit and when a known path turns from 404 into 405.
TEST(RouterTest, MatchesPatternsSegmentBySegment) {
    Router router;
    router.get("/", answer("root"));
    router.get("/orders", answer("orders"));
    router.post("/orders", answer("store"));
    router.get("/orders/{order}", answer("show"));
    router.put("/orders/{order}/status", answer("status"));
    // Registered before the literal it must lose to.
    router.get("/menu/items/{item}", answer("item"));
    // "/menu/items/create" also fits "/menu/items/{item}" above. The case expecting "create"
    // proves that the literal wins by being more specific, not by being registered first.
    router.get("/menu/items/create", answer("create"));
    router.get("/storage/{path...}", answer("file"));
    // Mistakes in the table are only collected while it is built, so this has to hold before the
    // dispatch results mean anything.
    ASSERT_TRUE(router.check());

    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* body;
        const char* allow;
    };
    // Splitting comes before decoding: "a%2Fb" is one segment and becomes order=a/b, and "+" stays
    // a plus. One trailing slash is dropped, so "/storage/" leaves nothing for the rest parameter,
    // while "/storage//" still leaves an empty segment; both are 404. "/orders//status" is 404 and
    // not 405, since an empty segment does not match {order}. Allow lists HEAD wherever GET is
    // registered, hence "GET, HEAD, POST" for DELETE on "/orders".
    const Case cases[] = {
        {"GET", "/", 200, "root", ""},
        {"GET", "/orders", 200, "orders", ""},
        {"GET", "/orders/", 200, "orders", ""},
        {"GET", "/orders?page=2", 200, "orders", ""},
        {"POST", "/orders", 200, "store", ""},
        {"GET", "/orders/15", 200, "show order=15", ""},
        {"GET", "/orders/a%20b", 200, "show order=a b", ""},
        {"GET", "/orders/a%2Fb", 200, "show order=a/b", ""},
        {"GET", "/orders/a+b", 200, "show order=a+b", ""},
        {"GET", "/%6Frders/15", 200, "show order=15", ""},
        {"HEAD", "/orders/15", 200, "show order=15", ""},
        {"PUT", "/orders/15/status", 200, "status order=15", ""},
        {"GET", "/menu/items/create", 200, "create", ""},
        {"GET", "/menu/items/7", 200, "item item=7", ""},
        {"GET", "/storage/photos/a%20b.jpg", 200, "file path=photos/a b.jpg", ""},
        {"GET", "/storage/x/", 200, "file path=x", ""},
        {"GET", "/storage", 404, "Not Found", ""},
        {"GET", "/storage/", 404, "Not Found", ""},
        {"GET", "/storage//", 404, "Not Found", ""},
        {"GET", "/orders/15/extra", 404, "Not Found", ""},
        {"GET", "/orders//status", 404, "Not Found", ""},
        {"GET", "/orders//", 404, "Not Found", ""},
        {"GET", "/orders/%zz", 404, "Not Found", ""},
        {"GET", "/Orders", 404, "Not Found", ""},
        {"GET", "/orders/15/status", 405, "Method Not Allowed", "PUT"},
        {"DELETE", "/orders", 405, "Method Not Allowed", "GET, HEAD, POST"},
        {"HEAD", "/orders/15/status", 405, "Method Not Allowed", "PUT"},
    };
    for (const auto& c : cases) {
        // No body is passed, so the POST case cannot be rerouted by a `_method` field.
        const auto sent = send(router, c.method, c.target);
        EXPECT_EQ(sent.status, c.status) << c.method << ' ' << c.target;
        EXPECT_EQ(sent.body, c.body) << c.method << ' ' << c.target;
        EXPECT_EQ(sent.allow, c.allow) << c.method << ' ' << c.target;
    }
}

// The handler copies what the context offers into locals of the test, which are compared once
// send() has returned and the context is gone.
TEST(RouterTest, RecordsNameOriginalMethodAndRawParameters) {
    Router router;
    std::string name;
    RouteInfo info;
    std::string method;
    router.get(
        "/storage/{path...}",
        [&](Context& context) {
            name = context.route_name();
            // Dereferenced without a check: the router has to put RouteInfo into the context
            // before the handler runs.
            info = *context.get<RouteInfo>();
            method = context.request().method;
            return Response::empty(204);
        },
        "storage");

    // The rest parameter spans two segments here, "a%2Fb" and "c%20d.png". HEAD reaches the
    // handler registered with get().
    EXPECT_EQ(send(router, "HEAD", "/storage/a%2Fb/c%20d.png").status, 204);
    EXPECT_EQ(name, "storage");
    EXPECT_EQ(method, "HEAD"); // the transport needs to know it must drop the body
    EXPECT_EQ(info.original_method, "HEAD");
    EXPECT_EQ(info.pattern, "/storage/{path...}");
    // The raw form keeps the encoded slash apart from the real one. Decoded, the value would read
    // "a/b/c d.png", and the segment boundary could no longer be told.
    EXPECT_EQ(info.raw_params.at("path"), "a%2Fb/c%20d.png");
}

// Appends to a shared log before and after the rest of the chain.
Middleware recording(std::vector<std::string>& log, std::string name) {
    // The log is held by reference, so it must live as long as requests are dispatched; the name
    // is owned by the closure.
    return [&log, name = std::move(name)](Context& context, const Next& next) {
        log.push_back(name);
        // Everything further in, the handler included, has finished when next returns, so the
        // "after" entries come out in reverse order.
        auto response = next(context);
        log.push_back(name + " after");
        return response;
    };
}

// Each route records the full trip in and out of its stack, which fixes both the order across
// nested groups and the order inside one group's list.
TEST(RouterTest, RunsGroupMiddlewareOuterFirstThenTheHandler) {
    Router router;
    std::vector<std::string> log;
    const auto handler = [&log](Context&) {
        log.emplace_back("handler");
        return Response::empty(204);
    };
    // Two middleware in one list run in list order, so "web" wraps "session", and both wrap
    // whatever the nested groups add.
    router.group({recording(log, "web"), recording(log, "session")}, [&](Group& web) {
        web.get("/welcome", handler);
        web.group({recording(log, "auth")}, [&](Group& signed_in) {
            signed_in.group({recording(log, "workspace")},
                            [&](Group& workspace) { workspace.get("/home", handler); });
        });
        web.group({recording(log, "guest")}, [&](Group& guest) { guest.get("/login", handler); });
        // Answers without calling next: nothing after it runs.
        web.group({[&log](Context&, const Next&) {
                      // This one logs a single entry and never calls next, so the 403 travels back
                      // through "session" and "web" and the handler leaves no trace.
                      log.emplace_back("refuse");
                      return Response::empty(403);
                  }},
                  [&](Group& closed) { closed.get("/closed", handler); });
    });
    // Registered on the router itself, outside the group, so no middleware applies to it.
    router.get("/up", handler);
    ASSERT_TRUE(router.check());

    struct Case {
        const char* path;
        int status;
        std::vector<std::string> log;
    };
    // "/home" passes four middleware, giving four entries in, the handler, and the same four out
    // in reverse: nine in all. "/login" shares only the outer two, because "auth" and "workspace"
    // belong to a sibling group.
    const Case cases[] = {
        {"/home",
         204,
         {"web", "session", "auth", "workspace", "handler", "workspace after", "auth after",
          "session after", "web after"}},
        {"/login",
         204,
         {"web", "session", "guest", "handler", "guest after", "session after", "web after"}},
        {"/welcome", 204, {"web", "session", "handler", "session after", "web after"}},
        {"/closed", 403, {"web", "session", "refuse", "session after", "web after"}},
        {"/up", 204, {"handler"}},
    };
    for (const auto& c : cases) {
        // The log is shared by all cases, so it starts empty for each one.
        log.clear();
        EXPECT_EQ(send(router, "GET", c.path).status, c.status) << c.path;
        EXPECT_EQ(log, c.log) << c.path;
    }
}

// All five methods are registered on the same pattern, so the label in the answer tells which
// route was chosen. The handler also records the method it reads and the one kept in RouteInfo,
// which differ exactly when an override took effect.
TEST(RouterTest, PostedMethodOverrideRoutesAsThatMethod) {
    Router router;
    std::string seen_method;
    std::string original;
    std::string note;
    const auto record = [&](std::string label) {
        // The label is captured by copy because it is a parameter of record and dies when record
        // returns. The other captures refer to locals of the test and may stay references.
        return [&, label](Context& context) {
            seen_method = context.request().method;
            original = context.get<RouteInfo>()->original_method;
            // Gives the parsed body, or a failure for a body that does not parse. In that case the
            // value pointer stays null and the note becomes "".
            const auto& input = request_input(context);
            const auto* value = input ? input->fields.if_contains("note") : nullptr;
            note = value != nullptr && value->is_string() ? std::string(value->as_string()) : "";
            return Response::text(200, label);
        };
    };
    router.post("/items/{item}", record("post"));
    router.put("/items/{item}", record("put"));
    router.patch("/items/{item}", record("patch"));
    router.delete_("/items/{item}", record("delete"));
    router.get("/items/{item}", record("get"));

    // Two parts with the boundary "b". The line breaks must be CRLF, and an empty line separates
    // each part's header from its value.
    const std::string multipart = "--b\r\n"
                                  "Content-Disposition: form-data; name=\"_method\"\r\n\r\n"
                                  "DELETE\r\n"
                                  "--b\r\n"
                                  "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
                                  "kept\r\n"
                                  "--b--\r\n";
    struct Case {
        const char* method;
        const char* target;
        std::string body;
        const char* content_type;
        const char* routed;
        const char* request_method;
    };
    // `routed` is the label of the route that must answer, `request_method` the method the handler
    // must then read. "patch" in lower case is accepted and reads back as "PATCH", while "GET" in
    // a form is ignored and the POST route answers.
    const Case cases[] = {
        {"POST", "/items/1", "_method=PUT&note=kept", "application/x-www-form-urlencoded", "put",
         "PUT"},
        {"POST", "/items/1", multipart, "multipart/form-data; boundary=b", "delete", "DELETE"},
        {"POST", "/items/1", R"({"_method":"patch","note":"kept"})", "application/json", "patch",
         "PATCH"},
        // Not a method a form may switch to.
        {"POST", "/items/1", "_method=GET&note=kept", "application/x-www-form-urlencoded", "post",
         "POST"},
        // Only a POST is overridden, and only by its body.
        {"PUT", "/items/1", "_method=DELETE&note=kept", "application/x-www-form-urlencoded", "put",
         "PUT"},
        {"GET", "/items/1?_method=DELETE", "", "", "get", "GET"},
        // A body that does not parse leaves the method alone; the handler sees the failure.
        {"POST", "/items/1", "{\"_method\":", "application/json", "post", "POST"},
    };
    for (const auto& c : cases) {
        const auto sent = send(router, c.method, c.target, c.body, c.content_type);
        EXPECT_EQ(sent.body, c.routed) << c.body;
        EXPECT_EQ(seen_method, c.request_method) << c.body;
        // The original is compared with the method that was sent, so it must survive every
        // override.
        EXPECT_EQ(original, c.method) << c.body;
    }
    // The handler reads the input the router already parsed.
    send(router, "POST", "/items/1", multipart, "multipart/form-data; boundary=b");
    // The loop ended with a body that does not parse, which left the note empty, so "kept" can
    // only come from the request just sent.
    EXPECT_EQ(note, "kept");
}

// The request is sent as POST and a POST route exists, yet the answer is 405: the override is
// applied before matching, and nothing is registered for DELETE. Allow then names the method the
// client actually used.
TEST(RouterTest, OverrideToAMissingMethodAnswers405) {
    Router router;
    router.post("/staff/{user}/invitation", answer("invite"));
    const auto sent = send(router, "POST", "/staff/3/invitation", "_method=DELETE",
                           "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.status, 405);
    EXPECT_EQ(sent.allow, "POST");
}

// The log shows which stack answered, including for paths that no route or no method matches.
TEST(RouterTest, FallbackBelongsToTheStackCoveringThePath) {
    Router router;
    std::vector<std::string> log;
    // This group has no prefix, so its fallback covers every path that no longer prefix claims.
    router.group({recording(log, "web")}, [&](Group& web) {
        web.get("/orders", answer("orders"));
        web.fallback([](Context& context) {
            // Printing the name proves that it is empty when a fallback answers.
            return Response::text(404, "web fallback, route name '" + context.route_name() + "'");
        });
    });
    // "/api" is longer than the empty prefix of the group above, so paths below it, and "/api"
    // itself, use this fallback.
    router.prefix("/api", {recording(log, "api")}, [&](Group& api) {
        api.get("/version", answer("version"), "version");
        api.fallback([](Context&) { return Response::text(404, "api fallback"); });
    });
    router.get("/up", answer("up"));
    ASSERT_TRUE(router.check());

    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
        std::vector<std::string> log;
    };
    // Prefixes are compared by whole segments: "/apiary" starts with the letters of "/api" but
    // goes to the web fallback. A path that cannot be decoded, "/bad%zz", still gets a fallback.
    // "/up" lies outside the web group, so its GET logs nothing, but POST on it is a 405 and runs
    // through "web", whose fallback covers it.
    const Case cases[] = {
        {"GET", "/api/version", 200, "version", {"api", "api after"}},
        {"GET", "/missing", 404, "web fallback, route name ''", {"web", "web after"}},
        {"GET", "/api/missing", 404, "api fallback", {"api", "api after"}},
        {"GET", "/api", 404, "api fallback", {"api", "api after"}},
        {"GET", "/apiary", 404, "web fallback, route name ''", {"web", "web after"}},
        {"GET", "/bad%zz", 404, "web fallback, route name ''", {"web", "web after"}},
        // 405 is answered through the stack covering the path, so a page layer can render it.
        {"POST", "/orders", 405, "Method Not Allowed", {"web", "web after"}},
        {"POST", "/up", 405, "Method Not Allowed", {"web", "web after"}},
        {"GET", "/up", 200, "up", {}},
    };
    for (const auto& c : cases) {
        log.clear();
        const auto sent = send(router, c.method, c.path);
        EXPECT_EQ(sent.status, c.status) << c.method << ' ' << c.path;
        EXPECT_EQ(sent.body, c.body) << c.method << ' ' << c.path;
        EXPECT_EQ(log, c.log) << c.method << ' ' << c.path;
    }
    // The pattern was given as "/version" inside the group; the name leads to the full path with
    // the prefix.
    EXPECT_EQ(router.url("version").value(), "/api/version");
    // find gives the same verdicts as the cases above from method and path alone, without running
    // a handler or middleware.
    EXPECT_EQ(router.find("GET", "/api/version"), Router::MatchKind::route);
    EXPECT_EQ(router.find("GET", "/api/nothing"), Router::MatchKind::fallback);
    EXPECT_EQ(router.find("PUT", "/orders"), Router::MatchKind::method_not_allowed);

    // With no fallback in the table, find reports none and dispatch has to answer with its own
    // 404.
    Router bare;
    bare.get("/up", answer("up"));
    EXPECT_EQ(bare.find("GET", "/missing"), Router::MatchKind::none);
    EXPECT_EQ(send(bare, "GET", "/missing").status, 404);
}

// Covers filling in parameters, encoding them, sending leftovers to the query, and the refusals.
TEST(RouterTest, BuildsUrlsOfNamedRoutes) {
    Router router;
    router.get("/", answer("welcome"), "welcome");
    router.get("/orders", answer("orders"), "orders");
    router.get("/orders/{order}", answer("show"), "orders.show");
    router.get("/menu/items/{item}/edit", answer("edit"), "menu.items.edit");
    router.get("/storage/{path...}", answer("file"), "storage");
    ASSERT_TRUE(router.check());

    struct Case {
        const char* name;
        UrlParameters parameters;
        const char* url; // nullptr: refused
    };
    // In a plain parameter "/" becomes %2F and "?" becomes %3F, while the rest parameter keeps its
    // slash and encodes only the space. Parameters are found by name, not position: with tab
    // before order, order fills the path and tab moves to the query. An empty value is refused
    // like a missing one, and so is a list that only holds another name.
    const Case cases[] = {
        {"welcome", {}, "/"},
        {"orders.show", {{"order", "15"}}, "/orders/15"},
        {"orders.show", {{"order", "a b/c?d"}}, "/orders/a%20b%2Fc%3Fd"},
        {"orders.show", {{"order", "kopi-susu_1.~"}}, "/orders/kopi-susu_1.~"},
        {"menu.items.edit", {{"item", "7"}}, "/menu/items/7/edit"},
        {"storage", {{"path", "photos/es teh.jpg"}}, "/storage/photos/es%20teh.jpg"},
        {"orders", {{"status", "open"}, {"q", "a&b=c"}}, "/orders?status=open&q=a%26b%3Dc"},
        {"orders.show", {{"tab", "items"}, {"order", "15"}}, "/orders/15?tab=items"},
        {"orders.show", {}, nullptr},
        {"orders.show", {{"order", ""}}, nullptr},
        {"orders.show", {{"item", "15"}}, nullptr},
        {"nowhere", {}, nullptr},
    };
    for (const auto& c : cases) {
        const auto url = router.url(c.name, c.parameters);
        if (c.url == nullptr) {
            // ASSERT and not EXPECT, because the next line reads the error and may only do so if
            // the result failed.
            ASSERT_FALSE(url) << c.name;
            EXPECT_EQ(url.error().kind, Failure::Kind::internal);
        } else {
            ASSERT_TRUE(url) << c.name << ": " << url.error().message();
            EXPECT_EQ(*url, c.url);
        }
    }
    // What url() writes, the router reads back.
    EXPECT_EQ(send(router, "GET", router.url("orders.show", {{"order", "a b/c?d"}}).value()).body,
              "show order=a b/c?d");
}

// Each case makes exactly one kind of mistake in a router of its own; a correct table at the end
// guards against a check that refuses too much.
TEST(RouterTest, CheckReportsMistakesInTheTable) {
    const auto noop = [](Context&) { return Response::empty(204); };
    struct Case {
        const char* what;
        // Applied to a fresh Router for each case, as collected mistakes stay with the table they
        // were found in.
        std::function<void(Router&)> build;
    };
    // Two routes count as the same when method and shape agree, whatever their parameters are
    // called: "/orders/{order}" and "/orders/{id}" match the same paths. The two fallbacks sit in
    // separate groups that both have the empty prefix, so neither could be preferred.
    const Case cases[] = {
        {"no leading slash", [&](Router& r) { r.get("orders", noop); }},
        {"empty segment", [&](Router& r) { r.get("/orders//status", noop); }},
        {"text around a parameter", [&](Router& r) { r.get("/orders/id{order}", noop); }},
        {"unnamed parameter", [&](Router& r) { r.get("/orders/{}", noop); }},
        {"rest not last", [&](Router& r) { r.get("/files/{path...}/raw", noop); }},
        {"repeated parameter", [&](Router& r) { r.get("/a/{id}/b/{id}", noop); }},
        {"same route twice",
         [&](Router& r) {
             r.get("/orders/{order}", noop);
             r.get("/orders/{id}", noop);
         }},
        {"same name twice",
         [&](Router& r) {
             r.get("/a", noop, "home");
             r.get("/b", noop, "home");
         }},
        {"no handler", [&](Router& r) { r.get("/a", RouteHandler{}); }},
        {"two fallbacks for one prefix",
         [&](Router& r) {
             r.group({}, [&](Group& g) { g.fallback(noop); });
             r.group({}, [&](Group& g) { g.fallback(noop); });
         }},
    };
    for (const auto& c : cases) {
        Router router;
        c.build(router);
        EXPECT_FALSE(router.check()) << c.what;
    }

    // The same method on two patterns, or two methods on one pattern, is fine.
    Router fine;
    fine.get("/orders/{order}", noop);
    fine.put("/orders/{order}", noop);
    fine.get("/orders/{order}/edit", noop);
    // Overlaps with "/orders/{order}" for GET, which is allowed because the literal is the more
    // specific of the two.
    fine.get("/orders/create", noop);
    // A fallback without prefix and one under "/api" can coexist, since the longer prefix decides
    // between them.
    fine.group({}, [&](Group& g) { g.fallback(noop); });
    fine.prefix("/api", {}, [&](Group& g) { g.fallback(noop); });
    EXPECT_TRUE(fine.check());
}

} // namespace
} // namespace bilumo::framework::http
