// Gang programming against three simulated boards on real pseudo-terminals:
// the command in-process, each board on a clock of its own that moves only
// while that board is idle (time-outs pass without waiting), and the program
// itself as a technician's script runs it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <map>
#include <regex>
#include <set>

#include <signal.h>

#include <QThread>

#include "cli/cli_test_support.h"
#include "cli/gang_command.h"
#include "image/capcode.h"
#include "image/default_image.h"
#include "image/field_map.h"
#include "image/kept_fields.h"
#include "ledger/sqlite_ledger.h"
#include "link/usb/port_list.h"
#include "records/log_reader.h"
#include "records/qt_records.h"
#include "usb/usb_test_support.h"

namespace pagerprog::test {
namespace {

constexpr std::int32_t kFirst = 1000;
constexpr std::array<const char*, 3> kNames = {"a", "b", "c"};

PagerImage file_image(int k = 0, std::int32_t first = kFirst) {
    PagerImage image = default_image();
    store_capcode(image, k, first);
    return image;
}

// One board's result line.
struct Pager {
    int round;
    std::string port;
    std::int32_t capcode;  // the rising one
    std::string said;
    bool operator==(const Pager&) const = default;
};

void PrintTo(const Pager& p, std::ostream* os) {
    *os << "round " << p.round << " " << p.port << " " << p.capcode << " " << p.said;
}

std::vector<Pager> pagers_in(const std::string& transcript, int k = 0) {
    static const std::regex round_line(R"(Round (\d+) of \d+:)");
    static const std::regex result_line(R"((.+): 1st capcode (\d+), 2nd capcode (\d+): (.*))");
    std::vector<Pager> found;
    int round = 0;
    for (const std::string& line : lines(transcript)) {
        std::smatch m;
        if (std::regex_match(line, m, round_line))
            round = std::stoi(m[1]);
        else if (std::regex_match(line, m, result_line))
            found.push_back({round, m[1], std::stoi(m[2 + k]), m[4]});
    }
    return found;
}

// The capcode k of each image a board was sent, in order.
std::vector<std::int32_t> capcodes_written(const UsbBoardSim& board, int k = 0) {
    std::vector<std::int32_t> written;
    for (const Frame& frame : board.received_frames()) {
        if (frame.size() < 15 + kImageSize || frame[10] != 'A' || frame[11] != 'S') continue;
        PagerImage image;
        for (int i = 0; i < kImageSize; ++i) image[i] = frame[static_cast<std::size_t>(15 + i)];
        written.push_back(capcode_value(image, k));
    }
    return written;
}

class Gang : public ::testing::Test {
public:
    void SetUp() override {
        std::vector<std::string> paths;
        for (const char* name : kNames) {
            plug_in(name);
            paths.push_back(path(name));
        }
        ports.set_extra_ports(paths);
    }

    std::string path(const char* name) const { return files.std_path(name); }
    UsbBoardSim& board(const char* name) { return *boards.at(path(name)); }
    // A board (again) on a new pseudo-terminal under the name `name`.
    void plug_in(const char* name) {
        boards[path(name)].reset();
        boards[path(name)] = board_on_pty(files, default_image(), UsbBoardFault::None, name);
    }
    void unplug(const char* name) { board(name).hang_up(); }

    // Each board's thread gets a clock that moves on only while its own board
    // is idle; the board `throw_once_for` names gets an exception instead, once.
    BoardTime paced_time(const std::string& port) {
        if (port == throw_once_for && throw_armed.exchange(false)) throw std::runtime_error("no clock for this board");
        auto clock = std::make_unique<VirtualClock>();
        auto pump = std::make_unique<PacedPump>(*clock);
        if (const auto it = boards.find(port); it != boards.end() && it->second) pump->watch(*it->second);
        return {std::move(clock), std::move(pump)};
    }

    cli::GangCommand command(int rounds, int k = 0, std::int32_t first = kFirst) {
        cli::GangCommand c;
        c.file = files.write_table("settings.tbl", file_image(k, first)).toStdString();
        c.rounds = rounds;
        c.auto_increase[static_cast<std::size_t>(k)] = true;
        c.records_folder = files.std_path("records");
        return c;
    }

    // Runs the command; standard output and error go into one transcript, in
    // the order written, unless `terminal` is given for the progress lines.
    int run(const cli::GangCommand& c, std::vector<Technician::Turn> turns = {}, std::ostream* terminal = nullptr) {
        Technician technician(std::move(turns));
        std::istream typed(&technician);
        cli::Console console{transcript, terminal ? *terminal : transcript, typed, terminal != nullptr, false};
        const cli::GangParts parts{ports, [this](const std::string& port) { return paced_time(port); }};
        return cli::exit_code(cli::run_gang_command(c, parts, console));
    }

