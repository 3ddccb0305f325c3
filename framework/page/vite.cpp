/*
 * Turns the manifest of a Vite build into ready HTML tags, one string for each page component and
 * one for the entry alone. For each string, tags_for walks the import graph from the entry and
 * then from the page's chunk, gathers the files in a Collected, and writes stylesheets, the entry
 * script and preloads in that order. All of this happens in ViteTags::parse, so for_component is
 * just a map lookup. A manifest without a usable entry is refused, while malformed parts elsewhere
 * are skipped.
 */
#include "framework/page/vite.hpp"

#include "framework/page/head.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <set>
#include <boost/system/error_code.hpp>
#include <vector>

namespace bilumo::framework::page {
namespace {

// Shared by the walks from the entry and from the page, so a chunk both import is listed once. The
// transparent std::less lets `visited` be searched by string_view without building a string.
struct Collected {
    std::set<std::string, std::less<>> visited;
    std::vector<std::string> stylesheets;
    std::vector<std::string> preloads;
};

void add_once(std::vector<std::string>& list, std::string file) {
    if (std::find(list.begin(), list.end(), file) == list.end()) list.push_back(std::move(file));
}

const boost::json::string* string_member(const boost::json::object& chunk, std::string_view key) {
    const auto* member = chunk.if_contains(key);
    return member ? member->if_string() : nullptr;
}

// Depth first through `imports`; a chunk's imports come before its own stylesheets so the
// page's rules follow (and win over) those of what it builds on. Cycles end at the visited set.
void visit(const boost::json::object& manifest, std::string_view name, std::string_view entry,
           Collected& collected) {
    if (collected.visited.contains(name)) return;
    // Marked before the imports are followed; otherwise two chunks importing each other would
    // recurse without end.
    collected.visited.emplace(name);
    const auto* value = manifest.if_contains(name);
    const auto* chunk = value ? value->if_object() : nullptr;
    if (!chunk) return;

    const auto* file = string_member(*chunk, "file");
    // The entry gets the script tag, so only other chunks are preloaded. Preloads are added on the
    // way down and stylesheets on the way back: if A imports B, the preloads are A, B and the
    // stylesheets B, A.
    if (file && name != entry) add_once(collected.preloads, std::string(*file));
    if (const auto* imports = chunk->if_contains("imports"); imports && imports->is_array()) {
        for (const auto& imported : imports->get_array()) {
            if (const auto* imported_name = imported.if_string()) {
                visit(manifest, *imported_name, entry, collected);
            }
        }
    }
    if (const auto* css = chunk->if_contains("css"); css && css->is_array()) {
        for (const auto& sheet : css->get_array()) {
            if (const auto* sheet_file = sheet.if_string()) {
                add_once(collected.stylesheets, std::string(*sheet_file));
            }
        }
    }
}

std::string tags_for(const boost::json::object& manifest, const ViteLayout& layout,
                     const std::string& entry_file, std::string_view page_chunk) {
    Collected collected;
    visit(manifest, layout.entry, layout.entry, collected);
    // Walked second so that the page's own stylesheets follow those of the entry.
    if (!page_chunk.empty()) visit(manifest, page_chunk, layout.entry, collected);

    const auto url = [&](std::string_view file) {
        return escape_html(layout.build_url + std::string(file));
    };
    std::string out;
    for (const auto& sheet : collected.stylesheets) {
        out += "<link rel=\"stylesheet\" href=\"" + url(sheet) + "\">\n";
    }
    out += "<script type=\"module\" src=\"" + url(entry_file) + "\"></script>\n";
    for (const auto& file : collected.preloads) {
        out += "<link rel=\"modulepreload\" href=\"" + url(file) + "\">\n";
    }
    return out;
}

} // namespace

Result<ViteTags> ViteTags::parse(std::string_view manifest_json, const ViteLayout& layout) {
    boost::system::error_code error;
    // This overload reports bad syntax through `error` instead of throwing, so it can be returned
    // as a Failure.
    const auto parsed = boost::json::parse(manifest_json, error);
    if (error || !parsed.is_object()) {
        return Failure::internal("the client build's manifest is not a JSON object");
    }
    const auto& manifest = parsed.get_object();
    const auto* entry = manifest.if_contains(layout.entry);
    const auto* entry_file =
        entry && entry->is_object() ? string_member(entry->get_object(), "file") : nullptr;
    if (!entry_file) {
        return Failure::internal("the client build's manifest has no chunk for " + layout.entry);
    }

    ViteTags tags;
    tags.entry_only_ = tags_for(manifest, layout, std::string(*entry_file), {});
    for (const auto& member : manifest) {
        const std::string_view name = member.key();
        // The length check skips a name with nothing between prefix and suffix and keeps the
        // subtraction below from wrapping around. With prefix "pages/" and suffix ".tsx",
        // "pages/Auth/Login.tsx" gives "Auth/Login", while "pages/.tsx" (10 = 6 + 4) is skipped.
        if (name.size() <= layout.pages_prefix.size() + layout.pages_suffix.size() ||
            !name.starts_with(layout.pages_prefix) || !name.ends_with(layout.pages_suffix)) {
            continue;
        }
        auto component =
            name.substr(layout.pages_prefix.size(),
                        name.size() - layout.pages_prefix.size() - layout.pages_suffix.size());
        tags.by_component_.emplace(std::string(component),
                                   tags_for(manifest, layout, std::string(*entry_file), name));
    }
    return tags;
}

const std::string& ViteTags::for_component(std::string_view component) const {
    // A component without a chunk of its own, such as one bundled into the entry, gets the entry's
    // tags. The reference is valid as long as this object lives.
    const auto it = by_component_.find(component);
    return it == by_component_.end() ? entry_only_ : it->second;
}

} // namespace bilumo::framework::page
