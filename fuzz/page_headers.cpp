// The page protocol's request headers: visit detection, the version check, the partial-reload
// lists with their dotted paths, the error bag, Accept/X-Requested-With, the Referer that "back"
// follows and the Location values built from the target. The input is one header value per line
// (see the field order below); the last line, when it is JSON, is a prop value to filter.
#include "framework/http/request.hpp"
#include "framework/page/request_headers.hpp"

#include <boost/json/parse.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace http = bilumo::framework::http;
namespace page = bilumo::framework::page;
using Kind = bilumo::framework::page::Prop::Kind;

namespace {

void expect(bool holds) {
    if (!holds) std::abort();
}

constexpr std::array<std::string_view, 10> kFields{"X-Inertia",
                                                   "X-Inertia-Version",
                                                   "X-Inertia-Partial-Component",
                                                   "X-Inertia-Partial-Data",
                                                   "X-Inertia-Partial-Except",
                                                   "X-Inertia-Error-Bag",
                                                   "Accept",
                                                   "X-Requested-With",
                                                   "Referer",
                                                   "Host"};
constexpr std::array<std::string_view, 5> kMethods{"GET", "HEAD", "POST", "PUT", "DELETE"};

bool header_value_safe(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

bool is_local(std::string_view target) {
    return target.starts_with('/') && !target.starts_with("//") && !target.starts_with("/\\");
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
    for (const auto& item : list) {
        if (item == name) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // First byte: the method, and which of the fields are sent at all (a missing header and an
    // empty one differ).
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto next_line = [&rest]() {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return line;
    };

    http::Request request;
    request.method = std::string(kMethods[flags % kMethods.size()]);
    request.target = std::string(next_line());
    auto split = http::split_target(request.target);
    request.path = std::move(split.path);
    request.query = std::move(split.query);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const auto value = next_line();
        // Bit 3 of the first byte drops X-Inertia, so plain visits are reached too.
        if (i == 0 && (flags & 0x08) != 0) continue;
        request.headers.add(std::string(kFields[i]), std::string(value));
    }
    const std::string_view component = request.header("X-Inertia-Partial-Component")
                                           .value_or("")
                                           .substr(0, (flags & 0x10) != 0 ? 0 : std::string::npos);

    const bool inertia = page::is_inertia(request);
    const bool json = page::expects_json(request);
    expect(!(inertia && json));
    const bool stale = page::is_stale_visit(request, "a1b2c3");
    expect(!stale || (inertia && request.method == "GET"));
    const auto bag = page::error_bag(request);
    expect(bag.empty() || (bag.front() != ' ' && bag.back() != ' '));

    const auto location = page::header_safe(page::request_url(request));
    expect(header_value_safe(location));
    const auto back = page::back_url(request);
    expect(is_local(back));
    expect(header_value_safe(page::header_safe(back)));

    const auto only = page::split_list(request.header("X-Inertia-Partial-Data"));
    const auto except = page::split_list(request.header("X-Inertia-Partial-Except"));
    for (const auto& list : {only, except}) {
        for (const auto& item : list) {
            expect(!item.empty() && item.find(',') == std::string::npos);
            expect(item.front() != ' ' && item.back() != ' ');
        }
    }

    const page::Selection selection(request, component);
    expect(selection.partial() ==
           (inertia && request.header("X-Inertia-Partial-Component") == component));
    boost::json::error_code ec;
    boost::json::value sent = boost::json::parse(rest, ec);
    if (ec) sent = boost::json::object{{"user", {{"name", "Dewi"}, {"email", "d@x.test"}}}};
    std::vector<std::string> names{"auth", "orders", "flash", "errors", ""};
    // A few names the lists mention: every one of thousands would only slow the run down.
    for (const auto* list : {&only, &except}) {
        for (std::size_t i = 0; i < list->size() && i < 4; ++i) {
            names.push_back((*list)[i].substr(0, (*list)[i].find('.')));
        }
    }
    for (const auto& name : names) {
        for (const Kind kind : {Kind::regular, Kind::always, Kind::optional}) {
            const bool included = selection.includes(name, kind);
            if (kind == Kind::always) expect(included);
            if (!selection.partial() && kind != Kind::always) {
                expect(included == (kind == Kind::regular));
            }
            // A prop the client excluded by name is never sent, unless it is always sent.
            if (selection.partial() && kind != Kind::always && contains(except, name)) {
                expect(!included);
            }
        }
        boost::json::value value = sent;
        selection.filter(name, value);
        if (!selection.partial()) expect(value == sent);
    }
    return 0;
}