    Files files;
    std::map<std::string, std::unique_ptr<UsbBoardSim>> boards;
    ExtendedPortList ports{nullptr, {}};
    std::ostringstream transcript;
    std::string throw_once_for;
    std::atomic<bool> throw_armed{false};
};

struct MidWriteFault {
    const char* name;
    UsbBoardFault fault;
    const char* said;
};

void PrintTo(const MidWriteFault& f, std::ostream* os) { *os << f.name; }

class OneBoardFails : public Gang, public ::testing::WithParamInterface<MidWriteFault> {};

TEST_P(OneBoardFails, TheOthersFinishAndItsCapcodesAreReissuedToIt) {
    const MidWriteFault& f = GetParam();
    const bool unplugged = f.fault == UsbBoardFault::HangUp;
    std::vector<Technician::Turn> turns = {
        {[&] { board("b").set_fault(f.fault); }, ""},
        {[&] { unplugged ? plug_in("b") : board("b").set_fault(UsbBoardFault::None); }, ""},
        {{}, ""}};
    ASSERT_EQ(run(command(4), std::move(turns)), 0) << transcript.str();

    const std::string a = path("a"), b = path("b"), c = path("c");
    const std::string ok = "Write Success!";
    EXPECT_EQ(pagers_in(transcript.str()),
              (std::vector<Pager>{{1, a, 1000, ok}, {1, b, 1001, ok}, {1, c, 1002, ok},
                                  {2, a, 1003, ok}, {2, b, 1004, f.said}, {2, c, 1005, ok},
                                  {3, a, 1006, ok}, {3, b, 1004, ok}, {3, c, 1007, ok},
                                  {4, a, 1008, ok}, {4, b, 1009, ok}, {4, c, 1010, ok}}))
        << transcript.str();

    // What passed is one run of consecutive capcodes, none twice.
    std::vector<std::int32_t> passed;
    for (const Pager& p : pagers_in(transcript.str()))
        if (p.said == ok) passed.push_back(p.capcode);
    std::sort(passed.begin(), passed.end());
    std::vector<std::int32_t> run_of(11);
    for (std::size_t i = 0; i < run_of.size(); ++i) run_of[i] = kFirst + static_cast<std::int32_t>(i);
    EXPECT_EQ(passed, run_of);

    // The boards were sent what the lines say, and their pagers hold the last.
    EXPECT_EQ(capcodes_written(board("a")), (std::vector<std::int32_t>{1000, 1003, 1006, 1008}));
    EXPECT_EQ(capcodes_written(board("c")), (std::vector<std::int32_t>{1002, 1005, 1007, 1010}));
    const std::vector<std::int32_t> to_b = capcodes_written(board("b"));
    const std::vector<std::int32_t> expected_b =
        unplugged ? std::vector<std::int32_t>{1004, 1009} : std::vector<std::int32_t>{1001, 1004, 1004, 1009};
    EXPECT_EQ(to_b, expected_b);
    EXPECT_EQ(capcode_value(board("b").pager(), 0), 1009);
    EXPECT_NE(transcript.str().find("Round 2: 2 of 3 pagers written.\n" + b +
                                    " keeps 1st capcode 1004 for its next round\nNext 1st capcode: 1006\n"),
              std::string::npos)
        << transcript.str();
    EXPECT_NE(transcript.str().find("11 pagers written in 4 rounds.\nNext 1st capcode: 1011\n"), std::string::npos);

    // Every pager is a line of the production log, with its port, written as
    // its board finishes (so in the order the boards finish within a round).
    std::vector<Pager> logged;
    const LogReading log = read_log_file(files.std_path("records/log.csv"));
    for (const LogRecord& record : log.records) {
        EXPECT_EQ(record.operation, "gang pager");
        EXPECT_EQ(record.table_file, "settings.tbl");
        EXPECT_EQ(record.auto_increase, (std::array<bool, 2>{true, false}));
        logged.push_back({0, record.port, record.capcodes[0].value, record.ok() ? ok : record.result});
    }
    std::vector<Pager> shown = pagers_in(transcript.str());
    for (Pager& p : shown) p.round = 0;
    const auto in_order = [](std::vector<Pager> pagers) {
        std::stable_sort(pagers.begin(), pagers.end(), [](const Pager& x, const Pager& y) {
            return std::tie(x.port, x.capcode) < std::tie(y.port, y.capcode);
        });
        return pagers;
    };
    EXPECT_EQ(in_order(logged), in_order(shown));
}

INSTANTIATE_TEST_SUITE_P(
    MidWrite, OneBoardFails,
    ::testing::Values(MidWriteFault{"Silent", UsbBoardFault::Silent, "Write error!"},
                      MidWriteFault{"WrongAcknowledge", UsbBoardFault::WrongAck, "Write error!"},
                      MidWriteFault{"VerifyMismatch", UsbBoardFault::ChangedReadByte, "Verify Error!"},
                      MidWriteFault{"UnpluggedMidWrite", UsbBoardFault::HangUp,
                                    "Write error! The Programmed Board Disconnect !"}),
    [](const auto& info) { return std::string(info.param.name); });

// An exception in one board's thread (here its clock cannot be made) fails
// that board alone: the others write their pagers, its capcode is logged and
// settled as failed and written to it in the next round.
TEST_F(Gang, AnExceptionInOneBoardsThreadFailsOnlyThatBoard) {
    throw_once_for = path("b");
    std::vector<Technician::Turn> turns = {{[&] { throw_armed = true; }, ""}, {{}, ""}};
    ASSERT_EQ(run(command(3), std::move(turns)), 0) << transcript.str();

    const std::string a = path("a"), b = path("b"), c = path("c");
    const std::string ok = "Write Success!";
    const std::string failed = "The board failed: no clock for this board The Programmed Board Disconnect !";
    EXPECT_EQ(pagers_in(transcript.str()),
              (std::vector<Pager>{{1, a, 1000, ok}, {1, b, 1001, ok}, {1, c, 1002, ok},
                                  {2, a, 1003, ok}, {2, b, 1004, failed}, {2, c, 1005, ok},
                                  {3, a, 1006, ok}, {3, b, 1004, ok}, {3, c, 1007, ok}}))
        << transcript.str();
    EXPECT_FALSE(throw_armed);
    EXPECT_EQ(capcodes_written(board("a")), (std::vector<std::int32_t>{1000, 1003, 1006}));
    EXPECT_EQ(capcodes_written(board("b")), (std::vector<std::int32_t>{1001, 1004}));
    EXPECT_EQ(capcodes_written(board("c")), (std::vector<std::int32_t>{1002, 1005, 1007}));
    EXPECT_EQ(capcode_value(board("b").pager(), 0), 1004);
    EXPECT_NE(transcript.str().find("8 pagers written in 3 rounds.\nNext 1st capcode: 1008\n"), std::string::npos)
        << transcript.str();

    std::vector<std::pair<std::int32_t, std::string>> logged_b;
    for (const LogRecord& record : read_log_file(files.std_path("records/log.csv")).records)
        if (record.port == b) logged_b.emplace_back(record.capcodes[0].value, record.result);
    EXPECT_EQ(logged_b, (std::vector<std::pair<std::int32_t, std::string>>{{1001, "ok"}, {1004, failed}, {1004, "ok"}}));

    std::vector<std::pair<std::int32_t, DealingState>> dealt_b;
    for (const Dealing& d : SqliteLedger(files.std_path("records/ledger.sqlite")).dealings(""))
        if (d.port == b) dealt_b.emplace_back(*d.capcodes[0], d.state);
    EXPECT_EQ(dealt_b, (std::vector<std::pair<std::int32_t, DealingState>>{
                           {1001, DealingState::Passed}, {1004, DealingState::Failed}, {1004, DealingState::Passed}}));
}

TEST_F(Gang, EnterWithNoBoardAnsweringWritesNothingAndKeepsTheCapcodes) {
    std::vector<Technician::Turn> turns = {{[&] {
                                                for (const char* name : kNames) unplug(name);
                                            },
                                            ""},
                                           {[&] {
                                                for (const char* name : kNames) plug_in(name);
                                            },
                                            ""}};
    ASSERT_EQ(run(command(3), std::move(turns)), 0) << transcript.str();
    EXPECT_NE(transcript.str().find("Round 2 of 3:\nThe Programmed Board is not responding!\nRound 3 of 3:\n"),
              std::string::npos)
        << transcript.str();
    std::vector<std::int32_t> third;
    for (const Pager& p : pagers_in(transcript.str()))
        if (p.round == 3) third.push_back(p.capcode);
    EXPECT_EQ(third, (std::vector<std::int32_t>{1003, 1004, 1005}));
}

TEST_F(Gang, NoBoardAtTheStartIsTheSingleWritesNoBoard) {
    for (const char* name : kNames) unplug(name);
    EXPECT_EQ(run(command(2)), 3);
    EXPECT_EQ(transcript.str(), "The Programmed Board is not responding!\n");
}

class CapcodeLimit : public Gang, public ::testing::WithParamInterface<int> {};

// The largest capcode goes into one pager only: the board after it gets
// none, with the single write's warning, and the run says it stopped short.
TEST_P(CapcodeLimit, IsDealtOnceAndStopsTheSeriesInTheMiddleOfARound) {
    const int k = GetParam();
    ASSERT_EQ(run(command(2, k, 2097150)), 1) << transcript.str();
    const std::string ok = "Write Success!";
    EXPECT_EQ(pagers_in(transcript.str(), k),
              (std::vector<Pager>{{1, path("a"), 2097150, ok}, {1, path("b"), 2097151, ok}}));
    const std::string warning = capcode_limit_warning(k) + "\n";
    EXPECT_NE(transcript.str().find("Round 1 of 2:\n" + warning), std::string::npos) << transcript.str();
    EXPECT_EQ(transcript.str().find("Round 2"), std::string::npos) << "no round after the last capcode";
    EXPECT_TRUE(capcodes_written(board("c")).empty());
}

INSTANTIATE_TEST_SUITE_P(FirstAndSecond, CapcodeLimit, ::testing::Values(0, 1));

TEST_F(Gang, OneProgressLinePerBoardOnATerminal) {
    board("b").set_programming_ms(600);
    std::ostringstream terminal;
    ASSERT_EQ(run(command(1), {}, &terminal), 0) << transcript.str();
    const std::string drawn = terminal.str();
    // Three lines redrawn in place: back up two, erase, draw.
    EXPECT_NE(drawn.find("\x1b[2A\r\x1b[J"), std::string::npos);
    EXPECT_NE(drawn.find(path("b") + "  Writing Now....... ["), std::string::npos) << drawn;
    for (const char* name : {"a", "c"})
        EXPECT_NE(drawn.find(path(name) + "  Verifying Now..... ["), std::string::npos) << drawn;
    EXPECT_TRUE(drawn.ends_with("\x1b[2A\r\x1b[J")) << drawn;
    // The results carry no drawing.
    EXPECT_EQ(transcript.str().find('\x1b'), std::string::npos);
}

TEST_F(Gang, ContinueGoesOnAfterTheHighestCapcodeTheLogShows) {
    // The last board fails its first pager and writes it in the next round,
    // so the series' last log line is not its highest capcode.
    board("c").set_fault(UsbBoardFault::WrongAck);
    ASSERT_EQ(run(command(2), {{[&] { board("c").set_fault(UsbBoardFault::None); }, ""}}), 0) << transcript.str();
    transcript.str("");

    cli::GangCommand again = command(1, 0, 1);
    again.continue_series = true;
    ASSERT_EQ(run(again), 0) << transcript.str();
    std::vector<std::int32_t> dealt;
    for (const Pager& p : pagers_in(transcript.str())) dealt.push_back(p.capcode);
    EXPECT_EQ(dealt, (std::vector<std::int32_t>{1005, 1006, 1007}));
}

TEST_F(Gang, ContinueFirstWritesWhatTheLastRunLeftUnwritten) {
    board("b").set_fault(UsbBoardFault::WrongAck);
    ASSERT_EQ(run(command(1)), 3) << transcript.str();
    board("b").set_fault(UsbBoardFault::None);
    transcript.str("");

    cli::GangCommand again = command(1, 0, 1);
    again.continue_series = true;
    ASSERT_EQ(run(again), 0) << transcript.str();
    EXPECT_TRUE(transcript.str().starts_with("Continuing the series of settings.tbl:\n"
                                             "1st capcode 1001 still to be written\nNext 1st capcode: 1003\n"))
        << transcript.str();
    std::vector<std::int32_t> dealt;
    for (const Pager& p : pagers_in(transcript.str())) dealt.push_back(p.capcode);
    EXPECT_EQ(dealt, (std::vector<std::int32_t>{1001, 1003, 1004}));
}

TEST_F(Gang, ContinueWithoutASeriesInTheLogWritesNothing) {
    cli::GangCommand c = command(1);
    c.continue_series = true;
    EXPECT_EQ(run(c), 1);
    EXPECT_NE(transcript.str().find("holds no series settings.tbl"), std::string::npos) << transcript.str();
    EXPECT_TRUE(capcodes_written(board("a")).empty());
}

// A board under its by-id link and under its device name is one board: it
// gets one pager a round, never two writes side by side.
TEST_F(Gang, OneBoardUnderTwoNamesIsWrittenOnce) {
    const std::string by_id = files.std_path("usb-Tessaloran-if00");
    ASSERT_EQ(::symlink(path("a").c_str(), by_id.c_str()), 0);
    ports.set_extra_ports({by_id, path("a"), path("b")});
    EXPECT_EQ(run(command(1)), 0) << transcript.str();
    const std::vector<std::int32_t> a = capcodes_written(board("a"));
    const std::vector<std::int32_t> b = capcodes_written(board("b"));
    ASSERT_EQ(a.size(), 1u) << "one write on the board named twice";
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(std::min(a[0], b[0]), kFirst);
    EXPECT_EQ(std::max(a[0], b[0]), kFirst + 1);
    EXPECT_NE(transcript.str().find("Round 1: 2 of 2 pagers written."), std::string::npos) << transcript.str();
}

// ------------------------------------------------------------------ the program

TEST_F(Gang, TheProgramWritesEveryBoardAndSaysWhatFailed) {
    board("b").set_fault(UsbBoardFault::WrongAck);
    const QString file = files.write_table("settings.tbl", file_image());
    const QString list = QString::fromStdString(path("a") + "," + path("b") + "," + path("c"));
    qputenv(kRecordsEnvironment, files.path("records").toUtf8());
    const ProgramRun gang = run_program({"gang", file, "--ports", list, "--auto-increase", "1"});
    qunsetenv(kRecordsEnvironment);
    EXPECT_EQ(gang.status, 3);
    const std::string second = std::to_string(capcode_value(file_image(), 1));
    EXPECT_EQ(lines(gang.out), (std::vector<std::string>{
                                   "Round 1 of 1:",
                                   path("a") + ": 1st capcode 1000, 2nd capcode " + second + ": Write Success!",
                                   path("c") + ": 1st capcode 1002, 2nd capcode " + second + ": Write Success!",
                                   "Round 1: 2 of 3 pagers written.",
                                   path("b") + " keeps 1st capcode 1001 for its next round",
                                   "Next 1st capcode: 1003"}));
    EXPECT_EQ(gang.err, path("b") + ": 1st capcode 1001, 2nd capcode " + second + ": Write error!\n");
    EXPECT_EQ(capcode_value(board("c").pager(), 0), 1002);
    EXPECT_EQ(read_log_file(files.std_path("records/log.csv")).records.size(), 3u);
}

// ------------------------------------------------------------------ the ledger
// The ways a series could give one capcode to two pagers, each tried as a
// technician would, judged from what the boards were sent.

// The capcodes of every write the boards completed, each pager once.
std::multiset<std::int32_t> every_pager(Gang& gang) {
    std::multiset<std::int32_t> all;
    for (const char* name : kNames)
        for (std::int32_t capcode : capcodes_written(gang.board(name))) all.insert(capcode);
    return all;
}

bool no_capcode_twice(const std::multiset<std::int32_t>& pagers) {
    return std::adjacent_find(pagers.begin(), pagers.end()) == pagers.end();
}

// The program started, not waited for: for runs at once and for Ctrl-C.
class StartedProgram {
public:
    StartedProgram(const QStringList& arguments, const QByteArray& typed = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(PAGERPROG_CLI_EXE), arguments);
        EXPECT_TRUE(process_.waitForStarted());
        process_.write(typed);
        process_.closeWriteChannel();
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    ProgramRun finish() {
        EXPECT_TRUE(process_.waitForFinished(120000));
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                process_.readAllStandardOutput().toStdString(), process_.readAllStandardError().toStdString()};
    }

private:
    QProcess process_;
};

std::vector<Dealing> ledger_of(const Gang& gang) {
    return SqliteLedger(gang.files.std_path("records") + "/ledger.sqlite").dealings("");
}

int count_in(const std::vector<Dealing>& dealings, DealingState state) {
    return static_cast<int>(std::count_if(dealings.begin(), dealings.end(), [&](const Dealing& d) { return d.state == state; }));
}

// 1. The last board fails its verify; --continue must not deal the capcodes
//    after it to pagers that already hold them.
TEST_F(Gang, ContinuingAfterTheLastBoardFailedItsVerifyDealsNoCapcodeTwice) {
    board("c").set_fault(UsbBoardFault::ChangedReadByte);
    ASSERT_EQ(run(command(1)), 1) << transcript.str();
    board("c").set_fault(UsbBoardFault::None);
    cli::GangCommand again = command(1, 0, 1);
    again.continue_series = true;
    ASSERT_EQ(run(again), 0) << transcript.str();
    EXPECT_EQ(capcodes_written(board("a")), (std::vector<std::int32_t>{1000, 1002}));
    EXPECT_EQ(capcodes_written(board("b")), (std::vector<std::int32_t>{1001, 1003}));
    EXPECT_EQ(capcodes_written(board("c")), (std::vector<std::int32_t>{1002, 1004})) << "1002 first failed there";
    const std::vector<Dealing> dealt = ledger_of(*this);
    EXPECT_EQ(count_in(dealt, DealingState::Passed), 5);
    EXPECT_EQ(count_in(dealt, DealingState::Failed), 1);
}

// 2. A gang's log ends on a lower capcode than its highest; a single write
//    continuing the series goes on after the highest.
TEST_F(Gang, AWriteContinuingAGangsSeriesGoesOnAfterItsHighestCapcode) {
    board("c").set_fault(UsbBoardFault::WrongAck);
    ASSERT_EQ(run(command(2), {{[&] { board("c").set_fault(UsbBoardFault::None); }, ""}}), 0) << transcript.str();
    const QString file = QString::fromStdString(command(1).file);
    const ProgramRun write = run_program({"write", file, "--continue", "--count", "2", "--port",
                                          QString::fromStdString(path("a")), "--records", files.path("records")},
                                         "\n");
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_NE(write.out.find("Continuing the series of settings.tbl: 1st capcode 0001005"), std::string::npos) << write.out;
    const std::vector<std::int32_t> to_a = capcodes_written(board("a"));
    EXPECT_EQ(std::vector<std::int32_t>(to_a.end() - 2, to_a.end()), (std::vector<std::int32_t>{1005, 1006}));
    std::multiset<std::int32_t> pagers = every_pager(*this);
    pagers.erase(pagers.find(1002));  // c's failed write of round 1, written again in round 2
    EXPECT_TRUE(no_capcode_twice(pagers));
}

// 3. Ctrl-C in the middle of a round: the boards finish and their pagers are
//    settled; a kill leaves them unsettled, named on the next run's first
//    line and never dealt again.
TEST_F(Gang, CtrlCFinishesTheRoundAndAKillLeavesItsCapcodesHeld) {
    const QString file = QString::fromStdString(command(1).file);
    const QString ports = QString::fromStdString(path("a") + "," + path("b") + "," + path("c"));
    const QStringList gang = {"gang", file, "--ports", ports, "--auto-increase", "1", "--rounds", "3",
                              "--records", files.path("records")};
    board("b").set_programming_ms(1500);
    StartedProgram interrupted(gang, "\n\n");
    while (capcodes_written(board("b")).empty()) QThread::msleep(20);
    interrupted.signal(SIGINT);
    const ProgramRun stopped = interrupted.finish();
    EXPECT_EQ(stopped.status, -1) << "ended by the signal, after settling: " << stopped.err;
    EXPECT_NE(stopped.out.find("Round 1: 3 of 3 pagers written."), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find("Round 2"), std::string::npos) << stopped.out;
    std::vector<Dealing> dealt = ledger_of(*this);
    EXPECT_EQ(count_in(dealt, DealingState::Passed), 3);
    EXPECT_EQ(count_in(dealt, DealingState::Reserved), 0);

    StartedProgram killed(QStringList(gang) << "--continue", "\n\n");
    while (capcodes_written(board("b")).size() < 2) QThread::msleep(20);
    killed.signal(SIGKILL);
    killed.finish();
    for (const char* name : {"a", "b", "c"}) board(name).forget_exclusive_use();
    // As on the bench: a board finishes the write it was given before the
    // next program asks it anything; b's pager takes 1.5 s.
    for (int i = 0; i < 300 && !std::all_of(std::begin(kNames), std::end(kNames),
                                            [&](const char* name) { return board(name).quiet(); });
         ++i)
        QThread::msleep(10);
    dealt = ledger_of(*this);
    EXPECT_EQ(count_in(dealt, DealingState::Reserved), 3) << "killed in the middle: 1003, 1004 and 1005 unsettled";

    board("b").set_programming_ms(0);
    const std::size_t before = every_pager(*this).size();
    const ProgramRun next = run_program(QStringList(gang) << "--continue" << "--rounds" << "1");
    EXPECT_TRUE(next.err.starts_with("capcodes 1003, 1004 and 1005 of series settings.tbl were reserved and never "
                                     "settled: check those pagers; pagerprog-cli ledger settle\n"))
        << next.err;
    EXPECT_EQ(capcodes_written(board("a")).back(), 1006) << "after the unsettled ones\n" << next.out << next.err;
    EXPECT_GT(every_pager(*this).size(), before) << next.status;
    EXPECT_TRUE(no_capcode_twice(every_pager(*this)));

    // Settled by hand after reading the pager back: the series says so.
    const ProgramRun settled = run_program({"ledger", "settle", "--series", "settings.tbl", "--capcode", "1004", "--as",
                                            "failed", "--records", files.path("records")});
    EXPECT_EQ(settled.status, 0) << settled.err;
    const ProgramRun shown = run_program({"ledger", "--records", files.path("records")});
    const std::vector<Dealing> now = ledger_of(*this);
    const std::string counts = std::to_string(count_in(now, DealingState::Passed)) + " passed";
    EXPECT_EQ(shown.out, "Series settings.tbl: next 1st capcode " + std::to_string(*now.back().capcodes[0] + 1) +
                         "; " + counts + ", 1 failed, 2 unsettled\n"
                         "  unsettled: 1st capcode 1003 on " + station_name() + " " + path("a") + " since " +
                         dealt[3].reserved_at + "\n"
                         "  unsettled: 1st capcode 1005 on " + station_name() + " " + path("c") + " since " +
                         dealt[5].reserved_at + "\n")
        << shown.out;
}

// 4. A gang and a single write series on one records folder at once.
TEST_F(Gang, AGangAndAWriteAtOnceNeverDealOneCapcodeTwice) {
    const QString file = QString::fromStdString(command(1).file);
    const QString records = files.path("records");
    ASSERT_EQ(run(command(1)), 0) << transcript.str();
    StartedProgram gang({"gang", file, "--ports", QString::fromStdString(path("a") + "," + path("b")), "--continue",
                         "--rounds", "3", "--records", records},
                        "\n\n");
    StartedProgram write({"write", file, "--continue", "--count", "4", "--port", QString::fromStdString(path("c")),
                          "--records", records},
                         "\n\n\n");
    const ProgramRun g = gang.finish();
    const ProgramRun w = write.finish();
    EXPECT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(w.status, 0) << w.err;
    const std::multiset<std::int32_t> pagers = every_pager(*this);
    EXPECT_EQ(pagers.size(), 3u + 6u + 4u);
    EXPECT_TRUE(no_capcode_twice(pagers));
}

// 5 and the largest capcode: a series continued at 2097151 writes it once and stops.
TEST_F(Gang, ContinuingASeriesWhoseNextCapcodeIsTheLargestWritesItOnce) {
    const cli::GangCommand first = command(1, 0, 2097148);
    ASSERT_EQ(run(first), 0) << transcript.str();
    const ProgramRun write = run_program({"write", QString::fromStdString(first.file), "--continue", "--count", "3",
                                          "--port", QString::fromStdString(path("c")), "--records", files.path("records")},
                                         "\n\n");
    EXPECT_EQ(write.status, 1) << write.err;
    EXPECT_EQ(capcodes_written(board("c")), (std::vector<std::int32_t>{2097150, 2097151}));
    EXPECT_NE(write.err.find(capcode_limit_warning(0)), std::string::npos) << write.err;
    EXPECT_NE(write.out.find("1 of 3 pagers written."), std::string::npos) << write.out << write.err;
}

// A board that keeps its failed capcodes while a gone board's wait: each
// goes into a pager, none is lost.
TEST_F(Gang, KeptCapcodesAreWrittenWhileAGoneBoardsAreTakenOver) {
    board("a").set_fault(UsbBoardFault::WrongAck);
    board("b").set_fault(UsbBoardFault::WrongAck);
    ASSERT_EQ(run(command(2), {{[&] {
                                    board("a").set_fault(UsbBoardFault::None);
                                    unplug("b");
                                },
                                ""}}),
              0)
        << transcript.str();
    EXPECT_EQ(capcodes_written(board("a")), (std::vector<std::int32_t>{1000, 1000})) << "a keeps its own";
    EXPECT_EQ(capcodes_written(board("c")), (std::vector<std::int32_t>{1002, 1001})) << "c takes the gone board's";
    const std::vector<Dealing> dealt = ledger_of(*this);
    EXPECT_EQ(count_in(dealt, DealingState::Passed), 3);
}

// A run that would deal capcodes the series has dealt is refused without
// --continue, naming the next free capcode; --scan keeps each pager's serial.
TEST_F(Gang, DealingAgainIsRefusedAndScannedSerialsAreFound) {
    const QString file = QString::fromStdString(command(1).file);
    const QString records = files.path("records");
    const QString ports = QString::fromStdString(path("a") + "," + path("b"));
    const ProgramRun scanned = run_program({"gang", file, "--ports", ports, "--auto-increase", "1", "--scan",
                                            "--records", records},
                                           "SN-100\nSN-101\n");
    EXPECT_EQ(scanned.status, 0) << scanned.err;
    const ProgramRun again = run_program({"gang", file, "--ports", ports, "--auto-increase", "1", "--records", records});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "pagerprog-cli: capcode 1000 of series settings.tbl was dealt already; the next free capcode "
                         "is 1002: add --continue to go on from there, or --force to deal it again\n");
    const ProgramRun found = run_program({"ledger", "--find", "SN-101", "--records", records});
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.out.find("settings.tbl  1st capcode 1001  passed"), std::string::npos) << found.out;
    const ProgramRun reused = run_program({"gang", file, "--ports", ports, "--continue", "--scan", "--records", records},
                                          "SN-100\nSN-102\n");
    EXPECT_NE(reused.err.find(path("a") + ": serial SN-100 is already in series settings.tbl with capcode 1000"),
              std::string::npos)
        << reused.err;
    EXPECT_EQ(capcodes_written(board("b")).back(), 1002);
}

