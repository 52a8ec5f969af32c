// Whole-image block transfers against the simulated board, and every way the
// board can fail them.

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "lpt_test_host.h"

namespace pagerprog::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Icon = MessageSink::Icon;
using Messages = std::vector<std::pair<std::string, Icon>>;

PagerImage sample_image() {
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return image;
}

// 18 x 0xFF + 0x46 = 0x1234: the checksum byte is 0x34.
PagerImage::Bytes memory_summing_to_0x1234() {
    PagerImage::Bytes bytes{};
    for (int i = 0; i < 18; ++i)
        bytes[static_cast<std::size_t>(i * 4)] = 0xFF;
    bytes[75] = 0x46;
    return bytes;
}

std::vector<int> counting(int from, int to) {
    std::vector<int> values(static_cast<std::size_t>(to - from + 1));
    std::iota(values.begin(), values.end(), from);
    return values;
}

Bytes header(const Bytes& command) {
    Bytes values{0xFD, 0xFC, 0xFD};  // handshake
    append(values, command);
    append(values, byte_values(0x00));  // start address in words
    append(values, byte_values(0x26));  // 38 words
    values.push_back(0xFD);             // then the wait for DIN active
    return values;
}

const Bytes kWriteCommand{0xFF, 0xFE, 0xFF, 0xFE, 0xFD, 0xFC, 0xFD};
const Bytes kReadCommand{0xFD, 0xFC, 0xFD, 0xFC, 0xFF, 0xFE, 0xFF};

TEST(LptWritePager, WholeImageWithChecksumAndBothWaits) {
    LptRig rig;
    rig.sim.set_write_ms(200);
    const PagerImage image = sample_image();
    const std::size_t from = rig.found();
    rig.link.write_pager(image, 0, 75);

    int sum = 0;
    Bytes expected = header(kWriteCommand);
    for (int k = 0; k < kImageSize; ++k) {
        sum += image[k];
        append(expected, byte_values(image[k]));
    }
    append(expected, byte_values(static_cast<std::uint8_t>(sum % 256)));
    expected.push_back(0xFD);  // and the wait for the board to write the pager
    EXPECT_EQ(rig.sent_since(from), expected);

    const auto& got = rig.sim.received();
    EXPECT_EQ(got.command, LptBoardSim::Command::Write);
    EXPECT_EQ(got.address_words, 0x00);
    EXPECT_EQ(got.length_words, 0x26);
    EXPECT_EQ(got.data, Bytes(image.bytes().begin(), image.bytes().end()));
    EXPECT_EQ(got.checksum, sum % 256);
    EXPECT_EQ(rig.sim.memory(), image.bytes());

    // Returned only after the board took its 200 ms to write the pager.
    EXPECT_GE(rig.clock.peek() - rig.sim.writes().back().time_ms, 200u);
    EXPECT_EQ(rig.sim.data_register(rig.link.lpt_base()), 0xFD);
    EXPECT_EQ(rig.op_failed, 0);
    EXPECT_TRUE(rig.messages.shown.empty());

    std::vector<int> progress{0};
    const auto each = counting(0, 75);
    progress.insert(progress.end(), each.begin(), each.end());
    progress.push_back(77);  // stp + 2: the bar shows full
    EXPECT_EQ(rig.progress.values, progress);
    EXPECT_EQ(rig.progress.colors, std::vector<Rgb>{kRgbHighlight});
    EXPECT_EQ(rig.link.signal_error_text(), "Write error!");
}

TEST(LptWritePager, EveryWriteOfTheExchangeHoldsThePort) {
    LptRig rig;
    const std::size_t from = rig.found();
    rig.link.write_pager(sample_image(), 0, 75);
    for (std::size_t i = from; i < rig.sim.writes().size(); ++i)
        ASSERT_TRUE(rig.sim.writes()[i].in_exchange) << i;
    EXPECT_EQ(rig.sim.open_exchanges(), 0);
}

