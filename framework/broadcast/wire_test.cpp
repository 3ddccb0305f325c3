/*
 * Builds WebSocket frames byte by byte, as a client would send them, and checks the messages that
 * a FrameReader makes of them. The helpers stack up: text and close_payload supply the common
 * inputs, client_frame adds the header and mask, and read_all runs the bytes through a fresh
 * reader in pieces of a chosen size. A reader keeps its state between feeds and appends to the
 * caller's vector, so tests that feed twice look at the same vector again. The last tests go the
 * other way and check the headers and close frames the server writes, and the UTF-8 check.
 */
#include "framework/broadcast/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bilumo::framework::broadcast {
namespace {

// The size limit given to each reader here. The oversize cases are computed from it, so they
// follow if it changes.
constexpr std::size_t kMax = 1024;

// A frame as a client sends it: masked, with the given first byte (FIN, reserved bits, opcode).
std::string client_frame(unsigned char first, std::string_view payload, bool masked = true) {
    std::string frame(1, static_cast<char>(first));
    const unsigned char mask_bit = masked ? 0x80 : 0x00;
    // Up to 125 the length sits in the second byte itself; 126 and 127 there announce a 16-bit or
    // a 64-bit length. A masked payload of 700 bytes (0x2BC) gives 0xFE, 0x02, 0xBC.
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(mask_bit | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.push_back(static_cast<char>(mask_bit | 126));
        frame.push_back(static_cast<char>(payload.size() >> 8));
        frame.push_back(static_cast<char>(payload.size() & 0xFF));
    } else {
        frame.push_back(static_cast<char>(mask_bit | 127));
        // Most significant byte first, as the protocol wants: i = 7 sends the top eight bits and i
        // = 0 the lowest.
        for (int i = 7; i >= 0; --i) frame.push_back(static_cast<char>(payload.size() >> (8 * i)));
    }
    // A fixed key keeps the frames the same on each run. Its four bytes differ, so a reader that
    // used the wrong key position would produce wrong text.
    const char key[4] = {'\x12', '\x9a', '\x55', '\xf0'};
    if (masked) frame.append(key, 4);
    // Byte i is XORed with key byte i % 4, so the fifth byte meets the first key byte again.
    // Applying the same XOR a second time restores the payload.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
    }
    return frame;
}

// 0x81 is the FIN bit plus opcode 1: a text message complete in one frame.
std::string text(std::string_view payload) {
    return client_frame(0x81, payload);
}

// The code goes first, high byte before low: 1000 is 0x03E8 and becomes 0x03, 0xE8. The reason
// follows with no length of its own, since the frame's length covers it.
std::string close_payload(std::uint16_t code, std::string_view reason = {}) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    payload.append(reason);
    return payload;
}

// A piece of 0 hands over all the bytes in one feed. Otherwise the last piece may be shorter,
// because substr stops at the end of the bytes.
std::vector<WireMessage> read_all(std::string_view bytes, std::size_t piece = 0) {
    FrameReader reader(kMax);
    std::vector<WireMessage> out;
    if (piece == 0) {
        reader.feed(bytes, out);
    } else {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            reader.feed(bytes.substr(at, piece), out);
        }
    }
    return out;
}

