// The capcode ledger on what POSIX systems have and Windows does not:
// processes forked to deal at once, a FIFO or an unreadable production log,
// another user's link in a shared folder, the folder's lock taken by
// another program, and Debian's SQLite library.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "files/host.h"
#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/qt_records_ledger.h"
#include "ledger/sqlite_ledger.h"
#include "ledger_cases.h"
#include "permissions_enforced.h"

namespace pagerprog {
namespace {

using test::kLogHeader;
using test::log_line;
using test::opening_error;
using test::run_of;
using test::sqlite_rows;
using test::TempFolder;

// Two processes, each with its own connection, reserving a few hundred
// capcodes at once: every reservation is written (the second waits for the
// first's transaction) and no capcode is dealt twice.
TEST(Ledger, TwoProcessesReservingAtOnceAreEachWrittenAndDistinct) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    { SqliteLedger seed(path); CapcodeDealer d(seed, run_of("S", {1000, 0}, {true, false})); d.settle(*d.deal("x").deal, true); }
    constexpr int kEach = 300;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = ::fork();
        if (children[w] != 0) continue;
        try {
            SqliteLedger ledger(path);
            CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}, true));
            for (int i = 0; i < kEach; ++i) {
                const DealOutcome o = dealer.deal(w == 0 ? "gang" : "write");
                if (!o.deal) ::_exit(3);
                dealer.settle(*o.deal, true);
            }
        } catch (const LedgerError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            ::_exit(2);
        }
        ::_exit(0);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    SqliteLedger ledger(path);
    std::set<std::int32_t> passed;
    for (const Dealing& d : ledger.dealings("S")) {
        EXPECT_EQ(d.state, DealingState::Passed);
        EXPECT_TRUE(passed.insert(*d.capcodes[0]).second) << *d.capcodes[0];
    }
    EXPECT_EQ(passed.size(), 1u + 2 * kEach);
}

// A production log that exists and cannot be read stops the ledger until it
// can be, or until the technician says to start without it; the import is
// not marked done meanwhile, so the log is taken in once it is readable.
TEST(LedgerRefuses, AProductionLogItCannotRead) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"FIFO", [](const std::string& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "is a FIFO"},
        {"folder", [](const std::string& log) { std::filesystem::create_directory(log); }, "is a directory"},
        {"no permission",
         [](const std::string& log) {
             std::ofstream(log) << kLogHeader << log_line(1000);
             std::filesystem::permissions(log, std::filesystem::perms::none);
         },
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string log = folder.path() + "/log.csv";
        c.make(log);
        std::string error;
        {
            const PermissionsEnforced as_a_user;
            error = opening_error(folder.path());
        }
        EXPECT_EQ(error.rfind("capcode ledger " + folder.path() + "/ledger.sqlite: the production log " + log +
                                  ": cannot be read: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find("; the capcodes of the pagers it lists would be dealt again without it: make it "
                             "readable, or start the ledger without it with pagerprog-cli ledger start-without-log"),
                  std::string::npos) << error;
        EXPECT_TRUE(sqlite_rows(folder.path() + "/ledger.sqlite", "SELECT key FROM ledger_meta WHERE key = 'log_imported'")
                        .empty()) << "the import is not marked done";

        // Readable at last: taken in then.
        std::filesystem::remove_all(log);
        std::ofstream(log) << kLogHeader << log_line(1000);
        const auto ledger = open_ledger(folder.path(), folder.path());
        ASSERT_EQ(ledger->dealings("").size(), 1u);
        EXPECT_EQ(ledger->dealings("").front().capcodes[0], 1000);
    }
}

TEST(LedgerRefuses, NothingOnceTheTechnicianSaysToStartWithoutTheLog) {
    TempFolder folder;
    const std::string log = folder.path() + "/log.csv";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    LedgerOpening without_log;
    without_log.without_unreadable_log = true;
    EXPECT_TRUE(open_ledger(folder.path(), folder.path(), without_log)->dealings("").empty());
    const auto marked = sqlite_rows(folder.path() + "/ledger.sqlite", "SELECT value FROM ledger_meta WHERE key = 'log_imported'");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_NE(marked[0].find("left out at "), std::string::npos) << marked[0];
    EXPECT_NE(marked[0].find(log + ": cannot be read: is a FIFO"), std::string::npos) << marked[0];
    EXPECT_EQ(opening_error(folder.path()), "opened") << "left out for good";
}

