#include "link/usb/board_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pagerprog {
namespace {

Frame bytes(std::string_view ascii, std::initializer_list<std::uint8_t> tail) {
    Frame f(ascii.begin(), ascii.end());
    f.insert(f.end(), tail);
    return f;
}

TEST(BoardFrame, QueryAndItsExpectedReplyPrefix) {
    EXPECT_EQ(board_query(), bytes("Tessaloran5R", {0x03, 0x00, 0x00, 0x00, 0x00, 0x8A}));
    EXPECT_EQ(board_query_reply(), bytes("Tessaloran5R", {0x02}));
}

TEST(BoardFrame, WholeImageReadRequest) {
    EXPECT_EQ(read_request(0, 76), bytes("TessaloranAR", {0x03, 0x00, 0x00, 0x4C, 0x00, 0xE2}));
    EXPECT_EQ(read_request_head(), bytes("TessaloranAR", {0x03}));
}

TEST(BoardFrame, WholeImageWriteRequestCarriesTheImageAndItsChecksum) {
    std::vector<std::uint8_t> image(76, 0xFF);
    image[0] = 0x00;
    image[75] = 0x01;
    const Frame f = write_request(0, image);

    ASSERT_EQ(f.size(), 93u);
    EXPECT_EQ(Frame(f.begin(), f.begin() + 15), bytes("TessaloranAS", {0x4E, 0x00, 0x00}));
    EXPECT_EQ(Frame(f.begin() + 15, f.begin() + 91), image);
    // 0x41 + 0x53 + 0x4E + 74 * 0xFF + 0x01 = 0x4A99
    EXPECT_EQ(f[91], 0x4A);
    EXPECT_EQ(f[92], 0x99);
    EXPECT_EQ(write_request_head(), bytes("TessaloranAS", {}));
}

TEST(BoardFrame, WriteAcknowledgement) {
    EXPECT_EQ(write_ack(), bytes("TessaloranAS", {0x01, 0x06, 0x00, 0x9B}));
}

TEST(BoardFrame, RequestsCarryTheAddressHighByteFirst) {
    EXPECT_EQ(read_request(0x1234, 2), bytes("TessaloranAR", {0x03, 0x12, 0x34, 0x02, 0x00, 0xDE}));
    const std::vector<std::uint8_t> one{0x7F};
    EXPECT_EQ(write_request(0x0102, one), bytes("TessaloranAS", {0x03, 0x01, 0x02, 0x7F, 0x01, 0x19}));
}

TEST(BoardFrame, ChecksumWrapsAtSixteenBits) {
    const std::vector<std::uint8_t> many(300, 0xFF);  // 76500 = 65536 + 0x2AD4
    EXPECT_EQ(frame_checksum(many), 0x2AD4);
    const std::vector<std::uint8_t> payload(128, 0xFF);
    EXPECT_TRUE(frame_checksum_ok(board_frame("AR", payload)));
}

TEST(BoardFrame, ChecksumCheckRefusesDamageAndShortInput) {
    EXPECT_TRUE(frame_checksum_ok(board_query()));
    Frame damaged = board_query();
    damaged[14] ^= 0x01;
    EXPECT_FALSE(frame_checksum_ok(damaged));
    // The header is not covered by the checksum.
    Frame renamed = board_query();
    renamed[0] = 'X';
    EXPECT_TRUE(frame_checksum_ok(renamed));
    for (std::size_t size = 0; size < kFrameOverhead; ++size)
        EXPECT_FALSE(frame_checksum_ok(std::span(board_query()).first(size))) << size;
}

// Replies to a read of the two bytes 11 22; each checksum summed by hand.
struct ReadReplyCase {
    const char* name;
    Frame reply;
    bool taken;
};

void PrintTo(const ReadReplyCase& c, std::ostream* os) { *os << c.name; }

class ReadReply : public ::testing::TestWithParam<ReadReplyCase> {};

TEST_P(ReadReply, OnlyTheWholeFrameIsTaken) {
    EXPECT_EQ(read_reply_ok(GetParam().reply, 2), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReadReply,
    ::testing::Values(
        // 0x41 + 0x52 + 0x02 + 0x11 + 0x22 = 0x00C8
        ReadReplyCase{"Whole", bytes("TessaloranAR", {0x02, 0x11, 0x22, 0x00, 0xC8}), true},
        ReadReplyCase{"HeaderMisspelt", bytes("TessaloraNAR", {0x02, 0x11, 0x22, 0x00, 0xC8}), false},
        ReadReplyCase{"HeaderZero", bytes(std::string_view("\0\0\0\0\0\0\0\0\0\0AR", 12), {0x02, 0x11, 0x22, 0x00, 0xC8}),
                      false},
        // 0x41 + 0x53 + 0x02 + 0x11 + 0x22 = 0x00C9
        ReadReplyCase{"WriteOpcode", bytes("TessaloranAS", {0x02, 0x11, 0x22, 0x00, 0xC9}), true},
        // 0x41 + 0x52 + 0x03 + 0x11 + 0x22 = 0x00C9
        ReadReplyCase{"LengthByteWrong", bytes("TessaloranAR", {0x03, 0x11, 0x22, 0x00, 0xC9}), true},
        // 0x11 + 0x22 = 0x0033, the data's sum alone
        ReadReplyCase{"ChecksumOfTheDataOnly", bytes("TessaloranAR", {0x02, 0x11, 0x22, 0x00, 0x33}), false},
        ReadReplyCase{"ChecksumOneOff", bytes("TessaloranAR", {0x02, 0x11, 0x22, 0x00, 0xC9}), false},
        ReadReplyCase{"AllZero", Frame(17, 0x00), false},
        ReadReplyCase{"ByteMissing", bytes("TessaloranAR", {0x02, 0x11, 0x00, 0xA6}), false},
        ReadReplyCase{"ByteTooMany", bytes("TessaloranAR", {0x02, 0x11, 0x22, 0x00, 0xC8, 0x00}), false},
        ReadReplyCase{"Empty", Frame{}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardFrame, RequestsOutsideTheBoardLimitsAreRefused) {
    EXPECT_THROW(read_request(0, 0), std::invalid_argument);
    EXPECT_THROW(read_request(0, kMaxBlock + 1), std::invalid_argument);
    EXPECT_THROW(read_request(-1, 1), std::invalid_argument);
    EXPECT_THROW(read_request(0x10000, 1), std::invalid_argument);
    EXPECT_THROW(write_request(0, std::vector<std::uint8_t>{}), std::invalid_argument);
    EXPECT_THROW(write_request(0, std::vector<std::uint8_t>(kMaxBlock + 1)), std::invalid_argument);
}

}  // namespace
}  // namespace pagerprog
