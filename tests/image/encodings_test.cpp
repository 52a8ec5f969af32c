#include <gtest/gtest.h>

#include "image/alerts.h"
#include "image/capcode.h"
#include "image/code_byte.h"
#include "image/default_image.h"
#include "image/logo.h"
#include "image/password.h"

namespace pagerprog {
namespace {

std::vector<std::uint8_t> bytes_at(const PagerImage& image, int first, int count) {
    return {image.bytes().begin() + first, image.bytes().begin() + first + count};
}

// ---- capcodes ----

struct CapcodeEntry {
    std::array<std::uint8_t, 3> before;
    std::string typed;
    std::string refusal;                 // empty when accepted
    std::array<std::uint8_t, 3> after;   // stored bytes
};

class CapcodeEntries : public ::testing::TestWithParam<CapcodeEntry> {};

TEST_P(CapcodeEntries, StoreOrRefuse) {
    const CapcodeEntry c = GetParam();
    PagerImage image = default_image();
    for (int i = 0; i < 3; ++i) image[0x0C + i] = c.before[static_cast<std::size_t>(i)];
    const PagerImage untouched = image;
    const EntryResult r = enter_capcode(image, 1, c.typed);
    if (c.refusal.empty()) {
        EXPECT_EQ(r.outcome, EntryOutcome::Accepted);
    } else {
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(image, untouched);
    }
    EXPECT_EQ(bytes_at(image, 0x0C, 3), std::vector<std::uint8_t>(c.after.begin(), c.after.end()));
    EXPECT_EQ(image[0x0F], untouched[0x0F]);  // the fourth byte is never touched
}

INSTANTIATE_TEST_SUITE_P(Cases, CapcodeEntries, ::testing::Values(
    CapcodeEntry{{0x92, 0xD6, 0x87}, "1234", "", {0x80, 0x04, 0xD2}},
    CapcodeEntry{{0x00, 0x00, 0x00}, "2097151", "", {0x1F, 0xFF, 0xFF}},
    CapcodeEntry{{0x80, 0x00, 0x00}, "2097151", "", {0x9F, 0xFF, 0xFF}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "0", "", {0x00, 0x00, 0x00}},
    CapcodeEntry{{0x00, 0x00, 0x00}, "2.5", "", {0x00, 0x00, 0x02}},   // ties go to the even one
    CapcodeEntry{{0x00, 0x00, 0x00}, "3.5", "", {0x00, 0x00, 0x04}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "2097152", "Please insert a number between 9 to 2097151", {0x12, 0x34, 0x56}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "-1", "Please insert a number between 9 to 2097151", {0x12, 0x34, 0x56}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "2097151.2", "Please insert a number between 9 to 2097151", {0x12, 0x34, 0x56}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "12a", "Please insert a numeric!", {0x12, 0x34, 0x56}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "-", "Please insert a numeric!", {0x12, 0x34, 0x56}},
    CapcodeEntry{{0x12, 0x34, 0x56}, "9E+99", "Please insert a number between 9 to 2097151", {0x12, 0x34, 0x56}}));

TEST(Capcode, EmptyEntryIsIgnored) {
    PagerImage image = default_image();
    EXPECT_EQ(enter_capcode(image, 0, "").outcome, EntryOutcome::Ignored);
    EXPECT_EQ(image, default_image());
}

TEST(Capcode, TextIsSevenDigitsWithoutTheEnableBit) {
    PagerImage image;
    const std::vector<std::pair<std::array<std::uint8_t, 3>, std::string>> cases = {
        {{0x92, 0xD6, 0x87}, "1234567"}, {{0xFF, 0xFF, 0xFF}, "8388607"},
        {{0x00, 0x04, 0xD2}, "0001234"}, {{0x80, 0x00, 0x00}, "0000000"}};
    for (const auto& [b, text] : cases) {
        for (int i = 0; i < 3; ++i) image[0x14 + i] = b[static_cast<std::size_t>(i)];
        EXPECT_EQ(capcode_text(image, 3), text);
    }
}

// ---- logo ----

TEST(Logo, CodeTableBothWays) {
    const std::string shown = "0123456789 U -][";
    for (int code = 0; code < 16; ++code) EXPECT_EQ(trans(code), std::string(1, shown[static_cast<std::size_t>(code)]));
    for (int code : {0, 5, 9, 11, 12, 13, 14, 15}) EXPECT_EQ(trans1(shown[static_cast<std::size_t>(code)]), code);
    for (char c : {'A', 'u', '*', '\0', '\xFF'}) EXPECT_EQ(trans1(c), -1);
}

struct LogoCase { std::string typed; std::string refusal; std::array<std::uint8_t, 6> stored; std::string shown; };

class LogoEntries : public ::testing::TestWithParam<LogoCase> {};

TEST_P(LogoEntries, StoreAndShow) {
    const LogoCase c = GetParam();
    PagerImage image = default_image();  // holds 153-[101]
    const EntryResult r = enter_logo(image, c.typed);
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(bytes_at(image, 0x2A, 6), std::vector<std::uint8_t>(c.stored.begin(), c.stored.end()));
    EXPECT_EQ(logo_text(image), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogoEntries, ::testing::Values(
    LogoCase{"12U", "", {0x12, 0xBC, 0xCC, 0xCC, 0xCC, 0xCC}, "12U"},
    LogoCase{"1 2", "", {0x1C, 0x2C, 0xCC, 0xCC, 0xCC, 0xCC}, "1 2"},
    LogoCase{"  7", "", {0xCC, 0x7C, 0xCC, 0xCC, 0xCC, 0xCC}, "  7"},      // leading blanks stay
    LogoCase{"", "", {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, ""},
    LogoCase{"[]-U01234567", "", {0xFE, 0xDB, 0x01, 0x23, 0x45, 0x67}, "[]-U01234567"},
    LogoCase{"12A", "Please insert a valid char!", {0x15, 0x3D, 0xF1, 0x01, 0xEC, 0xCC}, "153-[101]"},
    LogoCase{"1234567890123", "Please do not input over 12 char", {0x15, 0x3D, 0xF1, 0x01, 0xEC, 0xCC}, "153-[101]"}));

TEST(Logo, CodeTenShowsAsBlankAndIsRewrittenAsTwelve) {
    PagerImage image;
    for (int i = 0; i < 6; ++i) image[0x2A + i] = 0xCC;
    image[0x2A] = 0x1A;  // "1", then code 10
    image[0x2B] = 0x2C;
    EXPECT_EQ(logo_text(image), "1 2");
    enter_logo(image, logo_text(image));
    EXPECT_EQ(image[0x2A], 0x1C);
}

// ---- password and lock code ----

TEST(Password, EachKeyStoresTheDigitsRightAligned) {
    PagerImage image = default_image();
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> steps = {
        {"1", {0, 0, 0, 1}}, {"12", {0, 0, 1, 2}}, {"123", {0, 1, 2, 3}}, {"1234", {1, 2, 3, 4}},
        {"9999", {9, 9, 9, 9}}, {"7", {0, 0, 0, 7}}};
    for (const auto& [typed, digits] : steps) {
        EXPECT_EQ(enter_password(image, typed).outcome, EntryOutcome::Accepted) << typed;
        EXPECT_EQ(bytes_at(image, 0x04, 4), digits) << typed;
    }
    EXPECT_EQ(password_text(image), "0007");
}

TEST(Password, Refusals) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "Please insert a decimal numeric!"}, {"-", "Please insert a decimal numeric!"},
        {"-5", "Please insert a number between 0000 to 9999"}, {"12345", "Please insert a number between 0000 to 9999"},
        {"1.5", "Please insert a decimal numeric!"}, {"+1", "Please insert a decimal numeric!"},
        {"1e2", "Please insert a decimal numeric!"}};
    for (const auto& [typed, refusal] : cases) {
        PagerImage image = default_image();
        EXPECT_EQ(enter_password(image, typed).refusal, refusal) << typed;
        EXPECT_EQ(image, default_image()) << typed;
    }
}

TEST(Password, BytesAboveNineShowAsStored) {
    PagerImage image;
    image[0x04] = 1; image[0x05] = 12; image[0x06] = 0; image[0x07] = 200;
    EXPECT_EQ(password_text(image), "1120200");
}

TEST(LockCode, StoresLeftAlignedWithEmptyPlaces) {
    const std::vector<std::tuple<std::string, std::uint8_t, std::uint8_t>> cases = {
        {"5", 0x5A, 0xAA}, {"1234", 0x12, 0x34}, {"12", 0x12, 0xAA}, {"", 0xAA, 0xAA}};
    for (const auto& [typed, b0, b1] : cases) {
        PagerImage image;
        EXPECT_EQ(enter_lock_code(image, typed).outcome, EntryOutcome::Accepted);
        EXPECT_EQ(image[0x18], b0);
        EXPECT_EQ(image[0x19], b1);
        EXPECT_EQ(lock_code_text(image), typed);
    }
}

TEST(LockCode, EmptyPlacesBetweenDigitsAreSkipped) {
    PagerImage image;
    image[0x18] = 0xA5;
    image[0x19] = 0xAA;
    EXPECT_EQ(lock_code_text(image), "5");
    image[0x18] = 0x1A;
    image[0x19] = 0xA4;
    EXPECT_EQ(lock_code_text(image), "14");
}

TEST(LockCode, Refusals) {
    for (const auto& [typed, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"12a", "Please insert a decimal digit!"}, {"a", "Please insert a decimal digit!"},
             {"12345", "Please do not input over 4 char"}, {"1 2", "Please insert a decimal digit!"}}) {
        PagerImage image = default_image();
        EXPECT_EQ(enter_lock_code(image, typed).refusal, refusal);
        EXPECT_EQ(image, default_image());
    }
}

