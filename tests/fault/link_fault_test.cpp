// The USB link against a board that answers just inside or just outside each
// time-out, floods the line, or hangs up in the middle of an exchange, through
// the real Qt serial stack on a pseudo-terminal with a virtual clock.

#include "../usb/usb_test_support.h"
#include "link/usb/port_list.h"
#include "link/usb/qt_serial_port.h"
#include "scripted_board.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pagerprog {
namespace {

using fault::BoardPump;
using fault::ScriptedBoard;
using Step = ScriptedBoard::Step;
using Icon = MessageSink::Icon;

// More input than this waiting in the programmer at any time means the port
// takes in whatever a runaway line sends; a whole reply is 143 bytes at most.
constexpr int kMostInputHeld = 64 * 1024;

PagerImage patterned_image() {
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 11 + 5);
    return image;
}

Frame query_reply() { return board_frame("5R", std::vector<std::uint8_t>{0x05, 0x10}); }
Frame read_reply() { return board_frame("AR", patterned_image().bytes()); }

std::string opcode_of(const Frame& request) { return {request.begin() + 10, request.begin() + 12}; }

// The board's answer to a request of each kind.
Frame reply_to(const Frame& request) {
    const std::string opcode = opcode_of(request);
    if (opcode == "5R")
        return query_reply();
    if (opcode == "AS")
        return write_ack();
    return read_reply();
}

enum class Exchange { Search, Write, Read };

class LinkFaultTest : public ::testing::Test {
protected:
    LinkFaultTest() {
        link.board_port = board.port_path();
        link.serial_port_count = 1;
    }

    // Runs one exchange; true when it succeeded. `elapsed_ms` is the virtual
    // time it took.
    bool run(Exchange exchange) {
        const std::uint32_t start = clock.now;
        bool ok = false;
        switch (exchange) {
        case Exchange::Search:
            ok = link.usb_find_board();
            break;
        case Exchange::Write:
            ok = link.usb_write_range(patterned_image(), 0, 75, 128, progress);
            break;
        case Exchange::Read:
            ok = link.usb_read_range(0, 75, 128, progress) && link.read_image_bytes() == patterned_image();
            break;
        }
        elapsed_ms = clock.now - start;
        return ok;
    }

    // Every request is answered whole by the board, `after_ms` later.
    void answer_after(std::uint32_t after_ms) {
        board.answer_with([after_ms](const Frame& request) {
            return std::vector<Step>{{after_ms, reply_to(request), false}};
        });
    }

    void expect_board_forgotten() {
        EXPECT_EQ(link.board_port, std::nullopt);
        EXPECT_EQ(status.text, "  The Programmed Board Disconnect !");
        EXPECT_EQ(status.color, kRgbRed);
        EXPECT_FALSE(status.menu_enabled);
    }

    fault::VirtualClock clock;
    ScriptedBoard board;
    QtSerialPort port;
    ExtendedPortList ports{nullptr, {board.port_path()}};
    BoardPump pump{clock, board, port};
    test::RecordingMessages messages{clock};
    test::RecordingStatus status;
    test::RecordingProgress progress;
    test::RecordingTimer timer;
    std::int16_t op_failed = 5;
    UsbLink link{{port, ports, clock, pump, messages, status, timer}, op_failed};
    std::uint32_t elapsed_ms = 0;
};

// --- replies just inside and just outside each time-out -------------------------
//
// The board sees a request one pump step after it was sent and the programmer
// sees a reply up to one step after it was sent, so "inside" lands four steps
// before the limit and "outside" one to two steps after it.

struct TimingCase {
    const char* name;
    Exchange exchange;
    std::uint32_t step_ms;
    std::size_t head_bytes;    // bytes of the reply sent at once
    std::uint32_t rest_after;  // when the rest follows; the whole reply when head_bytes is 0
    bool ok;
    const char* message;   // empty: none
    std::uint32_t min_ms;  // the failure comes no earlier (and no later than a few steps after)
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class ReplyTimingTest : public LinkFaultTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ReplyTimingTest, ReplyCountsOnlyWithinItsTimeOut) {
    const TimingCase& c = GetParam();
    pump.step_ms = c.step_ms;
    board.answer_with([&c](const Frame& request) {
        const Frame reply = reply_to(request);
        const auto split = reply.begin() + static_cast<std::ptrdiff_t>(c.head_bytes);
        return std::vector<Step>{{0, Frame(reply.begin(), split), false}, {c.rest_after, Frame(split, reply.end()), false}};
    });

    EXPECT_EQ(run(c.exchange), c.ok);

    EXPECT_FALSE(port.is_open());
    if (std::string_view(c.message).empty()) {
        EXPECT_TRUE(messages.shown.empty());
    } else {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].icon, Icon::None);
    }
    if (!c.ok) {
        EXPECT_GE(elapsed_ms, c.min_ms);
        EXPECT_LE(elapsed_ms, c.min_ms + 5 * c.step_ms);
    }
    // A slow board is still the board: only the search forgets it.
    EXPECT_EQ(link.board_port.has_value(), c.exchange != Exchange::Search || c.ok);
    EXPECT_EQ(status.text, "Message:");
    EXPECT_EQ(op_failed, c.exchange == Exchange::Read ? (c.ok ? 0 : -1) : 5);
}

