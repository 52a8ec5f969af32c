// The cable's lines read as literal line values, with literal
// register values and addresses only: DIN is status bit 3 at base + 1, and
// 0 there means active. Nothing of the product's own line constants is used,
// so a test here fails when they move.

#include <gtest/gtest.h>

#include <map>

#include "link/lpt/lpt_link.h"

namespace pagerprog::testing {
namespace {

// A port whose status registers read what the test sets; every other
// register reads back what was last written to it (0x00 before that).
class LiteralPort final : public IoPort {
public:
    std::uint8_t read_port(std::uint16_t address) override {
        const auto status = status_.find(address);
        if (status != status_.end()) return status->second;
        return written_[address];
    }
    void write_port(std::uint16_t address, std::uint8_t value) override { written_[address] = value; }

    std::map<std::uint16_t, std::uint8_t> status_;
    std::map<std::uint16_t, std::uint8_t> written_;
};

class RunningCounter final : public HighResCounter {
public:
    std::int64_t frequency() override { return 1'000'000; }
    std::int64_t count() override { return now_ += 100; }

private:
    std::int64_t now_ = 0;
};

class RunningClock final : public Clock {
public:
    std::uint32_t now_ms() override { return ++now_; }

private:
    std::uint32_t now_ = 0;
};

class Quiet final : public EventPump, public MessageSink, public ProgressView {
public:
    void process_events(int) override {}
    void message(std::string_view text, Icon) override { shown.emplace_back(text); }
    bool ask_yes_no(std::string_view) override { return false; }
    void set_bar_visible(bool) override {}
    void set_bar_maximum(int) override {}
    void set_bar_value(int) override {}
    void set_bar_color(Rgb) override {}
    void set_caption(std::string_view) override {}
    std::vector<std::string> shown;
};

struct Rig {
    LiteralPort port;
    RunningCounter counter;
    RunningClock clock;
    Quiet quiet;
    std::int16_t op_failed = 0;
    LptLink link{port, counter, clock, quiet, quiet, quiet, op_failed};
};

TEST(LptLiteralLines, TheBoardAnswersWhereBasePlusOneReadsF7) {
    Rig rig;
    rig.port.status_ = {{0x379, 0xFF}, {0x279, 0xF7}, {0x3BD, 0xFF}};
    ASSERT_TRUE(rig.link.lpt_find_board());
    EXPECT_EQ(rig.link.lpt_base(), 0x278);
    EXPECT_EQ(rig.port.written_[0x378], 0xFC);
    EXPECT_EQ(rig.port.written_[0x278], 0xFC);
    EXPECT_TRUE(rig.quiet.shown.empty());
}

TEST(LptLiteralLines, NoAddressReadingFFIsABoard) {
    Rig rig;
    rig.port.status_ = {{0x379, 0xFF}, {0x279, 0xFF}, {0x3BD, 0xFF}};
    EXPECT_FALSE(rig.link.lpt_find_board());
    EXPECT_EQ(rig.quiet.shown, std::vector<std::string>{"The Board is not responding!"});
}

struct StatusCase {
    std::uint8_t status;  // what base + 1 reads
    int bit;              // the bit received
};

class LptReceivedBit : public ::testing::TestWithParam<StatusCase> {};

TEST_P(LptReceivedBit, IsTheInverseOfStatusBit3) {
    Rig rig;
    rig.port.status_ = {{0x379, 0xFF}, {0x279, 0xFF}, {0x3BD, 0xF7}};
    ASSERT_TRUE(rig.link.lpt_find_board());
    ASSERT_EQ(rig.link.lpt_base(), 0x3BC);
    rig.port.status_[0x3BD] = GetParam().status;
    EXPECT_EQ(rig.link.read_bit(), GetParam().bit);
    EXPECT_TRUE(rig.link.wait_DI(GetParam().bit));  // the level the line shows
}

INSTANTIATE_TEST_SUITE_P(Status, LptReceivedBit,
                         ::testing::Values(StatusCase{0xF7, 1}, StatusCase{0xFF, 0}, StatusCase{0x08, 0},
                                           StatusCase{0x77, 1}, StatusCase{0xEF, 0}, StatusCase{0x00, 1}));

}  // namespace
}  // namespace pagerprog::testing
