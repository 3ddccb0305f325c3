/*
 * Builds the head markup of a server-rendered page from a plain struct of strings. `with_defaults`
 * fills the gaps in a page's own values from the application's, and `head_html` turns a struct
 * into title, link and meta elements. Values are escaped once, on their way into the output, so
 * the struct must hold unescaped text.
 */
#include "framework/page/head.hpp"

#include <utility>

namespace bilumo::framework::page {
namespace {

void fill(std::string& member, const std::string& fallback) {
    if (member.empty()) member = fallback;
}

// Attribute and key are written as they are, so they must be literals; the content alone is
// escaped. Empty content writes nothing.
void meta(std::string& out, std::string_view attribute, std::string_view key,
          std::string_view content) {
    if (content.empty()) return;
    out += "<meta ";
    out += attribute;
    out += "=\"";
    out += key;
    out += "\" content=\"";
    out += escape_html(content);
    out += "\">\n";
}

} // namespace

Head with_defaults(Head page, const Head& defaults) {
    fill(page.title, defaults.title);
    fill(page.description, defaults.description);
    fill(page.canonical, defaults.canonical);
    fill(page.robots, defaults.robots);
    fill(page.site_name, defaults.site_name);
    fill(page.type, defaults.type);
    fill(page.card, defaults.card);
    // The image, its size and its alt text move as one group: a page with its own image keeps its
    // zero sizes rather than taking those of the default image.
    if (page.image.empty()) {
        page.image = defaults.image;
        page.image_width = defaults.image_width;
        page.image_height = defaults.image_height;
        page.image_alt = defaults.image_alt;
    }
    return page;
}

std::string head_html(const Head& head, std::string_view base) {
    std::string image = head.image;
    // A path such as "/a.png" gets the base in front; "//host/a.png" already names a host and
    // stays as it is.
    if (!image.empty() && image.front() == '/' && image.rfind("//", 0) != 0) {
        image = std::string(base) + image;
    }

    std::string out;
    out += "<title data-inertia>";
    out += escape_html(head.title);
    out += "</title>\n";
    meta(out, "name", "description", head.description);
    if (!head.canonical.empty()) {
        out += "<link rel=\"canonical\" href=\"";
        out += escape_html(head.canonical);
        out += "\">\n";
    }
    meta(out, "name", "robots", head.robots);
    meta(out, "property", "og:type", head.type);
    meta(out, "property", "og:site_name", head.site_name);
    meta(out, "property", "og:title", head.title);
    meta(out, "property", "og:description", head.description);
    meta(out, "property", "og:url", head.canonical);
    meta(out, "property", "og:image", image);
    // Size and alt text would describe nothing without an image; a size of 0 means unknown and is
    // left out.
    if (!image.empty()) {
        if (head.image_width > 0)
            meta(out, "property", "og:image:width", std::to_string(head.image_width));
        if (head.image_height > 0)
            meta(out, "property", "og:image:height", std::to_string(head.image_height));
        meta(out, "property", "og:image:alt", head.image_alt);
    }
    meta(out, "name", "twitter:card", head.card);
    meta(out, "name", "twitter:title", head.title);
    meta(out, "name", "twitter:description", head.description);
    meta(out, "name", "twitter:image", image);
    return out;
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        // The input is read once and the output never again, so the "&" of a written entity is not
        // escaped twice.
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace bilumo::framework::page
