/*
 * Builds multipart bodies by hand and checks what parse_multipart makes of them: the fields and
 * files of an accepted body, or the error code and HTTP status of a refused one. The helpers below
 * write the wire bytes of one part each for a single fixed boundary, so a body is a concatenation
 * of parts ended by kClose. The table-driven tests carry a label per case, which the failure
 * messages print. ASSERT_ macros guard the lines that go on to read a result or a pointer; EXPECT_
 * macros let the test continue.
 */
#include "framework/http/multipart.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::http {
namespace {

// The boundary as the Content-Type header would give it. On the wire a delimiter is two dashes
// plus this value, which is why the literals below begin with six dashes and not four.
constexpr std::string_view kBoundary = "----form7MA4YWxk";

// Returns one whole field part, its final CRLF included, so the next part or kClose can follow
// directly. The name goes in unescaped, so a quote in it would end the parameter early.
std::string field(std::string_view name, std::string_view value) {
    return "------form7MA4YWxk\r\nContent-Disposition: form-data; name=\"" + std::string(name) +
           "\"\r\n\r\n" + std::string(value) + "\r\n";
}

// Like field(), with a filename and a Content-Type. Bytes are taken by length through string_view,
// so content with a NUL in it survives.
std::string file(std::string_view name, std::string_view file_name, std::string_view type,
                 std::string_view bytes) {
    return "------form7MA4YWxk\r\nContent-Disposition: form-data; name=\"" + std::string(name) +
           "\"; filename=\"" + std::string(file_name) + "\"\r\nContent-Type: " + std::string(type) +
           "\r\n\r\n" + std::string(bytes) + "\r\n";
}

// The two dashes after the boundary mark the end of the body. Leaving this off is how a test makes
// a truncated body.
const std::string kClose = "------form7MA4YWxk--\r\n";

TEST(MultipartTest, SeparatesFieldsAndFiles) {
    // Bytes that look like line breaks and a delimiter without being one.
    const std::string photo("\x89PNG\r\n\x1a\n\0\r\n--form7MA4YWxk\r\n-", 25);
    const auto body = field("_method", "PUT") + field("items[0][name]", "Es teh") +
                      field("items[0][note]", "line one\r\nline two") +
                      file("items[0][photo]", "es teh.png", "image/png", photo) +
                      file("logo", "", "application/octet-stream", "") + // an empty file input
                      file("doc", "C:\\fakepath\\a%22b.txt", "text/plain", "") + kClose;

    const auto input = parse_multipart(body, kBoundary);
    ASSERT_TRUE(input) << input.error().message();
    // Bracketed names become nested JSON: items[0][name] and items[0][note] land in the same array
    // element. The CRLF inside the note stays part of the value.
    EXPECT_EQ(input->fields, boost::json::parse(R"({"_method":"PUT","items":[
        {"name":"Es teh","note":"line one\r\nline two"}]})"));

    // Three file parts are sent and two are kept: the logo part has neither a name nor bytes.
    ASSERT_EQ(input->files.size(), 2U);
    const auto* upload = input->file("items[0][photo]");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->file_name, "es teh.png");
    EXPECT_EQ(upload->content_type, "image/png");
    EXPECT_EQ(upload->bytes, photo);
    EXPECT_EQ(input->file("logo"), nullptr);
    // A named but empty file is still a file, its name exactly as sent.
    ASSERT_NE(input->file("doc"), nullptr);
    EXPECT_EQ(input->file("doc")->file_name, "C:\\fakepath\\a%22b.txt");
    EXPECT_EQ(input->file("doc")->bytes, "");
}

// In the last case the blank line after the headers of "b" is followed at once by the next
// delimiter, so its CRLF also has to serve as the line break in front of that delimiter.
TEST(MultipartTest, ToleratesWhatTheFormatAllows) {
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"preamble and epilogue", "ignored\r\n" + field("a", "1") + kClose + "ignored too"},
        {"no CRLF after the closing delimiter", field("a", "1") + "------form7MA4YWxk--"},
        {"padding after a delimiter",
         "------form7MA4YWxk \t\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" +
             kClose},
        {"header names in any case",
         "------form7MA4YWxk\r\ncontent-disposition: form-data; NAME=\"a\"\r\n\r\n1\r\n" + kClose},
        {"a part ending right after its headers",
         "------form7MA4YWxk\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n" +
             field("a", "1") + kClose},
    };
    for (const auto& c : cases) {
        const auto input = parse_multipart(c.body, kBoundary);
        ASSERT_TRUE(input) << c.what << ": " << input.error().message();
        const auto* a = input->fields.if_contains("a");
        ASSERT_NE(a, nullptr) << c.what;
        // Field values stay strings: the text 1 must not turn into a JSON number.
        EXPECT_EQ(*a, boost::json::value("1")) << c.what;
    }
}

