/*
 * Copies text in one pass, holding back each gap until a following character proves it is an inner
 * one.
 */
#include "app/support/delivery/text.hpp"

namespace bilumo::app::support::delivery {
namespace {

// Vertical tab and the bytes of a non-breaking space are not listed, so they are kept as text.
bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::string clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (char c : text) {
        if (is_white_space(c)) {
            // With nothing written yet the gap is leading and is forgotten; a trailing gap stays
            // pending and is never written, so " \t\n " gives "".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out += c;
    }
    return out;
}

} // namespace bilumo::app::support::delivery
