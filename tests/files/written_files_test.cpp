// Every effect of the file code's ways of writing, seen on real files: the
// bytes, the mode and owner of a replaced file, what is left in the folder
// after a failure, and what each failing system call (put in by the fault
// layer) does to the file that was there.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fault_layer.h"
#include "scratch_folder.h"
#include "files/appended_file.h"
#include "files/file_identity.h"
#include "files/folder_lock.h"
#include "files/output_file.h"
#include "files/safe_save.h"
#include "permissions_enforced.h"

namespace pagerprog {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A folder of the test's own, removed with everything in it.
class Scratch : public ScratchFolder {
public:
    Scratch() : ScratchFolder("pagerprog-written-") {}
};

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct stat facts_of(const std::string& path) {
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    return facts;
}

class UmaskSet {
public:
    explicit UmaskSet(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskSet() { ::umask(saved_); }

private:
    mode_t saved_;
};

// ------------------------------------------------------------------ replacing a file

TEST(ReplacedFile, KeepsTheOwnerAndModeOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    Scratch scratch;
    scratch.put("bench.tbl", "old");
    const std::string path = scratch.path("bench.tbl");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);

    ASSERT_TRUE(save_file(path, bytes_of("new bytes")).ok);

    const struct stat after = facts_of(path);
    EXPECT_EQ(after.st_uid, 65534u) << "a save as root leaves the file its owner's";
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 02640u) << "the mode, set-group bit included, is the old one";
    EXPECT_EQ(scratch.read("bench.tbl"), "new bytes");
}

// Root's save keeps the owner and the group even where only one of them
// differs from root's own.
TEST(ReplacedFile, KeepsAnOwnerOrAGroupThatAloneDiffersFromTheSaver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    const struct {
        uid_t owner;
        gid_t group;
    } cases[] = {{0, 1234}, {1234, 0}, {65534, 65534}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group));
        Scratch scratch;
        scratch.put("bench.tbl", "old");
        const std::string path = scratch.path("bench.tbl");
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_TRUE(save_file(path, bytes_of("new bytes")).ok);
        const struct stat after = facts_of(path);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(scratch.read("bench.tbl"), "new bytes");
    }
}

TEST(ReplacedFile, ANewFileGetsWhatTheUmaskAllows) {
    Scratch scratch;
    const UmaskSet mask(027);
    ASSERT_TRUE(save_file(scratch.path("new.tbl"), bytes_of("x")).ok);
    EXPECT_EQ(facts_of(scratch.path("new.tbl")).st_mode & 0777, 0640u);
}

// Each failing call leaves the old file whole and the folder as it was.
struct FailingCall {
    const char* call;
    int error;
    const char* said;  // the start of the reason given
};

class SaveWithAFailingCall : public ::testing::TestWithParam<FailingCall> {};

TEST_P(SaveWithAFailingCall, LeavesTheOldFileWholeAndNoTemporaryBehind) {
    const FailingCall c = GetParam();
    Scratch scratch;
    scratch.put("keep.tbl", "the old contents");
    SaveResult saved;
    {
        test::FaultLayer layer(c.call, c.error);
        saved = save_file(scratch.path("keep.tbl"), bytes_of("the new contents, longer"));
        EXPECT_TRUE(layer.fired()) << c.call << " is called by a save";
    }
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(saved.error.starts_with(c.said)) << saved.error;
    EXPECT_EQ(scratch.read("keep.tbl"), "the old contents");
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"keep.tbl"});
}

const FailingCall kFailingCalls[] = {
    {"write", ENOSPC, "No space left on device"},
    {"fsync", EIO, "Input/output error"},
    {"fchmod", EPERM, "its permissions cannot be kept: Operation not permitted"},
    {"rename", EXDEV, "Invalid cross-device link"},
    // Making the temporary file fails for a reason other than a folder
    // that may not be written: no falling back to writing in place.
    {"open", ENOSPC, "No space left on device"},
    {"open", EROFS, "Read-only file system"},
};

INSTANTIATE_TEST_SUITE_P(Calls, SaveWithAFailingCall, ::testing::ValuesIn(kFailingCalls),
                         [](const auto& info) { return std::string(info.param.call) + "_" + std::to_string(info.index); });