TEST(MultipartTest, RefusesMalformedBodies) {
    const auto good = field("a", "1") + kClose;
    std::string lf_only = good;
    // Erasing one character at the match removes the CR and leaves the LF, so the search resumes
    // from the same position and ends when no CRLF remains.
    for (std::size_t at = 0; (at = lf_only.find("\r\n", at)) != std::string::npos;) {
        lf_only.erase(at, 1);
    }
    struct Case {
        const char* what;
        std::string body;
        std::string boundary;
    };
    // The truncated cases cut an 89-byte body: 67 bytes of field plus 22 of kClose. Dropping 30
    // takes the closing delimiter and 8 bytes more, and keeping 40 stops right after
    // "Content-Disposition:".
    const Case cases[] = {
        {"no boundary given", good, ""},
        {"boundary over 70 characters", good, std::string(71, 'x')},
        {"another boundary", good, "other"},
        {"missing closing delimiter", field("a", "1"), std::string(kBoundary)},
        {"truncated inside a part", good.substr(0, good.size() - 30), std::string(kBoundary)},
        {"truncated inside the headers", good.substr(0, 40), std::string(kBoundary)},
        {"empty body", "", std::string(kBoundary)},
        {"LF line breaks", lf_only, std::string(kBoundary)},
        {"text after a delimiter",
         "------form7MA4YWxkjunk\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" +
             kClose,
         std::string(kBoundary)},
        // The next part's blank line must not end this part's headers.
        {"no blank line after the headers",
         "------form7MA4YWxk\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n" +
             field("b", "2") + kClose,
         std::string(kBoundary)},
        {"no Content-Disposition",
         "------form7MA4YWxk\r\nContent-Type: text/plain\r\n\r\n1\r\n" + kClose,
         std::string(kBoundary)},
        {"no headers at all", "------form7MA4YWxk\r\n\r\n1\r\n" + kClose, std::string(kBoundary)},
        {"no name",
         "------form7MA4YWxk\r\nContent-Disposition: form-data; filename=\"a\"\r\n\r\n1\r\n" +
             kClose,
         std::string(kBoundary)},
        {"not form-data",
         "------form7MA4YWxk\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n" + kClose,
         std::string(kBoundary)},
        {"a header line without a colon",
         "------form7MA4YWxk\r\nContent-Disposition: form-data; name=\"a\"\r\nbroken\r\n\r\n1\r\n" +
             kClose,
         std::string(kBoundary)},
    };
    for (const auto& c : cases) {
        const auto input = parse_multipart(c.body, c.boundary);
        ASSERT_FALSE(input) << c.what;
        EXPECT_EQ(input.error().code, kMalformedBody) << c.what;
        EXPECT_EQ(body_failure_status(input.error()), 400) << c.what;
    }
}

// A file over the limit keeps only its first bytes (enough to tell its type) and its size; the
// fields around it arrive as usual.
TEST(MultipartTest, AnOversizedFileKeepsItsPrefixAndSize) {
    BodyLimits limits;
    limits.max_file_bytes = 5000;
    // 9004 bytes against a limit of 5000, so the recorded size has to differ from the length of
    // the bytes kept.
    const std::string big = "\x89PNG" + std::string(9000, 'z');
    const auto input =
        parse_multipart(field("name", "Es Teh") + file("photo", "a.png", "image/png", big) +
                            field("x", "1") + kClose,
                        kBoundary, limits);
    ASSERT_TRUE(input) << input.error().message();
    const auto* photo = input->file("photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->oversized());
    EXPECT_EQ(photo->size, big.size());
    EXPECT_EQ(photo->bytes, big.substr(0, kOversizedPrefix));
    EXPECT_EQ(input->fields.at("name").as_string(), "Es Teh");
    EXPECT_EQ(input->fields.at("x").as_string(), "1");
}

TEST(MultipartTest, EnforcesLimits) {
    BodyLimits limits;
    limits.max_parts = 3;
    limits.max_file_bytes = 10;
    // Leaves room for the part-count cases, so that the count alone decides them: four
    // one-character fields and kClose come to 4 * 67 + 22 = 290 bytes. The last case is a single
    // part of 466 bytes plus 22, over this total and no other limit.
    limits.max_total_bytes = 400;

    struct Case {
        const char* what;
        std::string body;
        bool accepted;
    };
    const Case cases[] = {
        {"a file of exactly the limit", file("f", "a.bin", "x/y", std::string(10, 'z')) + kClose,
         true},
        // Kept as an oversized file, so the handler can refuse that field alone.
        {"a file one byte over", file("f", "a.bin", "x/y", std::string(11, 'z')) + kClose, true},
        {"a field may be longer than a file", field("a", std::string(50, 'z')) + kClose, true},
        {"exactly the part count", field("a", "1") + field("b", "2") + field("c", "3") + kClose,
         true},
        {"one part too many",
         field("a", "1") + field("b", "2") + field("c", "3") + field("d", "4") + kClose, false},
        {"a body over the total", field("a", std::string(400, 'z')) + kClose, false},
    };
    for (const auto& c : cases) {
        const auto input = parse_multipart(c.body, kBoundary, limits);
        EXPECT_EQ(static_cast<bool>(input), c.accepted) << c.what;
        // The error is read only when there is one and it was expected; a wrong outcome has
        // already been reported by the line above.
        if (!input && !c.accepted) {
            EXPECT_EQ(input.error().code, kBodyTooLarge) << c.what;
            EXPECT_EQ(body_failure_status(input.error()), 413) << c.what;
        }
    }
}

} // namespace
} // namespace bilumo::framework::http