INSTANTIATE_TEST_SUITE_P(
    TimeOuts, ReplyTimingTest,
    ::testing::Values(
        TimingCase{"QueryFirstByteInside", Exchange::Search, 10, 0, 500 - 40, true, "", 0},
        TimingCase{"QueryFirstByteOutside", Exchange::Search, 10, 0, 500 + 10, false, "", 500},
        TimingCase{"QueryRestInside", Exchange::Search, 10, 1, 500 - 40, true, "", 0},
        TimingCase{"QueryRestOutside", Exchange::Search, 10, 1, 500 + 20, false, "", 500},
        TimingCase{"AckInside", Exchange::Write, 20, 0, 5000 - 80, true, "", 0},
        TimingCase{"AckOutside", Exchange::Write, 20, 0, 5000 + 20, false, "Write error!", 5000},
        TimingCase{"AckLastByteOutside", Exchange::Write, 20, 15, 5000 + 20, false, "Write error!", 5000},
        TimingCase{"ReadReplyInside", Exchange::Read, 20, 0, 3300 - 80, true, "", 0},
        TimingCase{"ReadReplyOutside", Exchange::Read, 20, 0, 3300 + 20, false, "Read Time Out!", 3300},
        TimingCase{"ReadReplyLastByteOutside", Exchange::Read, 20, 90, 3300 + 20, false, "Read Time Out!", 3300}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a board that floods the line ------------------------------------------------

struct FloodCase {
    const char* name;
    Exchange exchange;
    std::vector<std::uint8_t> pattern;
    bool replies_first;  // a right reply goes out before the flood
    bool ok;
    const char* message;
    std::uint32_t min_ms;
    std::uint32_t max_ms;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class FloodTest : public LinkFaultTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodTest, EndsWithItsOutcomeAndHoldsLittleOfTheFlood) {
    const FloodCase& c = GetParam();
    board.flood_after_request(c.pattern);
    if (c.replies_first)
        answer_after(0);

    EXPECT_EQ(run(c.exchange), c.ok);

    EXPECT_GE(elapsed_ms, c.min_ms);
    EXPECT_LE(elapsed_ms, c.max_ms);
    EXPECT_FALSE(port.is_open());
    EXPECT_GT(board.flooded(), 0u);
    EXPECT_LE(pump.most_waiting, kMostInputHeld);
    if (std::string_view(c.message).empty())
        EXPECT_TRUE(messages.shown.empty());
    else
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});

    // Once the line is quiet again, nothing of the flood is left to spoil the
    // next exchange.
    board.stop_flood();
    answer_after(0);
    messages.shown.clear();
    link.board_port = board.port_path();
    EXPECT_TRUE(run(c.exchange));
    EXPECT_TRUE(messages.shown.empty());
}

const std::vector<std::uint8_t> kNoise{0x00, 0x0D, 0xFF, 0x13, 0x55};

INSTANTIATE_TEST_SUITE_P(
    Floods, FloodTest,
    ::testing::Values(
        // Every byte before the header byte is dropped, one by one, until the
        // first wait ends.
        FloodCase{"SearchNoise", Exchange::Search, kNoise, false, false, "", 500, 540},
        // Header bytes galore: the seventeen bytes fail their check at once.
        FloodCase{"SearchHeaderBytes", Exchange::Search, {0x54}, false, false, "", 0, 100},
        FloodCase{"WriteNoise", Exchange::Write, kNoise, false, false, "Write error!", 0, 100},
        FloodCase{"WriteAckThenNoise", Exchange::Write, kNoise, true, true, "", 0, 100},
        // The read looks only after its pause, at the first 91 bytes.
        FloodCase{"ReadNoise", Exchange::Read, kNoise, false, false, "Read error!", 300, 400},
        // A good read then steps its bar through 0..128, a pump turn each.
        FloodCase{"ReadReplyThenNoise", Exchange::Read, kNoise, true, true, "", 300, 400 + 129 * 10}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a board that hangs up in the middle of an exchange ----------------------------

struct HangUpCase {
    const char* name;
    Exchange exchange;
    std::uint32_t after_ms;  // after the request, with no reply byte sent
    const char* message;
    std::uint32_t min_ms;  // when the loss shows (and no later than a few steps after)
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class HangUpTest : public LinkFaultTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpTest, LossShowsAtOnceNotAtTheTimeOut) {
    const HangUpCase& c = GetParam();
    board.answer_with([&c](const Frame&) { return std::vector<Step>{{c.after_ms, {}, true}}; });

    EXPECT_FALSE(run(c.exchange));

    EXPECT_GE(elapsed_ms, c.min_ms);
    EXPECT_LE(elapsed_ms, c.min_ms + 80);
    EXPECT_TRUE(board.hung_up());
    EXPECT_FALSE(port.is_open());
    if (c.exchange == Exchange::Search) {
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(link.board_port, std::nullopt);
        return;
    }
    ASSERT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(messages.shown[0].icon, Icon::None);
    expect_board_forgotten();
    EXPECT_EQ(link.serial_port_count, 0) << "the board's port has left the list";
    EXPECT_EQ(op_failed, c.exchange == Exchange::Read ? -1 : 5);
}

INSTANTIATE_TEST_SUITE_P(
    MidTransfer, HangUpTest,
    ::testing::Values(HangUpCase{"SearchBeforeTheReply", Exchange::Search, 100, "", 100},
                      HangUpCase{"WriteBeforeTheAck", Exchange::Write, 1000, "Write error!", 1000},
                      HangUpCase{"ReadDuringThePause", Exchange::Read, 100, "Read error!", 300},
                      HangUpCase{"ReadBeforeTheReply", Exchange::Read, 1000, "Read error!", 1000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pagerprog
