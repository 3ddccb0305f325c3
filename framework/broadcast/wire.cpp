/*
 * Builds the server's outgoing WebSocket frames and turns a client's incoming bytes into messages.
 * Outgoing frames share one header encoder, and control frames also go through one assembler.
 * Incoming bytes enter through feed, which hands them to parse together with any tail held from
 * earlier calls. Parse appends finished messages to the caller's vector and keeps fragments in the
 * reader until the final one arrives. A close or a protocol failure sets finished_, after which
 * further input is ignored.
 */
#include "framework/broadcast/wire.hpp"

namespace bilumo::framework::broadcast {

namespace {

constexpr unsigned char kFin = 0x80;
constexpr unsigned char kReservedBits = 0x70;
// Same bit value as kFin, but tested in the second header byte, where the low seven bits hold the
// length.
constexpr unsigned char kMasked = 0x80;
constexpr std::size_t kMaxControlPayload = 125;

enum Opcode : unsigned char {
    kContinuation = 0x0,
    kText = 0x1,
    kBinary = 0x2,
    kClose = 0x8,
    kPing = 0x9,
    kPong = 0xA,
};

// Picks the shortest of three length encodings, most significant byte first. A text payload of 300
// bytes (0x012C) gives 0x81, 126, 0x01, 0x2C and a size of 4. Only the first `size` bytes are
// meaningful.
FrameHeader header(unsigned char opcode, std::size_t payload_bytes) {
    FrameHeader out;
    out.bytes[0] = static_cast<unsigned char>(kFin | opcode);
    if (payload_bytes < 126) {
        out.bytes[1] = static_cast<unsigned char>(payload_bytes);
        out.size = 2;
    } else if (payload_bytes <= 0xFFFF) {
        out.bytes[1] = 126;
        out.bytes[2] = static_cast<unsigned char>(payload_bytes >> 8);
        out.bytes[3] = static_cast<unsigned char>(payload_bytes);
        out.size = 4;
    } else {
        out.bytes[1] = 127;
        const auto length = static_cast<std::uint64_t>(payload_bytes);
        for (int i = 0; i < 8; ++i) {
            out.bytes[2 + i] = static_cast<unsigned char>(length >> (8 * (7 - i)));
        }
        out.size = 10;
    }
    return out;
}

// Does not check the size itself: callers must pass at most kMaxControlPayload bytes, which
// close_frame and pong_frame_for ensure by cutting first.
std::string control(unsigned char opcode, std::string_view payload) {
    const auto head = header(opcode, payload.size());
    std::string frame(reinterpret_cast<const char*>(head.bytes.data()), head.size);
    frame.append(payload);
    return frame;
}

// Codes a peer may send in a close frame; the others are reserved or local only.
bool is_sendable_close_code(std::uint16_t code) {
    // Also applied to codes received from a client. Since 1005 is refused here, a close message
    // carrying kNoStatus can only come from an empty close frame.
    if (code >= 3000 && code <= 4999) return true;
    return code >= 1000 && code <= 1011 && code != 1004 && code != 1005 && code != 1006;
}

} // namespace

FrameHeader text_frame_header(std::size_t payload_bytes) {
    return header(kText, payload_bytes);
}

std::string close_frame(std::uint16_t code, std::string_view reason) {
    constexpr std::size_t kMaxReason = kMaxControlPayload - 2;
    if (reason.size() > kMaxReason) {
        // reason[cut] is the first byte dropped. If a three-byte character occupies bytes 122 to
        // 124, byte 123 is a continuation, so cut moves to 122 and the whole character goes.
        std::size_t cut = kMaxReason;
        // Back up over continuation bytes so the reason stays valid UTF-8.
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
        reason = reason.substr(0, cut);
    }
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    payload.append(reason);
    return control(kClose, payload);
}

std::string pong_frame_for(std::string_view ping_payload) {
    return control(kPong, ping_payload.substr(0, kMaxControlPayload));
}

// Decodes each sequence to its code point, because the bit patterns alone would let through
// overlong forms and surrogates. E2 82 AC becomes 0x2, 0x82, then 0x20AC and passes; C0 80 decodes
// to 0 in two bytes and is refused. Empty text is valid.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t point = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end counts as invalid, so callers must pass complete text, not
        // a single fragment.
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 2 && point < 0x80) || (length == 3 && point < 0x800) ||
                              (length == 4 && point < 0x10000);
        if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Frees partial_frame_, which the view being parsed may point into, so parse must leave its loop
// right after calling this without reading the input again.
void FrameReader::fail(std::uint16_t code, std::vector<WireMessage>& out) {
    finished_ = true;
    partial_frame_.clear();
    partial_frame_.shrink_to_fit();
    message_.clear();
    message_.shrink_to_fit();
    WireMessage failed;
    failed.kind = WireMessage::Kind::failed;
    failed.code = code;
    out.push_back(std::move(failed));
}

void FrameReader::feed(std::string_view bytes, std::vector<WireMessage>& out) {
    if (finished_) return;
    // With nothing held over, the caller's bytes are parsed in place and only an incomplete tail
    // is copied.
    if (partial_frame_.empty()) {
        const std::size_t used = parse(bytes, out);
        if (!finished_ && used < bytes.size()) partial_frame_.assign(bytes.substr(used));
        return;
    }
    partial_frame_.append(bytes);
    // Starts again at the first byte of the held frame. That is harmless because parse changes
    // message state only once a whole frame is present.
    const std::size_t used = parse(partial_frame_, out);
    if (finished_) return;
    partial_frame_.erase(0, used);
    if (partial_frame_.empty()) partial_frame_.shrink_to_fit();
}

