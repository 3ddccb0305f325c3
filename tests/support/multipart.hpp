/*
 * Builds a multipart/form-data request body in memory. Each added part is appended to one string,
 * and the closing delimiter is written when the body is read out.
 */
#pragma once

#include <string>

namespace bilumo::tests {

// A multipart body as the browser's FormData sends it.
class Multipart {
  public:
    Multipart& field(const std::string& name, const std::string& value) {
        body_ += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                 "\"\r\n\r\n" + value + "\r\n";
        return *this;
    }
    Multipart& file(const std::string& name, const std::string& file_name, const std::string& bytes,
                    const std::string& type = "image/jpeg") {
        // Names go in between quotes as they are, so they must hold no quote or line break.
        body_ += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                 "\"; filename=\"" + file_name + "\"\r\nContent-Type: " + type + "\r\n\r\n" +
                 bytes + "\r\n";
        return *this;
    }
    // The closing delimiter goes on a copy, so parts can still be added afterwards.
    [[nodiscard]] std::string body() const { return body_ + "--" + kBoundary + "--\r\n"; }
    [[nodiscard]] static std::string content_type() {
        return "multipart/form-data; boundary=" + kBoundary;
    }

  private:
    // Delimiters put two more dashes in front, so a part starts with six dashes while the
    // Content-Type names four.
    inline static const std::string kBoundary = "----bilumoTestBoundary7MA4YWxk";
    std::string body_;
};

} // namespace bilumo::tests