// ------------------------------------------------------------------ update --ports

// A pager of the fleet: its own capcodes 1 and 2 (the 2nd enabled or not)
// and password, on the default channel.
PagerImage fleet_pager(std::int32_t first, std::int32_t second, bool second_on, std::uint8_t password) {
    PagerImage image = default_image();
    store_capcode(image, 0, first);
    store_capcode(image, 1, second);
    image[capcode_base(0)] |= 0x80;
    if (second_on) image[capcode_base(1)] |= 0x80;
    for (int i = 0; i < 4; ++i) image[0x04 + i] = static_cast<std::uint8_t>(password + i % 2);
    return image;
}

// What `pager` is to hold after its update from `template_image`: the
// template's bytes with the pager's capcodes, enable flags and password.
PagerImage updated_pager(const PagerImage& template_image, const PagerImage& pager) {
    PagerImage expected = template_image;
    for (const char* kept : {"capcode1", "capcode1_enable", "capcode2", "capcode2_enable", "capcode3",
                             "capcode3_enable", "capcode4", "capcode4_enable", "password"})
        copy_field(expected, pager, *find_field(kept));
    return expected;
}

// A fleet on three boards moved to another channel by one template: each
// board's pager is read and written with the template and its own fields
// at once. One pager's kept capcode is held on the new channel by another
// pager: it is set aside untouched, said with its board's port, while the
// others go on; one board fails its verify.
TEST_F(Gang, AnUpdateOnEveryBoardKeepsEachPagersOwnAndSetsAsideOnlyTheRefusedOne) {
    const QString records = files.path("records");
    // The pagers are set up by the command line in this process: a program
    // started while the boards' threads run would leave a thread checker
    // unable to follow the gang's own threads afterwards.
    const auto write = [&](const char* board_name, const QString& file) {
        InProcess run;
        ASSERT_EQ(run.run({"write", "--port", QString::fromStdString(path(board_name)), file, "--records", records}), 0)
            << run.err.str();
    };
    const auto on_far_channel = [&](const QString& file) {
        InProcess run;
        ASSERT_EQ(run.run({"set", file, "--band", "0", "--frequency", "93101250"}), 0) << run.err.str();
    };
    // Another pager holds 3234 on 931.0125 MHz, the template's channel.
    const QString far_pager = files.write_table("far-pager.tbl", fleet_pager(3234, 9000, true, 9));
    on_far_channel(far_pager);
    write("c", far_pager);
    board("c").attach_new_pager();
    // The fleet, each pager on the default channel.
    const PagerImage a = fleet_pager(1234, 5000, true, 1);
    const PagerImage b = fleet_pager(2234, 6000, false, 3);
    const PagerImage c = fleet_pager(3234, 7000, true, 5);
    write("a", files.write_table("a.tbl", a));
    write("b", files.write_table("b.tbl", b));
    write("c", files.write_table("c.tbl", c));

    PagerImage template_image = fleet_pager(777, 888, true, 7);
    template_image[0x26] = 0x5A;  // the template's phrase code is written
    const QString template_file = files.write_table("fleet.tbl", template_image);
    on_far_channel(template_file);
    template_image = Files::image_of(files.read("fleet.tbl"));
    const std::size_t written_to_c = images_written(board("c")).size();
    // Every read of b's board changes one byte: the read of its pager (in a
    // field the template replaces) and the verify after the write.
    board("b").set_fault(UsbBoardFault::ChangedReadByte);

    cli::GangCommand update;
    update.file = template_file.toStdString();
    update.records_folder = records.toStdString();
    update.update_keeps = always_kept_fields();
    std::ostringstream out, err;
    std::istringstream typed;
    cli::Console console{out, err, typed, false, false};
    const cli::GangParts parts{ports, [this](const std::string& port) { return paced_time(port); }};
    EXPECT_EQ(cli::run_gang_command(update, parts, console), cli::ExitStatus::Refused) << err.str();

    // What the boards were sent and their pagers hold.
    EXPECT_EQ(images_written(board("a")).back(), updated_pager(template_image, a));
    EXPECT_EQ(board("a").pager(), updated_pager(template_image, a));
    EXPECT_EQ(images_written(board("b")).back(), updated_pager(template_image, b));
    EXPECT_EQ(board("b").pager(), updated_pager(template_image, b));
    EXPECT_EQ(images_written(board("c")).size(), written_to_c) << "no write reached the refused pager";
    EXPECT_EQ(board("c").pager(), c);

    EXPECT_EQ(lines(out.str()), (std::vector<std::string>{"Round 1 of 1:",
                                                          path("a") + ": 1st capcode 1234, 2nd capcode 5000: Write Success!",
                                                          "Round 1: 1 of 2 pagers written."}));
    const std::vector<std::string> said = lines(err.str());
    ASSERT_EQ(said.size(), 4u) << err.str();
    EXPECT_TRUE(said[0].starts_with(path("a") + ": ")) << said[0];
    EXPECT_TRUE(said[0].ends_with(" is marked superseded by this pager's update")) << said[0];
    EXPECT_TRUE(said[1].starts_with(path("b") + ": ")) << said[1];
    EXPECT_TRUE(said[1].ends_with(" is marked superseded by this pager's update")) << said[1];
    EXPECT_TRUE(said[2].starts_with(path("c") + ": capcode 3234 is held on 931.012500 MHz")) << said[2];
    EXPECT_TRUE(said[2].ends_with(": this pager is not updated, its kept capcodes would share that channel")) << said[2];
    EXPECT_EQ(said[3], path("b") + ": 1st capcode 2234, 2nd capcode 6000: Verify Error!");

    // The ledger: each updated pager on the template's channel, its earlier
    // entry superseded; the refused pager keeps its own.
    const std::vector<Dealing> dealt = ledger_of(*this);
    ASSERT_EQ(dealt.size(), 6u);
    const Dealing &far = dealt[0], &old_a = dealt[1], &old_b = dealt[2], &old_c = dealt[3];
    EXPECT_EQ(far.state, DealingState::Passed);
    EXPECT_EQ(old_a.state, DealingState::Superseded);
    EXPECT_EQ(old_b.state, DealingState::Superseded);
    EXPECT_EQ(old_c.state, DealingState::Passed);
    EXPECT_NE(old_c.channel, far.channel);
    const std::vector<std::tuple<std::string, DealingState, std::int32_t>> updates = {
        {path("a"), DealingState::Passed, 1234}, {path("b"), DealingState::Failed, 2234}};
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const Dealing& d = dealt[4 + i];
        EXPECT_EQ(d.kind, DealingKind::Update);
        EXPECT_EQ(std::tie(d.port, d.state, d.addresses[0].capcode), updates[i]);
        EXPECT_EQ(d.channel, far.channel);
        EXPECT_EQ(d.series, "fleet.tbl");
        EXPECT_EQ(d.addresses, (i == 0 ? old_a : old_b).addresses);
    }

    // Every read is logged with its backup, as `update` logs its own; then
    // each pager written.
    PagerImage b_as_read = b;
    b_as_read[0x26] ^= 0x01;  // the middle byte of the reply
    const std::array<PagerImage, 3> read = {a, b_as_read, c};
    std::vector<LogRecord> log = read_log_file(files.std_path("records/log.csv")).records;
    ASSERT_EQ(log.size(), 4u + 5u);
    log.erase(log.begin(), log.begin() + 4);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].operation, "read");
        EXPECT_EQ(log[i].port, path(kNames[i]));
        EXPECT_EQ(log[i].result, "ok");
        EXPECT_EQ(log[i].table_file, "fleet.tbl");
        ASSERT_TRUE(log[i].report.starts_with("backup ")) << log[i].report;
        EXPECT_EQ(Files::image_of(files.read(("records/backups/" + log[i].report.substr(7)).c_str())), read[i]);
    }
    std::map<std::string, std::string> written;
    for (std::size_t i = 3; i < log.size(); ++i) {
        EXPECT_EQ(log[i].operation, "gang pager");
        written[log[i].port] = log[i].result;
    }
    EXPECT_EQ(written, (std::map<std::string, std::string>{{path("a"), "ok"}, {path("b"), "Verify Error!"}}));
}

