/*
 * Validates first and decodes second, so decode() only sees text whose escapes are already known
 * to be well formed.
 */
#include "framework/http/percent.hpp"

#include <boost/url/pct_string_view.hpp>

namespace bilumo::framework::http {

std::optional<std::string> percent_decode(std::string_view text) {
    auto checked = boost::urls::make_pct_string_view(text);
    if (!checked) return std::nullopt;
    return checked->decode();
}

} // namespace bilumo::framework::http
