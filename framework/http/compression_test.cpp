/*
 * Checks gzip negotiation, the choice of compressible types and the in-place rewriting of answers.
 * The helpers build a request with a given Accept-Encoding, a JSON body of roughly a wanted size,
 * and the unpacked form of a gzip stream, so a compressed answer can be compared byte for byte
 * with its source. The later tests pass whole responses through compress_answer and look at body,
 * Content-Encoding and Vary together, because each outcome has its own combination of the three.
 * The file test works on real files in a temporary folder, which it removes at the end.
 */
#include "framework/http/compression.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace http = bilumo::framework::http;

namespace {

std::string gunzip(const std::string& packed) {
    z_stream stream{};
    // 15 + 16 makes zlib accept only the gzip wrapper, so a bare zlib stream would fail here.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    // The output buffer is fixed at 1 MiB; a longer original would not reach Z_STREAM_END and
    // would fail the expectation below.
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

http::Request request_accepting(std::string accept) {
    http::Request request;
    request.method = "GET";
    request.path = "/pos";
    // An empty string means that the header is absent, not that it is present with an empty value.
    if (!accept.empty()) request.headers.set("Accept-Encoding", std::move(accept));
    return request;
}

// Returns at least the asked size, rounded up to whole records of 38 bytes after the "[": 500
// gives 1 + 14 * 38 = 533 bytes.
std::string json_of_size(std::size_t size) {
    std::string body = "[";
    while (body.size() < size) body += R"({"name":"Es Teh Manis","price":15000},)";
    // Overwrites the comma after the last record, which closes the array without changing the
    // length.
    body.back() = ']';
    return body;
}

} // namespace

TEST(Compression, ReadsAcceptEncodingWeights) {
    struct Case {
        const char* header;
        bool gzip;
    } cases[] = {
        {"gzip, deflate, br", true},
        {"br;q=1.0, GZIP;q=0.5", true},
        {"gzip;q=0", false},
        {"gzip;q=0.000", false},
        {"*", true},
        {"*;q=0", false},
        {"identity", false},
        {"deflate, *;q=0.1", true},
        {"gzip;q=0, *", false}, // a coding named with q=0 stays refused whatever "*" says
        {"", false},
        {"x-gzip", true},
        {"gzip;q=abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(http::accepts_gzip(c.header), c.gzip) << c.header;
    }
}

TEST(Compression, CompressesOnlyTextLikeTypes) {
    // The charset parameter has to be cut off before comparing, and the last type passes only
    // through its "+json" ending.
    for (const char* type : {"application/json", "text/html; charset=utf-8", "text/css",
                             "application/javascript", "image/svg+xml", "application/vnd.x+json"}) {
        EXPECT_TRUE(http::is_compressible(type)) << type;
    }
    for (const char* type :
         {"image/png", "image/jpeg", "application/octet-stream", "application/zip", "font/woff2"}) {
        EXPECT_FALSE(http::is_compressible(type)) << type;
    }
}

TEST(Compression, GzipsALargeJsonAnswerThatDecodesToTheSameBytes) {
    auto response = http::Response::text(200, json_of_size(20'000), "application/json");
    // A copy, since compress_answer overwrites the body inside the response.
    const auto original = std::get<std::string>(response.body);
    http::compress_answer(request_accepting("gzip, deflate"), response);
    EXPECT_EQ(response.headers.get("Content-Encoding"), "gzip");
    EXPECT_EQ(response.headers.get("Vary"), "Accept-Encoding");
    const auto& packed = std::get<std::string>(response.body);
    // The body repeats one record, so it shrinks far below a fifth: 20,027 bytes must end up under
    // 4,005.
    EXPECT_LT(packed.size(), original.size() / 5);
    EXPECT_EQ(gunzip(packed), original);
}

TEST(Compression, LeavesSmallOrRefusedOrEncodedAnswersAsTheyAre) {
    // Small: unchanged and no Vary (the answer never depends on the header).
    auto small = http::Response::text(200, json_of_size(500), "application/json");
    // The body has 533 bytes, under the limit of 1024, so even a willing client gets it plain.
    http::compress_answer(request_accepting("gzip"), small);
    EXPECT_FALSE(small.headers.contains("Content-Encoding"));
    EXPECT_FALSE(small.headers.contains("Vary"));

    // Refused: plain, but a cache must still know the answer varies.
    auto refused = http::Response::text(200, json_of_size(5'000), "application/json");
    // A value set earlier must survive, with the new name appended to it.
    refused.headers.set("Vary", "X-Inertia");
    http::compress_answer(request_accepting("identity"), refused);
    EXPECT_FALSE(refused.headers.contains("Content-Encoding"));
    EXPECT_EQ(refused.headers.get("Vary"), "X-Inertia, Accept-Encoding");
    EXPECT_EQ(std::get<std::string>(refused.body), json_of_size(5'000));

    // A picture and a no-content answer are never touched.
    auto picture = http::Response::text(200, std::string(5'000, 'x'), "image/png");
    // 5,000 equal bytes would pack very well, so only the content type keeps this body as it is.
    http::compress_answer(request_accepting("gzip"), picture);
    EXPECT_FALSE(picture.headers.contains("Content-Encoding"));
    auto none = http::Response::empty(204);
    http::compress_answer(request_accepting("gzip"), none);
    EXPECT_FALSE(none.headers.contains("Vary"));
}

TEST(Compression, KeepsAnAnswerThatGzipWouldMakeLarger) {
    // The fixed seed gives the same noise on every run. Random bytes hold no repeats for deflate
    // to use, and the gzip wrapper adds to their length.
    std::mt19937 random(7);
    std::string noise(4'000, '\0');
    for (auto& c : noise) c = static_cast<char>(random());
    auto response = http::Response::text(200, noise, "text/plain");
    http::compress_answer(request_accepting("gzip"), response);
    EXPECT_FALSE(response.headers.contains("Content-Encoding"));
    EXPECT_EQ(std::get<std::string>(response.body), noise);
}

TEST(Compression, ServesThePrecompressedSiblingOfAFile) {
    const auto folder = std::filesystem::temp_directory_path() / "bilumo-compression-test";
    std::filesystem::create_directories(folder);
    const auto script = folder / "app.js";
    const auto plain = std::string(10'000, 'a');
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // anything asks for the file.
    std::ofstream(script) << plain;
    const auto packed = *http::gzip(plain);
    // Binary mode keeps platforms that translate line ends from altering the packed bytes.
    std::ofstream(folder / "app.js.gz", std::ios::binary) << packed;
    const auto lonely = folder / "lonely.js";
    std::ofstream(lonely) << plain;

    auto response = http::Response::file(script, plain.size(), "application/javascript");
    http::compress_answer(request_accepting("gzip"), response);
    const auto& body = std::get<http::FileBody>(response.body);
    EXPECT_EQ(body.path, folder / "app.js.gz");
    // The size must be that of the sibling, not the 10,000 bytes given when the response was made.
    EXPECT_EQ(body.size, packed.size());
    EXPECT_EQ(response.headers.get("Content-Encoding"), "gzip");
    EXPECT_EQ(response.headers.get("Vary"), "Accept-Encoding");

    auto refused = http::Response::file(script, plain.size(), "application/javascript");
    // No Accept-Encoding at all keeps the plain file, but Vary is still due because a packed form
    // exists.
    http::compress_answer(request_accepting(""), refused);
    EXPECT_EQ(std::get<http::FileBody>(refused.body).path, script);
    EXPECT_EQ(refused.headers.get("Vary"), "Accept-Encoding");

    auto alone = http::Response::file(lonely, plain.size(), "application/javascript");
    http::compress_answer(request_accepting("gzip"), alone);
    EXPECT_EQ(std::get<http::FileBody>(alone.body).path, lonely);
    // Without a sibling every client gets the same bytes, so there is nothing to vary on.
    EXPECT_FALSE(alone.headers.contains("Vary"));
    std::filesystem::remove_all(folder);
}