TEST(GangUsage, AnUpdatesBoardsAreTakenTogether) {
    Files files;
    const QString file = files.write_table("settings.tbl", file_image());
    const std::vector<std::pair<QStringList, std::string>> refused = {
        {{"--ports", "x,y", "--count", "2"}, "--count is for one board, not with --ports"},
        {{"--ports", "x,y", "--port", "x"}, "--port is for one board, not with --ports"},
        {{"--rounds", "2"}, "--rounds is for --ports; one board takes --count"},
        {{"--ports", "x", "--rounds", "0"}, "--rounds takes a whole number of rounds, 1 or more"},
        {{"--ports", "x", "--keep", "colour"}, "--keep: no field is named colour"}};
    for (const auto& [options, why] : refused) {
        InProcess cli;
        EXPECT_EQ(cli.run(QStringList{"update", file} + options), 2) << why;
        EXPECT_NE(cli.err.str().find(why), std::string::npos) << cli.err.str();
    }
}

TEST(GangUsage, RoundsAreChecked) {
    Files files;
    const QString file = files.write_table("settings.tbl", file_image());
    for (const char* rounds : {"0", "many"}) {
        InProcess cli;
        EXPECT_EQ(cli.run({"gang", file, "--ports", files.path("nothing"), "--rounds", rounds}), 2) << rounds;
        EXPECT_NE(cli.err.str().find("--rounds takes a whole number of rounds, 1 or more"), std::string::npos);
    }
}

TEST(GangUsage, TheParallelPortBuildHasNoGangMode) {
    Files files;
    cli::GangCommand command;
    command.file = files.write_table("settings.tbl", file_image()).toStdString();
    std::ostringstream out, err;
    std::istringstream in;
    cli::Console console{out, err, in, false, false};
    EXPECT_EQ(cli::run_gang(command, console, LinkKind::Lpt), cli::ExitStatus::Usage);
    EXPECT_EQ(err.str(),
              "pagerprog-cli: this is the parallel-port build: it has no gang mode (gang programming needs USB boards)\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace pagerprog::test
