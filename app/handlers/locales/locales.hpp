#pragma once

#include <string>

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::locales {

// The display language of this request: the signed-in user's, else the session's, else "id".
[[nodiscard]] std::string display_locale(const framework::http::Context& context);

// PUT /locale: stores the chosen language ("id" or "en") in the session and, when someone is
// signed in, on the user; back to the previous page.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);

} // namespace bilumo::app::handlers::locales
