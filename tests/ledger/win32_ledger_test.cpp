// The capcode ledger's SQLite on Windows: the sqlite3.dll that comes with
// the program, loaded at the first ledger as on Linux; without it, or with
// a DLL that lacks a call the ledger makes, the technician is told what to
// do and no ledger file is made.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ledger/sqlite_ledger.h"
#include "ledger_cases.h"

namespace pagerprog {
namespace {

TEST(SqliteLibrary, TheProgramsOwnDllIsLoadedBesideIt) {
    EXPECT_STREQ(SqliteLedger::kLibrary, "sqlite3.dll");
    const test::TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    EXPECT_TRUE(ledger.dealings("").empty());
    EXPECT_EQ(test::sqlite_rows(folder.path() + "/ledger.sqlite", "PRAGMA journal_mode"),
              (std::vector<std::string>{"wal"}));
}

TEST(SqliteLibrary, AMissingDllOrCallSaysToInstallTheProgramAgain) {
    const struct {
        const char* library;
        const char* missing;
    } cases[] = {
        {"sqlite3-not-installed.dll", "sqlite3-not-installed.dll"},
        // Present on every Windows, and without any SQLite call: the first one looked for is named.
        {"kernel32.dll", "kernel32.dll with the call sqlite3_bind_int64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const test::TempFolder folder;
        const std::string path = folder.path() + "/ledger.sqlite";
        try {
            SqliteLedger ledger(path, c.library);
            ADD_FAILURE() << "a ledger without its library was opened";
        } catch (const LedgerError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "capcode ledger " + path + ": a ledger in SQLite needs its library " + c.missing +
                          ": it comes with the program and belongs beside its .exe file: install the program again");
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

// This build keeps no ledger in a database: a URL is refused, without its
// password, saying what to give instead.
TEST(DatabaseLedger, AUrlIsRefusedWithoutItsPassword) {
    try {
        (void)open_ledger("postgresql://bench:s3cret@db.local/pagers", "");
        FAIL() << "a database ledger was opened";
    } catch (const LedgerError& error) {
        EXPECT_STREQ(error.what(),
                     "capcode ledger postgresql://bench@db.local/pagers: this build of the program keeps the ledger "
                     "in the records folder only, not in a PostgreSQL database: give --records a folder");
    }
}

}  // namespace
}  // namespace pagerprog
