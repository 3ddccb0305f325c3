#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// Answers smaller than this go as they are: gzip's header alone would eat the gain.
inline constexpr std::size_t kCompressAbove = 1024;

// True when an Accept-Encoding value admits gzip (named or "*", with a weight above zero).
[[nodiscard]] bool accepts_gzip(std::string_view accept_encoding);

// Text, JSON, JavaScript, CSS, SVG and XML shrink; pictures and archives are compressed already.
[[nodiscard]] bool is_compressible(std::string_view content_type);

// zlib's level for answers compressed on the fly (1 fastest .. 9 smallest). On the register's
// page level 2 costs less than half of level 6 and is 17 % larger, still far under what shop
// Wi-Fi needs; levels 4 and up switch to zlib's slower matcher (bench_pages_bench).
inline constexpr int kGzipLevel = 2;

// The gzip form of the bytes; nullopt only when zlib fails (out of memory).
[[nodiscard]] std::optional<std::string> gzip(std::string_view bytes, int level = kGzipLevel);

// Compresses an answer for this request where that pays: a text body over kCompressAbove is
// gzipped on the fly; a file is swapped for its precompressed ".gz" sibling when one exists.
// Either way "Vary: Accept-Encoding" tells caches that the answer depends on the header.
void compress_answer(const Request& request, Response& response);

} // namespace bilumo::framework::http