TEST(ReplacedFile, IsOnTheDiskBeforeItsNameIsAndTheFolderAfter) {
    Scratch scratch;
    test::FaultLayer layer("", 0);
    ASSERT_TRUE(save_file(scratch.path("a.tbl"), bytes_of("abc")).ok);
    const std::vector<std::string>& calls = layer.calls();
    const auto at = [&](const std::string& call, std::size_t from = 0) {
        return std::find(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), call) - calls.begin();
    };
    const auto rename = static_cast<std::size_t>(at("rename"));
    ASSERT_LT(rename, calls.size());
    EXPECT_LT(static_cast<std::size_t>(at("fsync")), rename) << "the file's bytes reach the disk first";
    EXPECT_LT(static_cast<std::size_t>(at("fsync", rename)), calls.size()) << "then the folder holding the new name";
}

TEST(ReplacedFile, AReadOnlyFileIsKept) {
    Scratch scratch;
    scratch.put("locked.tbl", "kept");
    ASSERT_EQ(::chmod(scratch.path("locked.tbl").c_str(), 0444), 0);
    const PermissionsEnforced as_a_user;
    const SaveResult saved = save_file(scratch.path("locked.tbl"), bytes_of("new"));
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, "is read-only: it is not replaced");
    EXPECT_EQ(scratch.read("locked.tbl"), "kept");
}

TEST(ReplacedFile, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
    Scratch scratch;
    scratch.put("in.tbl", "a longer old content");
    ASSERT_EQ(::chmod(scratch.folder().c_str(), 0555), 0);
    const PermissionsEnforced as_a_user;
    ASSERT_TRUE(save_file(scratch.path("in.tbl"), bytes_of("short")).ok);
    EXPECT_EQ(scratch.read("in.tbl"), "short") << "no tail of the old contents";
}

TEST(NewFile, NeverReplacesAFileOfThatName) {
    Scratch scratch;
    scratch.put("20260101-120000-0001234.tbl", "the first backup");
    bool taken = false;
    const SaveResult saved = save_new_file(scratch.path("20260101-120000-0001234.tbl"), bytes_of("second"), &taken);
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(taken);
    EXPECT_EQ(scratch.read("20260101-120000-0001234.tbl"), "the first backup");
    EXPECT_EQ(scratch.entries().size(), 1u);
}

TEST(NewFile, ANameTakenBetweenTheLookAndThePlacingIsNotReplaced) {
    Scratch scratch;
    bool taken = false;
    // Another program's backup appears while this one is being written.
    test::FaultLayer layer("", 0);
    ReplacedFile file;
    ASSERT_EQ(file.open(place_to_write(scratch.path("b.tbl"))), std::nullopt);
    ASSERT_EQ(file.write(bytes_of("mine")), std::nullopt);
    scratch.put("b.tbl", "theirs");
    const auto why = file.commit_as_new();
    taken = why.has_value();
    EXPECT_TRUE(taken);
    EXPECT_EQ(scratch.read("b.tbl"), "theirs");
    file.abandon();
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"b.tbl"});
}

TEST(Folders, AreMadeWithTheSystemsReasonWhenThatFails) {
    Scratch scratch;
    EXPECT_EQ(make_folders(scratch.path("a/b/c")), std::nullopt);
    EXPECT_TRUE(fs::is_directory(scratch.path("a/b/c")));
    scratch.put("file", "");
    EXPECT_EQ(make_folders(scratch.path("file/sub")), std::optional<std::string>(std::strerror(ENOTDIR)));
    {
        test::FaultLayer layer("mkdir", ENOSPC, 2);
        EXPECT_EQ(make_folders(scratch.path("x/y")), std::optional<std::string>(std::strerror(ENOSPC)));
    }
    ASSERT_EQ(::chmod(scratch.folder().c_str(), 0555), 0);
    const PermissionsEnforced as_a_user;
    EXPECT_EQ(make_folders(scratch.path("new")), std::optional<std::string>(std::strerror(EACCES)));
}

// ------------------------------------------------------------------ appending

const AppendRules kRules{"header\r\n", [](std::string_view torn) {
                             return std::string(std::count(torn.begin(), torn.end(), '"') % 2 ? "\"" : "") + "\r\n";
                         }};

TEST(AppendedFile, BeginsWithTheHeaderAndHonoursTheUmask) {
    for (const auto& [mask, mode] : {std::pair{mode_t{002}, 0664u}, std::pair{mode_t{022}, 0644u}}) {
        Scratch scratch;
        const UmaskSet set(mask);
        ASSERT_EQ(append_to_file(scratch.path("log.csv"), "a\r\n", kRules), std::nullopt);
        ASSERT_EQ(append_to_file(scratch.path("log.csv"), "b\r\n", kRules), std::nullopt);
        EXPECT_EQ(scratch.read("log.csv"), "header\r\na\r\nb\r\n");
        EXPECT_EQ(facts_of(scratch.path("log.csv")).st_mode & 0777, mode) << "umask " << mask;
    }
}

