#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bilumo::framework::http {

// One request on its way through middleware to its handler. Middleware attach what they built
// (the session, the signed-in user, the workspace, shared page props) as typed attributes, so the
// framework stays ignorant of the application's types and handlers read them by type.
class Context {
  public:
    explicit Context(Request& request) : request_(request) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    [[nodiscard]] Request& request() { return request_; }
    [[nodiscard]] const Request& request() const { return request_; }

    // Route parameters ({order}, {path...}) by name, decoded.
    [[nodiscard]] std::optional<std::string_view> param(std::string_view name) const {
        auto it = params_.find(std::string(name));
        if (it == params_.end()) return std::nullopt;
        return std::string_view(it->second);
    }
    void set_param(std::string name, std::string value) {
        params_[std::move(name)] = std::move(value);
    }
    [[nodiscard]] const std::map<std::string, std::string>& params() const { return params_; }

    // The name of the matched route, empty when none (fallback).
    [[nodiscard]] const std::string& route_name() const { return route_name_; }
    void set_route_name(std::string name) { route_name_ = std::move(name); }

    // Typed attributes: one value per type.
    template <class T> T& set(T value) {
        auto holder = std::make_shared<T>(std::move(value));
        T& reference = *holder;
        attributes_[key_of<T>()] = std::move(holder);
        return reference;
    }
    template <class T> [[nodiscard]] T* get() const {
        auto it = attributes_.find(key_of<T>());
        if (it == attributes_.end()) return nullptr;
        return static_cast<T*>(it->second.get());
    }
    template <class T> void erase() { attributes_.erase(key_of<T>()); }

  private:
    // One address per type is its key. std::type_index will not do: MinGW's libstdc++ orders
    // type_info by name, so two same-named types of different anonymous namespaces would share
    // one attribute.
    template <class T> static const void* key_of() {
        static char tag;
        return &tag;
    }

    Request& request_;
    std::map<std::string, std::string> params_;
    std::string route_name_;
    std::map<const void*, std::shared_ptr<void>> attributes_;
};

// Every route handler has this one signature (the transport's Handler sits below routing).
using RouteHandler = std::function<Response(Context&)>;
// A middleware either answers itself or calls `next` (and may change what comes back).
using Next = std::function<Response(Context&)>;
using Middleware = std::function<Response(Context&, const Next& next)>;

} // namespace bilumo::framework::http