TEST(LptReadPager, WholeImageWithItsChecksum) {
    LptRig rig;
    rig.sim.memory() = memory_summing_to_0x1234();
    rig.op_failed = 5;  // a read that succeeds leaves the flag alone
    const std::size_t from = rig.found();
    rig.link.read_pager(0, 75);

    const auto& image = rig.link.lpt_read_image();
    ASSERT_EQ(image.size(), 77u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 76),
              Bytes(rig.sim.memory().begin(), rig.sim.memory().end()));
    EXPECT_EQ(image[76], 0x34);
    EXPECT_EQ(rig.link.checksum_acc(), 0x1234);
    EXPECT_EQ(rig.link.read_image_bytes().bytes(), rig.sim.memory());
    EXPECT_EQ(rig.op_failed, 5);
    EXPECT_TRUE(rig.messages.shown.empty());

    Bytes expected = header(kReadCommand);
    for (int bit = 0; bit < 77 * 8; ++bit) {
        expected.push_back(0xFC);
        expected.push_back(0xFD);
    }
    EXPECT_EQ(rig.sent_since(from), expected);
    EXPECT_EQ(rig.sim.received().command, LptBoardSim::Command::Read);
    EXPECT_EQ(rig.sim.received().length_words, 0x26);

    std::vector<int> progress{0};
    const auto each = counting(0, 76);
    progress.insert(progress.end(), each.begin(), each.end());
    EXPECT_EQ(rig.progress.values, progress);
    EXPECT_EQ(rig.progress.colors, std::vector<Rgb>{kRgbPurple});
    EXPECT_EQ(rig.sim.data_register(rig.link.lpt_base()), 0xFD);
}

TEST(LptReadPager, EmptiesTheLastReadBeforeAnythingIsSent) {
    LptRig rig;
    rig.sim.memory() = sample_image().bytes();
    rig.found();
    rig.link.read_pager(0, 75);
    ASSERT_EQ(rig.link.lpt_read_image()[10], sample_image()[10]);

    rig.sim.set_fault(LptFault::NeverReadyAfterHandshake);
    rig.link.read_pager(0, 75);
    EXPECT_EQ(rig.link.lpt_read_image(), Bytes(77, 0));
}

TEST(LptSequences, WriteVerifySuccessThenReadSuccessThenAMismatchedVerifyReset) {
    LptRig rig;
    const PagerImage image = sample_image();
    ASSERT_TRUE(rig.link.lpt_find_board());
    rig.link.write_pager(image, 0, 75);
    rig.link.read_pager(0, 75);
    EXPECT_EQ(rig.link.read_image_bytes(), image);
    rig.link.success_signal();
    rig.link.put_port_at_rest();

    rig.link.read_pager(0, 75);
    rig.link.success_signal();
    rig.link.put_port_at_rest();

    rig.sim.set_fault(LptFault::ChangedByteOnRead);
    rig.link.read_pager(0, 75);
    rig.link.reset_signal();

    EXPECT_EQ(rig.op_failed, 0);
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(rig.sim.images_written(), 1);
    EXPECT_EQ(rig.sim.successes(), 2);
    EXPECT_EQ(rig.sim.resets(), 1);
}

TEST(LptReadPager, AChangedByteOnReadBackComesThroughWithAMatchingChecksum) {
    LptRig rig;
    rig.sim.memory() = sample_image().bytes();
    rig.sim.set_fault(LptFault::ChangedByteOnRead);
    rig.found();
    rig.link.read_pager(0, 75);

    EXPECT_EQ(rig.op_failed, 0);
    const auto& read = rig.link.lpt_read_image();
    std::vector<int> differing;
    for (int i = 0; i < kImageSize; ++i) {
        if (read[static_cast<std::size_t>(i)] != rig.sim.memory()[static_cast<std::size_t>(i)])
            differing.push_back(i);
    }
    EXPECT_EQ(differing, std::vector<int>{LptBoardSim::kChangedByteAddress});
}

enum class Op { Write, Read, Success, Reset };

void run(LptRig& rig, Op op) {
    switch (op) {
    case Op::Write:
        rig.link.write_pager(sample_image(), 0, 75);
        break;
    case Op::Read:
        rig.link.read_pager(0, 75);
        break;
    case Op::Success:
        rig.link.success_signal();
        break;
    case Op::Reset:
        rig.link.reset_signal();
        break;
    }
}