// Seven frames must come out as five messages. The ping arrives between the fragments of the
// second text, so it is delivered before that text, which is complete only at its final
// continuation.
TEST(FrameReader, JoinsFragmentsAndPassesControlFramesInBetweenWhateverTheReadSizes) {
    const std::string big(700, 'x'); // a 16-bit length
    const std::string bytes = text(R"({"event":"pusher:ping","data":{}})") +
                              client_frame(0x01, "{\"a\":") + // text, not final
                              client_frame(0x89, "are you there") + client_frame(0x00, "1") +
                              client_frame(0x80, "}") + // final continuation
                              client_frame(0x82, big) + client_frame(0x8A, "");
    // Pieces of one byte split each header, mask key and payload at every possible place; 3 and 64
    // make the cuts fall at uneven places.
    for (const std::size_t piece :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        const auto messages = read_all(bytes, piece);
        // An assertion, not an expectation, because the lines below index into the vector.
        ASSERT_EQ(messages.size(), 5u) << "piece " << piece;
        EXPECT_EQ(messages[0].kind, WireMessage::Kind::text);
        EXPECT_EQ(messages[0].payload, R"({"event":"pusher:ping","data":{}})");
        EXPECT_EQ(messages[1].kind, WireMessage::Kind::ping);
        EXPECT_EQ(messages[1].payload, "are you there");
        EXPECT_EQ(messages[2].kind, WireMessage::Kind::text);
        EXPECT_EQ(messages[2].payload, "{\"a\":1}");
        EXPECT_EQ(messages[3].kind, WireMessage::Kind::binary);
        EXPECT_EQ(messages[3].payload, big);
        EXPECT_EQ(messages[4].kind, WireMessage::Kind::pong);
    }
}

TEST(FrameReader, StopsAtACloseFrame) {
    struct Case {
        std::string payload;
        std::uint16_t code;
        std::string reason;
    };
    // The third case has no payload at all, so there is no code to read and the reader reports
    // kNoStatus in its place.
    const Case cases[] = {
        {close_payload(1000, "bye"), 1000, "bye"},
        {close_payload(4200), 4200, ""},
        {"", wire_close::kNoStatus, ""},
    };
    for (const auto& c : cases) {
        FrameReader reader(kMax);
        std::vector<WireMessage> out;
        // The text frame shares a feed with the close frame, which shows that the reader drops
        // bytes it already holds once it has seen the close.
        reader.feed(client_frame(0x88, c.payload) + text("after the close"), out);
        ASSERT_EQ(out.size(), 1u) << c.code;
        EXPECT_EQ(out[0].kind, WireMessage::Kind::close);
        EXPECT_EQ(out[0].code, c.code);
        EXPECT_EQ(out[0].payload, c.reason);
        EXPECT_TRUE(reader.finished());
        // A finished reader also ignores whatever a later feed brings.
        reader.feed(text("later"), out);
        EXPECT_EQ(out.size(), 1u);
    }
}

TEST(FrameReader, FailsTheConnectionWithTheFramingCode) {
    struct Case {
        const char* what;
        std::string bytes;
        std::uint16_t code;
    };
    // The first byte selects most of these faults: 0xC1 adds a reserved bit to a final text frame,
    // 0x83 uses opcode 3, and 0x09 is a ping without FIN. The long ping has 126 bytes, one more
    // than a control frame may carry. The split message is 513 + 512 = 1025 bytes, one over the
    // limit, though each part alone would fit.
    const Case cases[] = {
        {"unmasked", client_frame(0x81, "hi", false), wire_close::kProtocolError},
        {"reserved bit", client_frame(0xC1, "hi"), wire_close::kProtocolError},
        {"unknown opcode", client_frame(0x83, "hi"), wire_close::kProtocolError},
        {"continuation of nothing", client_frame(0x80, "hi"), wire_close::kProtocolError},
        {"message inside a message", client_frame(0x01, "a") + text("b"),
         wire_close::kProtocolError},
        {"fragmented ping", client_frame(0x09, "a"), wire_close::kProtocolError},
        {"long ping", client_frame(0x89, std::string(126, 'p')), wire_close::kProtocolError},
        {"one-byte close", client_frame(0x88, "x"), wire_close::kProtocolError},
        {"reserved close code", client_frame(0x88, close_payload(1005)),
         wire_close::kProtocolError},
        {"close reason not UTF-8", client_frame(0x88, close_payload(1000, "\xff")),
         wire_close::kInvalidPayload},
        {"text not UTF-8", text("caf\xc3"), wire_close::kInvalidPayload},
        {"too big at once", text(std::string(kMax + 1, 'x')), wire_close::kTooBig},
        {"too big in pieces",
         client_frame(0x01, std::string(kMax / 2 + 1, 'x')) +
             client_frame(0x80, std::string(kMax / 2, 'x')),
         wire_close::kTooBig},
    };
    for (const auto& c : cases) {
        FrameReader reader(kMax);
        std::vector<WireMessage> out;
        // A valid frame follows the bad bytes, so a reader that carried on after the failure would
        // deliver a second message and miss the expected count.
        reader.feed(c.bytes + text("next"), out);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].kind, WireMessage::Kind::failed) << c.what;
        EXPECT_EQ(out[0].code, c.code) << c.what;
        EXPECT_TRUE(reader.finished()) << c.what;
    }
}