TEST(AppendedFile, ATornLastLineIsEndedAndAnOpenQuoteClosedFirst) {
    Scratch scratch;
    scratch.put("log.csv", "header\r\nok,line\r\ncut,\"half a rep");
    ASSERT_EQ(append_to_file(scratch.path("log.csv"), "next\r\n", kRules), std::nullopt);
    EXPECT_EQ(scratch.read("log.csv"), "header\r\nok,line\r\ncut,\"half a rep\"\r\nnext\r\n");
    scratch.put("plain.csv", "header\r\ncut,no quote");
    ASSERT_EQ(append_to_file(scratch.path("plain.csv"), "next\r\n", kRules), std::nullopt);
    EXPECT_EQ(scratch.read("plain.csv"), "header\r\ncut,no quote\r\nnext\r\n");
}

TEST(AppendedFile, AFailedWriteIsTakenBack) {
    Scratch scratch;
    scratch.put("log.csv", "header\r\n");
    test::FaultLayer layer("write", ENOSPC);
    EXPECT_EQ(append_to_file(scratch.path("log.csv"), "line\r\n", kRules),
              std::optional<std::string>(std::strerror(ENOSPC)));
    EXPECT_EQ(scratch.read("log.csv"), "header\r\n");
}

TEST(AppendedFile, TwoProcessesAppendingAtOnceNeverInterleave) {
    Scratch scratch;
    const std::string path = scratch.path("log.csv");
    constexpr int kLines = 300;
    const auto writer = [&](char letter) {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string line = std::string(3000, letter) + "\r\n";
            for (int i = 0; i < kLines; ++i)
                if (append_to_file(path, line, kRules)) ::_exit(1);
            ::_exit(0);
        }
        return child;
    };
    const pid_t a = writer('a');
    const pid_t b = writer('b');
    for (const pid_t child : {a, b}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream lines(scratch.read("log.csv"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "header\r");
    int whole = 0;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.size(), 3001u);
        ASSERT_EQ(line.find_first_not_of(line[0]), 3000u) << "one writer's line only";
        ++whole;
    }
    EXPECT_EQ(whole, 2 * kLines);
}

