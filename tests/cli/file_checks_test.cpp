// The command line meets files that are not what a script meant: a FIFO, a
// device or a directory named as a table file is refused at once (never
// waited on), write, verify and set refuse a file of the wrong size unless
// forced, read replaces only a table file unless forced, checks its output
// before it talks to the board and says
// "Read Success!" only once the file is saved, and an interrupted command
// leaves no temporary folder behind. The program runs as a script runs it,
// each run guarded by a time limit.

#include <QDir>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <utility>

#include "cli/table_session.h"
#include "cli_test_support.h"
#include "link/silent_views.h"
#include "image/default_image.h"

namespace pagerprog::test {
namespace {

struct GuardedRun {
    bool finished = false;
    int status = -1;
    std::string out;
    std::string err;
};

// The program, killed when it has not ended within `seconds`.
GuardedRun run_guarded(const QStringList& arguments, int seconds = 20,
                       const std::function<void()>& in_child = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    if (in_child) process.setChildProcessModifier(in_child);
    process.start(QStringLiteral(PAGERPROG_CLI_EXE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    GuardedRun run;
    run.finished = process.waitForFinished(seconds * 1000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

bool is_fifo(const QString& path) {
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 && S_ISFIFO(facts.st_mode);
}

class FileChecks : public ::testing::Test {
protected:
    void SetUp() override { board = board_on_pty(files, default_image()); }
    QString port() const { return QString::fromStdString(board->port_path()); }
    QString table() const { return files.write_table("good.tbl", default_image()); }

    Files files;
    std::unique_ptr<UsbBoardSim> board;
};

// ------------------------------------------------------------------ a FIFO as a table file

TEST_F(FileChecks, AFifoNamedAsATableFileIsRefusedAtOnceByEveryCommand) {
    const QString fifo = files.path("pipe.tbl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const std::vector<QStringList> commands = {
        {"show", fifo},
        {"diff", table(), fifo},
        {"set", fifo, "--capcode", "1=5"},
        {"write", "--port", port(), fifo},
        {"verify", "--port", port(), fifo},
        {"write", "--port", port(), "--force", fifo},
        {"read", "--port", port(), "-o", fifo},
    };
    for (const QStringList& command : commands) {
        const GuardedRun run = run_guarded(command);
        const std::string what = command.join(' ').toStdString();
        ASSERT_TRUE(run.finished) << what << " waited on the FIFO";
        EXPECT_EQ(run.status, 3) << what;
        EXPECT_NE(run.err.find("pipe.tbl: is a FIFO"), std::string::npos) << what << ": " << run.err;
        EXPECT_TRUE(is_fifo(fifo)) << what << " replaced the FIFO";
    }
    EXPECT_TRUE(board->received_frames().empty()) << "nothing was sent to the board";
}

// A wire trace is never streamed: a FIFO named as the trace is refused at
// once (no wait for a reader) and the read goes on without it.
TEST_F(FileChecks, AFifoNamedAsTheTraceIsRefusedAtOnceAndTheReadGoesOn) {
    const QString fifo = files.path("trace.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const GuardedRun run = run_guarded({"read", "--port", port(), "-o", files.path("pager.tbl"), "--trace", fifo});
    ASSERT_TRUE(run.finished) << "waited on the FIFO";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Read Success!\n");
    EXPECT_EQ(run.err, "The wire trace is not being written: " + fifo.toStdString() +
                           ": is a FIFO, not a regular file: it is never replaced\n");
    EXPECT_TRUE(is_fifo(fifo));
    EXPECT_EQ(Files::image_of(files.read("pager.tbl")), default_image());
}

// ------------------------------------------------------------------ files of the wrong size

struct WrongSize {
    int size;
    const char* said;
};

TEST_F(FileChecks, WriteVerifyAndSetRefuseAFileThatIsNotATableFileUnlessForced) {
    for (const WrongSize w : {WrongSize{0, "is empty"}, WrongSize{8, "holds 8 bytes"}, WrongSize{75, "holds 75 bytes"},
                              WrongSize{79, "holds 79 bytes"}, WrongSize{1 << 20, "holds 1048576 bytes"}}) {
        const QByteArray contents(w.size, '\x5A');
        const QString file = files.write("odd.tbl", contents);
        for (const QStringList& command : std::vector<QStringList>{{"write", "--port", port(), file},
                                                                   {"verify", "--port", port(), file},
                                                                   {"set", file, "--capcode", "1=5"}}) {
            const GuardedRun run = run_guarded(command);
            const std::string what = command.front().toStdString() + " of " + std::to_string(w.size) + " bytes";
            ASSERT_TRUE(run.finished) << what;
            EXPECT_EQ(run.status, 3) << what;
            EXPECT_NE(run.err.find(std::string("odd.tbl: ") + w.said), std::string::npos) << what << ": " << run.err;
            EXPECT_NE(run.err.find("--force"), std::string::npos) << what;
            EXPECT_EQ(run.out, "") << what;
            EXPECT_EQ(files.read("odd.tbl"), contents) << what << " changed the file";
        }
    }
    EXPECT_TRUE(board->received_frames().empty()) << "no pager was programmed";

    files.write("odd.tbl", QByteArray(8, '\0'));
    const GuardedRun forced_write = run_guarded({"write", "--port", port(), "--force", files.path("odd.tbl")});
    EXPECT_EQ(forced_write.status, 0) << forced_write.err;
    EXPECT_EQ(forced_write.out, "Write Success!\n");
    const GuardedRun forced_set = run_guarded({"set", "--force", files.path("odd.tbl"), "--capcode", "1=5"});
    EXPECT_EQ(forced_set.status, 0) << forced_set.err;
    EXPECT_EQ(files.read("odd.tbl").size(), 78);

    for (const int size : {76, 77, 78}) {
        files.write("fits.tbl", QByteArray(reinterpret_cast<const char*>(default_image().bytes().data()), 76) +
                                    QByteArray(size - 76, '\x04'));
        // One pager, written again with each file.
        const GuardedRun run = run_guarded({"write", "--port", port(), "--replace", files.path("fits.tbl")});
        EXPECT_EQ(run.status, 0) << size << ": " << run.err;
    }
}

// ------------------------------------------------------------------ read -o

TEST_F(FileChecks, ReadChecksItsOutputBeforeItTalksToTheBoard) {
    ASSERT_TRUE(QDir(files.path("")).mkdir("folder.tbl"));
    const QString fifo = files.path("pipe.tbl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    struct Output {
        QString path;
        const char* said;
    };
    for (const Output& o : {Output{files.path("missing/pager.tbl"), "missing/pager.tbl: No such file or directory"},
                            Output{files.path("folder.tbl"), "folder.tbl: is a directory"},
                            Output{fifo, "pipe.tbl: is a FIFO"}}) {
        const GuardedRun run = run_guarded({"read", "--port", port(), "-o", o.path});
        ASSERT_TRUE(run.finished) << o.said;
        EXPECT_EQ(run.status, 3) << o.said;
        EXPECT_NE(run.err.find(o.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << o.said;
    }
    EXPECT_TRUE(board->received_frames().empty()) << "the board was not asked";
    EXPECT_TRUE(is_fifo(fifo));
}

// A read replaces a table file, and any other file only with --force: the
// bytes of a file of table size must name a band and give a synthesizer step,
// as the window's open makes sense of them.
TEST_F(FileChecks, ReadReplacesATableFileAndAnyOtherFileOnlyWithForce) {
    PagerImage settings_elsewhere = default_image();
    settings_elsewhere[0x02] = 0x77;
    const QString table = files.write_table("pager.tbl", settings_elsewhere);
    const GuardedRun replaced = run_guarded({"read", "--port", port(), "-o", table});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "Read Success!\n");
    EXPECT_EQ(Files::image_of(files.read("pager.tbl")), default_image());
    ASSERT_EQ(board->received_frames().size(), 2u) << "the board was found and read";

    QByteArray text("Call list for the night shift: Anna 4711, Bert 4712, Carl 4713, Dora 4714.\n");
    text = text.leftJustified(77, '.');
    ASSERT_EQ(text.size(), 77);
    QByteArray unknown_band;
    for (int i = 0; i < 76; ++i) unknown_band.append(static_cast<char>((i * 97 + 31) & 0xFF));
    unknown_band[0x30] = '\x03';  // a hundreds digit that names no band
    unknown_band[0x3B] = '\x00';  // nor a band-5 marker
    PagerImage no_step = default_image();
    no_step[0x3C] = 0x00;
    no_step[0x3D] = 0x01;  // band 4's R word 1: no step
    const QByteArray no_step_bytes = QByteArray(reinterpret_cast<const char*>(no_step.bytes().data()), 76) +
                                     QByteArray("\x04\x01", 2);
    struct Other {
        const char* name;
        QByteArray bytes;
    };
    for (const Other& other : {Other{"notes.txt", text}, Other{"random.bin", unknown_band},
                               Other{"no-step.tbl", no_step_bytes}}) {
        const QString path = files.write(other.name, other.bytes);
        const std::size_t frames_before = board->received_frames().size();
        const GuardedRun refused = run_guarded({"read", "--port", port(), "-o", path});
        ASSERT_TRUE(refused.finished) << other.name;
        EXPECT_EQ(refused.status, 3) << other.name;
        EXPECT_EQ(refused.out, "") << other.name;
        EXPECT_EQ(refused.err, "pagerprog-cli: " + path.toStdString() + ": holds " + std::to_string(other.bytes.size()) +
                                   " bytes that are not a pager's settings: it is not replaced (--force replaces it)\n")
            << other.name;
        EXPECT_EQ(files.read(other.name), other.bytes) << other.name << " was changed";
        EXPECT_EQ(board->received_frames().size(), frames_before) << "the board was asked for " << other.name;

        const GuardedRun forced = run_guarded({"read", "--port", port(), "--force", "-o", path});
        EXPECT_EQ(forced.status, 0) << other.name << ": " << forced.err;
        EXPECT_EQ(forced.out, "Read Success!\n") << other.name;
        EXPECT_EQ(forced.err, "") << other.name;
        const QByteArray saved = files.read(other.name);
        EXPECT_EQ(saved.size(), 78) << other.name;
        EXPECT_EQ(Files::image_of(saved), default_image()) << other.name;
    }
}

// (That "Read Success!" waits for the save is seen in records_test, where the
// save fails after the read.)
TEST_F(FileChecks, AFileWhoseOwnerASaveCannotKeepIsFoundOutBeforeTheRead) {
    const passwd* other = ::getpwnam("nobody");
    if (::geteuid() != 0 || other == nullptr) GTEST_SKIP() << "needs root to run the command as another user";
    // In a shared sticky folder (as /tmp) the command, run as another user,
    // may make its new file beside root's but neither give it root's
    // ownership nor put it in its place: found out before the board is asked.
    const QString shared = files.path("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    for (const auto& [path, mode] : {std::pair{files.path(""), 0755}, std::pair{shared, 01777}}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
    }
    const QByteArray before(78, '\x11');
    files.write("shared/pager.tbl", before);
    ASSERT_EQ(::chmod(QFile::encodeName(shared + "/pager.tbl").constData(), 0666), 0);
    ASSERT_EQ(::chmod(board->port_path().c_str(), 0666), 0);
    const uid_t uid = other->pw_uid;
    const gid_t gid = other->pw_gid;
    const auto as_other_user = [uid, gid] {
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    };

    const GuardedRun run = run_guarded({"read", "--port", port(), "-o", shared + "/pager.tbl"}, 20, as_other_user);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("pager.tbl: its owner cannot be kept: Operation not permitted"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "no \"Read Success!\" for a pager that was not saved";
    EXPECT_TRUE(board->received_frames().empty()) << "the pager was not read";
    EXPECT_EQ(files.read("shared/pager.tbl"), before);
    EXPECT_EQ(QDir(shared).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"pager.tbl"});

    const GuardedRun saved = run_guarded({"read", "--port", port(), "-o", files.path("mine.tbl")});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "Read Success!\n");
    EXPECT_EQ(files.read("mine.tbl").size(), 78);
}

// ------------------------------------------------------------------ signals

// Even kill -9, which no program can clean up after, leaves nothing: the
// command makes no temporary folder at all.
TEST_F(FileChecks, AnInterruptedOrKilledCommandLeavesNoTemporaryFolder) {
    const QString settings = table();
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        const QString tmp = files.path(("tmp-" + std::to_string(signal)).c_str());
        ASSERT_TRUE(QDir().mkpath(tmp));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("TMPDIR", tmp);
        process.setProcessEnvironment(environment);
        // The series waits for Enter before the second pager, for ever.
        process.start(QStringLiteral(PAGERPROG_CLI_EXE), {"write", "--port", port(), settings, "--count", "2"});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray out;
        while (!out.contains("Write Success!") && process.waitForReadyRead(20000)) out += process.readAllStandardOutput();
        ASSERT_TRUE(out.contains("Write Success!")) << out.toStdString();
        EXPECT_EQ(QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList())
            << "nothing of the command's while it runs";

        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}

// Whether the program's main thread sits in a read of its standard input.
bool reading_standard_input(qint64 pid) {
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!syscall.open(QIODevice::ReadOnly)) return false;
    return syscall.readAll().startsWith(QByteArray::number(SYS_read) + " 0x0 ");
}

// Ctrl-C while a series waits for the next pager, standard input still open:
// the wait ends at once (a read the signal breaks off, not one it resumes),
// and the program ends as Ctrl-C ends it, the pager written kept.
TEST_F(FileChecks, CtrlCWhileTheSeriesWaitsForTheNextPagerEndsTheWait) {
    const QString settings = table();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PAGERPROG_CLI_EXE), {"write", "--port", port(), settings, "--count", "3",
                                                      "--auto-increase", "1", "--records", files.path("records")});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    while (!out.contains("Write Success!") && process.waitForReadyRead(20000)) out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Write Success!")) << out.toStdString();
    // The signal comes while the program waits in its read for Enter.
    for (int tries = 0; tries < 2000 && !reading_standard_input(process.processId()); ++tries) QThread::msleep(10);
    ASSERT_TRUE(reading_standard_input(process.processId())) << "waiting for Enter before pager 2 of 3";

    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const bool ended = process.waitForFinished(20000);
    if (!ended) process.kill(), process.waitForFinished();
    ASSERT_TRUE(ended) << "still waiting for Enter after Ctrl-C";
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended as Ctrl-C ends a program";
    EXPECT_EQ(images_written(*board).size(), 1u);
    out += process.readAllStandardOutput();
    EXPECT_TRUE(out.endsWith("1 of 3 pagers written.\nNext 1st capcode: 1234568\n")) << out.toStdString();
}

// A file that changes between the command's first look and its read (time
// of check to time of use) is judged by the bytes read: a table file cut
// down to 10 bytes meanwhile is refused, not programmed with the start-up
// bytes it no longer covers.
TEST(OpenedTableFile, IsCheckedOnTheBytesReadNotOnAnEarlierLook) {
    Files files;
    const std::string path = files.write("shrunk.tbl", QByteArray(10, '\x01')).toStdString();
    SilentMessages messages;
    cli::TableSession window(messages);
    window.take_any_size(false);
    const cli::OpenedTable refused = window.open(path);
    EXPECT_FALSE(refused.result.ok);
    EXPECT_EQ(refused.result.error,
              "holds 10 bytes, not a table file of 76 to 78 bytes (--force takes it all the same)");
    window.take_any_size(true);
    EXPECT_TRUE(window.open(path).result.ok) << "--force takes it";
}

}  // namespace
}  // namespace pagerprog::test
