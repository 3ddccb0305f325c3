/*
 * Splits a multipart/form-data body into form fields and uploaded files. parse_multipart walks the
 * body from delimiter to delimiter with one index; for each part it finds the end of the headers,
 * has read_part_headers extract name, file name and type, and then stores the content as a field
 * or a file. The working pieces are views into the body, while everything placed in the returned
 * Input is copied into strings. The first malformed part or exceeded limit ends the parse with a
 * refusal, and the parts read so far are dropped.
 */
#include "framework/http/multipart.hpp"

#include "framework/http/headers.hpp"

#include <string>

namespace bilumo::framework::http {

namespace {

constexpr std::size_t kMaxBoundary = 70;           // RFC 2046
constexpr std::size_t kMaxPartHeaders = 16 * 1024; // a part's header block

Failure malformed(std::string detail) {
    return {
        Failure::Kind::refused, {}, std::string(kMalformedBody), "multipart: " + std::move(detail)};
}

// Differs from malformed only in its code, which lets a caller tell a limit from a syntax error.
Failure too_large(std::string detail) {
    return {
        Failure::Kind::refused, {}, std::string(kBodyTooLarge), "multipart: " + std::move(detail)};
}

struct PartHeaders {
    std::string name;
    // Absent means an ordinary field; present, even if empty, means a file input.
    std::optional<std::string> file_name;
    std::string content_type;
};

Result<PartHeaders> read_part_headers(std::string_view block) {
    PartHeaders part;
    bool has_disposition = false;
    while (!block.empty()) {
        // The block arrives without its final CRLF, so the last line ends at npos and substr takes
        // all that is left.
        const auto end = block.find("\r\n");
        const auto line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);

        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return malformed("a part header line without ':'");
        const auto name = line.substr(0, colon);
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        if (equals_ignoring_case(name, "Content-Disposition")) {
            if (media_type(value) != "form-data") return malformed("a part that is not form-data");
            auto field = media_type_parameter(value, "name", false);
            if (!field || field->empty()) return malformed("a part without a name");
            part.name = std::move(*field);
            part.file_name = media_type_parameter(value, "filename", false);
            has_disposition = true;
        } else if (equals_ignoring_case(name, "Content-Type")) {
            // Keeps parameters such as a charset; the field stays empty when the part names no
            // type. Other headers are read past without effect.
            part.content_type = std::string(value);
        }
    }
    // A part with no headers at all ends up here too, since the loop never runs for an empty
    // block.
    if (!has_disposition) return malformed("a part without Content-Disposition");
    return part;
}

} // namespace

Result<Input> parse_multipart(std::string_view body, std::string_view boundary,
                              const BodyLimits& limits) {
    if (boundary.empty() || boundary.size() > kMaxBoundary) {
        return malformed("missing or over-long boundary");
    }
    if (body.size() > limits.max_total_bytes) {
        return too_large("body of " + std::to_string(body.size()) + " bytes");
    }

    // For the boundary "X" the separator is "\r\n--X" and the delimiter "--X". The CRLF belongs to
    // the separator, so it never counts as content. The delimiter is a view into this string,
    // which must therefore outlive it.
    const std::string separator = "\r\n--" + std::string(boundary);
    const std::string_view delimiter = std::string_view(separator).substr(2);

    // The first delimiter opens the body, or ends a preamble that no browser sends but the
    // format allows.
    std::size_t at = 0;
    if (body.substr(0, delimiter.size()) == delimiter) {
        at = delimiter.size();
    } else {
        const auto found = body.find(separator);
        if (found == std::string_view::npos) return malformed("the boundary does not occur");
        at = found + separator.size();
    }

    Input input;
    std::size_t parts = 0;
    for (;;) {
        // `at` is just past a delimiter: "--" closes, otherwise optional padding and a CRLF.
        if (body.substr(at, 2) == "--") return input;
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
        // This also refuses a longer token that merely starts with the boundary, such as "--XY"
        // for "X".
        if (body.substr(at, 2) != "\r\n") {
            return malformed(at >= body.size() ? "missing closing boundary"
                                               : "a boundary not followed by CRLF");
        }
        at += 2;
        // Counted before the part is read, so exactly max_parts are allowed, and empty file inputs
        // count as well.
        if (++parts > limits.max_parts) {
            return too_large("more than " + std::to_string(limits.max_parts) + " parts");
        }

        const auto next = body.find(separator, at);
        if (next == std::string_view::npos) return malformed("missing closing boundary");
        // A part's headers end at a blank line that must come before the next delimiter.
        std::size_t content_start = 0;
        std::string_view header_block;
        if (body.substr(at, 2) == "\r\n") {
            content_start = at + 2;
        } else {
            const auto headers_end = body.find("\r\n\r\n", at);
            // A blank line found beyond the next delimiter belongs to a later part, so this one
            // has none of its own.
            if (headers_end == std::string_view::npos || headers_end > next) {
                return malformed("a part without a blank line after its headers");
            }
            header_block = body.substr(at, headers_end - at);
            // The start may land past the delimiter: with headers_end at 100 and the separator at
            // 102, content starts at 104. The check below turns that into empty content, where 102
            // - 104 would wrap around.
            content_start = headers_end + 4;
        }
        if (header_block.size() > kMaxPartHeaders) return malformed("part headers too long");

        auto headers = read_part_headers(header_block);
        if (!headers) return headers.error();
        // The format lets a part end right after its headers; the delimiter's CRLF then doubles
        // as the blank line and the content is empty.
        const auto content = content_start > next
                                 ? std::string_view{}
                                 : body.substr(content_start, next - content_start);
        // Restores what the top of the loop relies on: the index stands just past a delimiter.
        at = next + separator.size();

        if (!headers->file_name) {
            auto inserted =
                form_insert(input.fields, headers->name, std::string(content), limits.max_depth);
            if (!inserted) return inserted.error();
            continue;
        }
        // Both must be empty to skip: a named file of zero bytes is kept, and so is content sent
        // without a file name.
        if (headers->file_name->empty() && content.empty()) continue; // an empty file input
        // An oversized file does not fail the parse. Only a prefix of it is copied, while
        // content.size() below still records the full length that was sent.
        const auto kept = content.size() > limits.max_file_bytes
                              ? content.substr(0, std::min(kOversizedPrefix, content.size()))
                              : content;
        input.files.push_back(UploadedFile{std::move(headers->name), std::move(*headers->file_name),
                                           std::move(headers->content_type), std::string(kept),
                                           content.size()});
    }
}

} // namespace bilumo::framework::http
