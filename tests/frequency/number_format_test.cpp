#include <gtest/gtest.h>

#include "frequency/number_format.h"

namespace pagerprog {
namespace {

TEST(NumberFormat, HexHasNoLeadingZeros) {
    EXPECT_EQ(hex_text(0), "0");
    EXPECT_EQ(hex_text(0x10), "10");
    EXPECT_EQ(hex_text(0xA480), "A480");
    EXPECT_EQ(hex_text(0x41788), "41788");
    EXPECT_EQ(hex_text(0xFFFFFF), "FFFFFF");
}

TEST(NumberFormat, SingleHasSevenSignificantDigits) {
    EXPECT_EQ(dec_single(6.25f), "6.25");
    EXPECT_EQ(dec_single(12.5f), "12.5");
    EXPECT_EQ(dec_single(10.0f), "10");
    EXPECT_EQ(dec_single(0.5f), "0.5");
    EXPECT_EQ(dec_single(12.50244140625f), "12.50244");
    EXPECT_EQ(dec_single(0.6393433f), "0.6393433");
    EXPECT_EQ(dec_single(-41900.0f), "-41900");
    EXPECT_EQ(dec_single(-0.0f), "0");
    EXPECT_EQ(dec_single(1234567.0f), "1234567");
    EXPECT_EQ(dec_single(12345678.0f), "1.234568E+07");
    EXPECT_EQ(dec_single(0.00001f), "1E-05");
}

TEST(NumberFormat, DoubleHasFifteenSignificantDigits) {
    EXPECT_EQ(dec_double(15300000.0), "15300000");
    EXPECT_EQ(dec_double(93119015.86914062), "93119015.8691406");
    EXPECT_EQ(dec_double(0.1 + 0.2), "0.3");
    EXPECT_EQ(dec_double(999999999999999.0), "999999999999999");
    EXPECT_EQ(dec_double(1e15), "1E+15");
    EXPECT_EQ(dec_double(-35148252810000.0), "-35148252810000");
}

}  // namespace
}  // namespace pagerprog
