#pragma once

#include "framework/http/context.hpp"
#include "framework/page/head.hpp"
#include "framework/page/vite.hpp"
#include "framework/result.hpp"
#include "framework/session/session.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::page {

struct Options {
    // The page template (views/app.html) and the client build's manifest, as bytes: the start-up
    // reads them from wherever it keeps them.
    std::string template_html;
    std::string manifest_json;
    ViteLayout layout;

    // Head defaults for every page; a page overrides what it sets.
    Head head;
    // The application's address without a trailing "/" (APP_URL). Canonical links are this plus
    // the request's path, never the Host header, which any client can set.
    std::string base_url;

    // The document language comes from this prop when it is a text, else the default.
    std::string lang_prop = "locale";
    std::string default_lang = "id";

    std::string error_component = "Error";
    // Only for an https address: the client cannot encrypt history without a secure context.
    bool encrypt_history = false;

    // Adds the shared props of the stack (page::share) before the handler runs.
    std::function<void(http::Context&)> share;
    // The request's session; unset means the session middleware's. A request without a session
    // carries no flash and no errors.
    std::function<session::Session*(http::Context&)> session;
    // The status of the error page when a lazily computed prop fails; unset means forbidden 403,
    // not found 404, refused 422, conflict 409, internal 500.
    std::function<int(const Failure&)> failure_status;
    // Receives the detail of an internal failure before the error page hides it.
    std::function<void(std::string_view)> log_error;
};

// The configured protocol, built once at start-up and shared by every request: the template
// split at its placeholders, the Vite tags per page and the asset version.
class Pages {
  public:
    // Refuses (internal) a manifest that is not JSON or lacks the entry, and a template without
    // the {{page_json}} placeholder.
    [[nodiscard]] static Result<std::shared_ptr<const Pages>> create(Options options);

    // SHA-256 (hex) of the manifest bytes: changes exactly when the client build does.
    [[nodiscard]] const std::string& version() const { return version_; }
    [[nodiscard]] const Options& options() const { return options_; }
    [[nodiscard]] const ViteTags& tags() const { return tags_; }
    [[nodiscard]] session::Session* session(http::Context& context) const;
    [[nodiscard]] int failure_status(const Failure& failure) const;

    struct Fill {
        std::string_view lang;
        std::string_view vite_tags;
        std::string_view head;
        std::string_view page_json;
    };
    // The template with each placeholder replaced in one pass: inserted text is never scanned.
    [[nodiscard]] std::string document(const Fill& fill) const;

  private:
    Pages(Options options, ViteTags tags);

    enum class Slot { text, lang, vite_tags, head, page_json };
    struct Segment {
        Slot slot;
        std::string text;
    };

    Options options_;
    ViteTags tags_;
    std::string version_;
    std::vector<Segment> segments_;
};

} // namespace bilumo::framework::page
