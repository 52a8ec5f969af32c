#include <gtest/gtest.h>

#include "image/pager_image.h"

namespace pagerprog {
namespace {

struct GetCase { std::uint8_t byte; int low_bit; int width; std::uint8_t expected; };

class GetBits : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetBits, ReadsOnlyTheField) {
    PagerImage image;
    image[0x24] = GetParam().byte;
    EXPECT_EQ(image.get_bits(0x24, GetParam().low_bit, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetBits, ::testing::Values(
    GetCase{0x66, 4, 2, 2}, GetCase{0x66, 6, 2, 1}, GetCase{0x66, 0, 2, 2},
    GetCase{0xA7, 0, 8, 0xA7},   // width 8 is the whole byte
    GetCase{0x80, 7, 1, 1}, GetCase{0x7F, 7, 1, 0}, GetCase{0xF0, 4, 4, 0xF}));

struct SetCase { int address; std::uint8_t before; int low_bit; std::uint8_t value; int width; std::uint8_t after; };

class SetBits : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetBits, ChangesOnlyTheFieldBits) {
    const SetCase c = GetParam();
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    PagerImage expected = image;
    image[c.address] = c.before;
    image.set_bits(c.address, c.low_bit, c.value, c.width);
    expected[c.address] = c.after;
    EXPECT_EQ(image, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetBits, ::testing::Values(
    SetCase{0x24, 0x66, 2, 3, 2, 0x6E}, SetCase{0x20, 0xB1, 6, 1, 1, 0xF1}, SetCase{0x24, 0x66, 6, 2, 2, 0xA6},
    SetCase{0x20, 0x10, 7, 1, 1, 0x90},  // unused bit 4 survives
    SetCase{0x20, 0xFF, 4, 0, 1, 0xEF}, SetCase{0x4B, 0x12, 0, 0xAB, 8, 0xAB}));

TEST(Shifts, MultiplyAndDivideByPowersOfTwo) {
    std::int32_t v = 0x1F;
    shift_up(v, 8);
    EXPECT_EQ(v, 0x1F00);
    shift_down(v, 4);
    EXPECT_EQ(v, 0x1F0);
    std::int32_t w = 0x12345678;
    shift_down_long(w, 16);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(div_pow2(0x00FFFFFF, 8), 0xFFFF);
    std::uint8_t b = 0x81;
    shift_down(b, 7);
    EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace pagerprog
