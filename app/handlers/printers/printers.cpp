/*
 * Manages the active outlet's network printers and the jobs sent to them. The printer handlers
 * answer a form: they go back with a success toast or with field errors, and adding and changing
 * share settings_from for reading the input. The job handlers answer JSON through json and
 * json_failure and never redirect. Each handler checks permissions before it reads anything else,
 * then passes the active outlet's id to the action next to the id from the request.
 */
#include "app/handlers/printers/printers.hpp"

#include "app/actions/printers.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/printers/addresses.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::printers {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// A receipt with a logo is a few kilobytes; this leaves room for long bills and large logos.
constexpr std::size_t kMaxJobBytes = 256 * 1024;

// Either permission is enough; the second is asked for only when the first is not held. With
// neither, the caller gets a forbidden failure, which the printer handlers turn into a page answer
// and the job handlers into a 403 in JSON.
Result<void> require_any(const http::Context& context, Permission first, Permission second) {
    if (middleware::can(context, first) || middleware::can(context, second)) return {};
    return Failure::forbidden();
}

// A request without the header gives an empty string, so the actions that take listeners can be
// called from any client.
actions::PrinterListeners listeners_of(const http::Context& context) {
    return {services::app(context).publisher,
            std::string(context.request().header("X-Socket-ID").value_or(""))};
}

// The rules for host share one code, as do those for port, so a missing, mistyped or unacceptable
// value looks the same to the form. `is_enabled` is not required; settings_from supplies its
// default.
v::RuleSet printer_rules() {
    v::RuleSet rules;
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(40, errors::kNameTooLong)})
        .field("host",
               {v::required(errors::kPrinterHostInvalid), v::string(errors::kPrinterHostInvalid),
                v::satisfies(
                    [](const boost::json::value& value) {
                        // as_string fails on a value of another kind, so the kind is tested first
                        // and the lambda does not rely on the rules before it.
                        return value.is_string() && support::printers::is_acceptable_printer_host(
                                                        std::string_view(value.as_string()));
                    },
                    errors::kPrinterHostInvalid)})
        .field("port",
               {v::required(errors::kPrinterPortInvalid), v::integer(errors::kPrinterPortInvalid),
                v::between(1, 65535, errors::kPrinterPortInvalid)})
        .field("paper", {v::required(), v::one_of({"58", "80"})})
        .field("role", {v::required(), v::one_of({"receipt", "checker", "both"})})
        .field("is_enabled", {v::boolean()});
    return rules;
}

// Fails in two ways that callers must tell apart. When a rule is broken, `invalid` is filled and
// the returned failure is only an empty placeholder; when the body cannot be read, `invalid` stays
// empty and the failure is the real one. Callers therefore look at `invalid.fields` before they
// answer with the failure.
Result<actions::PrinterSettings> settings_from(http::Context& context, v::FieldErrors& invalid) {
    auto input = common::fields(context);
    if (!input) return input.error();
    // Trimmed before validation, so blanks around the name do not count towards its 40 characters
    // and the host is checked in the form in which it is kept.
    v::trim_at(*input, "name");
    v::trim_at(*input, "host");
    // The paper width arrives as a number or its text; the rule compares texts.
    if (auto* paper = input->if_contains("paper"); paper && paper->is_int64())
        *paper = std::to_string(paper->as_int64());
    // The input is moved away here; from this point on only `valid` may be read.
    auto valid = v::validate(std::move(*input), printer_rules());
    if (!valid) {
        invalid = valid.error();
        return Failure::refused({}, {});
    }
    actions::PrinterSettings settings;
    settings.name = valid->string("name");
    settings.host = valid->string("host");
    // The rules have bounded the port to 1 to 65535, so narrowing it to 32 bits loses nothing.
    settings.port = static_cast<std::int32_t>(valid->int64("port", 9100));
    // Only "58" and "80" pass the rules, so whatever is not "80" is 58. A paper of 80 sent as a
    // number becomes the text "80" above, passes the rule and ends as the number 80 again.
    settings.paper = valid->string("paper") == "80" ? 80 : 58;
    settings.role = valid->string("role");
    // A form that leaves the flag out counts as enabled, when changing a printer as well as when
    // adding one.
    settings.is_enabled = valid->boolean("is_enabled", true);
    return settings;
}

http::Response json(int status, const boost::json::value& body) {
    return http::Response::text(status, boost::json::serialize(body), "application/json");
}

// A refusal becomes a map from field to code under `errors`, the same shape store_job gives for
// broken rules, so a client needs one way to read both. Kinds without a case of their own,
// conflict among them, answer 500 with a fixed text, which keeps the details of the failure out of
// the response.
http::Response json_failure(const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::refused:
        return json(422, {{"errors", {{failure.field, failure.code}}}});
    case Failure::Kind::forbidden:
        return json(403, {{"message", failure.code}});
    case Failure::Kind::not_found:
        return json(404, {{"message", std::string(errors::kNotFound)}});
    default:
        return json(500, {{"message", "Server Error"}});
    }
}

} // namespace

http::Response store(http::Context& context) {
    if (auto allowed = require_any(context, Permission::settings_manage, Permission::device_manage);
        !allowed)
        return bootstrap::answer_failure(context, allowed.error());
    v::FieldErrors invalid;
    auto settings = settings_from(context, invalid);
    // Field errors go back to the form; without them the failure is a real one and is answered as
    // such on the next line. Swapping the two tests would answer broken rules with the empty
    // placeholder.
    if (!settings && !invalid.fields.empty()) return common::back_with(context, invalid);
    if (!settings) return bootstrap::answer_failure(context, settings.error());
    auto added = actions::add_printer(services::app(context).database, listeners_of(context),
                                      middleware::workspace_of(context).outlet.id, *settings);
    if (!added) return bootstrap::answer_failure(context, added.error());
    page::flash(context, "success",
                support::toast::message("receipt:network.saved", {{"name", added->name}}));
    return page::back(context);
}

