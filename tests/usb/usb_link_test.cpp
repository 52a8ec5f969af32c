// The USB link through the real Qt serial stack, on pseudo-terminals served by
// simulated boards.

#include "link/steady_clock.h"
#include "link/usb/board_frame.h"
#include "link/usb/port_list.h"
#include "link/usb/qt_serial_port.h"
#include "usb_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace pagerprog {
namespace {

using test::PacedPump;
using test::RecordingMessages;
using test::RecordingProgress;
using test::RecordingStatus;
using test::RecordingTimer;
using test::steps;
using test::VirtualClock;
using Icon = MessageSink::Icon;

PagerImage patterned_image() {
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

std::vector<std::string> opcodes_of(const std::vector<Frame>& frames) {
    std::vector<std::string> ops;
    for (const Frame& f : frames)
        ops.emplace_back(f.begin() + 10, f.begin() + 12);
    return ops;
}

// A name for a board's port that no other terminal will ever have, so a
// board that is gone stays gone even while other tests open terminals.
std::string unique_port_name() {
    static int count = 0;
    const auto dir = std::filesystem::temp_directory_path();
    return (dir / ("pagerprog-usb-" + std::to_string(::getpid()) + "-" + std::to_string(++count))).string();
}

class UsbLinkTest : public ::testing::Test {
protected:
    UsbBoardSim& add_board(UsbBoardFault fault = UsbBoardFault::None) {
        UsbBoardSimOptions options;
        options.fault = fault;
        options.programming_ms = 20;
        options.pager = patterned_image();
        options.link_path = unique_port_name();
        boards.push_back(UsbBoardSim::on_new_pty(options));
        pump.watch(*boards.back());
        paths.push_back(boards.back()->port_path());
        port_list.set_extra_ports(paths);
        return *boards.back();
    }

    // A board the link already knows, as after a successful search.
    UsbBoardSim& known_board(UsbBoardFault fault = UsbBoardFault::None) {
        UsbBoardSim& board = add_board(fault);
        link.board_port = board.port_path();
        link.serial_port_count = static_cast<std::int16_t>(paths.size());
        return board;
    }

    void expect_board_forgotten() {
        EXPECT_EQ(link.board_port, std::nullopt);
        EXPECT_EQ(status.text, "  The Programmed Board Disconnect !");
        EXPECT_EQ(status.color, kRgbRed);
        EXPECT_FALSE(status.menu_enabled);
    }

    void expect_untouched_status() {
        EXPECT_EQ(status.text, "Message:");
        EXPECT_TRUE(status.menu_enabled);
    }

    VirtualClock clock;
    PacedPump pump{clock};
    RecordingMessages messages{clock};
    RecordingStatus status;
    RecordingProgress progress;
    RecordingTimer timer;
    QtSerialPort port;
    ExtendedPortList port_list{nullptr, {}};
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<UsbBoardSim>> boards;
    std::int16_t op_failed = 5;
    UsbLink link{{port, port_list, clock, pump, messages, status, timer}, op_failed};
};

// --- discovery -------------------------------------------------------------

TEST_F(UsbLinkTest, BoardOnTheSecondPortIsFoundAfterTheFirstStaysSilent) {
    UsbBoardSim& silent = add_board(UsbBoardFault::Silent);
    UsbBoardSim& board = add_board();
    const std::uint32_t start = clock.now_ms();

    EXPECT_TRUE(link.usb_find_board());
    EXPECT_EQ(link.board_port, board.port_path());
    EXPECT_EQ(link.serial_port_count, 2);
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(silent.received_frames(), std::vector<Frame>{board_query()});
    EXPECT_EQ(board.received_frames(), std::vector<Frame>{board_query()});
    // The silent port had its 500 ms; the answering one needed little time.
    EXPECT_GT(clock.now_ms() - start, 500u);
    EXPECT_LT(clock.now_ms() - start, 800u);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(timer.events.empty());
}

struct ReplyCase {
    const char* name;
    UsbBoardFault fault;
    bool accepted;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class QueryReplyTest : public UsbLinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(QueryReplyTest, OnlyAWellFormedReplyCounts) {
    add_board(GetParam().fault);
    EXPECT_EQ(link.usb_find_board(), GetParam().accepted);
    EXPECT_EQ(link.board_port.has_value(), GetParam().accepted);
    EXPECT_FALSE(port.is_open());
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, QueryReplyTest,
                         ::testing::Values(ReplyCase{"Right", UsbBoardFault::None, true},
                                           ReplyCase{"AfterNoise", UsbBoardFault::StrayBytes, true},
                                           ReplyCase{"BadChecksum", UsbBoardFault::WrongChecksum, false},
                                           ReplyCase{"BadPrefix", UsbBoardFault::WrongPrefix, false},
                                           ReplyCase{"Short", UsbBoardFault::ShortReply, false},
                                           ReplyCase{"Silent", UsbBoardFault::Silent, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbLinkTest, APortThatCannotBeOpenedIsPassedOver) {
    const auto not_a_tty = std::filesystem::temp_directory_path() / "pagerprog_not_a_tty";
    std::ofstream(not_a_tty).put('x');
    UsbBoardSim& board = add_board();
    paths.insert(paths.begin(), not_a_tty.string());
    port_list.set_extra_ports(paths);

    EXPECT_TRUE(link.usb_find_board());
    EXPECT_EQ(link.board_port, board.port_path());
    EXPECT_EQ(link.serial_port_count, 2);
    std::filesystem::remove(not_a_tty);
}

TEST_F(UsbLinkTest, NoBoardAtStartUpWarnsOnceAndRestartsTheMonitor) {
    add_board(UsbBoardFault::Silent);
    link.at_startup = true;
    EXPECT_FALSE(link.usb_find_board());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The Programmed Board is not responding!");
    EXPECT_EQ(messages.shown[0].icon, Icon::Warning);
    EXPECT_EQ(timer.events, (std::vector<std::string>{"stop", "start"}));
    EXPECT_EQ(link.board_port, std::nullopt);
    EXPECT_EQ(link.serial_port_count, 0);
}

TEST_F(UsbLinkTest, BoardFoundAtStartUpRestartsTheMonitorWithoutAWord) {
    add_board();
    link.at_startup = true;
    EXPECT_TRUE(link.usb_find_board());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(timer.events, (std::vector<std::string>{"stop", "start"}));
}

TEST_F(UsbLinkTest, LaterSearchesFailSilently) {
    EXPECT_FALSE(link.usb_find_board());
    add_board(UsbBoardFault::Silent);
    EXPECT_FALSE(link.usb_find_board());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(timer.events.empty());
    expect_untouched_status();
}

// --- transfers ---------------------------------------------------------------

TEST_F(UsbLinkTest, WholeImageIsWrittenInOneFrameAndReadBack) {
    UsbBoardSim& board = known_board();
    board.set_pager(PagerImage());
    const PagerImage image = patterned_image();

    ASSERT_TRUE(link.usb_write_range(image, 0, 75, 128, progress));
    EXPECT_EQ(board.received_frames(), std::vector<Frame>{write_request(0, image.bytes())});
    EXPECT_EQ(board.pager(), image);
    EXPECT_TRUE(progress.visible);
    EXPECT_EQ(progress.maximum, 75);
    EXPECT_EQ(progress.color, kRgbHighlight);
    EXPECT_EQ(progress.caption, "Writing Now.......");
    std::vector<int> expected_values{0};
    const auto stepped = steps(0, 76);
    expected_values.insert(expected_values.end(), stepped.begin(), stepped.end());
    EXPECT_EQ(progress.values, expected_values);
    EXPECT_EQ(op_failed, 5) << "the write leaves op_failed to its caller";
    EXPECT_FALSE(port.is_open());

    progress.values.clear();
    ASSERT_TRUE(link.usb_read_range(0, 75, 128, progress));
    EXPECT_EQ(op_failed, 0);
    EXPECT_EQ(opcodes_of(board.received_frames()), (std::vector<std::string>{"AS", "AR"}));
    EXPECT_EQ(board.received_frames().back(), read_request(0, 76));
    ASSERT_EQ(link.usb_read_image.size(), 76u);
    EXPECT_TRUE(std::all_of(link.usb_read_image.begin(), link.usb_read_image.end(),
                            [](const auto& b) { return b.has_value(); }));
    EXPECT_EQ(link.read_image_bytes(), image);
    EXPECT_EQ(progress.values, steps(0, 128));
    EXPECT_FALSE(port.is_open());
    EXPECT_TRUE(messages.shown.empty());
    expect_untouched_status();
}

TEST_F(UsbLinkTest, ReadWaitsItsPauseBeforeLookingForTheReply) {
    known_board();
    const std::uint32_t start = clock.now_ms();
    ASSERT_TRUE(link.usb_read_range(0, 75, 128, progress));
    EXPECT_GE(clock.now_ms() - start, 300u);
}

TEST_F(UsbLinkTest, RangesLongerThanTheChunkGoOutInSeveralFrames) {
    UsbBoardSim& board = known_board();
    board.set_pager(PagerImage());
    const PagerImage image = patterned_image();

    ASSERT_TRUE(link.usb_write_range(image, 0, 75, 32, progress));
    const auto& block = image.bytes();
    EXPECT_EQ(board.received_frames(),
              (std::vector<Frame>{write_request(0, std::span(block).subspan(0, 32)),
                                  write_request(32, std::span(block).subspan(32, 32)),
                                  write_request(64, std::span(block).subspan(64, 12))}));
    EXPECT_EQ(board.pager(), image);

    ASSERT_TRUE(link.usb_read_range(0, 75, 32, progress));
    EXPECT_EQ(link.read_image_bytes(), image);
    EXPECT_EQ(progress.values.back(), 96);
}

struct TransferCase {
    const char* name;
    UsbBoardFault fault;
    bool write;
    bool ok;
    const char* message;       // empty: none
    std::uint32_t min_wait_ms;  // virtual time the failure may take at least
    bool board_lost;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class TransferFaultTest : public UsbLinkTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferFaultTest, FaultGivesItsMessageResultAndBoardState) {
    const TransferCase& c = GetParam();
    UsbBoardSim& board = known_board(c.fault);
    add_board();  // another port, still listed after the board is gone
    const std::uint32_t start = clock.now_ms();

    const bool ok = c.write ? link.usb_write_range(patterned_image(), 0, 75, 128, progress)
                            : link.usb_read_range(0, 75, 128, progress);

    EXPECT_EQ(ok, c.ok);
    if (std::string_view(c.message).empty()) {
        EXPECT_TRUE(messages.shown.empty());
    } else {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].icon, Icon::None);
        EXPECT_GE(messages.shown[0].at_ms - start, c.min_wait_ms);
        EXPECT_LT(messages.shown[0].at_ms - start, c.min_wait_ms + 500);
    }
    EXPECT_EQ(op_failed, c.write ? 5 : (c.ok ? 0 : -1));
    EXPECT_FALSE(port.is_open());
    if (c.board_lost) {
        expect_board_forgotten();
        EXPECT_EQ(link.serial_port_count, 1);
    } else {
        EXPECT_EQ(link.board_port, board.port_path());
        expect_untouched_status();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransferFaultTest,
    ::testing::Values(
        TransferCase{"WriteRefused", UsbBoardFault::WrongAck, true, false, "Write error!", 0, false},
        TransferCase{"WriteAckChecksum", UsbBoardFault::WrongChecksum, true, false, "Write error!", 0, false},
        TransferCase{"WriteAckHeader", UsbBoardFault::WrongPrefix, true, false, "Write error!", 0, false},
        TransferCase{"WriteAckNoise", UsbBoardFault::StrayBytes, true, false, "Write error!", 0, false},
        TransferCase{"WriteAckShort", UsbBoardFault::ShortReply, true, false, "Write error!", 5000, false},
        TransferCase{"WriteSilent", UsbBoardFault::Silent, true, false, "Write error!", 5000, false},
        TransferCase{"WriteHangUp", UsbBoardFault::HangUp, true, false, "Write error!", 0, true},
        TransferCase{"ReadChecksum", UsbBoardFault::WrongChecksum, false, false, "Read error!", 300, false},
        TransferCase{"ReadNoise", UsbBoardFault::StrayBytes, false, false, "Read error!", 300, false},
        TransferCase{"ReadShort", UsbBoardFault::ShortReply, false, false, "Read Time Out!", 3300, false},
        TransferCase{"ReadSilent", UsbBoardFault::Silent, false, false, "Read Time Out!", 3300, false},
        TransferCase{"ReadHangUp", UsbBoardFault::HangUp, false, false, "Read error!", 300, true},
        // A read reply is taken whole or not at all, as the write's acknowledgement is.
        TransferCase{"ReadReplyHeader", UsbBoardFault::WrongPrefix, false, false, "Read error!", 300, false},
        TransferCase{"ReadReplyBare", UsbBoardFault::BareReadReply, false, false, "Read error!", 300, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbLinkTest, ChangedByteOnReadBackPassesTheTransferButNotTheComparison) {
    known_board(UsbBoardFault::ChangedReadByte);
    ASSERT_TRUE(link.usb_read_range(0, 75, 128, progress));
    const PagerImage sent = patterned_image();
    const PagerImage got = link.read_image_bytes();
    int differing = 0;
    for (int i = 0; i < kImageSize; ++i)
        differing += sent[i] != got[i] ? 1 : 0;
    EXPECT_EQ(differing, 1);
}

TEST_F(UsbLinkTest, EveryReadStartsFromAnEmptyReadImage) {
    known_board();
    ASSERT_TRUE(link.usb_read_range(0, 75, 128, progress));
    boards.back()->set_fault(UsbBoardFault::WrongChecksum);
    EXPECT_FALSE(link.usb_read_range(0, 75, 128, progress));
    ASSERT_EQ(link.usb_read_image.size(), 76u);
    EXPECT_TRUE(std::none_of(link.usb_read_image.begin(), link.usb_read_image.end(),
                             [](const auto& b) { return b.has_value(); }));
}

TEST_F(UsbLinkTest, TransferWithoutAKnownBoardTakesTheLostBoardPath) {
    add_board();
    EXPECT_FALSE(link.usb_write_range(patterned_image(), 0, 75, 128, progress));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Write error!"});
    EXPECT_FALSE(link.usb_read_range(0, 75, 128, progress));
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Write error!", "Read error!"}));
    EXPECT_EQ(op_failed, -1);
    expect_board_forgotten();
    EXPECT_EQ(link.serial_port_count, 1);
    EXPECT_TRUE(boards.back()->received_frames().empty());
}

TEST_F(UsbLinkTest, TimedOutBoardIsTriedAgainByTheNextTransfer) {
    UsbBoardSim& board = known_board(UsbBoardFault::Silent);
    EXPECT_FALSE(link.usb_read_range(0, 75, 128, progress));
    board.set_fault(UsbBoardFault::None);
    EXPECT_TRUE(link.usb_read_range(0, 75, 128, progress));
    EXPECT_EQ(op_failed, 0);
}

// --- the port itself -----------------------------------------------------------

TEST_F(UsbLinkTest, PortClosesAtOnceWhenTheOtherEndHangsUp) {
    UsbBoardSim& board = add_board();
    ASSERT_TRUE(link.com_port_ok(board.port_path()));
    board.hang_up();
    for (int i = 0; i < 20 && port.is_open(); ++i)
        pump.process_events(5);
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.bytes_waiting(), -1);
}

TEST_F(UsbLinkTest, PortThatDoesNotExistDoesNotOpen) {
    EXPECT_FALSE(link.com_port_ok("/dev/pagerprog-no-such-port"));
    EXPECT_FALSE(port.is_open());
}

// --- presence monitor -------------------------------------------------------------

TEST_F(UsbLinkTest, MonitorFollowsTheBoardOutAndBackIn) {
    UsbBoardSim& board = add_board();
    ASSERT_TRUE(link.usb_find_board());

    link.Timer1_tick();
    EXPECT_EQ(status.text, "  The Programmed Board Connect !");
    EXPECT_EQ(status.color, kRgbBlack);
    EXPECT_TRUE(status.menu_enabled);
    EXPECT_EQ(board.received_frames().size(), 1u) << "a known board is not queried by the monitor";

    const std::string old_path = board.port_path();
    board.hang_up();
    EXPECT_FALSE(std::filesystem::exists(old_path)) << "unplugging takes the port off the list";
    link.Timer1_tick();
    expect_board_forgotten();
    EXPECT_EQ(link.serial_port_count, 0);

    UsbBoardSim& replugged = add_board();
    link.Timer1_tick();
    EXPECT_EQ(link.board_port, replugged.port_path());
    EXPECT_EQ(status.text, "  The Programmed Board Connect !");
    EXPECT_EQ(status.color, kRgbBlack);
    EXPECT_TRUE(status.menu_enabled);
    EXPECT_EQ(link.serial_port_count, 1);
    EXPECT_EQ(timer.events, (std::vector<std::string>{"stop", "start", "stop", "start", "stop", "start"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UsbLinkTest, NewSilentPortIsSearchedOnceWhileNoBoardIsKnown) {
    link.Timer1_tick();
    expect_board_forgotten();

    UsbBoardSim& adapter = add_board(UsbBoardFault::Silent);
    link.Timer1_tick();
    EXPECT_EQ(adapter.received_frames(), std::vector<Frame>{board_query()});
    expect_board_forgotten();
    EXPECT_EQ(link.serial_port_count, 1);

    link.Timer1_tick();
    EXPECT_EQ(adapter.received_frames().size(), 1u) << "no new port, no new search";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UsbLinkTest, BoardLostInATransferStaysLostWhileItsPortStaysListed) {
    UsbBoardSim& board = known_board();
    // The port breaks down as seen from here, while it stays listed.
    link.board_port = "/dev/pagerprog-no-such-port";
    EXPECT_FALSE(link.usb_write_range(patterned_image(), 0, 75, 128, progress));
    expect_board_forgotten();

    link.Timer1_tick();
    expect_board_forgotten();
    EXPECT_TRUE(board.received_frames().empty());
}

// --- production clock and pump ----------------------------------------------------

TEST(UsbLinkRealTime, WriteAndReadAtLineSpeedWithTheSteadyClock) {
    UsbBoardSimOptions options;
    options.baud_timing = true;
    const auto board = UsbBoardSim::on_new_pty(options);
    SteadyClock clock;
    QtEventPump pump;
    RecordingMessages messages(clock);
    RecordingStatus status;
    RecordingProgress progress;
    RecordingTimer timer;
    QtSerialPort port;
    ExtendedPortList ports(nullptr, {board->port_path()});
    std::int16_t op_failed = 5;
    UsbLink link({port, ports, clock, pump, messages, status, timer}, op_failed);

    ASSERT_TRUE(link.usb_find_board());
    ASSERT_TRUE(link.usb_write_range(patterned_image(), 0, 75, 128, progress));
    ASSERT_TRUE(link.usb_read_range(0, 75, 128, progress));
    EXPECT_EQ(link.read_image_bytes(), patterned_image());
    EXPECT_TRUE(messages.shown.empty());
}

TEST(UsbLinkRealTime, WaitsBlockOnThePortInsteadOfSpinning) {
    UsbBoardSimOptions options;
    options.fault = UsbBoardFault::Silent;
    const auto board = UsbBoardSim::on_new_pty(options);
    SteadyClock clock;
    test::CountingPump pump;
    RecordingMessages messages(clock);
    RecordingStatus status;
    RecordingTimer timer;
    QtSerialPort port;
    ExtendedPortList ports(nullptr, {board->port_path()});
    std::int16_t op_failed = 0;
    UsbLink link({port, ports, clock, pump, messages, status, timer}, op_failed);

    // Half a second of waiting for a reply that never comes: a poll every
    // few milliseconds, not a spinning loop.
    EXPECT_FALSE(link.usb_find_board());
    EXPECT_LT(pump.calls, 250);

    pump.calls = 0;
    link.wait_ms(100);
    EXPECT_LT(pump.calls, 50);
}

}  // namespace
}  // namespace pagerprog
