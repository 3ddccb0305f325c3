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

#include <boost/json/monotonic_resource.hpp>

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

// The menu is read once per response, on first use, and shared by the props built from it: items
// name their groups by id, so both must come from the same snapshot (and a partial reload asks
// for them together). Their JSON lives in an arena owned here and dropped whole with the props,
// which the page outlives none of its values: no allocation or free per member.
class MenuOnce {
  public:
    MenuOnce(framework::database::Database& database, std::int64_t business_id,
             std::int64_t outlet_id)
        : database_(database), business_id_(business_id), outlet_id_(outlet_id) {}

    boost::json::storage_ptr storage() { return {&arena_}; }

    const Result<RegisterMenu>& get() {
        if (!menu_) {
            menu_.emplace(database_.snapshot(
                [&](Connection& c) { return models::register_menu(c, business_id_, outlet_id_); }));
        }
        return *menu_;
    }

  private:
    framework::database::Database& database_;
    std::int64_t business_id_;
    std::int64_t outlet_id_;
    std::optional<Result<RegisterMenu>> menu_;
    boost::json::monotonic_resource arena_{128 * 1024};
};

template <class Form> page::Prop menu_prop(std::shared_ptr<MenuOnce> menu, Form form) {
    return page::Prop([menu = std::move(menu), form]() -> Result<boost::json::value> {
        const auto& read = menu->get();
        if (!read) return read.error();
        return boost::json::value(form(*read, menu->storage()));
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
    auto menu = std::make_shared<MenuOnce>(database, business_id, outlet_id);

    return page::render(
        context, "Pos",
        {{"categories", menu_prop(menu, models::register_categories_json)},
         {"items", menu_prop(menu, models::register_items_json)},
         {"modifierGroups", menu_prop(menu, models::register_groups_json)},
         {"sources", page::Prop([&database, business_id] {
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