TEST(FlagBytes, StoreFourteenOrZeroAndReadAnyNonZeroAsTicked) {
    PagerImage image;
    store_flag_byte(image, kPasswordModificationByte, true);
    EXPECT_EQ(image[0x1C], 0x0E);
    store_flag_byte(image, kPasswordModificationByte, false);
    EXPECT_EQ(image[0x1C], 0);
    image[0x1D] = 3;
    EXPECT_TRUE(flag_byte_ticked(image, kBatterySavingByte));
}

// ---- code bytes ----

TEST(CodeByte, TypingStoresAfterEveryKey) {
    PagerImage image;
    EXPECT_EQ(enter_code_byte(image, 0x27, "D").outcome, EntryOutcome::Accepted);
    EXPECT_EQ(image[0x27], 0x0D);
    EXPECT_EQ(enter_code_byte(image, 0x27, "DD").outcome, EntryOutcome::Accepted);
    EXPECT_EQ(image[0x27], 0xDD);
    EXPECT_EQ(code_byte_text(image, 0x27), "DD");
    enter_code_byte(image, 0x26, "5");
    EXPECT_EQ(code_byte_text(image, 0x26), "05");
}

TEST(CodeByte, Refusals) {
    PagerImage image;
    image[0x26] = 0x12;
    EXPECT_EQ(enter_code_byte(image, 0x26, "G").refusal, "Please insert a heximal numeric!");
    EXPECT_EQ(enter_code_byte(image, 0x26, "1 ").refusal, "Please insert a heximal numeric!");
    EXPECT_EQ(enter_code_byte(image, 0x26, "123").refusal, "Please do not input over 2 Hex digit");
    EXPECT_EQ(image[0x26], 0x12);
    EXPECT_EQ(enter_code_byte(image, 0x26, "").outcome, EntryOutcome::Ignored);
}

