/*
 * Runs the reads for open bills, a day's orders, the kitchen, the daily report, a public receipt
 * and the register menu. The order lists select their order rows first and then hand the whole
 * vector to bulk loaders, which fill the child relations in place. The receipt and the menu are
 * chains of lookups in which later steps use what earlier ones found. A failure at any step is
 * returned at once, so a caller gets a complete result or an error, not a half-loaded one.
 */
#include "app/models/order_queries.hpp"

#include "app/models/business_store.hpp"
#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/outlet_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/models/store_support.hpp"
#include "framework/time/time_text.hpp"

#include <string>
#include <unordered_map>
#include <utility>

namespace bilumo::app::models {

namespace ss = store_support;
using bilumo::framework::database::Connection;
using bilumo::framework::database::Statement;

namespace {

// Takes the row alone, so order_from_row reads from its default first column 0. Each SELECT using
// it must therefore start with order_columns().
auto map_order = [](const Statement& row) { return order_from_row(row); };

} // namespace

Result<std::vector<Order>> open_bills(Connection& connection, std::int64_t outlet_id) {
    auto orders = ss::query_all(connection,
                                "SELECT " + order_columns() +
                                    " FROM orders WHERE orders.outlet_id = ?"
                                    " AND orders.payment_status = 'unpaid'"
                                    " AND orders.status <> 'cancelled'"
                                    " ORDER BY orders.created_at, orders.id",
                                map_order, outlet_id);
    if (!orders) return orders.error();
    // One statement for the orders plus one for each of the four relations gives the five queries
    // the header promises.
    if (auto loaded = load_details(connection, *orders); !loaded) return loaded.error();
    return orders;
}

Result<std::vector<Order>> orders_of_day(Connection& connection, std::int64_t outlet_id,
                                         std::chrono::year_month_day date) {
    // The date is bound as text and matched by equality, so it must be written in the same form as
    // the stored business_date.
    auto orders = ss::query_all(connection,
                                "SELECT " + order_columns() +
                                    " FROM orders WHERE orders.outlet_id = ?"
                                    " AND orders.business_date = ?"
                                    " ORDER BY orders.created_at DESC, orders.id DESC",
                                map_order, outlet_id, time::to_date_text(date));
    if (!orders) return orders.error();
    if (auto loaded = load_items(connection, *orders); !loaded) return loaded.error();
    return orders;
}

Result<std::vector<Order>> kitchen_orders(Connection& connection, std::int64_t outlet_id) {
    auto orders = ss::query_all(connection,
                                "SELECT " + order_columns() +
                                    " FROM orders WHERE orders.outlet_id = ?"
                                    " AND orders.status IN ('new', 'preparing', 'ready')"
                                    " ORDER BY orders.created_at, orders.id",
                                map_order, outlet_id);
    if (!orders) return orders.error();
    // Payments and events are left alone, so those fields stay without a value, which tells "not
    // loaded" apart from "loaded but empty".
    if (auto loaded = load_rounds(connection, *orders); !loaded) return loaded.error();
    if (auto loaded = load_items(connection, *orders); !loaded) return loaded.error();
    return orders;
}

Result<std::vector<Order>> report_orders(Connection& connection, std::int64_t business_id,
                                         std::span<const std::int64_t> outlet_ids,
                                         std::chrono::year_month_day date) {
    // The outlet ids travel as one bound JSON array that json_each turns into rows, so the SQL
    // text is the same for one outlet or fifty. The business_id condition also drops orders of a
    // listed outlet that were made under another business.
    auto orders =
        ss::query_all(connection,
                      "SELECT " + order_columns() +
                          " FROM orders WHERE orders.business_id = ?"
                          " AND orders.outlet_id IN (SELECT value FROM json_each(?))"
                          " AND orders.business_date = ?"
                          " ORDER BY orders.id",
                      map_order, business_id, ss::id_array(outlet_ids), time::to_date_text(date));
    if (!orders) return orders.error();
    if (auto loaded = load_items(connection, *orders); !loaded) return loaded.error();
    if (auto loaded = load_payments(connection, *orders); !loaded) return loaded.error();
    return orders;
}

Result<std::optional<ReceiptSource>> find_receipt(Connection& connection, std::string_view token) {
    auto order = ss::query_one(
        connection, "SELECT " + order_columns() + " FROM orders WHERE orders.receipt_token = ?",
        map_order, std::string(token));
    if (!order) return order.error();
    // An unknown token is a normal answer: success holding an empty optional, distinct from the
    // database error above.
    if (!*order) return std::optional<ReceiptSource>{};
    // The first * opens the Result and the second the optional; the address then makes a span of
    // one, so the bulk loader fills this order in place.
    if (auto loaded = load_details(connection, std::span<Order>(&**order, 1)); !loaded) {
        return loaded.error();
    }
    auto outlet = find_outlet(connection, (*order)->outlet_id);
    if (!outlet) return outlet.error();
    // An order without its outlet is inconsistent data, not an unknown token, so it fails instead
    // of returning none.
    if (!*outlet)
        return Failure::internal("order " + std::to_string((*order)->id) + " has no outlet");
    auto business = find_business(connection, (*outlet)->business_id);
    if (!business) return business.error();
    if (!*business) {
        return Failure::internal("outlet " + std::to_string((*outlet)->id) + " has no business");
    }
    // The moves come last because the lookups and messages above still read ids from the order and
    // the outlet.
    return std::optional<ReceiptSource>(
        ReceiptSource{std::move(**order), std::move(**outlet), std::move(**business)});
}

Result<RegisterMenu> register_menu(Connection& connection, std::int64_t business_id,
                                   std::int64_t outlet_id) {
    RegisterMenu menu;
    auto categories = categories_of(connection, business_id);
    if (!categories) return categories.error();
    menu.categories = std::move(*categories);
    auto items = items_of(connection, business_id, true);
    if (!items) return items.error();
    menu.items = std::move(*items);
    // Needs menu.categories filled, since an item's place comes from its category's position. With
    // A and C in the second category and B in the first, loaded as A, B, C, the result is B, A, C.
    sort_by_category(menu.items, menu.categories);
    if (auto loaded = load_variants(connection, menu.items); !loaded) return loaded.error();
    auto linked = load_linked_groups(connection, menu.items);
    if (!linked) return linked.error();
    menu.groups = std::move(linked->groups);
    menu.group_ids = std::move(linked->group_ids);
    // Being sold out is kept per outlet, while the rest of the menu belongs to the business; this
    // is the one step that uses outlet_id.
    auto sold_out = sold_out_item_ids(connection, outlet_id);
    if (!sold_out) return sold_out.error();
    mark_sold_out(menu.items, *sold_out);
    return menu;
}

} // namespace bilumo::app::models
