// read, write and verify against simulated boards: the program itself on a
// pseudo-terminal served by a board in this process, and the same commands
// in-process on a clock that moves only while the board is idle, so that
// time-outs pass without waiting.

#include <QFile>

#include <csignal>

#include "cli/commands.h"
#include "cli_test_support.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "ledger/sqlite_ledger.h"
#include "link/usb/port_list.h"
#include "link/usb/qt_serial_port.h"
#include "lpt/lpt_test_host.h"
#include "usb/usb_test_support.h"

namespace pagerprog::test {
namespace {

// What a pager read from the field may hold: bytes the window's refresh
// would rewrite, and a band-5 synthesizer.
PagerImage pager_image() {
    PagerImage image = default_image();
    const std::uint8_t band5[] = {0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x28, 0x33, 0x68, 0x00, 0x17, 0x17, 0x88};
    for (int i = 0; i < 14; ++i) image[0x30 + i] = band5[i];
    image[0x03] = 0x04;
    image[0x1D] = 5;
    image[0x4A] = 5;
    image[0x41] = 0x99;
    return image;
}

PagerImage file_image() {
    PagerImage image = default_image();
    store_capcode(image, 0, 1234);
    store_capcode(image, 1, 2097150);
    return image;
}

// ------------------------------------------------------------------ the program on a pseudo-terminal

class BoardProgram : public ::testing::Test {
protected:
    void SetUp() override { board = board_on_pty(files, pager_image()); }
    QString port() const { return QString::fromStdString(board->port_path()); }

    Files files;
    std::unique_ptr<UsbBoardSim> board;
};

TEST_F(BoardProgram, ReadTakesThePagerAsItIsAndVerifyAgreesWithIt) {
    const ProgramRun read = run_program({"read", "--port", port(), "-o", files.path("pager.tbl")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "Read Success!\n");
    EXPECT_EQ(read.err, "");
    const QByteArray saved = files.read("pager.tbl");
    ASSERT_EQ(saved.size(), 78);
    // Bytes the window's refresh rewrites stay as the pager holds them.
    EXPECT_EQ(Files::image_of(saved), pager_image());
    EXPECT_EQ(saved[76], 5);  // the band recognised from the image
    EXPECT_EQ(saved[77], 1);

    const ProgramRun verify = run_program({"verify", "--port", port(), files.path("pager.tbl")});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, "Verify Success!\n");
}

TEST_F(BoardProgram, WriteSendsTheFileAndVerifiesIt) {
    const ProgramRun write = run_program({"write", "--port", port(), files.write_table("settings.tbl", file_image())});
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.out, "Write Success!\n");
    EXPECT_EQ(board->pager(), file_image());
    EXPECT_EQ(images_written(*board), std::vector<PagerImage>{file_image()});
}

TEST_F(BoardProgram, VerifyOfADifferentPagerIsAMismatch) {
    const ProgramRun verify = run_program({"verify", "--port", port(), files.write_table("settings.tbl", file_image())});
    EXPECT_EQ(verify.status, 1);
    // The report comes first, naming what the pager holds against the file.
    EXPECT_TRUE(verify.out.starts_with("verified | read back:\n")) << verify.out;
    EXPECT_NE(verify.out.find("0001234 | 1234567\n"), std::string::npos) << verify.out;
    EXPECT_EQ(verify.err, "Verify Error!\n");
}

TEST_F(BoardProgram, NoBoardOnThePortIsSaidInTheWindowsWordsAndWhy) {
    const ProgramRun read = run_program({"read", "--port", files.path("nothing"), "-o", files.path("pager.tbl")});
    EXPECT_EQ(read.status, 3);
    EXPECT_EQ(read.err, "The Programmed Board is not responding!\n" + files.std_path("nothing") + ": no such device\n");
    EXPECT_FALSE(QFile::exists(files.path("pager.tbl")));
    EXPECT_TRUE(board->received_frames().empty());
}

// A board whose read reply holds the pager's bytes summed alone, behind
// zeros where header, opcode and length belong, is refused as a read error:
// the table file already there keeps its bytes.
TEST_F(BoardProgram, AReadReplyWithoutItsFrameSavesNothing) {
    const std::unique_ptr<UsbBoardSim> bare = board_on_pty(files, pager_image(), UsbBoardFault::BareReadReply, "bare");
    const QString kept = files.write_table("pager.tbl", file_image());
    const QByteArray before = files.read("pager.tbl");

    const ProgramRun read = run_program({"read", "--port", files.path("bare"), "-o", kept});

    EXPECT_EQ(read.status, 3);
    EXPECT_EQ(read.out, "");
    EXPECT_EQ(read.err, "Read error!\n");
    EXPECT_EQ(files.read("pager.tbl"), before);
    ASSERT_EQ(bare->received_frames().size(), 2u);
    EXPECT_EQ(bare->received_frames()[1], read_request(0, 76));
}

// 2097151 goes into one pager only: when the 2nd capcode can rise no
// further the series stops with the window's warning, and the third pager is
// never written.
TEST_F(BoardProgram, ThreePagersWithRisingCapcodesStopAtTheLargestCapcode) {
    const ProgramRun batch = run_program({"write", "--port", port(), files.write_table("settings.tbl", file_image()),
                                   "--count", "3", "--auto-increase", "1,2"},
                                  "\n\n");
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_EQ(lines(batch.out), (std::vector<std::string>{
                                    "Pager 1 of 3:", "1st capcode : 0001234", "2nd capcode : 2097150", "Write Success!",
                                    "Pager 2 of 3:", "1st capcode : 0001235", "2nd capcode : 2097151", "Write Success!",
                                    "2 of 3 pagers written.", "Next 1st capcode: 0001236", "Next 2nd capcode: 2097151"}));
    EXPECT_EQ(lines(batch.err), (std::vector<std::string>{"Capcode 2 > 2097151 so can not be increase!"}));
    const std::vector<PagerImage> written = images_written(*board);
    ASSERT_EQ(written.size(), 2u);
    const std::int32_t first[] = {1234, 1235};
    const std::int32_t second[] = {2097150, 2097151};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(capcode_value(written[i], 0), first[i]) << i;
        EXPECT_EQ(capcode_value(written[i], 1), second[i]) << i;
    }
}

