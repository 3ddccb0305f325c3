#pragma once

#include "framework/http/body.hpp"
#include "framework/result.hpp"

#include <string_view>

namespace bilumo::framework::http {

// Reads a multipart/form-data body (RFC 7578) delimited by `boundary`. Parts with a filename
// parameter become uploads; the others become fields by the rules of form_insert. A file part
// with an empty filename and no bytes is what a browser sends for an empty file input, and is
// skipped. Line breaks must be CRLF.
//
// Refused with kBodyTooLarge when the body, one file or the number of parts passes the limits,
// and with kMalformedBody for an empty or over-long boundary, a body that does not start with the
// boundary, a missing closing boundary (a truncated body), a part without a blank line after its
// headers, or a part without a form-data Content-Disposition and a name.
[[nodiscard]] Result<Input> parse_multipart(std::string_view body, std::string_view boundary,
                                            const BodyLimits& limits = {});

} // namespace bilumo::framework::http
