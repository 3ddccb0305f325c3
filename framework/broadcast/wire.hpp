#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::broadcast {

// The WebSocket framing (RFC 6455) as the server speaks it: unmasked frames out, masked frames in,
// no extensions. Kept apart from the sockets so that the transport can write many frames of a
// connection in one system call, and so that the parsing can be tested and fuzzed on its own.

// Close codes of the framing itself, next to the Pusher ones in protocol.hpp.
namespace wire_close {
inline constexpr std::uint16_t kNormal = 1000;
inline constexpr std::uint16_t kProtocolError = 1002;
inline constexpr std::uint16_t kNoStatus = 1005; // received only: the close frame had no code
inline constexpr std::uint16_t kInvalidPayload = 1007;
inline constexpr std::uint16_t kTooBig = 1009;
} // namespace wire_close

// The header of a final, unmasked server frame: 2, 4 or 10 bytes.
struct FrameHeader {
    std::array<unsigned char, 10> bytes{};
    std::size_t size = 0;
};
[[nodiscard]] FrameHeader text_frame_header(std::size_t payload_bytes);

// Whole control frames. The reason is cut to the 123 bytes a close frame holds, on a character
// boundary.
[[nodiscard]] std::string close_frame(std::uint16_t code, std::string_view reason);
[[nodiscard]] std::string pong_frame_for(std::string_view ping_payload);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// One thing a client sent: a whole message (fragments joined), a control frame, or the reason the
// connection has to be failed.
struct WireMessage {
    enum class Kind { text, binary, ping, pong, close, failed };
    Kind kind = Kind::failed;
    std::string payload;    // message or ping bytes; a close frame's reason
    std::uint16_t code = 0; // close: the peer's code (kNoStatus without one); failed: ours to send
};

// Reads a client's frames as the bytes arrive, in pieces of any size. Keeps only an unfinished
// frame or message between calls, so an idle connection holds nothing. After a close or a failure
// it reads no further.
class FrameReader {
  public:
    explicit FrameReader(std::size_t max_message_bytes) : max_message_bytes_(max_message_bytes) {}

    // Appends what the bytes complete to `out`.
    void feed(std::string_view bytes, std::vector<WireMessage>& out);
    [[nodiscard]] bool finished() const noexcept { return finished_; }

  private:
    // Parses whole frames from the front of `bytes`; returns how many bytes it used.
    std::size_t parse(std::string_view bytes, std::vector<WireMessage>& out);
    void fail(std::uint16_t code, std::vector<WireMessage>& out);

    std::size_t max_message_bytes_;
    std::string partial_frame_; // bytes of a frame that has not fully arrived
    std::string message_;       // fragments of a message so far
    bool in_message_ = false;
    bool message_is_text_ = false;
    bool finished_ = false;
};

} // namespace bilumo::framework::broadcast