// Another program holding the log's lock (flock, as every append takes it):
// nothing is written until it lets go, then the line goes in whole.
TEST(AppendedFile, WaitsForAnotherProgramsLockBeforeWriting) {
    Scratch scratch;
    const std::string path = scratch.path("log.csv");
    scratch.put("log.csv", "header\r\n");
    const int holder = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    auto append = std::async(std::launch::async, [&] { return append_to_file(path, "line\r\n", kRules); });
    // However long the append has had, it has written nothing.
    EXPECT_EQ(append.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(scratch.read("log.csv"), "header\r\n");
    ASSERT_EQ(::flock(holder, LOCK_UN), 0);
    const std::optional<std::string> outcome = append.get();
    ::close(holder);
    if (outcome) {
        // A machine so loaded that the lock was held past the append's patience.
        EXPECT_EQ(outcome, std::optional<std::string>("is kept locked by another program"));
        EXPECT_EQ(scratch.read("log.csv"), "header\r\n");
    } else {
        EXPECT_EQ(scratch.read("log.csv"), "header\r\nline\r\n");
    }
}

// What is no regular file is refused at once, never waited on nor read.
TEST(AppendedFile, RefusesAFifoAndADeviceWithoutWaiting) {
    Scratch scratch;
    ASSERT_EQ(::mkfifo(scratch.path("log.csv").c_str(), 0644), 0);
    auto fifo = std::async(std::launch::async, [&] { return append_to_file(scratch.path("log.csv"), "x\r\n", kRules); });
    ASSERT_EQ(fifo.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "a FIFO with no reader stops nothing";
    EXPECT_EQ(fifo.get(), std::optional<std::string>("is a FIFO, not a regular file: nothing is appended to it"));
    EXPECT_EQ(append_to_file("/dev/zero", "x\r\n", kRules),
              std::optional<std::string>("is a character device, not a regular file: nothing is appended to it"));
}

// ------------------------------------------------------------------ a folder's lock

// A folder's lock is flock on the folder's own descriptor, as a program
// holding it that way (an earlier version of this one) takes it: each
// keeps it from the other, nothing is written in the folder, and a holder
// killed lets go.
TEST(FolderLock, IsTheFoldersOwnFlockAndGoesWithAKilledHolder) {
    Scratch scratch;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        const int folder = ::open(scratch.folder().c_str(), O_RDONLY | O_DIRECTORY);
        if (folder < 0 || ::flock(folder, LOCK_EX) != 0) ::_exit(2);
        (void)!::write(ready[1], "t", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    const bool held = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    FolderLock waiting(scratch.folder());
    const FolderLocking while_held = waiting.try_take();
    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ASSERT_TRUE(held) << "the holder took the lock";
    EXPECT_EQ(while_held, FolderLocking::HeldElsewhere);
    EXPECT_EQ(waiting.try_take(), FolderLocking::Taken);
    const int other = ::open(scratch.folder().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(other);
    EXPECT_TRUE(scratch.entries().empty());
}

// ------------------------------------------------------------------ the table of system calls

// A table put in front of another (a test's layer inside a layer) hands the
// calls back to the outer one when it ends, not to the system's own.
TEST(SystemCallsTable, ANestedReplacementGivesBackTheOuterOne) {
    Scratch scratch;
    SystemCalls read_only = native_system_calls();
    read_only.open = [](const char*, unsigned, unsigned) {
        errno = EROFS;
        return -1;
    };
    {
        const SystemCallsReplaced outer(read_only);
        { const SystemCallsReplaced inner(native_system_calls()); }
        EXPECT_EQ(append_to_file(scratch.path("log.csv"), "a\r\n", kRules),
                  std::optional<std::string>(std::strerror(EROFS)));
        EXPECT_TRUE(scratch.entries().empty()) << "the outer table's open was the one called";
    }
    EXPECT_EQ(append_to_file(scratch.path("log.csv"), "a\r\n", kRules), std::nullopt);
    EXPECT_EQ(scratch.read("log.csv"), "header\r\na\r\n");
}

// ------------------------------------------------------------------ links in a shared sticky folder

// A folder every user may write, with the sticky bit, as /tmp is; and a link
// in it that another user planted, pointing at a file of ours.
class PlantedLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
        ASSERT_EQ(::mkdir(scratch_.path("shared").c_str(), 01777), 0);
        ASSERT_EQ(::chmod(scratch_.path("shared").c_str(), 01777), 0);
        scratch_.put("precious", "mine");
        ASSERT_EQ(::symlink(scratch_.path("precious").c_str(), link().c_str()), 0);
        ASSERT_EQ(::lchown(link().c_str(), 65534, 65534), 0);
    }
    std::string link() const { return scratch_.path("shared/out"); }
    void expect_untouched() const {
        EXPECT_EQ(scratch_.read("precious"), "mine");
        EXPECT_TRUE(S_ISLNK(facts_of(link()).st_mode));
    }
    Scratch scratch_;
};

constexpr const char* kNotFollowed = "is a link owned by another user in a folder every user may write: it is not followed";

TEST_F(PlantedLink, IsNotFollowedByASave) {
    EXPECT_EQ(save_file(link(), bytes_of("x")).error, kNotFollowed);
    expect_untouched();
}

TEST_F(PlantedLink, IsNotFollowedByAnAppend) {
    EXPECT_EQ(append_to_file(link(), "x\r\n", kRules), std::optional<std::string>(kNotFollowed));
    expect_untouched();
}

TEST_F(PlantedLink, IsNotFollowedByAnOutput) {
    for (const bool as_it_goes : {false, true}) {
        OutputFile out;
        OutputRules rules;
        rules.as_it_goes = as_it_goes;
        rules.streams = !as_it_goes;
        EXPECT_EQ(out.open(link(), rules), std::optional<std::string>(kNotFollowed));
        expect_untouched();
    }
}

// ------------------------------------------------------------------ outputs

OutputRules wav_like(bool force = false) {
    OutputRules rules;
    rules.streams = true;
    rules.holds_ours = [](std::span<const std::uint8_t> head) { return head.size() >= 4 && std::memcmp(head.data(), "RIFF", 4) == 0; };
    rules.head_size = 4;
    rules.what_it_holds = "a WAV file";
    rules.force = force;
    return rules;
}

std::optional<std::string> write_output(const std::string& path, const OutputRules& rules, const std::string& text) {
    OutputFile out;
    if (auto why = out.open(path, rules)) return why;
    if (auto why = out.write(bytes_of(text))) return why;
    return out.finish();
}

TEST(Output, IsWrittenIntoAFifoThatStaysAFifo) {
    Scratch scratch;
    const std::string fifo = scratch.path("player");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] {
        std::ifstream in(fifo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    });
    EXPECT_EQ(write_output(fifo, wav_like(), "RIFF audio"), std::nullopt);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), "RIFF audio");
    EXPECT_TRUE(S_ISFIFO(facts_of(fifo).st_mode));
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"player"});
}