TEST(FrameReader, RefusesAnOversizedMessageFromItsHeaderAlone) {
    // Only the header of a 64-bit-length frame arrives: it is refused without waiting for (or
    // buffering) gigabytes.
    FrameReader reader(kMax);
    std::vector<WireMessage> out;
    // The second byte is the mask bit plus 127, and the eight length bytes put a 1 in the fifth
    // place from the end: 2^32 bytes. A braced list keeps the zero bytes, at which a string
    // literal would be cut off.
    const std::string head = {'\x81', '\xff', '\x00', '\x00', '\x00',
                              '\x01', '\x00', '\x00', '\x00', '\x00'};
    reader.feed(head, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].code, wire_close::kTooBig);
}

TEST(Wire, ServerFrameHeadersCarryTheLengthInTheShortestForm) {
    struct Case {
        std::size_t size;
        std::vector<unsigned char> bytes;
    };
    // The sizes sit on both sides of each change of form. 65536 is 0x10000, hence the 1 followed
    // by two zeros. The length byte has no mask bit, because a server sends its frames unmasked.
    const Case cases[] = {
        {0, {0x81, 0}},
        {125, {0x81, 125}},
        {126, {0x81, 126, 0, 126}},
        {65535, {0x81, 126, 0xFF, 0xFF}},
        {65536, {0x81, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto head = text_frame_header(c.size);
        // Only the first head.size bytes of the buffer belong to the header, so the comparison
        // stops there.
        EXPECT_EQ(std::vector<unsigned char>(head.bytes.begin(), head.bytes.begin() + head.size),
                  c.bytes)
            << c.size;
    }
}

TEST(Wire, CloseFramesCutTheReasonOnACharacterBoundary) {
    std::string reason;
    // The reason is 200 bytes long. A control frame holds 125, of which the code takes 2, leaving
    // 123; that is an odd number and would split a two-byte character, so 122 bytes remain.
    for (int i = 0; i < 100; ++i) reason += "\xc3\xa9"; // é, two bytes each
    const auto frame = close_frame(4100, reason);
    ASSERT_EQ(static_cast<unsigned char>(frame[0]), 0x88);
    const std::size_t length = static_cast<unsigned char>(frame[1]);
    ASSERT_LE(length, 125u);
    ASSERT_EQ(frame.size(), 2 + length);
    // 4100 is 0x1004, so the two code bytes are 0x10 and 0x04.
    EXPECT_EQ(static_cast<unsigned char>(frame[2]), 4100 >> 8);
    EXPECT_EQ(static_cast<unsigned char>(frame[3]), 4100 & 0xFF);
    EXPECT_TRUE(is_valid_utf8(frame.substr(4)));
    EXPECT_EQ(frame.size() - 4, 122u); // 61 whole characters
}

TEST(Wire, Utf8CheckRefusesOverlongSurrogateAndOutOfRangeForms) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The valid text mixes one-byte, three-byte and four-byte characters. Each invalid one breaks
    // a single rule, so a failure points at the rule that was lost.
    const Case cases[] = {
        {"Rp 10.000 \xe2\x80\x94 mie \xf0\x9f\x8d\x9c", true},
        {"\xc0\xaf", false},         // overlong '/'
        {"\xe0\x80\xaf", false},     // overlong, three bytes
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"\xe2\x82", false},         // cut short
        {"\x80", false},             // a lone continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

} // namespace
} // namespace bilumo::framework::broadcast