struct FaultCase {
    const char* name;
    LptFault fault;
    Op op;
    const char* warning;
    bool data_sent;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LptFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LptFaultTest, WarnsOnceWithItsTextRaisesOpFailedAndRestsThePort) {
    const FaultCase& c = GetParam();
    LptRig rig;
    rig.sim.memory() = sample_image().bytes();
    rig.found();
    rig.sim.set_fault(c.fault);
    const std::uint32_t start = rig.clock.peek();
    run(rig, c.op);

    EXPECT_EQ(rig.messages.shown, (Messages{{c.warning, Icon::Warning}}));
    EXPECT_EQ(rig.op_failed, -1);
    EXPECT_EQ(rig.sim.data_register(rig.link.lpt_base()), 0xFC);
    EXPECT_EQ(rig.sim.writes().back().value, 0xFC);
    EXPECT_EQ(rig.sim.open_exchanges(), 0);
    const bool timed_out = c.fault != LptFault::WrongReadChecksum;
    EXPECT_EQ(rig.clock.peek() - start > 3000u, timed_out);
    EXPECT_EQ(!rig.sim.received().data.empty() || rig.sim.received().checksum >= 0, c.data_sent);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LptFaultTest,
    ::testing::Values(
        FaultCase{"AbsentWrite", LptFault::Absent, Op::Write, "Write error!", false},
        FaultCase{"AbsentRead", LptFault::Absent, Op::Read, "Read error!", false},
        FaultCase{"NotReadyWrite", LptFault::NeverReadyAfterHandshake, Op::Write, "Write error!", false},
        FaultCase{"NotReadyRead", LptFault::NeverReadyAfterHandshake, Op::Read, "Read error!", false},
        FaultCase{"NotReadySuccess", LptFault::NeverReadyAfterHandshake, Op::Success, "Success signal error!",
                  false},
        FaultCase{"NotReadyReset", LptFault::NeverReadyAfterHandshake, Op::Reset, "Reset signal error!", false},
        FaultCase{"SilentAfterAddressWrite", LptFault::NeverReadyAfterAddress, Op::Write, "Write error!", false},
        FaultCase{"SilentAfterAddressRead", LptFault::NeverReadyAfterAddress, Op::Read, "Read error!", false},
        FaultCase{"NoWriteAcknowledge", LptFault::NeverAcknowledgesWrite, Op::Write, "Write error!", true},
        FaultCase{"WrongReadChecksum", LptFault::WrongReadChecksum, Op::Read, "Read Error!", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LptWritePager, ABoardSilentAfterTheAddressGetsNoDataBytes) {
    LptRig rig;
    rig.sim.set_fault(LptFault::NeverReadyAfterAddress);
    const std::size_t from = rig.found();
    rig.link.write_pager(sample_image(), 0, 75);

    Bytes expected = header(kWriteCommand);
    expected.push_back(0xFC);  // the time-out puts the port at rest
    EXPECT_EQ(rig.sent_since(from), expected);
}

TEST(LptReadPager, AWrongChecksumKeepsWhatWasReceived) {
    LptRig rig;
    rig.sim.memory() = memory_summing_to_0x1234();
    rig.sim.set_fault(LptFault::WrongReadChecksum);
    rig.found();
    rig.link.read_pager(0, 75);
    EXPECT_EQ(rig.link.lpt_read_image()[76], 0x35);
    EXPECT_EQ(rig.link.lpt_read_image()[0], 0xFF);
    EXPECT_EQ(rig.op_failed, -1);
}

class NoPortTest : public ::testing::TestWithParam<std::pair<Op, const char*>> {};

TEST_P(NoPortTest, FailsAtOnceWithTheOperationsErrorAndNeverDrivesAddressZero) {
    LptRig rig;  // no search yet: no port known
    const std::uint32_t start = rig.clock.peek();
    run(rig, GetParam().first);

    EXPECT_EQ(rig.messages.shown, (Messages{{GetParam().second, Icon::Warning}}));
    EXPECT_EQ(rig.op_failed, -1);
    EXPECT_TRUE(rig.sim.writes().empty());
    EXPECT_EQ(rig.sim.open_exchanges(), 0);
    EXPECT_LT(rig.clock.peek() - start, 10u);
}

INSTANTIATE_TEST_SUITE_P(Operations, NoPortTest,
                         ::testing::Values(std::pair{Op::Write, "Write error!"}, std::pair{Op::Read, "Read error!"},
                                           std::pair{Op::Success, "Success signal error!"},
                                           std::pair{Op::Reset, "Reset signal error!"}));

TEST(LptRest, WritesFCToTheKnownPortAndNothingBeforeOneIsKnown) {
    LptRig rig;
    rig.link.put_port_at_rest();
    EXPECT_TRUE(rig.sim.writes().empty());

    rig.found();
    rig.link.start_signal();
    const std::size_t from = rig.sim.writes().size();
    rig.link.put_port_at_rest();
    EXPECT_EQ(rig.sent_since(from), Bytes{0xFC});
    EXPECT_TRUE(rig.sim.writes().back().in_exchange);
    EXPECT_TRUE(rig.messages.shown.empty());
}

TEST(LptTransfer, ARangeOutsideTheImageIsRefusedBeforeAnythingIsSent) {
    LptRig rig;
    const std::size_t from = rig.found();
    EXPECT_THROW(rig.link.write_pager(sample_image(), 0, 76), std::out_of_range);
    EXPECT_THROW(rig.link.read_pager(10, 9), std::out_of_range);
    EXPECT_THROW(rig.link.read_pager(-2, 75), std::out_of_range);
    EXPECT_EQ(rig.sim.writes().size(), from);
}

}  // namespace
}  // namespace pagerprog::testing