// In a records folder every user may write (sticky, like /tmp), another
// user's link is never followed: not to make a ledger elsewhere, nor to turn
// someone's file into one, nor to put the backups or the ledger's folder
// where its maker chose.
TEST(LedgerRefuses, AnotherUsersLinkInASharedRecordsFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    constexpr uid_t kOtherUser = 65534;
    const struct {
        const char* name;  // planted in the shared folder
        const char* target;  // in the other user's folder
        bool folder;  // the records folder is the link itself
    } cases[] = {
        {"ledger.sqlite", "planted.db", false},
        {"ledger.sqlite-wal", "planted-wal", false},
        {"records", "their-folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder shared;
        TempFolder theirs;
        ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
        const std::string link = shared.path() + "/" + c.name;
        const std::string target = theirs.path() + "/" + c.target;
        if (c.folder) std::filesystem::create_directory(target);
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
        const std::string records = c.folder ? link : shared.path();
        std::string error;
        try {
            (void)open_records_ledger(QString::fromStdString(records));
            error = "opened";
        } catch (const LedgerError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("is a link owned by another user in a folder every user may write: it is not followed"),
                  std::string::npos) << error;
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_empty(target)) << "nothing written in their folder";
        } else {
            EXPECT_FALSE(std::filesystem::exists(target)) << "no file made through the link";
        }
        if (std::string(c.name) == "ledger.sqlite-wal") {
            EXPECT_FALSE(std::filesystem::exists(shared.path() + "/ledger.sqlite")) << "no ledger beside a planted link";
        }
    }
}

TEST(LedgerImport, AProgramWaitingForAnotherOnesImportSaysSo) {
    TempFolder folder;
    std::ofstream(folder.path() + "/log.csv") << kLogHeader << log_line(1000);
    // The folder's lock, held as a program taking the log in holds it.
    const int importing = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(importing, LOCK_EX), 0);
    std::mutex guard;
    std::vector<std::string> told;
    LedgerOpening opening;
    opening.tell = [&](const std::string& text) {
        const std::lock_guard<std::mutex> lock(guard);
        told.push_back(text);
    };
    std::size_t dealt = 0;
    std::thread waiting([&] { dealt = open_ledger(folder.path(), folder.path(), opening)->dealings("").size(); });
    for (;;) {
        const std::lock_guard<std::mutex> lock(guard);
        if (!told.empty()) break;
        std::this_thread::yield();
    }
    EXPECT_TRUE(sqlite_rows(folder.path() + "/ledger.sqlite", "SELECT id FROM dealings").empty());
    ::close(importing);  // the import's program ends
    waiting.join();
    EXPECT_EQ(told, (std::vector<std::string>{"waiting: another program is taking the production log " +
                                              folder.path() + "/log.csv into the capcode ledger"}));
    EXPECT_EQ(dealt, 1u);
}