TEST(BoardUsage, CountAndAutoIncreaseAreChecked) {
    Files files;
    const QString file = files.write_table("settings.tbl", file_image());
    for (const QStringList& wrong : {QStringList{"--count", "0"}, QStringList{"--count", "two"},
                                     QStringList{"--auto-increase", "3"}}) {
        InProcess cli;
        EXPECT_EQ(cli.run(QStringList{"write", "--port", files.path("nothing"), file} + wrong), 2) << wrong.join(' ').toStdString();
    }
    InProcess no_output;
    EXPECT_EQ(no_output.run({"read", "--port", files.path("nothing")}), 2);
    EXPECT_NE(no_output.err.str().find("read needs -o FILE"), std::string::npos);
}

// The overview (and so the manual page help2man makes of it) names every
// exit status the program ends with, Ctrl-C's 130 among them.
TEST(Overview, NamesEveryExitStatus) {
    const ProgramRun help = run_program({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* status : {"0 success", "1 verify mismatch", "2 usage", "3 no board",
                               "130 a write series or gang stopped by Ctrl-C"})
        EXPECT_NE(help.out.find(status), std::string::npos) << status << " in:\n" << help.out;
}

// ------------------------------------------------------------------ in-process, on a paced clock

class PacedBoard : public ::testing::Test {
protected:
    void SetUp() override {
        board = board_on_pty(files, pager_image());
        pump.watch(*board);
        ports.set_extra_ports({board->port_path()});
    }

    // The board the command finds at its start, misbehaving from then on as `fault` says.
    cli::BoardMaker maker(UsbBoardFault fault = UsbBoardFault::None) {
        return [this, fault](PagerImage& working, MessageSink& messages, ProgressView& progress) {
            struct Faulty final : Board {
                Faulty(std::unique_ptr<Board> inner, UsbBoardSim& sim, UsbBoardFault fault)
                    : inner(std::move(inner)), sim(sim), fault(fault) {}
                BoardLinkSequences& sequences() override { return inner->sequences(); }
                std::string port() const override { return inner->port(); }
                void calibrate_delay() override { inner->calibrate_delay(); }
                bool find() override { return inner->find(); }
                bool find_at_start() override {
                    const bool found = inner->find_at_start();
                    sim.set_fault(fault);
                    return found;
                }
                void found_at(const std::string& port) override { inner->found_at(port); }
                void monitor_tick() override { inner->monitor_tick(); }
                std::string port_trouble() const override { return inner->port_trouble(); }
                std::unique_ptr<Board> inner;
                UsbBoardSim& sim;
                UsbBoardFault fault;
            };
            return std::make_unique<Faulty>(board_of_parts(LinkKind::Usb, {&serial, &ports, nullptr, nullptr, &clock, &pump},
                                                           working, messages, progress),
                                            *board, fault);
        };
    }

    int run(PendingOp op, const cli::BoardCommand& command, UsbBoardFault fault = UsbBoardFault::None) {
        return cli::exit_code(cli::run_board_command(op, command, maker(fault), console));
    }

    Files files;
    std::unique_ptr<UsbBoardSim> board;
    VirtualClock clock;
    PacedPump pump{clock};
    QtSerialPort serial;
    ExtendedPortList ports{nullptr, {}};
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console{out, err, in, false, false};
};

struct Failure {
    const char* name;
    PendingOp op;
    UsbBoardFault fault;
    int status;
    const char* message;
    // Printed on standard output before the message; null: a report of the
    // many fields in which the pager differs from the file.
    const char* report = "";
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

// The simulated board answers with the lowest bit of byte 0x26 turned over.
constexpr const char* kChangedByteReport = "written | read back:\nphrase_called_code  D0 | D1\nbytes 0x26 D0 | D1\n";

class TransferFailure : public PacedBoard, public ::testing::WithParamInterface<Failure> {};

TEST_P(TransferFailure, EndsWithTheSequencesMessageAndItsStatus) {
    const QString file = files.write_table("settings.tbl", file_image());
    const Failure& f = GetParam();
    const std::string target = f.op == PendingOp::Read ? files.std_path("pager.tbl") : file.toStdString();
    EXPECT_EQ(run(f.op, {target}, f.fault), f.status);
    EXPECT_EQ(err.str(), std::string(f.message) + "\n");
    if (f.report) {
        EXPECT_EQ(out.str(), f.report);
    } else {
        const char* heading = f.op == PendingOp::Verify ? "verified | read back:\n" : "written | read back:\n";
        EXPECT_TRUE(out.str().starts_with(heading)) << out.str();
        EXPECT_NE(out.str().find("\ncapcode1 "), std::string::npos) << out.str();
    }
    EXPECT_FALSE(QFile::exists(files.path("pager.tbl")));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransferFailure,
    ::testing::Values(Failure{"WriteNeverAcknowledged", PendingOp::Write, UsbBoardFault::Silent, 3, "Write error!"},
                      Failure{"WriteRefused", PendingOp::Write, UsbBoardFault::WrongAck, 3, "Write error!"},
                      Failure{"WrittenButReadBackDiffers", PendingOp::Write, UsbBoardFault::ChangedReadByte, 1,
                              "Verify Error!", kChangedByteReport},
                      Failure{"ReadWithBadChecksum", PendingOp::Read, UsbBoardFault::WrongChecksum, 3, "Read error!"},
                      Failure{"ReadAnsweredShort", PendingOp::Read, UsbBoardFault::ShortReply, 3, "Read Time Out!"},
                      Failure{"ReadAnsweredWithoutItsFrame", PendingOp::Read, UsbBoardFault::BareReadReply, 3,
                              "Read error!"},
                      Failure{"VerifyOfAChangedByte", PendingOp::Verify, UsbBoardFault::ChangedReadByte, 1,
                              "Verify Error!", nullptr},
                      Failure{"BoardGoneBeforeVerify", PendingOp::Verify, UsbBoardFault::Silent, 3,
                              "The Programmed Board is not responding!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacedBoard, AFailedPagerIsWrittenAgainWithTheSameCapcodes) {
    Technician technician({{[this] { board->set_fault(UsbBoardFault::None); }, ""}, {{}, ""}});
    std::istream typed(&technician);
    cli::Console at_bench{out, err, typed, false, false};
    cli::BoardCommand command{files.write_table("settings.tbl", file_image()).toStdString(), 2, {true, false},
                              {files.std_path("records")}};
    // The board refuses the first write, and is put right before the next Enter.
    board->set_fault(UsbBoardFault::WrongAck);
    ASSERT_EQ(cli::run_board_command(PendingOp::Write, command, maker(UsbBoardFault::WrongAck), at_bench),
              cli::ExitStatus::Success)
        << err.str();
    const std::vector<PagerImage> written = images_written(*board);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(capcode_value(written[0], 0), 1234);  // refused
    EXPECT_EQ(capcode_value(written[1], 0), 1234);  // written again
    EXPECT_EQ(capcode_value(written[2], 0), 1235);
    EXPECT_EQ(err.str(), "Write error!\n");
    EXPECT_NE(out.str().find("2 of 2 pagers written.\nNext 1st capcode: 0001236\n"), std::string::npos) << out.str();
}

TEST_F(PacedBoard, QuittingASeriesEarlyKeepsWhatWasWritten) {
    Technician technician({Technician::Turn{{}, "q"}});
    std::istream typed(&technician);
    cli::Console at_bench{out, err, typed, false, false};
    cli::BoardCommand command{files.write_table("settings.tbl", file_image()).toStdString(), 3, {true, false},
                              {files.std_path("records")}};
    EXPECT_EQ(cli::run_board_command(PendingOp::Write, command, maker(), at_bench), cli::ExitStatus::Success);
    EXPECT_EQ(images_written(*board).size(), 1u);
    EXPECT_NE(out.str().find("1 of 3 pagers written.\nNext 1st capcode: 0001235\n"), std::string::npos) << out.str();
}

// Ctrl-C during a series: the pager being written is finished and settled,
// no other is begun, and the command ends with the shell's code for Ctrl-C.
TEST_F(PacedBoard, CtrlCFinishesThePagerInHandAndEndsWith130) {
    // Ctrl-C comes while the technician attaches the second pager.
    Technician technician({{[] { ::raise(SIGINT); }, ""}, {{}, ""}});
    std::istream typed(&technician);
    cli::Console at_bench{out, err, typed, false, false};
    cli::BoardCommand command{files.write_table("settings.tbl", file_image()).toStdString(), 3, {true, false},
                              {files.std_path("records")}};
    EXPECT_EQ(cli::exit_code(cli::run_board_command(PendingOp::Write, command, maker(), at_bench)), 130) << err.str();
    const std::vector<PagerImage> written = images_written(*board);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(capcode_value(written[1], 0), 1235);
    EXPECT_NE(out.str().find("2 of 3 pagers written.\nNext 1st capcode: 0001236\n"), std::string::npos) << out.str();
    SqliteLedger ledger(files.std_path("records") + "/" + kLedgerFileName);
    std::vector<std::pair<std::int32_t, DealingState>> rows;
    for (const Dealing& d : ledger.dealings("settings.tbl")) rows.emplace_back(*d.capcodes[0], d.state);
    EXPECT_EQ(rows, (std::vector<std::pair<std::int32_t, DealingState>>{{1234, DealingState::Passed},
                                                                         {1235, DealingState::Passed}}));
}

TEST_F(PacedBoard, AProgressLineOnlyOnATerminal) {
    const std::string file = files.write_table("settings.tbl", file_image()).toStdString();
    EXPECT_EQ(run(PendingOp::Write, {file}), 0);
    EXPECT_EQ(err.str(), "");

    std::ostringstream terminal;
    cli::Console on_terminal{out, terminal, in, true, false};
    cli::BoardCommand again{file};
    again.replace = true;  // the same pager written again
    ASSERT_EQ(cli::run_board_command(PendingOp::Write, again, maker(), on_terminal), cli::ExitStatus::Success);
    const std::string drawn = terminal.str();
    EXPECT_NE(drawn.find("\r\x1b[KWriting Now....... ["), std::string::npos);
    EXPECT_NE(drawn.find("\r\x1b[KVerifying Now..... [##############################] 100%"), std::string::npos);
    // The line is taken away before the result is printed.
    EXPECT_TRUE(drawn.ends_with("\r\x1b[K")) << drawn;
}

TEST(ProgressLine, ShowsFullAboveItsMaximum) {
    EXPECT_EQ(cli::ConsoleProgress::line("Reading Now.......", 0, 76), "Reading Now....... [                              ]   0%");
    EXPECT_EQ(cli::ConsoleProgress::line("Reading Now.......", 38, 76), "Reading Now....... [###############               ]  50%");
    EXPECT_EQ(cli::ConsoleProgress::line("Reading Now.......", 128, 76), "Reading Now....... [##############################] 100%");
}

// ------------------------------------------------------------------ the parallel-port board

TEST(LptBoard, WritesAndVerifiesOverTheParallelPort) {
    Files files;
    testing::FakeClock clock;
    testing::FakeCounter counter{10000000, 1000};
    testing::FakePump pump;
    LptBoardSim sim(clock, 0x278);
    const cli::BoardMaker maker = [&](PagerImage& working, MessageSink& messages, ProgressView& progress) {
        return board_of_parts(LinkKind::Lpt, {nullptr, nullptr, &sim, &counter, &clock, &pump}, working, messages,
                              progress);
    };
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    cli::Console console{out, err, in, false, false};
    const std::string file = files.write_table("settings.tbl", file_image()).toStdString();

    ASSERT_EQ(cli::run_board_command(PendingOp::Write, {file}, maker, console), cli::ExitStatus::Success) << err.str();
    EXPECT_EQ(PagerImage(sim.memory()), file_image());
    ASSERT_EQ(cli::run_board_command(PendingOp::Verify, {file}, maker, console), cli::ExitStatus::Success) << err.str();
    EXPECT_EQ(out.str(), "Write Success!\nVerify Success!\n");

    LptBoardSim absent(clock, 0x278);
    absent.set_fault(LptFault::Absent);
    const cli::BoardMaker no_board = [&](PagerImage& working, MessageSink& messages, ProgressView& progress) {
        return board_of_parts(LinkKind::Lpt, {nullptr, nullptr, &absent, &counter, &clock, &pump}, working, messages,
                              progress);
    };
    EXPECT_EQ(cli::run_board_command(PendingOp::Read, {files.std_path("pager.tbl")}, no_board, console),
              cli::ExitStatus::Failed);
    EXPECT_EQ(err.str(), "The Board is not responding!\n");
}

}  // namespace
}  // namespace pagerprog::test
