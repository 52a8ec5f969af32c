// The ledger of a records folder, opened as the program opens it: its
// production log taken in once, under the folder's lock, batch by batch,
// while another program opening it waits; and the files it refuses to take
// for a ledger.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fault_layer.h"
#include "files/file_kind.h"
#include "files/folder_lock.h"
#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/sqlite_ledger.h"
#include "ledger_cases.h"

namespace pagerprog {
namespace {

using test::kLogHeader;
using test::log_line;
using test::opening_error;
using test::run_of;
using test::sqlite_rows;
using test::TempFolder;

TEST(Ledger, AnOldProductionLogIsTakenInOnce) {
    TempFolder folder;
    std::ofstream(folder.path() + "/log.csv")
        << "time,operation,result,link,port,capcode1,capcode1_enabled,capcode2,capcode2_enabled,capcode3,"
           "capcode3_enabled,capcode4,capcode4_enabled,frequency,band,baud,table_file,image_hash,auto_increase,report\n"
           "2026-12-01T09:00:00+01:00,batch pager,ok,USB,/dev/ttyUSB0,1000,1,7,1,0,0,0,0,15300000,137-175MHz,1200,batch.tbl,0,1,\n"
           "2026-12-01T09:01:00+01:00,batch pager,Verify Error!,USB,/dev/ttyUSB0,1001,1,7,1,0,0,0,0,15300000,137-175MHz,1200,batch.tbl,0,1,\n"
           "2026-12-01T09:02:00+01:00,gang pager,ok,USB,/dev/ttyUSB1,1002,1,7,1,0,0,0,0,15300000,137-175MHz,1200,batch.tbl,0,1,\n"
           "2026-12-01T09:03:00+01:00,write,ok,USB,/dev/ttyUSB1,4000,1,7,1,0,0,0,0,15300000,137-175MHz,1200,single.tbl,0,,\n";
    std::vector<Dealing> dealings;
    {
        const auto ledger = open_ledger(folder.path(), folder.path());
        dealings = ledger->dealings("");
    }
    ASSERT_EQ(dealings.size(), 3u) << "series lines only";
    EXPECT_EQ(dealings[0].state, DealingState::Passed);
    EXPECT_EQ(dealings[1].state, DealingState::Failed);
    EXPECT_EQ(dealings[2].capcodes[0], 1002);
    EXPECT_FALSE(dealings[2].capcodes[1]) << "the 2nd capcode did not rise";
    EXPECT_EQ(open_ledger(folder.path(), folder.path())->dealings("").size(), 3u) << "taken in once";
    const auto ledger = open_ledger(folder.path(), folder.path());
    CapcodeDealer dealer(*ledger, run_of("batch.tbl", {1000, 7}, {}, true));
    EXPECT_EQ(dealer.next()[0], 1003);
    EXPECT_EQ(dealer.orphaned(), (std::vector<CapcodePair>{{1001, 7}}));
}

// A ledger file that holds no ledger (emptied, or not a database at all) is
// never made anew: a new one taken from the log would not know the
// reservations never settled, and deal their capcodes again.
TEST(LedgerRefuses, AFileThatHoldsNoLedger) {
    for (const std::string& held : {std::string(), std::string("not a database, some notes\n")}) {
        SCOPED_TRACE(held.size());
        TempFolder folder;
        const std::string path = folder.path() + "/ledger.sqlite";
        std::ofstream(path, std::ios::binary) << held;
        std::ofstream(folder.path() + "/log.csv") << kLogHeader << log_line(1000);
        const std::string error = opening_error(folder.path());
        EXPECT_NE(error.find("capcode ledger " + path + ": "), std::string::npos) << error;
        if (held.empty()) {
            EXPECT_NE(error.find("the file holds no ledger; it is left as it is rather than started anew"),
                      std::string::npos) << error;
        }
        EXPECT_EQ(std::filesystem::file_size(path), held.size()) << "the file is left as it was";
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

// The version is read before anything is written: a later program's ledger
// and a version that is no number are refused and left exactly as they were.
TEST(LedgerRefuses, ALaterOrUnreadableVersionBeforeWritingAnything) {
    const struct {
        const char* version;
        const char* said;
    } cases[] = {
        {"4", "written by a later version of the program (ledger version 4): it is left as it is"},
        {"v2", "its version \"v2\" is not a number: it was not written by this program"},
        {"", "its version \"\" is not a number: it was not written by this program"},
        {"1.5", "its version \"1.5\" is not a number: it was not written by this program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TempFolder folder;
        const std::string path = folder.path() + "/ledger.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string made = std::string("CREATE TABLE ledger_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                             "INSERT INTO ledger_meta VALUES('schema_version', '") + c.version + "')";
        ASSERT_EQ(sqlite3_exec(db, made.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::ofstream(folder.path() + "/log.csv") << kLogHeader << log_line(1000);
        EXPECT_EQ(opening_error(folder.path()), "capcode ledger " + path + ": " + c.said);
        EXPECT_EQ(sqlite_rows(path, "SELECT name FROM sqlite_master ORDER BY name"),
                  (std::vector<std::string>{"ledger_meta", "sqlite_autoindex_ledger_meta_1"}))
            << "no table nor index made";
        EXPECT_EQ(sqlite_rows(path, "SELECT key || '=' || value FROM ledger_meta"),
                  (std::vector<std::string>{std::string("schema_version=") + c.version}));
        EXPECT_EQ(sqlite_rows(path, "PRAGMA journal_mode"), (std::vector<std::string>{"delete"}));
    }
}

// A long log is taken in batch by batch, each its own transaction that
// notes how far it got: a cut import goes on where it stopped, and every
// other program meanwhile waits saying why.
TEST(LedgerImport, GoesOnWhereItStoppedAndTakesEveryLineOnce) {
    TempFolder folder;
    std::string text = kLogHeader;
    constexpr int kLines = 30000;  // beyond one batch
    for (int i = 0; i < kLines; ++i) text += log_line(1000 + i);
    text += log_line(1000);  // written twice: the later one is superseded
    std::ofstream(folder.path() + "/log.csv") << text;
    std::size_t first_batch = 0;
    {
        // A first import killed after its first batch.
        SqliteLedger cut(folder.path() + "/ledger.sqlite");
        bool taken = false;
        EXPECT_EQ(read_log_in_pieces(folder.path() + "/log.csv", kImportBatchBytes,
                                     [&](LogReading& piece, std::int64_t next) {
                                         if (std::exchange(taken, true)) return;
                                         first_batch = piece.records.size();
                                         cut.import_batch(dealings_of_log(piece), next);
                                     }),
                  "");
        EXPECT_FALSE(cut.log_taken_in());
    }
    ASSERT_GT(first_batch, 0u);
    ASSERT_LT(first_batch, static_cast<std::size_t>(kLines));
    const auto ledger = open_ledger(folder.path(), folder.path());
    const std::vector<Dealing> all = ledger->dealings("");
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kLines + 1));
    std::set<std::int32_t> passed;
    for (const Dealing& d : all)
        if (d.state == DealingState::Passed) {
            EXPECT_TRUE(passed.insert(*d.capcodes[0]).second) << *d.capcodes[0];
        }
    EXPECT_EQ(passed.size(), static_cast<std::size_t>(kLines));
    EXPECT_EQ(all.back().state, DealingState::Superseded);
    EXPECT_EQ(all[first_batch].capcodes[0], 1000 + static_cast<std::int32_t>(first_batch))
        << "the cut import's lines are not taken twice";
}

// Another program taking the log in holds the records folder's lock: a
// program opening the ledger meanwhile takes nothing in, says once why it
// waits, and takes the log in when the lock is free.
TEST(LedgerImport, WaitsForTheProgramTakingTheLogInAndSaysSoOnce) {
    TempFolder folder;
    std::ofstream(folder.path() + "/log.csv") << kLogHeader << log_line(1000) << log_line(1001);
    auto importing = std::make_unique<FolderLock>(folder.path());
    ASSERT_EQ(importing->try_take(), FolderLocking::Taken);
    std::mutex guard;
    std::vector<std::string> told;
    LedgerOpening opening;
    opening.tell = [&](const std::string& text) {
        const std::lock_guard<std::mutex> lock(guard);
        told.push_back(text);
    };
    std::vector<Dealing> dealt;
    std::thread waiting([&] { dealt = open_ledger(folder.path(), folder.path(), opening)->dealings(""); });
    for (;;) {
        const std::lock_guard<std::mutex> lock(guard);
        if (!told.empty()) break;
        std::this_thread::yield();
    }
    EXPECT_TRUE(sqlite_rows(folder.path() + "/ledger.sqlite", "SELECT id FROM dealings").empty());
    importing.reset();  // the importing program ends
    waiting.join();
    EXPECT_EQ(told, (std::vector<std::string>{"waiting: another program is taking the production log " +
                                              folder.path() + "/log.csv into the capcode ledger"}));
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_EQ(dealt[0].capcodes[0], 1000);
    EXPECT_EQ(dealt[1].capcodes[0], 1001);
    EXPECT_EQ(sqlite_rows(folder.path() + "/ledger.sqlite", "SELECT count(*) FROM dealings"),
              (std::vector<std::string>{"2"}));
}

// A lock the system will not give is no program to wait for: the opening
// stops with the system's reason, and nothing of the log is taken in.
TEST(LedgerImport, AFolderLockTheSystemRefusesStopsTheOpening) {
    TempFolder folder;
    std::ofstream(folder.path() + "/log.csv") << kLogHeader << log_line(1000);
    std::string refusal;
    {
        test::FaultLayer layer("try_lock", ENOLCK);
        refusal = opening_error(folder.path());
        EXPECT_TRUE(layer.fired());
    }
    FolderLock lock(folder.path());
    ASSERT_EQ(lock.opening_error(), "");
    test::FaultLayer layer("try_lock", ENOLCK);
    ASSERT_EQ(lock.try_take(), FolderLocking::Refused);
    EXPECT_EQ(refusal, "capcode ledger in " + folder.path() + ": " + lock.refusal());
    EXPECT_NE(refusal.find(" cannot be locked: " + system_reason(ENOLCK)), std::string::npos) << refusal;
    EXPECT_TRUE(sqlite_rows(folder.path() + "/ledger.sqlite", "SELECT id FROM dealings").empty());
}

}  // namespace
}  // namespace pagerprog