http::Response update(http::Context& context) {
    if (auto allowed = require_any(context, Permission::settings_manage, Permission::device_manage);
        !allowed)
        return bootstrap::answer_failure(context, allowed.error());
    auto id = common::id_param(context, "printer");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // Another outlet's printer is not found even when the form is faulty too.
    const std::int64_t outlet_id = middleware::workspace_of(context).outlet.id;
    if (auto found = actions::find_outlet_printer(services::app(context).database, outlet_id, *id);
        !found)
        return bootstrap::answer_failure(context, found.error());
    v::FieldErrors invalid;
    auto settings = settings_from(context, invalid);
    if (!settings && !invalid.fields.empty()) return common::back_with(context, invalid);
    if (!settings) return bootstrap::answer_failure(context, settings.error());
    // The look-up above and this change are separate calls, so the printer can disappear between
    // them. That is why the result is checked again, although the printer was just found.
    auto changed = actions::change_printer(services::app(context).database, listeners_of(context),
                                           outlet_id, *id, *settings);
    if (!changed) return bootstrap::answer_failure(context, changed.error());
    page::flash(context, "success",
                support::toast::message("receipt:network.saved", {{"name", changed->name}}));
    return page::back(context);
}

// Reads no form. The action returns the removed printer, which is where the toast gets the name
// once the printer is gone.
http::Response destroy(http::Context& context) {
    if (auto allowed = require_any(context, Permission::settings_manage, Permission::device_manage);
        !allowed)
        return bootstrap::answer_failure(context, allowed.error());
    auto id = common::id_param(context, "printer");
    if (!id) return bootstrap::answer_failure(context, id.error());
    auto removed = actions::remove_printer(services::app(context).database, listeners_of(context),
                                           middleware::workspace_of(context).outlet.id, *id);
    if (!removed) return bootstrap::answer_failure(context, removed.error());
    page::flash(context, "success",
                support::toast::message("receipt:network.removed", {{"name", removed->name}}));
    return page::back(context);
}

// Takes a job through three gates: the rules bound the length of the text, decoding proves that it
// is Base64, and the decoded size is checked last. What gets queued is the Base64 text itself; the
// decoded bytes serve only for the checks.
http::Response store_job(http::Context& context) {
    if (auto allowed = require_any(context, Permission::pos_use, Permission::orders_view); !allowed)
        return json_failure(allowed.error());
    auto input = common::fields(context);
    if (!input) return json_failure(input.error());
    v::RuleSet rules;
    // The limit on the text is the Base64 length of the largest job: 262144 bytes make 87382
    // groups of three, at 4 characters each 349528. A longer text is refused before any decoding.
    rules
        .field("printer_id", {v::required(errors::kPrinterNotAvailable),
                              v::integer(errors::kPrinterNotAvailable)})
        .field("data", {v::required(errors::kPrintJobTooLarge), v::string(),
                        v::max_bytes(4 * ((kMaxJobBytes + 2) / 3), errors::kPrintJobTooLarge)});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return json(422, {{"errors", valid.error().fields}});
    std::string data = valid->string("data");
    std::string bytes;
    // The length rule alone is not enough: 349528 characters without padding decode to 262146
    // bytes, two more than allowed. Text that is not Base64, an empty result and an oversized one
    // all answer with the same code.
    if (!framework::crypto::base64_decode(data, bytes) || bytes.empty() ||
        bytes.size() > kMaxJobBytes)
        return json_failure(Failure::refused("data", std::string(errors::kPrintJobTooLarge)));
    // The job carries the name of the user who sent it as plain text, or an empty name when there
    // is no current user.
    const models::User* user = services::current_user(context);
    auto queued = actions::queue_print_job(services::app(context).database, listeners_of(context),
                                           middleware::workspace_of(context).outlet.id,
                                           valid->int64("printer_id"), std::move(data),
                                           user != nullptr ? user->name : std::string());
    if (!queued) return json_failure(queued.error());
    return json(201, {{"job", models::to_json(*queued)}});
}

// Only reads, so unlike queueing and retrying it passes no listeners.
http::Response show_job(http::Context& context) {
    if (auto allowed = require_any(context, Permission::pos_use, Permission::orders_view); !allowed)
        return json_failure(allowed.error());
    auto id = common::id_param(context, "job");
    if (!id) return json_failure(id.error());
    auto job = actions::find_outlet_print_job(services::app(context).database,
                                              middleware::workspace_of(context).outlet.id, *id);
    if (!job) return json_failure(job.error());
    return json(200, {{"job", models::to_json(*job)}});
}

// Answers with the job as the action returns it, so the client sees the new state without a second
// request to show_job.
http::Response retry_job(http::Context& context) {
    if (auto allowed = require_any(context, Permission::pos_use, Permission::orders_view); !allowed)
        return json_failure(allowed.error());
    auto id = common::id_param(context, "job");
    if (!id) return json_failure(id.error());
    auto job = actions::retry_print_job(services::app(context).database, listeners_of(context),
                                        middleware::workspace_of(context).outlet.id, *id);
    if (!job) return json_failure(job.error());
    return json(200, {{"job", models::to_json(*job)}});
}

} // namespace bilumo::app::handlers::printers
