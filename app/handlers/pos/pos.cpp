/*
 * Answers the register page: once the permission check has passed, one response carries the menu,
 * the enabled sources, the open bills and the payment flag. The categories, items and modifier
 * groups share one MenuOnce, so whichever is written first reads the database and the others reuse
 * its result. Sources and open bills each take a snapshot of their own when their prop runs, so
 * they may show a slightly different moment than the menu.
 */
#include "app/handlers/pos/pos.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/orderlist/order_props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_queries.hpp"
#include "app/models/order_source_store.hpp"
#include "app/models/register_menu.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/render.hpp"

#include <memory>
#include <optional>

namespace bilumo::app::handlers::pos {

namespace http = framework::http;
namespace page = framework::page;
using bilumo::framework::database::Connection;
using models::Permission;
using models::RegisterMenu;
using orderlist::json_list;

namespace {

// The menu is read once per response, on first use, and shared by the props written from it:
// items name their groups by id, so both must come from the same snapshot (and a partial reload
// asks for them together).
class MenuOnce {
  public:
    MenuOnce(framework::database::Database& database, std::int64_t business_id,
             std::int64_t outlet_id)
        : database_(database), business_id_(business_id), outlet_id_(outlet_id) {}

    // An empty optional means "not read yet". A failure is kept just like a menu, so a failed read
    // is not tried again and each prop that follows reports the same error. Nothing is locked, so
    // calls must come one after another.
    const Result<RegisterMenu>& get() {
        if (!menu_) {
            menu_.emplace(database_.snapshot(
                [&](Connection& c) { return models::register_menu(c, business_id_, outlet_id_); }));
        }
        return *menu_;
    }

  private:
    // Held by reference: the database must outlive each prop that shares this object.
    framework::database::Database& database_;
    std::int64_t business_id_;
    std::int64_t outlet_id_;
    std::optional<Result<RegisterMenu>> menu_;
};

// `form` is the writer for one part of the menu, called with the menu and the output. The read is
// checked first, so on failure this prop has written nothing before it returns the error.
template <class Form> page::Prop menu_prop(std::shared_ptr<MenuOnce> menu, Form form) {
    return page::Prop::written(
        [menu = std::move(menu), form](framework::page::JsonWriter& out) -> Result<void> {
            const auto& read = menu->get();
            if (!read) return read.error();
            form(*read, out);
            return {};
        });
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::pos_use); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& workspace = middleware::workspace_of(context);
    const std::int64_t business_id = workspace.business.id;
    const std::int64_t outlet_id = workspace.outlet.id;
    auto& database = services::app(context).database;
    // Each menu prop holds its own share, which keeps the menu alive until the last closure is
    // gone, even after this function has returned.
    auto menu = std::make_shared<MenuOnce>(database, business_id, outlet_id);

    return page::render(
        context, "Pos",
        {{"categories", menu_prop(menu, models::write_register_categories)},
         {"items", menu_prop(menu, models::write_register_items)},
         {"modifierGroups", menu_prop(menu, models::write_register_groups)},
         {"sources", page::Prop([&database, business_id] {
              // The id is copied into the closure, so running it later does not depend on this
              // function's locals.
              return json_list(database.snapshot(
                  [&](Connection& c) { return models::enabled_sources(c, business_id); }));
          })},
         {"openBills", page::Prop([&database, outlet_id] {
                           return json_list(database.snapshot(
                               [&](Connection& c) { return models::open_bills(c, outlet_id); }));
                       }).live(orderlist::order_live(outlet_id))},
         {"canTakePayment",
          page::Prop(boost::json::value(middleware::can(context, Permission::payments_record)))}});
}

} // namespace bilumo::app::handlers::pos
