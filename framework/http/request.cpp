/*
 * Cuts a request-target into path and query by plain searching, and decodes a path only on demand
 * through percent_decode.
 */
#include "framework/http/request.hpp"

#include "framework/http/percent.hpp"

namespace bilumo::framework::http {

std::optional<std::string> Request::decoded_path() const {
    return percent_decode(path);
}

SplitTarget split_target(std::string_view target) {
    if (const auto fragment = target.find('#'); fragment != std::string_view::npos) {
        target = target.substr(0, fragment);
    }
    if (!target.empty() && target.front() != '/' && target != "*") {
        // Absolute form: drop "scheme://authority".
        if (const auto scheme_end = target.find("://"); scheme_end != std::string_view::npos) {
            target.remove_prefix(scheme_end + 3);
            const auto path_start = target.find_first_of("/?");
            target = path_start == std::string_view::npos ? std::string_view{}
                                                          : target.substr(path_start);
        }
    }
    SplitTarget split;
    const auto question = target.find('?');
    // With no "?" the position is npos and substr takes the whole target.
    const auto path = target.substr(0, question);
    split.path = path.empty() ? std::string(1, '/') : std::string(path);
    if (question != std::string_view::npos) split.query = std::string(target.substr(question + 1));
    return split;
}

} // namespace bilumo::framework::http
