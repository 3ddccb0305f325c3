/*
 * Serves the menu list and the item editor, and creates, rewrites and deletes items. Each handler
 * first demands menu.manage and takes the business id from the workspace, so an item id from the
 * address is used only together with that business. Create and update share one form reader, which
 * gathers field and photo errors in one object; only a form without errors reaches the action.
 * Lists are handed to the page as callbacks that query when run, and a successful write ends in a
 * toast and a redirect to the menu.
 */
#include "app/handlers/menuitems/menuitems.hpp"

#include "app/actions/items.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/props.hpp"
#include "app/handlers/photos/photos.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/http/body.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::menuitems {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// The limit is beyond 32 bits, so prices must stay in 64-bit integers all the way to the action.
constexpr std::int64_t kMaxPrice = 10'000'000'000;

// Shared by items and variants, so both keep one range and one error code. Zero is a valid price.
std::vector<v::Rule> price_rules() {
    return {v::required(errors::kInvalidPrice), v::integer(errors::kInvalidPrice),
            v::between(0, kMaxPrice, errors::kInvalidPrice)};
}

// The rules depend on the body, so they must be built from the same fields that are validated
// afterwards. With an empty variants array the item's own price is required; with one variant in
// it that rule is left out and the variant needs a price of its own.
v::RuleSet item_rules(const boost::json::object& input) {
    v::RuleSet variant;
    variant.field("id", {v::integer()})
        .field("name", {v::required(errors::kVariantNameRequired),
                        v::string(errors::kVariantNameRequired), v::max_chars(30)})
        .field("price", price_rules());

    v::RuleSet rules;
    rules
        .field("category_id",
               {v::required(errors::kCategoryNotFound), v::integer(errors::kCategoryNotFound),
                v::min_value(1, errors::kCategoryNotFound)})
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(60)})
        .field("description", {v::string(errors::kDescriptionTooLong),
                               v::max_chars(300, errors::kDescriptionTooLong)});
    // With variants the item's price is the cheapest variant's, so the field is not looked at.
    const auto* variants = input.if_contains("variants");
    // A value that is not an array counts as no variants, so the price is required too while the
    // array rule reports the variants field.
    const bool has_variants =
        variants != nullptr && variants->is_array() && !variants->as_array().empty();
    if (!has_variants) rules.field("price", price_rules());
    // These rules settle only the shape of the lists: at most 20 variants, and group ids that are
    // integers without repeats. They do not look up whether a group exists.
    rules.each("variants", {v::array(), v::max_items(20, errors::kTooManyVariants)}, variant)
        .each_value("modifier_group_ids", {v::array()}, {v::integer(), v::distinct()})
        .field("is_active", {v::boolean()})
        .field("remove_photo", {v::boolean()});
    return rules;
}

// The uploaded photo, or none when the form sent no file (an empty file input sends a part
// without name or bytes).
const http::UploadedFile* sent_photo(const http::Input& input) {
    const auto* file = input.file("photo");
    // Both must be empty to count as no file; a named file without bytes goes on to the image
    // check.
    if (file == nullptr || (file->file_name.empty() && file->bytes.empty())) return nullptr;
    return file;
}

// Carries either a filled item or the errors that prevented it. With errors present the item holds
// at most a checked photo, so test errors before using the item.
struct Form {
    actions::ItemInput item;
    boost::json::object errors;
};

// Binds and validates the editor's body; `errors` empty when it passed. The photo is checked last
// and by its content, never by the name or type the browser gave it.
Result<Form> read_form(http::Context& context) {
    const auto& body = http::request_input(context);
    // Only an unreadable body is a failure of the Result; faulty fields come back inside a Form.
    if (!body) return body.error();
    // The preparation below changes values, so it works on a copy; the request's own input is
    // const and is needed again for the photo.
    boost::json::object fields = body->fields;
    v::trim_all(fields);
    // An empty text is not an integer, so it is turned into null before the rules run; the variant
    // then reaches the action without an id.
    v::null_if_empty_at(fields, "variants.*.id");
    v::null_if_empty_at(fields, "description");
    v::RuleSet rules = item_rules(fields);
    auto valid = v::validate(std::move(fields), rules);

    Form form;
    if (!valid) form.errors = valid.error().fields;
    // Checked even when the fields have failed, so the user sees a bad name and a bad photo in the
    // same answer.
    if (const auto* file = sent_photo(*body)) {
        auto photo = photos::checked_image(*file);
        if (!photo) {
            form.errors["photo"] = photo.error().code;
        } else {
            form.item.photo = std::move(*photo);
        }
    }
    // The reads below need a valid result, and this return is what guards them: it relies on a
    // failed validation having left at least one entry in errors.
    if (!form.errors.empty()) return form;

    form.item.category_id = valid->int64("category_id");
    form.item.name = valid->string("name");
    form.item.description = valid->string("description");
    // When variants were sent no rule was set for this field, so the value carries no promise
    // about its range.
    form.item.price = valid->int64("price");
    // A form that leaves is_active out yields an active item, on update as well as on create.
    form.item.is_active = valid->boolean("is_active", true);
    // Variants keep the order in which the form sent them, and a missing id stays missing rather
    // than becoming a number.
    for (const auto& variant : valid->objects("variants")) {
        form.item.variants.push_back(
            {variant.optional_int64("id"), variant.string("name"), variant.int64("price")});
    }
    form.item.modifier_group_ids = valid->int64_list("modifier_group_ids");
    form.item.remove_photo = valid->boolean("remove_photo");
    return form;
}