TEST(Output, DashIsTheStandardOutput) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_ends[1], 1);
        ::close(pipe_ends[0]);
        ::_exit(write_output("-", wav_like(), "RIFF to stdout") ? 1 : 0);
    }
    ::close(pipe_ends[1]);
    std::string got;
    char buffer[64];
    for (long n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, "RIFF to stdout");
}

TEST(Output, ADeviceASocketAndAFileThatHoldsSomethingElseAreRefused) {
    Scratch scratch;
    EXPECT_EQ(write_output("/dev/null", wav_like(), "RIFF"),
              std::optional<std::string>("is a character device, not a regular file: it is never replaced"));
    const std::string socket_path = scratch.path("sock");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(write_output(socket_path, wav_like(), "RIFF"),
              std::optional<std::string>("is a socket, not a regular file: it is never replaced"));
    ::close(sock);
    EXPECT_TRUE(S_ISSOCK(facts_of(socket_path).st_mode));

    scratch.put("pager.tbl", std::string(78, '\x01'));
    EXPECT_EQ(write_output(scratch.path("pager.tbl"), wav_like(), "RIFF"),
              std::optional<std::string>("holds something other than a WAV file: it is not replaced (--force replaces it)"));
    EXPECT_EQ(scratch.read("pager.tbl"), std::string(78, '\x01'));
    EXPECT_EQ(write_output(scratch.path("pager.tbl"), wav_like(true), "RIFF forced"), std::nullopt);
    EXPECT_EQ(scratch.read("pager.tbl"), "RIFF forced");
}

TEST(Output, AnOldOutputIsReplacedOnlyWhenTheNewOneIsWhole) {
    Scratch scratch;
    scratch.put("page.wav", "RIFF old");
    {
        test::FaultLayer layer("write", ENOSPC, 2);
        OutputFile out;
        ASSERT_EQ(out.open(scratch.path("page.wav"), wav_like()), std::nullopt);
        EXPECT_EQ(out.write(bytes_of("RIFF")), std::nullopt);
        EXPECT_EQ(out.write(bytes_of("more")), std::optional<std::string>(std::strerror(ENOSPC)));
    }
    EXPECT_EQ(scratch.read("page.wav"), "RIFF old");
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"page.wav"});
}

TEST(Output, WrittenAsItGoesIsOnTheDiskLineByLine) {
    Scratch scratch;
    scratch.put("trace.txt", "RIFF an old trace that is longer");
    OutputRules rules = wav_like();
    rules.as_it_goes = true;
    rules.streams = false;
    OutputFile out;
    ASSERT_EQ(out.open(scratch.path("trace.txt"), rules), std::nullopt);
    ASSERT_EQ(out.write(bytes_of("line 1\n")), std::nullopt);
    EXPECT_EQ(scratch.read("trace.txt"), "line 1\n") << "there before the output is finished";
    EXPECT_EQ(out.finish(), std::nullopt);
}

TEST(Output, SameFileSeesThroughLinks) {
    Scratch scratch;
    scratch.put("a.tbl", "x");
    ASSERT_EQ(::symlink("a.tbl", scratch.path("b.tbl").c_str()), 0);
    scratch.put("c.tbl", "x");
    EXPECT_TRUE(same_file(scratch.path("a.tbl"), scratch.path("b.tbl")));
    EXPECT_FALSE(same_file(scratch.path("a.tbl"), scratch.path("c.tbl")));
    EXPECT_FALSE(same_file(scratch.path("a.tbl"), scratch.path("missing.wav")));
}

TEST(Identity, OneBoardUnderTwoNamesIsNamedOnce) {
    Scratch scratch;
    scratch.put("ttyUSB0", "");
    scratch.put("ttyUSB1", "");
    ASSERT_EQ(::symlink(scratch.path("ttyUSB0").c_str(), scratch.path("usb-FTDI-if00").c_str()), 0);
    EXPECT_EQ(one_name_per_file({scratch.path("usb-FTDI-if00"), scratch.path("ttyUSB1"), scratch.path("ttyUSB0"),
                                 scratch.path("gone"), scratch.path("gone")}),
              (std::vector<std::string>{scratch.path("usb-FTDI-if00"), scratch.path("ttyUSB1"), scratch.path("gone"),
                                        scratch.path("gone")}));
}

}  // namespace
}  // namespace pagerprog