// ---- alerts, timers, baud ----

TEST(AlertLength, PositionsFromStoredSeconds) {
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {2, 0}, {0, 1}, {8, 1}, {16, 2}, {32, 3}, {120, 4}, {5, std::nullopt}, {255, std::nullopt}};
    for (const auto& [seconds, position] : cases) {
        PagerImage image;
        image[0x4A] = static_cast<std::uint8_t>(seconds);
        EXPECT_EQ(alert_length_position(image), position) << seconds;
    }
    PagerImage image;
    store_alert_length(image, 4);
    EXPECT_EQ(image[0x4A], 120);
}

TEST(SwitchedTimers, ChoosingAndShowing) {
    PagerImage image;
    image[0x20] = 0xB0;
    image[0x24] = 0x46;
    store_switched_timer(image, kOutOfRange, 3);  // "5 min"
    EXPECT_EQ(image[0x20], 0xB1);
    EXPECT_EQ(image[0x24], 0x66);

    image[0x20] = 0xB3;
    store_switched_timer(image, kSequentialLockGap, 0);  // "Disable" keeps the time code
    EXPECT_EQ(image[0x20], 0xB1);
    EXPECT_EQ(image[0x24], 0x66);

    EXPECT_EQ(switched_timer_position(image, kOutOfRange), 3);
    EXPECT_EQ(switched_timer_position(image, kSequentialLockGap), 0);
}

TEST(Baud, PositionIsCodeMinusOne) {
    PagerImage image;
    image[0x1F] = 0xFC;
    store_baud(image, 1);  // " 512 bps"
    EXPECT_EQ(image[0x1F], 0xEC);
    EXPECT_EQ(baud_position(image), 1);
    image[0x1F] = 0xCC;
    EXPECT_EQ(baud_position(image), -1);  // no entry shown
}

}  // namespace
}  // namespace pagerprog
