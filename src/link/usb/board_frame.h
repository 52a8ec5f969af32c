#pragma once
// The frames of the USB board: "Tessaloran", a two-letter opcode, a payload
// length N, N payload bytes and a 16-bit checksum (high byte first) of the
// opcode, length and payload. A frame is N + 15 bytes long.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pagerprog {

using Frame = std::vector<std::uint8_t>;

inline constexpr std::string_view kFrameHeader = "Tessaloran";
constexpr std::size_t kFrameOverhead = 15;
// Bytes 0 to 12: header, opcode and payload length.
constexpr std::size_t kFramePrefixSize = 13;
// The largest block one request may carry.
constexpr int kMaxBlock = 128;

// Sum of the bytes, reduced modulo 65536.
std::uint16_t frame_checksum(std::span<const std::uint8_t> bytes);

// A complete frame around `payload`; `opcode` is two ASCII letters.
Frame board_frame(std::string_view opcode, std::span<const std::uint8_t> payload);

// Whether the last two bytes are the checksum of bytes 10 up to them. Frames
// shorter than an empty frame never pass.
bool frame_checksum_ok(std::span<const std::uint8_t> frame);

// Whether `reply` is the board's answer to a read of `count` bytes: the
// board's header, three bytes, the bytes read and the checksum over all but
// the header, nothing more or less. The opcode and length bytes are the
// firmware's own business and are not examined. A checksum alone proves
// little: bytes of zero sum to a checksum of zero, and a port that echoes or
// garbles can hold a matching sum; such a reply must never become the
// pager's settings.
bool read_reply_ok(std::span<const std::uint8_t> reply, int count);

// The fixed frames and frame heads, built once.
const Frame& board_query();        // "5R" with three zero bytes: 18 bytes
const Frame& board_query_reply();  // the first 13 bytes of the board's answer to it
const Frame& read_request_head();  // "AR" with payload length 3
const Frame& write_request_head(); // "AS", the payload length still to come
const Frame& write_ack();          // the board's answer to a write: 16 bytes

// Requests for `count` bytes at `address` (count 1 to kMaxBlock, address
// 0 to 0xFFFF; std::invalid_argument otherwise).
Frame read_request(int address, int count);
Frame write_request(int address, std::span<const std::uint8_t> data);

}  // namespace pagerprog
