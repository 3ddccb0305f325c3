#pragma once

#include "app/models/enums.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"
#include "framework/validation/rule_set.hpp"

#include <boost/json/object.hpp>

namespace bilumo::app::handlers::common {

// The request's fields (JSON, form or multipart body), or the refusal of an unreadable body.
[[nodiscard]] Result<boost::json::object> fields(framework::http::Context& context);

// The answer for failed validation: back to the form with the field errors.
[[nodiscard]] framework::http::Response back_with(framework::http::Context& context,
                                                  const framework::validation::FieldErrors& errors);

// 403 with the standard message unless the signed-in user's role grants `permission`.
[[nodiscard]] Result<void> require(const framework::http::Context& context,
                                   models::Permission permission);

// A route parameter that must be a record id; not found otherwise.
[[nodiscard]] Result<std::int64_t> id_param(const framework::http::Context& context,
                                            std::string_view name);

} // namespace bilumo::app::handlers::common
