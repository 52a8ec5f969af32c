// The table of board kinds: each entry's names and texts, and that the board
// it makes asks only for its own link's parts, searches on the port or
// parallel port handed in, and writes through it with its sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "boards/board_kinds.h"
#include "boardsim/lpt_board_sim.h"
#include "boardsim/usb_board_sim.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "link/usb/port_list.h"
#include "link/usb/qt_serial_port.h"
#include "lpt/lpt_test_host.h"
#include "usb/usb_test_support.h"

namespace pagerprog::test {
namespace {

// What went over the wire, as the link told it.
struct WireCount final : WireTrace {
    void frame_sent(std::span<const std::uint8_t>) override { ++frames; }
    void reply_taken(std::span<const std::uint8_t>) override {}
    void port_written(std::uint8_t) override { ++port_writes; }
    void unit_done(std::string_view, int, bool) override {}
    int frames = 0;
    int port_writes = 0;
};

// Both links' simulated boards: a serial board on a pseudo-terminal, on a
// clock that moves while it is idle, and a parallel-port board at 0x278.
struct Bench {
    Bench() : usb_board(UsbBoardSim::on_new_pty(usb_options())), lpt_board(lpt_clock, 0x278) {
        usb_pump.watch(*usb_board);
    }
    static UsbBoardSimOptions usb_options() {
        UsbBoardSimOptions options;
        options.programming_ms = 20;
        return options;
    }

    std::unique_ptr<UsbBoardSim> usb_board;
    ExtendedPortList usb_ports{nullptr, {}};
    QtSerialPort serial;
    VirtualClock usb_clock;
    PacedPump usb_pump{usb_clock};
    pagerprog::testing::FakeClock lpt_clock;
    pagerprog::testing::FakeCounter counter{10000000, 1000};
    pagerprog::testing::FakePump lpt_pump;
    LptBoardSim lpt_board;
    WireCount trace;
};

// Hands the bench's parts to a board of one link, noting which it asked for.
class BenchParts final : public BoardParts {
public:
    BenchParts(Bench& bench, std::set<std::string>& asked, bool usb_clock)
        : bench_(bench), asked_(asked), usb_clock_(usb_clock) {}

    SerialPort& serial_port() override { return ask("serial port", bench_.serial); }
    SerialPortList& port_list() override { return ask("port list", bench_.usb_ports); }
    IoPort& io_port() override { return ask("I/O port", bench_.lpt_board); }
    HighResCounter& counter() override { return ask("counter", bench_.counter); }
    Clock& clock() override {
        return usb_clock_ ? ask("clock", static_cast<Clock&>(bench_.usb_clock)) : ask("clock", bench_.lpt_clock);
    }
    EventPump& pump() override {
        return usb_clock_ ? ask("pump", static_cast<EventPump&>(bench_.usb_pump)) : ask("pump", bench_.lpt_pump);
    }
    WireTrace* trace() override { return &ask("trace", bench_.trace); }

private:
    template <typename Part>
    Part& ask(const std::string& name, Part& part) {
        asked_.insert(name);
        return part;
    }

    Bench& bench_;
    std::set<std::string>& asked_;
    bool usb_clock_;
};

struct KindCase {
    const char* test_name;
    LinkKind link;
    std::string_view name;
    std::string_view caption_start;
    std::string_view about_title_end;
    bool shows_board_status;
    bool takes_port_name;
    std::string_view gang_refusal;
    std::set<std::string> parts_asked;
    std::string_view absent_warning;
    // Where the board answered, on `bench`.
    std::function<std::string(const Bench& bench)> port;
    // The image the simulated board holds now.
    std::function<PagerImage(const Bench& bench)> held;
    // What the trace heard of the link.
    std::function<int(const Bench& bench)> traced;
    // Leaves the simulated board without an answer.
    std::function<void(Bench& bench)> unplug;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.test_name; }

class Kinds : public ::testing::TestWithParam<KindCase> {
protected:
    std::unique_ptr<Board> make() {
        const KindCase& c = GetParam();
        return board_kind(c.link).make_board(std::make_unique<BenchParts>(bench, asked, c.link == LinkKind::Usb),
                                             BoardViews{working, messages, progress});
    }

    Bench bench;
    std::set<std::string> asked;
    PagerImage working = default_image();
    pagerprog::testing::RecordingMessages messages;
    pagerprog::testing::RecordingProgress progress;
};

TEST_P(Kinds, EntryNamesItsLinkAndTexts) {
    const KindCase& c = GetParam();
    const BoardKind& kind = board_kind(c.link);
    EXPECT_EQ(kind.link, c.link);
    EXPECT_EQ(kind.name, c.name);
    EXPECT_EQ(kind.caption_start, c.caption_start);
    EXPECT_EQ(kind.about_title_end, c.about_title_end);
    EXPECT_EQ(kind.shows_board_status, c.shows_board_status);
    EXPECT_EQ(kind.takes_port_name, c.takes_port_name);
    EXPECT_EQ(kind.gang_refusal, c.gang_refusal);
}

TEST_P(Kinds, BoardSearchesAndWritesThroughThePartsHandedIn) {
    const KindCase& c = GetParam();
    bench.usb_ports.set_extra_ports({bench.usb_board->port_path()});
    const std::unique_ptr<Board> board = make();
    EXPECT_EQ(asked, c.parts_asked);

    ASSERT_TRUE(board->find_at_start());
    EXPECT_EQ(board->port(), c.port(bench));
    store_capcode(working, 0, 1234567);
    board->sequences().WriteSeqential();
    EXPECT_EQ(board->sequences().op_failed(), 0);
    EXPECT_EQ(c.held(bench), working);
    EXPECT_GT(c.traced(bench), 0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().first, "Write Success!");
    EXPECT_EQ(board->port_trouble(), "");
}

TEST_P(Kinds, AMissingBoardIsReportedInTheLinksOwnWords) {
    const KindCase& c = GetParam();
    c.unplug(bench);
    const std::unique_ptr<Board> board = make();
    EXPECT_FALSE(board->find());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, c.absent_warning);
    EXPECT_EQ(messages.shown[0].second, MessageSink::Icon::Warning);
}

INSTANTIATE_TEST_SUITE_P(
    BoardKinds, Kinds,
    ::testing::Values(
        KindCase{"Usb", LinkKind::Usb, "USB", "Tessaloran USB ", "(USB) Pager Programmer", true, true, "",
                 {"serial port", "port list", "clock", "pump", "trace"}, "The Programmed Board is not responding!",
                 [](const Bench& b) { return b.usb_board->port_path(); },
                 [](const Bench& b) { return b.usb_board->pager(); },
                 [](const Bench& b) { return b.trace.frames; },
                 [](Bench& b) { b.usb_ports.set_extra_ports({}); }},
        KindCase{"Lpt", LinkKind::Lpt, "LPT", "Tessaloran ", " Pager Programmer", false, false,
                 "this is the parallel-port build: it has no gang mode (gang programming needs USB boards)",
                 {"I/O port", "counter", "clock", "pump", "trace"}, "The Board is not responding!",
                 [](const Bench&) { return std::string("0x278"); },
                 [](const Bench& b) { return PagerImage(b.lpt_board.memory()); },
                 [](const Bench& b) { return b.trace.port_writes; },
                 [](Bench& b) { b.lpt_board.set_fault(LptFault::Absent); }}),
    [](const auto& info) { return std::string(info.param.test_name); });

}  // namespace
}  // namespace pagerprog::test