std::size_t FrameReader::parse(std::string_view bytes, std::vector<WireMessage>& out) {
    std::size_t used = 0;
    while (!finished_) {
        const std::string_view rest = bytes.substr(used);
        if (rest.size() < 2) break;
        const auto first = static_cast<unsigned char>(rest[0]);
        const auto second = static_cast<unsigned char>(rest[1]);
        const bool fin = (first & kFin) != 0;
        const unsigned char opcode = first & 0x0F;
        const bool is_control = (opcode & 0x08) != 0;
        if ((first & kReservedBits) != 0 || (second & kMasked) == 0) {
            // No extension was agreed, and clients must mask.
            fail(wire_close::kProtocolError, out);
            break;
        }
        if (opcode != kContinuation && opcode != kText && opcode != kBinary && opcode != kClose &&
            opcode != kPing && opcode != kPong) {
            fail(wire_close::kProtocolError, out);
            break;
        }
        // 126 and 127 are markers for a 2-byte or 8-byte length that follows. A second byte of
        // 0xFE leaves 126, so the header is 2 + 2 + 4 = 8 bytes, the last four being the mask.
        const unsigned char short_length = second & 0x7F;
        const std::size_t length_bytes = short_length == 126 ? 2 : short_length == 127 ? 8 : 0;
        const std::size_t header_bytes = 2 + length_bytes + 4;
        if (rest.size() < 2 + length_bytes) break;
        std::uint64_t length = short_length;
        if (length_bytes > 0) {
            length = 0;
            for (std::size_t k = 0; k < length_bytes; ++k) {
                length = (length << 8) | static_cast<unsigned char>(rest[2 + k]);
            }
        }
        // Control frames cannot be fragmented, but they may arrive between the fragments of a
        // message; they skip the checks below and leave message_ untouched.
        if (is_control && (!fin || length > kMaxControlPayload)) {
            fail(wire_close::kProtocolError, out);
            break;
        }
        if (!is_control) {
            if ((opcode == kContinuation) != in_message_) {
                // A continuation with nothing to continue, or a new message inside another.
                fail(wire_close::kProtocolError, out);
                break;
            }
            // Refused before its bytes arrive, so an oversized message is never buffered.
            if (length > max_message_bytes_ || message_.size() + length > max_message_bytes_) {
                fail(wire_close::kTooBig, out);
                break;
            }
        }
        // Everything above is checked from the header alone and may run again when more bytes
        // arrive; nothing has been consumed yet.
        if (rest.size() < header_bytes + length) break;

        const char* mask = rest.data() + 2 + length_bytes;
        const char* masked = rest.data() + header_bytes;
        const auto payload_bytes = static_cast<std::size_t>(length);
        // Appends rather than replaces, so fragments join up in message_. The mask index restarts
        // at 0 for each frame.
        auto unmask_into = [&](std::string& target) {
            const std::size_t start = target.size();
            target.resize(start + payload_bytes);
            for (std::size_t k = 0; k < payload_bytes; ++k) {
                target[start + k] = static_cast<char>(masked[k] ^ mask[k % 4]);
            }
        };
        used += header_bytes + payload_bytes;

        if (is_control) {
            WireMessage message;
            unmask_into(message.payload);
            if (opcode == kPing) {
                message.kind = WireMessage::Kind::ping;
            } else if (opcode == kPong) {
                message.kind = WireMessage::Kind::pong;
            } else {
                message.kind = WireMessage::Kind::close;
                if (message.payload.empty()) {
                    message.code = wire_close::kNoStatus;
                } else if (message.payload.size() == 1) {
                    fail(wire_close::kProtocolError, out);
                    break;
                } else {
                    // The code is big-endian: 0x03 0xE8 gives 1000. It is removed so that the
                    // payload holds only the reason.
                    message.code = static_cast<std::uint16_t>(
                        (static_cast<unsigned char>(message.payload[0]) << 8) |
                        static_cast<unsigned char>(message.payload[1]));
                    message.payload.erase(0, 2);
                    if (!is_sendable_close_code(message.code)) {
                        fail(wire_close::kProtocolError, out);
                        break;
                    }
                    if (!is_valid_utf8(message.payload)) {
                        fail(wire_close::kInvalidPayload, out);
                        break;
                    }
                }
                // Ends the loop after this message is pushed, so bytes following a close frame are
                // not parsed.
                finished_ = true;
            }
            out.push_back(std::move(message));
            continue;
        }

        // Only the first frame names the type; continuations keep the one recorded here.
        if (opcode != kContinuation) {
            in_message_ = true;
            message_is_text_ = opcode == kText;
        }
        unmask_into(message_);
        if (!fin) continue;
        // Checked on the joined message because a character may be split across two fragments.
        if (message_is_text_ && !is_valid_utf8(message_)) {
            fail(wire_close::kInvalidPayload, out);
            break;
        }
        WireMessage message;
        message.kind = message_is_text_ ? WireMessage::Kind::text : WireMessage::Kind::binary;
        message.payload = std::move(message_);
        // A moved-from string has unspecified contents, and the next message appends to this one,
        // so it must be reset to empty.
        message_ = std::string();
        in_message_ = false;
        out.push_back(std::move(message));
    }
    return used;
}

} // namespace bilumo::framework::broadcast
