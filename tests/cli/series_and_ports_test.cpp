// The command line at the bench: a board unplugged and plugged back in during
// a series, an answer at the prompt that never ends, and ports the system
// refuses to open, each named with the reason.

#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFile>

#include <functional>
#include <streambuf>

#include "cli/commands.h"
#include "cli_test_support.h"
#include "image/default_image.h"
#include "link/qt_event_pump.h"
#include "link/steady_clock.h"
#include "link/usb/port_list.h"
#include "link/usb/port_trouble.h"
#include "link/usb/qt_serial_port.h"

extern char** environ;

namespace pagerprog::test {
namespace {

// Typed at the prompt: `line`, after `before` has run (the technician's hands).
class TypedAfter final : public std::streambuf {
public:
    TypedAfter(std::function<void()> before, std::string line) : before_(std::move(before)), line_(std::move(line)) {}

protected:
    int_type underflow() override {
        if (served_) return traits_type::eof();
        served_ = true;
        before_();
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(line_[0]);
    }

private:
    std::function<void()> before_;
    std::string line_;
    bool served_ = false;
};

PagerImage frames_image(const Frame& frame) {
    PagerImage image;
    for (int i = 0; i < kImageSize; ++i) image[i] = frame[static_cast<std::size_t>(15 + i)];
    return image;
}

TEST(Series, ABoardPluggedBackInIsFoundBeforeThePagerIsTriedAgain) {
    Files files;
    // The first write loses the board half-way (the cable pulled out).
    std::unique_ptr<UsbBoardSim> board = board_on_pty(files, default_image(), UsbBoardFault::HangUp);
    std::unique_ptr<UsbBoardSim> plugged_back;
    TypedAfter technician(
        [&] {
            board->hang_up();
            plugged_back = board_on_pty(files, default_image());
        },
        "\n");
    std::istream typed(&technician);
    std::ostringstream out;
    std::ostringstream err;
    cli::Console at_bench{out, err, typed, false, false};

    SteadyClock clock;
    QtEventPump pump;
    QtSerialPort serial;
    ExtendedPortList ports{nullptr, {files.std_path("board")}};
    const cli::BoardMaker maker = [&](PagerImage& working, MessageSink& messages, ProgressView& progress) {
        return board_of_parts(LinkKind::Usb, {&serial, &ports, nullptr, nullptr, &clock, &pump}, working, messages,
                              progress);
    };
    const std::string file = files.write_table("settings.tbl", default_image()).toStdString();
    // The series ends with the input, after the one pager written.
    ASSERT_EQ(cli::run_board_command(PendingOp::Write, {file, 2, {}}, maker, at_bench), cli::ExitStatus::Success)
        << err.str();
    EXPECT_EQ(err.str(), "Write error!\n");
    ASSERT_NE(plugged_back, nullptr);
    const std::vector<Frame> frames = plugged_back->received_frames();
    ASSERT_EQ(frames.size(), 3u);  // the search, the write, the read-back
    EXPECT_EQ(std::string(frames[0].begin() + 10, frames[0].begin() + 12), "5R");
    EXPECT_EQ(frames_image(frames[1]), default_image());
    EXPECT_EQ(lines(out.str()),
              (std::vector<std::string>{"Pager 1 of 2:", "Pager 1 of 2:", "Write Success!", "1 of 2 pagers written."}));
}

// Runs `script` under sh with `arguments` as $0, $1...; the largest memory
// the shell and its children held, in kilobytes, or -1.
long peak_kilobytes_of(const std::string& script, std::vector<std::string> arguments) {
    std::vector<std::string> all{"sh", "-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

TEST(Series, AnAnswerWithoutEndDoesNotGrowTheProgram) {
    Files files;
    const std::string file = files.write_table("settings.tbl", default_image()).toStdString();
    // The same series answered with an empty line and with 100 MB typed at
    // the prompt before the Enter: a program that kept the answer would peak
    // that much higher. Measured against itself, the sanitized program's own
    // size (which grows with what it links) does not count.
    const auto peak_with_answer = [&](const std::string& answer, UsbBoardSim& board) {
        return peak_kilobytes_of("{ " + answer + " echo; } | ASAN_OPTIONS=detect_leaks=0 \"$0\" write --port \"$1\" "
                                 "\"$2\" --count 2 --force >/dev/null",
                                 {PAGERPROG_CLI_EXE, board.port_path(), file});
    };
    Files quiet_files;
    const std::unique_ptr<UsbBoardSim> quiet_board = board_on_pty(quiet_files, default_image());
    const long baseline = peak_with_answer("", *quiet_board);
    const std::unique_ptr<UsbBoardSim> board = board_on_pty(files, default_image());
    const long peak = peak_with_answer("head -c 100000000 /dev/zero | tr '\\0' y;", *board);
    ASSERT_GT(baseline, 0);
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - baseline, 40 * 1024) << "peak " << peak << " kB against " << baseline << " kB";
    EXPECT_EQ(board->received_frames().size(), 5u);  // the search, then each pager's write and read-back
}

TEST(Prompt, KeepsTheStartOfALongAnswerAndTheLinesAfterIt) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(std::string(1000, 'q') + "\nq\n");
    cli::Console console{out, err, in, false, false};
    EXPECT_TRUE(console.wait_for_enter(""));
    EXPECT_FALSE(console.wait_for_enter(""));  // the next line is read whole
}

// ------------------------------------------------------------------ ports the system refuses

// A pseudo-terminal without a board on it, for the device node alone.
class LonePty {
public:
    LonePty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) path_ = ::ptsname(master_);
    }
    ~LonePty() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    const std::string& path() const { return path_; }
    // Another program holds the port, as a terminal program does.
    bool hold_exclusively() {
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        return slave_ >= 0 && ::ioctl(slave_, TIOCEXCL) == 0;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

struct Refusal {
    const char* name;
    bool in_group;  // the user is a member of the device's group
    bool held;      // another program holds the device
    const char* why;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedPort : public ::testing::TestWithParam<Refusal> {};

// The program run as an ordinary user (nobody), the device in the dialout group.
TEST_P(RefusedPort, IsNamedWithItsReasonAfterTheWindowsWords) {
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() != 0 || dialout == nullptr || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root, the dialout group and setpriv to act as an ordinary user";
    const Refusal& r = GetParam();
    LonePty pty;
    ASSERT_FALSE(pty.path().empty());
    ASSERT_EQ(::chown(pty.path().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(pty.path().c_str(), 0660), 0);
    if (r.held) {
        ASSERT_TRUE(pty.hold_exclusively());
    }

    Files files;
    const QString file = files.write_table("settings.tbl", default_image());
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(file).absolutePath(), QFile::ReadOwner | QFile::WriteOwner |
                                                                         QFile::ExeOwner | QFile::ReadOther |
                                                                         QFile::ExeOther));
    QStringList as_user{"--reuid=65534", "--regid=65534"};
    as_user << (r.in_group ? "--groups=" + QString::number(dialout->gr_gid) : QString("--clear-groups"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start("/usr/bin/setpriv", as_user + QStringList{PAGERPROG_CLI_EXE, "verify", "--port",
                                                            QString::fromStdString(pty.path()), file});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "The Programmed Board is not responding!\n" + pty.path() + ": " + r.why + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusedPort,
    ::testing::Values(Refusal{"NoRights", false, false, "permission denied: add your user to the dialout group"},
                      Refusal{"HeldByAnotherProgram", true, true, "busy: another program is using it"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortTroubleText, SaysWhatToDo) {
    using C = OpenFailure::Cause;
    EXPECT_EQ(port_trouble_text({"/dev/ttyUSB0", {C::PermissionDenied, "dialout"}}),
              "/dev/ttyUSB0: permission denied: add your user to the dialout group");
    EXPECT_EQ(port_trouble_text({"/dev/ttyUSB0", {C::PermissionDenied, ""}}), "/dev/ttyUSB0: permission denied");
    EXPECT_EQ(port_trouble_text({"COM3", {C::Busy, ""}}), "COM3: busy: another program is using it");
    EXPECT_EQ(port_trouble_text({"/dev/ttyUSB9", {C::NoSuchDevice, ""}}), "/dev/ttyUSB9: no such device");
    EXPECT_EQ(port_trouble_text({"/dev/ttyUSB0", {C::Unknown, ""}}), "");
}

}  // namespace
}  // namespace pagerprog::test
