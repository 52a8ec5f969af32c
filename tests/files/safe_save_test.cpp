// Saving and reading table files on real files of every kind: FIFOs, sockets,
// devices and directories are refused at once and stay what they were;
// symbolic links are saved through except where the kernel's
// protected-symlinks rule would not follow them; temporary files left by a
// killed save are recognised and removed by the next save; an interrupted
// program takes its registered temporary paths away.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "files/removed_on_signal.h"
#include "files/safe_save.h"
#include "image/default_image.h"
#include "tables/table_file.h"

namespace pagerprog {
namespace {

class Folder {
public:
    Folder() { EXPECT_TRUE(dir_.isValid()); }
    std::string path(const std::string& name = {}) const {
        return name.empty() ? dir_.path().toStdString() : dir_.path().toStdString() + "/" + name;
    }
    void put(const std::string& name, const QByteArray& bytes) const {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray read(const std::string& name) const {
        QFile f(QString::fromStdString(path(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const {
        return dir_.isValid() ? QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot, QDir::Name)
                              : QStringList();
    }

private:
    QTemporaryDir dir_;
};

TableFileResult save(const std::string& path) {
    return write_table_file(path, default_image(), 4, 1);
}

mode_t lstat_kind(const std::string& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? (facts.st_mode & S_IFMT) : 0;
}

// ------------------------------------------------------------------ what is not a regular file

struct Node {
    const char* name;
    const char* said;  // what the refusal calls it
    mode_t kind;
    // Makes the node at `path`; false when this machine does not allow it.
    std::function<bool(const std::string& path)> make;
};

void PrintTo(const Node& n, std::ostream* os) { *os << n.name; }

bool make_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

const Node kNodes[] = {
    {"Fifo", "a FIFO", S_IFIFO, [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
    {"Socket", "a socket", S_IFSOCK, make_socket},
    {"Directory", "a directory", S_IFDIR, [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
    // The node of /dev/null, made here so that a save that went wrong could
    // never touch the system's own.
    {"CharacterDevice", "a character device", S_IFCHR,
     [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
};

class NotARegularFile : public ::testing::TestWithParam<Node> {};

TEST_P(NotARegularFile, IsNeverReplacedNorWaitedOn) {
    const Node& node = GetParam();
    Folder folder;
    const std::string path = folder.path("x.tbl");
    if (!node.make(path)) GTEST_SKIP() << "this machine cannot make " << node.said << ": " << std::strerror(errno);
    ASSERT_EQ(::symlink("x.tbl", folder.path("link.tbl").c_str()), 0);

    for (const std::string& target : {path, folder.path("link.tbl")}) {
        const TableFileResult saved = save(target);
        EXPECT_FALSE(saved.ok) << target;
        EXPECT_NE(saved.error.find(node.said), std::string::npos) << saved.error;
        EXPECT_FALSE(check_can_save(target).ok) << target;
    }
    EXPECT_EQ(lstat_kind(path), node.kind) << "still the same node";
    EXPECT_EQ(folder.entries(), (QStringList{"link.tbl", "x.tbl"})) << "no temporary file is left";

    // Opening one for reading must not wait for a writer that never comes.
    auto reading = std::async(std::launch::async, [&] {
        PagerImage image = default_image();
        return read_table_file(path, image);
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Frees the stuck reader so that the test can end.
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "reading " << node.said << " waited";
    }
    const TableFileResult read = reading.get();
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(node.said), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile, ::testing::ValuesIn(kNodes),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ symbolic links

std::optional<uid_t> nobody() {
    const passwd* user = ::getpwnam("nobody");
    if (::geteuid() != 0 || user == nullptr) return std::nullopt;
    return user->pw_uid;
}

struct LinkCase {
    const char* name;
    mode_t folder_mode;
    bool link_of_another_user;
    bool folder_of_that_user;
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

const LinkCase kLinks[] = {
    {"OwnLinkInAPrivateFolder", 0755, false, false, true},
    {"AnotherUsersLinkInAPrivateFolder", 0755, true, false, true},
    {"OwnLinkInASharedStickyFolder", 01777, false, false, true},
    {"AnotherUsersLinkInASharedStickyFolder", 01777, true, false, false},
    {"FolderOwnersLinkInASharedStickyFolder", 01777, true, true, true},
    {"AnotherUsersLinkInAStickyFolderOnlyItsOwnerWrites", 01755, true, false, true},
};

class SymbolicLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLink, IsSavedThroughUnlessTheProtectedSymlinksRuleForbids) {
    const LinkCase& c = GetParam();
    const auto other = nobody();
    if (!other) GTEST_SKIP() << "needs root to give a link to another user";
    Folder folder;
    const std::string shared = folder.path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    if (c.folder_of_that_user) {
        ASSERT_EQ(::chown(shared.c_str(), *other, static_cast<gid_t>(-1)), 0);
    }
    const QByteArray before(78, '\x11');
    folder.put("target.tbl", before);
    const std::string link = shared + "/link.tbl";
    ASSERT_EQ(::symlink(folder.path("target.tbl").c_str(), link.c_str()), 0);
    if (c.link_of_another_user) {
        ASSERT_EQ(::lchown(link.c_str(), *other, static_cast<gid_t>(-1)), 0);
    }

    const TableFileResult saved = save(link);

    EXPECT_EQ(saved.ok, c.followed) << saved.error;
    EXPECT_EQ(check_can_save(link).ok, c.followed);
    EXPECT_EQ(lstat_kind(link), static_cast<mode_t>(S_IFLNK)) << "the link stays a link";
    const QByteArray after = folder.read("target.tbl");
    if (c.followed) {
        ASSERT_EQ(after.size(), 78);
        EXPECT_EQ(static_cast<std::uint8_t>(after[76]), 4);
    } else {
        EXPECT_EQ(after, before);
        EXPECT_NE(saved.error.find("link owned by another user"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, SymbolicLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SymbolicLinks, ADanglingLinkMakesItsTarget) {
    Folder folder;
    ASSERT_EQ(::symlink("made.tbl", folder.path("link.tbl").c_str()), 0);
    ASSERT_TRUE(save(folder.path("link.tbl")).ok);
    EXPECT_EQ(folder.read("made.tbl").size(), 78);
    EXPECT_EQ(lstat_kind(folder.path("link.tbl")), static_cast<mode_t>(S_IFLNK));
}

// ------------------------------------------------------------------ temporary files

pid_t a_process_that_has_ended() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(TemporaryFiles, ThoseOfKilledSavesAreRemovedByTheNextSaveInTheFolder) {
    Folder folder;
    const std::string ended = std::to_string(a_process_that_has_ended());
    const std::string running = std::to_string(::getppid());
    for (const std::string& name : {".pagerprog-" + ended + "-0", ".pagerprog-" + running + "-3",
                                    std::string(".pagerprog-x-1"), std::string("keep.tbl.123456")})
        folder.put(name, "half");

    ASSERT_TRUE(save(folder.path("keep.tbl")).ok);

    EXPECT_EQ(folder.entries(), (QStringList{QString::fromStdString(".pagerprog-" + running + "-3"), ".pagerprog-x-1",
                                             "keep.tbl", "keep.tbl.123456"}))
        << "only the temporaries of processes that ended go; a save still running keeps its own";
}

TEST(TemporaryFiles, AFileWhoseNameIsAsLongAsAllowedIsSaved) {
    Folder folder;
    const std::string longest(255, 'n');
    ASSERT_TRUE(save(folder.path(longest)).ok);
    EXPECT_EQ(folder.read(longest).size(), 78);
    EXPECT_EQ(folder.entries(), QStringList{QString::fromStdString(longest)});
}

TEST(TemporaryFiles, ANameThatIsNoUtf8IsKeptByteForByte) {
    Folder folder;
    const std::string name = "caf\xE9-\xFF.tbl";
    ASSERT_TRUE(save_file(folder.path(name), std::vector<std::uint8_t>(78, 7)).ok);
    struct stat facts {};
    EXPECT_EQ(::stat(folder.path(name).c_str(), &facts), 0) << "saved under exactly the bytes it was given";
    EXPECT_EQ(facts.st_size, 78);
}

TEST(TemporaryFiles, CheckingWhetherAFileCanBeSavedChangesNothing) {
    Folder folder;
    EXPECT_TRUE(check_can_save(folder.path("new.tbl")).ok);
    folder.put("old.tbl", QByteArray(300, 'x'));
    EXPECT_TRUE(check_can_save(folder.path("old.tbl")).ok);
    EXPECT_EQ(folder.entries(), QStringList{"old.tbl"});
    EXPECT_EQ(folder.read("old.tbl"), QByteArray(300, 'x'));
    const SaveResult missing_folder = check_can_save(folder.path("missing/new.tbl"));
    EXPECT_FALSE(missing_folder.ok);
    EXPECT_EQ(missing_folder.error, std::strerror(ENOENT));
}

TEST(TemporaryFiles, AnInterruptedProgramRemovesWhatItRegistered) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Folder folder;
        const std::string dir = folder.path("pagerprog-cli-AbCdEf");
        const std::string file = folder.path("keep.tbl.pagerprog-save-1");
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        folder.put("keep.tbl.pagerprog-save-1", "half");
        const pid_t child = ::fork();
        if (child == 0) {
            remove_registered_on_signals();
            RemovedOnSignal dir_guard(dir);
            RemovedOnSignal file_guard(file);
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended by the signal " << signal;
        EXPECT_TRUE(folder.entries().isEmpty()) << folder.entries().join(' ').toStdString();
    }
}

}  // namespace
}  // namespace pagerprog