// The default ledger's library is loaded at its first ledger too: a
// machine without it, or with one that lacks a call the ledger makes, says
// what to install and makes no ledger file.
TEST(SqliteLibrary, AMissingLibraryOrCallNamesThePackageToInstall) {
    const struct {
        const char* library;
        const char* missing;
    } cases[] = {
        {"libsqlite3-not-installed.so.0", "libsqlite3-not-installed.so.0"},
        // Present everywhere, and without any SQLite call: the first one looked for is named.
        {"libc.so.6", "libc.so.6 with the call sqlite3_bind_int64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const TempFolder folder;
        const std::string path = folder.path() + "/ledger.sqlite";
        try {
            SqliteLedger ledger(path, c.library);
            ADD_FAILURE() << "a ledger without its library was opened";
        } catch (const LedgerError& error) {
            EXPECT_EQ(std::string(error.what()), "capcode ledger " + path + ": a ledger in SQLite needs its library " +
                                                     c.missing +
                                                     ": install the package libsqlite3-0 (sudo apt install libsqlite3-0)");
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

}  // namespace
}  // namespace pagerprog

// ---- a reservation's owner: another process on this machine ----

namespace pagerprog::test {
namespace {

// Writes to an SQLite file as another program would.
void sqlite_write(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A program of its own that reserves capcode 1000 of series S on port "a"
// and then waits, its pager being written, until it is killed.
class WritingProgram {
public:
    explicit WritingProgram(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            try {
                SqliteLedger ledger(path);
                CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}));
                if (!dealer.deal("a").deal) ::_exit(3);
                (void)!::write(ready[1], "r", 1);
                for (;;) ::pause();
            } catch (const LedgerError&) {
                ::_exit(2);
            }
        }
        ::close(ready[1]);
        char said = 0;
        reserved_ = ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
    }
    ~WritingProgram() { kill(); }
    pid_t pid() const { return pid_; }
    bool reserved() const { return reserved_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool reserved_ = false;
};

constexpr const char* kNeverSettled =
    "capcode 1000 of series S was reserved and never settled: check that pager; pagerprog-cli ledger settle";

std::optional<std::string> notice_of(SqliteLedger& ledger) {
    return CapcodeDealer(ledger, run_of("S", {1000, 0}, {true, false}, true)).unsettled_notice();
}

}  // namespace

// While the program that reserved a capcode runs, its pager is being written:
// no other program announces the reservation or settles it by hand. Once
// that program is gone (killed), or when the process with its number is not
// the one that reserved (the number given again to a later process), the
// reservation is one never settled.
TEST(ReservationOwner, AnotherProcessWritingItsPagerHoldsItUntilItIsGone) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    WritingProgram writing(path);
    ASSERT_TRUE(writing.reserved());
    const std::string started = process_started(writing.pid());
    ASSERT_FALSE(started.empty());
    EXPECT_NE(started, process_started(::getpid()));
    EXPECT_EQ(sqlite_rows(path, "SELECT owner_process || ' ' || owner_started || ' ' || state FROM dealings"),
              (std::vector<std::string>{std::to_string(writing.pid()) + " " + started + " reserved"}));

    SqliteLedger ledger(path);
    const struct {
        const char* owner;  // the row's owner, as an SQL assignment
        bool running;
    } owners[] = {
        {"owner_started = owner_started", true},
        // The same number, another start: a later process, not the writer.
        {"owner_started = owner_started || '0'", false},
        // Another boot of the machine, the same ticks since boot.
        {"owner_started = 'another-boot/' || substr(owner_started, instr(owner_started, '/') + 1)", false},
        // A reservation kept before owners were.
        {"owner_process = NULL, owner_started = NULL", false},
    };
    for (const auto& o : owners) {
        SCOPED_TRACE(o.owner);
        sqlite_write(path, std::string("UPDATE dealings SET ") + o.owner);
        const std::vector<Dealing> dealt = ledger.dealings("S");
        ASSERT_EQ(dealt.size(), 1u);
        EXPECT_EQ(dealt[0].owner.running, o.running);
        EXPECT_EQ(notice_of(ledger), o.running ? std::nullopt : std::optional<std::string>(kNeverSettled));
        sqlite_write(path, "UPDATE dealings SET owner_process = " + std::to_string(writing.pid()) +
                               ", owner_started = '" + started + "'");
    }

    const HandSettled refused = settle_by_hand(ledger, "S", 1000, DealingState::Failed);
    EXPECT_EQ(refused.outcome, HandSettling::BeingWritten);
    EXPECT_EQ(being_written_text(refused.pager),
              "capcode 1000 of series S is not settled by hand: its pager is being written at this moment on bench-1 a "
              "by process " + std::to_string(writing.pid()) + ", which settles it after the pager's verify");
    EXPECT_EQ(sqlite_rows(path, "SELECT state FROM dealings"), (std::vector<std::string>{"reserved"}));
    EXPECT_EQ(CapcodeDealer(ledger, run_of("S", {1000, 0}, {true, false}, true)).deal("b").deal->capcodes[0], 1001)
        << "a capcode being written is never dealt again";

    writing.kill();
    EXPECT_TRUE(process_started(static_cast<int>(refused.pager.owner.process)).empty());
    EXPECT_FALSE(ledger.dealings("S")[0].owner.running);
    EXPECT_EQ(notice_of(ledger), kNeverSettled);
    EXPECT_EQ(settle_by_hand(ledger, "S", 1000, DealingState::Failed).outcome, HandSettling::Settled);
    EXPECT_EQ(sqlite_rows(path, "SELECT state FROM dealings ORDER BY id"), (std::vector<std::string>{"failed", "reserved"}));
}

}  // namespace pagerprog::test
