#pragma once

#include "framework/result.hpp"

#include <map>
#include <string>
#include <string_view>

namespace bilumo::framework::page {

struct ViteLayout {
    std::string entry = "resources/js/app.tsx";
    std::string pages_prefix = "resources/js/pages/"; // a page chunk is prefix + component + suffix
    std::string pages_suffix = ".tsx";
    std::string build_url = "/build/"; // prefixed to every file of the manifest
};

// The <script> and <link> tags of a first page load, worked out once from the client build's
// manifest for the entry and every page chunk: stylesheets of the entry, the page and every chunk
// they import (each once), then the entry's module script, then a modulepreload for the page's
// chunk and every imported chunk except the entry. Dynamic imports are left to load on first use.
class ViteTags {
  public:
    // Refuses (internal) a manifest that is not a JSON object or has no entry chunk.
    [[nodiscard]] static Result<ViteTags> parse(std::string_view manifest_json,
                                                const ViteLayout& layout);

    // The tags for a page; a component without a chunk gets the entry's tags alone.
    [[nodiscard]] const std::string& for_component(std::string_view component) const;

  private:
    std::string entry_only_;
    std::map<std::string, std::string, std::less<>> by_component_;
};

} // namespace bilumo::framework::page
