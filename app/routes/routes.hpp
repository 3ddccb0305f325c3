#pragma once

#include <memory>
#include <vector>

#include "app/bootstrap/application.hpp"
#include "framework/http/context.hpp"
#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// The middleware the application builds for its stacks, and the bare routes of its host.
struct Stacks {
    std::vector<framework::http::Middleware> web;
    std::vector<bootstrap::BareRoute> bare;
};

// The route table: every address, its handler, its name and its middleware.
[[nodiscard]] std::unique_ptr<framework::http::Router> build(Stacks stacks);

} // namespace bilumo::app::routes
