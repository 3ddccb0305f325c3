/*
 * Splits an HTML template into an ordered list of literal and placeholder segments at creation, so
 * rendering a page is a single pass that joins those segments with the caller's values. Creation
 * fails on a bad manifest or a template without the page JSON placeholder; otherwise callers share
 * a const object. Session lookup and failure statuses use a callback from the options when one is
 * set, and a built-in default when not.
 */
#include "framework/page/pages.hpp"

#include "framework/crypto/crypto.hpp"
#include "framework/session/middleware.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace bilumo::framework::page {

// The hash reads the member because the parameter has been moved from, so options_ must be
// declared before version_ in the class.
Pages::Pages(Options options, ViteTags tags)
    : options_(std::move(options)), tags_(std::move(tags)),
      version_(crypto::sha256_hex(options_.manifest_json)) {}

Result<std::shared_ptr<const Pages>> Pages::create(Options options) {
    auto tags = ViteTags::parse(options.manifest_json, options.layout);
    if (!tags) return tags.error();
    while (!options.base_url.empty() && options.base_url.back() == '/') options.base_url.pop_back();

    std::shared_ptr<Pages> pages(new Pages(std::move(options), std::move(*tags)));

    static constexpr std::array<std::pair<std::string_view, Slot>, 4> kSlots{{
        {"{{lang}}", Slot::lang},
        {"{{vite_tags}}", Slot::vite_tags},
        {"{{head}}", Slot::head},
        {"{{page_json}}", Slot::page_json},
    }};
    // Views the stored copy, since options was moved from above.
    const std::string_view text = pages->options_.template_html;
    bool has_page_json = false;
    std::size_t literal_start = 0;
    std::size_t at = 0;
    while ((at = text.find("{{", at)) != std::string_view::npos) {
        const auto rest = text.substr(at);
        const auto* slot = std::find_if(kSlots.begin(), kSlots.end(),
                                        [&](const auto& s) { return rest.starts_with(s.first); });
        if (slot == kSlots.end()) {
            // An unknown "{{" stays literal: literal_start doesn't move, so the text joins the
            // next literal segment.
            at += 2;
            continue;
        }
        // For "a{{head}}b", at is 1: this stores "a", then the head slot, and literal_start
        // becomes 9, leaving "b" for the tail.
        pages->segments_.push_back(
            {Slot::text, std::string(text.substr(literal_start, at - literal_start))});
        pages->segments_.push_back({slot->second, {}});
        has_page_json = has_page_json || slot->second == Slot::page_json;
        at += slot->first.size();
        literal_start = at;
    }
    pages->segments_.push_back({Slot::text, std::string(text.substr(literal_start))});
    if (!has_page_json)
        return Failure::internal("the page template has no {{page_json}} placeholder");
    return std::shared_ptr<const Pages>(std::move(pages));
}

session::Session* Pages::session(http::Context& context) const {
    return options_.session ? options_.session(context) : session::current(context);
}

int Pages::failure_status(const Failure& failure) const {
    if (options_.failure_status) return options_.failure_status(failure);
    switch (failure.kind) {
    case Failure::Kind::forbidden:
        return 403;
    case Failure::Kind::not_found:
        return 404;
    case Failure::Kind::refused:
        return 422;
    case Failure::Kind::conflict:
        return 409;
    case Failure::Kind::internal:
        return 500;
    }
    // Reached only by a kind value that matches no case.
    return 500;
}

std::string Pages::document(const Fill& fill) const {
    std::string out;
    // Only an estimate: lang isn't counted, and the string grows if needed.
    out.reserve(options_.template_html.size() + fill.vite_tags.size() + fill.head.size() +
                fill.page_json.size());
    // Values go in verbatim and are not rescanned, so placeholder text inside a value is not
    // expanded.
    for (const auto& segment : segments_) {
        switch (segment.slot) {
        case Slot::text:
            out += segment.text;
            break;
        case Slot::lang:
            out += fill.lang;
            break;
        case Slot::vite_tags:
            out += fill.vite_tags;
            break;
        case Slot::head:
            out += fill.head;
            break;
        case Slot::page_json:
            out += fill.page_json;
            break;
        }
    }
    return out;
}

} // namespace bilumo::framework::page
