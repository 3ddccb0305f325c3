/*
 * Shows and changes the business's profile and its logo. Each handler first requires
 * settings_manage, and those that write take the business id from the workspace, never from the
 * request. A profile update is trimmed, validated and saved; a new logo is read and checked by
 * read_logo before the action stores it. Wrong input goes back to the form as field errors, while
 * other failures go through answer_failure.
 */
#include "app/handlers/business/business.hpp"

#include "app/actions/business_profile.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/photos/photos.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/phone/phone.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/http/body.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::business {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// A missing name and one that is not text give the same code, so the form shows one message for
// both. Only name and locale are required; address and whatsapp may be left out.
v::RuleSet profile_rules() {
    v::RuleSet rules;
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(80)})
        .field("address", {v::string(), v::max_chars(200)})
        .field("whatsapp", {support::phone::indonesian_phone()})
        .field("locale", {v::required(), v::one_of({"id", "en"})});
    return rules;
}

// Just one of the two members is filled when read_logo succeeds: the checked image, or an error
// under "logo". store_logo relies on this when it dereferences the image after seeing no errors.
struct LogoForm {
    std::optional<actions::PhotoUpload> logo;
    boost::json::object errors;
};

// The logo as sent, checked by its content, never by the name or type the browser gave it. An
// empty file input sends a part without name or bytes: that is no logo.
Result<LogoForm> read_logo(http::Context& context) {
    const auto& body = http::request_input(context);
    // An unreadable body fails the whole request, unlike a missing or wrong image, which is a
    // field error inside a successful result.
    if (!body) return body.error();
    LogoForm form;
    const auto* file = body->file("logo");
    // Both must be empty to count as no file. A named file without bytes, or bytes without a name,
    // goes on to checked_image.
    if (file == nullptr || (file->file_name.empty() && file->bytes.empty())) {
        form.errors["logo"] = errors::kInvalidPhoto;
        return form;
    }
    auto logo = photos::checked_image(*file);
    if (!logo) {
        // Whatever code checked_image fails with becomes the field's error, so its failures reach
        // the form instead of an error page.
        form.errors["logo"] = logo.error().code;
    } else {
        form.logo = std::move(*logo);
    }
    return form;
}

// Shared ending of both logo handlers: a success toast and a redirect to the named profile route,
// where update instead returns with page::back.
http::Response to_profile(http::Context& context, std::string_view toast_key) {
    page::flash(context, "success", support::toast::message(toast_key));
    auto url = services::app(context).router.url("settings.business");
    if (!url) return bootstrap::answer_failure(context, url.error());
    return page::redirect(context, *url);
}

} // namespace

http::Response show(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    return page::render(context, "Settings/Business", {});
}

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    // Trimming comes before the null step and the rules. A WhatsApp number of spaces becomes ""
    // and then null, so it counts as not given, and a name of "  Kopi  " uses 4 of its 80
    // characters.
    v::trim_all(*input);
    v::null_if_empty_at(*input, "whatsapp");
    auto valid = v::validate(std::move(*input), profile_rules());
    if (!valid) return common::back_with(context, valid.error());

    // The values are matched to ProfileInput by position, so their order here must follow its
    // members. whatsapp is read as optional because it may be null by now.
    actions::ProfileInput profile{valid->string("name"), valid->string("address"),
                                  valid->optional_string("whatsapp"), valid->string("locale")};
    auto saved = actions::save_profile(services::app(context).database,
                                       middleware::workspace_of(context).business.id, profile);
    if (!saved) return bootstrap::answer_failure(context, saved.error());
    page::flash(context, "success", support::toast::message("settings:business.saved"));
    return page::back(context);
}

http::Response store_logo(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto form = read_logo(context);
    if (!form) return bootstrap::answer_failure(context, form.error());
    // This return has to stay ahead of the save: with errors present there is no image, and
    // *form->logo below would dereference an empty optional.
    if (!form->errors.empty()) return page::back_with_errors(context, std::move(form->errors));

    auto saved =
        actions::replace_logo(services::app(context).database, photos::public_store(context),
                              middleware::workspace_of(context).business.id, *form->logo);
    if (!saved) return bootstrap::answer_failure(context, saved.error());
    return to_profile(context, "settings:business.logoSaved");
}

http::Response destroy_logo(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // No body is read here; the workspace's business is all that names the logo to remove.
    auto removed =
        actions::remove_logo(services::app(context).database, photos::public_store(context),
                             middleware::workspace_of(context).business.id);
    if (!removed) return bootstrap::answer_failure(context, removed.error());
    return to_profile(context, "settings:business.logoRemoved");
}

} // namespace bilumo::app::handlers::business
