#include "link/usb/board_frame.h"

#include <algorithm>
#include <stdexcept>

namespace pagerprog {

namespace {

constexpr std::size_t kChecksumStart = kFrameHeader.size();

Frame frame_head(std::string_view opcode) {
    Frame f(kFrameHeader.size() + opcode.size());
    std::copy(kFrameHeader.begin(), kFrameHeader.end(), f.begin());
    std::copy(opcode.begin(), opcode.end(), f.begin() + static_cast<std::ptrdiff_t>(kFrameHeader.size()));
    return f;
}

void push_word(Frame& f, std::uint16_t word) {
    f.push_back(static_cast<std::uint8_t>(word >> 8));
    f.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

void append_checksum(Frame& f) {
    push_word(f, frame_checksum(std::span(f).subspan(kChecksumStart)));
}

void check_block(int address, int count) {
    if (address < 0 || address > 0xFFFF || count < 1 || count > kMaxBlock)
        throw std::invalid_argument("board block out of range");
}

}  // namespace

std::uint16_t frame_checksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

Frame board_frame(std::string_view opcode, std::span<const std::uint8_t> payload) {
    Frame f = frame_head(opcode);
    f.push_back(static_cast<std::uint8_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    append_checksum(f);
    return f;
}

bool frame_checksum_ok(std::span<const std::uint8_t> frame) {
    if (frame.size() < kFrameOverhead)
        return false;
    const std::size_t end = frame.size() - 2;
    const std::uint16_t sent = static_cast<std::uint16_t>((frame[end] << 8) | frame[end + 1]);
    return frame_checksum(frame.subspan(kChecksumStart, end - kChecksumStart)) == sent;
}

bool read_reply_ok(std::span<const std::uint8_t> reply, int count) {
    return reply.size() == static_cast<std::size_t>(count) + kFrameOverhead &&
           std::equal(kFrameHeader.begin(), kFrameHeader.end(), reply.begin()) && frame_checksum_ok(reply);
}

const Frame& board_query() {
    static const Frame f = board_frame("5R", std::vector<std::uint8_t>{0x00, 0x00, 0x00});
    return f;
}

const Frame& board_query_reply() {
    static const Frame f = [] {
        Frame head = frame_head("5R");
        head.push_back(0x02);
        return head;
    }();
    return f;
}

const Frame& read_request_head() {
    static const Frame f = [] {
        Frame head = frame_head("AR");
        head.push_back(0x03);
        return head;
    }();
    return f;
}

const Frame& write_request_head() {
    static const Frame f = frame_head("AS");
    return f;
}

const Frame& write_ack() {
    static const Frame f = board_frame("AS", std::vector<std::uint8_t>{0x06});
    return f;
}

Frame read_request(int address, int count) {
    check_block(address, count);
    Frame f = read_request_head();
    push_word(f, static_cast<std::uint16_t>(address));
    f.push_back(static_cast<std::uint8_t>(count));
    append_checksum(f);
    return f;
}

Frame write_request(int address, std::span<const std::uint8_t> data) {
    check_block(address, static_cast<int>(data.size()));
    Frame f = write_request_head();
    f.push_back(static_cast<std::uint8_t>(data.size() + 2));
    push_word(f, static_cast<std::uint16_t>(address));
    f.insert(f.end(), data.begin(), data.end());
    append_checksum(f);
    return f;
}

}  // namespace pagerprog