// The callback copies the business id and refers to the database, not to the context, so it does
// not depend on the workspace reference when it is run.
page::Prop categories_prop(http::Context& context) {
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto& database = services::app(context).database;
    return page::Prop([&database, business_id]() -> Result<boost::json::value> {
        return common::json_list(
            database.read([&](bilumo::framework::database::Connection& connection) {
                return models::categories_of(connection, business_id);
            }));
    });
}

page::Prop modifier_groups_prop(http::Context& context) {
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto& database = services::app(context).database;
    return page::Prop([&database, business_id]() -> Result<boost::json::value> {
        // Groups and their options are loaded in one read over the same connection. load_options
        // fills the found groups in place, so its own result is tested only for failure.
        auto groups = database.read([&](bilumo::framework::database::Connection& connection)
                                        -> Result<std::vector<models::ModifierGroup>> {
            auto found = models::modifier_groups_of(connection, business_id);
            if (!found) return found.error();
            if (auto loaded = models::load_options(connection, *found); !loaded) {
                return loaded.error();
            }
            return found;
        });
        // The Result is passed on whole, so a failed read is not tested here.
        return common::json_list(std::move(groups));
    });
}

// Shared by create, which passes null, and edit, which passes the stored item; the lists to choose
// from are the same for both.
http::Response editor(http::Context& context, boost::json::value item) {
    return page::render(context, "Menu/ItemEditor",
                        {{"item", page::Prop(std::move(item))},
                         {"categories", categories_prop(context)},
                         {"modifierGroups", modifier_groups_prop(context)}});
}

// Call this only after the write has succeeded, since the toast announces it. If the address
// cannot be built, the failure is answered but the write stands.
http::Response to_menu(http::Context& context, std::string_view toast_key,
                       const std::string& name) {
    page::flash(context, "success", support::toast::message(toast_key, {{"name", name}}));
    auto url = services::app(context).router.url("menu");
    if (!url) return bootstrap::answer_failure(context, url.error());
    return page::redirect(context, *url);
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& workspace = middleware::workspace_of(context);
    const std::int64_t business_id = workspace.business.id;
    const std::int64_t outlet_id = workspace.outlet.id;
    auto& database = services::app(context).database;
    // The two lists are read when their callbacks run, while the availability flag is settled at
    // once. It is a permission apart from the menu.manage demanded above, so the page receives it
    // separately.
    return page::render(
        context, "Menu/Items",
        {{"categories", categories_prop(context)},
         {"items", page::Prop([&database, business_id, outlet_id]() -> Result<boost::json::value> {
              return common::json_list(
                  database.read([&](bilumo::framework::database::Connection& connection) {
                      return models::menu_list_items(connection, business_id, outlet_id);
                  }));
          })},
         {"canSetAvailability", page::Prop(boost::json::value(
                                    middleware::can(context, Permission::menu_availability)))}});
}

http::Response create(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    return editor(context, nullptr);
}

http::Response edit(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "item");
    if (!id) return bootstrap::answer_failure(context, id.error());
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto item = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::editor_item(connection, business_id, *id);
        });
    // The two tests differ: the outer Result fails on a database error, while an empty optional
    // means that this business has no such item and is answered as not found.
    if (!item) return bootstrap::answer_failure(context, item.error());
    if (!*item) return bootstrap::answer_failure(context, Failure::not_found());
    return editor(context, models::to_json(**item));
}

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto form = read_form(context);
    if (!form) return bootstrap::answer_failure(context, form.error());
    // Nothing has been written at this point, so going back with the errors leaves the database
    // and the photo store as they were.
    if (!form->errors.empty()) return page::back_with_errors(context, std::move(form->errors));

    // The photo store goes along with the database because the form's item may carry an image.
    auto created =
        actions::create_item(services::app(context).database, photos::public_store(context),
                             middleware::workspace_of(context).business.id, form->item);
    if (!created) return bootstrap::answer_failure(context, created.error());
    return to_menu(context, "menu:editor.created", created->name);
}

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "item");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // Another business's item is not found even when the form is faulty too.
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    // This read is only a check: its row is not used further, and the action below is given the
    // ids instead.
    auto found = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::find_item_of_business(connection, business_id, *id);
        });
    if (!found) return bootstrap::answer_failure(context, found.error());
    if (!*found) return bootstrap::answer_failure(context, Failure::not_found());
    auto form = read_form(context);
    if (!form) return bootstrap::answer_failure(context, form.error());
    if (!form->errors.empty()) return page::back_with_errors(context, std::move(form->errors));

    auto updated =
        actions::update_item(services::app(context).database, photos::public_store(context),
                             business_id, *id, form->item);
    if (!updated) return bootstrap::answer_failure(context, updated.error());
    return to_menu(context, "menu:editor.saved", updated->name);
}

http::Response destroy(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "item");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // Unlike update, there is no lookup beforehand: no form has to be judged, so the action's own
    // failure is the answer.
    auto deleted =
        actions::delete_item(services::app(context).database, photos::public_store(context),
                             middleware::workspace_of(context).business.id, *id);
    if (!deleted) return bootstrap::answer_failure(context, deleted.error());
    // The action returns the name, which the toast still needs once the item has been deleted.
    return to_menu(context, "menu:editor.deleted", deleted->name);
}

} // namespace bilumo::app::handlers::menuitems
