#pragma once

#include <string>
#include <string_view>

namespace bilumo::framework::page {

// The server-rendered <head> elements of a first page load. Empty members are left out (or, in
// `with_defaults`, taken from the application's defaults).
struct Head {
    std::string title;
    std::string description;
    std::string canonical; // absolute address of the page
    std::string robots;    // e.g. "noindex, nofollow"
    std::string site_name; // og:site_name
    std::string type;      // og:type, e.g. "website"
    std::string card;      // twitter:card, e.g. "summary_large_image"
    std::string image;     // share image; a path is made absolute with the canonical base
    int image_width = 0;
    int image_height = 0;
    std::string image_alt;
};

// `page` with every empty member filled from `defaults`.
[[nodiscard]] Head with_defaults(Head page, const Head& defaults);

// The elements, every value HTML-escaped. The title carries `data-inertia` because the client
// takes it over after the first load; `base` (the application address, no trailing "/") makes a
// path-only image absolute, since link previews need full addresses.
[[nodiscard]] std::string head_html(const Head& head, std::string_view base);

// Escapes &, <, >, " and ' for text and attribute values.
[[nodiscard]] std::string escape_html(std::string_view text);

} // namespace bilumo::framework::page
