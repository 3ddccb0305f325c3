#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::system {

// The framework's version, answered at /api/version.
inline constexpr const char* kFrameworkVersion = "0.1.0";

// GET /up: 200 while the server runs (the single-instance probe and health checks ask it).
[[nodiscard]] framework::http::Response up(const framework::http::Request& request);

// GET /api/version: {"version": "0.1.0"}.
[[nodiscard]] framework::http::Response version(const framework::http::Request& request);

} // namespace bilumo::app::handlers::system
