#pragma once
// What the capcode ledger's tests share: a folder of their own for the
// ledger's files, a series run, lines of a production log, and what an
// SQLite file holds, read as another program would.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "scratch_folder.h"

namespace pagerprog::test {

// A folder of the test's own in the system's temporary folder.
class TempFolder {
public:
    std::string path() const { return folder_.folder(); }

private:
    ScratchFolder folder_{"pagerprog-ledger-"};
};

inline SeriesRun run_of(std::string series, CapcodePair first, std::array<bool, 2> rising, bool continue_series = false) {
    SeriesRun run;
    run.series = std::move(series);
    run.table_file = "batch.tbl";
    run.station = "bench-1";
    run.first = first;
    run.rising = rising;
    run.continue_series = continue_series;
    return run;
}

inline const std::string kLogHeader =
    "time,operation,result,link,port,capcode1,capcode1_enabled,capcode2,capcode2_enabled,capcode3,"
    "capcode3_enabled,capcode4,capcode4_enabled,frequency,band,baud,table_file,image_hash,auto_increase,report\n";

// A series pager of batch.tbl with its 1st capcode, passed.
inline std::string log_line(std::int32_t capcode) {
    return "2026-12-01T09:00:00+01:00,batch pager,ok,USB,/dev/ttyUSB0," + std::to_string(capcode) +
           ",1,7,1,0,0,0,0,15300000,137-175MHz,1200,batch.tbl,0,1,\n";
}

// What an SQLite file holds, read as another program would.
inline std::vector<std::string> sqlite_rows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(s, 0);
                rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

inline std::string opening_error(const std::string& folder, const LedgerOpening& opening = {}) {
    try {
        (void)open_ledger(folder, folder, opening);
    } catch (const LedgerError& e) {
        return e.what();
    }
    return "opened";
}

}  // namespace pagerprog::test
