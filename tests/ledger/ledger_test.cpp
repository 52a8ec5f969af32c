// The capcode ledger on real SQLite files in a temporary folder and on a
// throw-away PostgreSQL cluster: the dealing order, the promise that no
// capcode is held twice, and what an interrupted run leaves behind.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/postgres_ledger.h"
#include "ledger/qt_records_ledger.h"
#include "permissions_enforced.h"
#include "records/records_location.h"
#include "ledger/sqlite_ledger.h"
#include "postgres_cluster.h"

namespace pagerprog {
namespace {

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/pagerprog-ledger-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

SeriesRun run_of(std::string series, CapcodePair first, std::array<bool, 2> rising, bool continue_series = false) {
    SeriesRun run;
    run.series = std::move(series);
    run.table_file = "batch.tbl";
    run.station = "bench-1";
    run.first = first;
    run.rising = rising;
    run.continue_series = continue_series;
    return run;
}

// ---- passwords never shown ----

struct Redaction {
    const char* url;
    const char* shown;
};
class Passwords : public testing::TestWithParam<Redaction> {};
TEST_P(Passwords, AreNeverShown) { EXPECT_EQ(without_password(GetParam().url), GetParam().shown); }
INSTANTIATE_TEST_SUITE_P(
    Urls, Passwords,
    testing::Values(Redaction{"postgresql://bench:s3cret@db.local:5432/pagers", "postgresql://bench@db.local:5432/pagers"},
                    Redaction{"postgres://bench:p@ss@db/pagers", "postgres://bench@db/pagers"},
                    Redaction{"postgresql://db/pagers?password=s3cret&sslmode=require", "postgresql://db/pagers?sslmode=require"},
                    Redaction{"postgresql://db/pagers?sslmode=require&PASSWORD=x", "postgresql://db/pagers?sslmode=require"},
                    Redaction{"postgresql://bench@db/pagers", "postgresql://bench@db/pagers"},
                    Redaction{"postgresql:///pagers?host=/tmp/x", "postgresql:///pagers?host=/tmp/x"}));

TEST(RecordsLocation, KnowsADatabaseUrlFromAFolder) {
    EXPECT_TRUE(is_database_url("postgresql://db/x"));
    EXPECT_TRUE(is_database_url("POSTGRES://db/x"));
    EXPECT_FALSE(is_database_url("/home/bench/records"));
    EXPECT_FALSE(is_database_url("postgresql:"));
}

// ---- the dealing order, round by round ----

struct Board {
    const char* port;
    CapcodePair dealt;
    bool passes;
};
struct DealingCase {
    const char* name;
    std::vector<std::vector<Board>> rounds;
    CapcodePair next;
};
class DealingOrder : public testing::TestWithParam<DealingCase> {};

TEST_P(DealingOrder, FollowsTheSeriesRules) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    CapcodeDealer dealer(ledger, run_of("S", {1000, 7}, {true, false}));
    for (std::size_t r = 0; r < GetParam().rounds.size(); ++r) {
        const auto& round = GetParam().rounds[r];
        std::vector<std::string> ports;
        for (const Board& b : round) ports.push_back(b.port);
        dealer.start_round(ports);
        std::vector<CapcodeDeal> deals;
        for (const Board& b : round) {
            const DealOutcome outcome = dealer.deal(b.port);
            ASSERT_TRUE(outcome.deal) << "round " << r + 1 << " " << b.port << ": " << outcome.refusal;
            EXPECT_EQ(outcome.deal->capcodes, b.dealt) << "round " << r + 1 << " " << b.port;
            deals.push_back(*outcome.deal);
        }
        for (std::size_t i = 0; i < round.size(); ++i) dealer.settle(deals[i], round[i].passes);
    }
    EXPECT_EQ(dealer.next(), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, DealingOrder,
    testing::Values(
        DealingCase{"AllPass", {{{"a", {1000, 7}, true}, {"b", {1001, 7}, true}}, {{"a", {1002, 7}, true}, {"b", {1003, 7}, true}}}, {1004, 7}},
        DealingCase{"FailedBoardKeepsItsCapcodes",
                    {{{"a", {1000, 7}, true}, {"b", {1001, 7}, false}}, {{"a", {1002, 7}, true}, {"b", {1001, 7}, true}}},
                    {1003, 7}},
        DealingCase{"GoneBoardsCapcodesGoToTheFirstNeedingNew",
                    {{{"a", {1000, 7}, true}, {"b", {1001, 7}, false}}, {{"a", {1001, 7}, true}, {"c", {1002, 7}, true}}},
                    {1003, 7}},
        // The kept capcodes of a board that failed again are not lost while a
        // gone board's wait: each board takes its own first.
        DealingCase{"KeptCapcodesStayWhileAGoneBoardsWait",
                    {{{"a", {1000, 7}, false}, {"b", {1001, 7}, false}, {"c", {1002, 7}, true}},
                     {{"a", {1000, 7}, true}, {"c", {1001, 7}, true}, {"d", {1003, 7}, true}}},
                    {1004, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what an interrupted run leaves ----

TEST(Ledger, AReservationNeverSettledIsNeverDealtAgainAndIsNamedFirst) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    {
        SqliteLedger ledger(path);
        CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}));
        dealer.settle(*dealer.deal("a").deal, true);
        (void)dealer.deal("a");  // 1001: killed before its verify
        dealer.settle(*dealer.deal("a").deal, true);
        (void)dealer.deal("a");  // 1003
    }
    SqliteLedger ledger(path);
    CapcodeDealer next(ledger, run_of("S", {1000, 0}, {true, false}, true));
    EXPECT_EQ(next.unsettled_notice(), "capcodes 1001 and 1003 of series S were reserved and never settled: check "
                                       "those pagers; pagerprog-cli ledger settle");
    EXPECT_TRUE(next.orphaned().empty());
    EXPECT_EQ(next.deal("a").deal->capcodes[0], 1004);

    EXPECT_TRUE(settle_by_hand(ledger, "S", 1003, DealingState::Failed));
    EXPECT_FALSE(settle_by_hand(ledger, "S", 1003, DealingState::Passed)) << "settled once only";
    EXPECT_TRUE(settle_by_hand(ledger, "S", 1001, DealingState::Passed));
    CapcodeDealer after(ledger, run_of("S", {1000, 0}, {true, false}, true));
    EXPECT_EQ(after.unsettled_notice(), "capcode 1004 of series S was reserved and never settled: check that pager; "
                                        "pagerprog-cli ledger settle");
    EXPECT_EQ(after.orphaned(), (std::vector<CapcodePair>{{1003, 0}})) << "a failed capcode goes out first";
    EXPECT_EQ(after.deal("a").deal->capcodes[0], 1003);
}

TEST(Ledger, DealingAgainWithoutContinueIsRefusedUnlessForced) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    {
        CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}));
        for (int i = 0; i < 3; ++i) dealer.settle(*dealer.deal("a").deal, true);
    }
    const CapcodeDealer again(ledger, run_of("S", {1000, 0}, {true, false}));
    EXPECT_EQ(again.refusal(), "capcode 1000 of series S was dealt already; the next free capcode is 1003: add "
                               "--continue to go on from there, or --force to deal it again");
    EXPECT_FALSE(CapcodeDealer(ledger, run_of("S", {1003, 0}, {true, false})).refusal()) << "fresh ground";
    EXPECT_FALSE(CapcodeDealer(ledger, run_of("T", {1000, 0}, {true, false})).refusal()) << "another series";

    SeriesRun forced = run_of("S", {1001, 0}, {true, false});
    forced.force = true;
    CapcodeDealer dealer(ledger, forced);
    EXPECT_FALSE(dealer.refusal());
    const DealOutcome redealt = dealer.deal("a");
    ASSERT_TRUE(redealt.deal) << redealt.refusal;
    EXPECT_EQ(redealt.deal->capcodes[0], 1001) << "the forced capcode itself, not the next free one";
    dealer.settle(*redealt.deal, true);
    int holders = 0;
    for (const Dealing& d : ledger.dealings("S"))
        if (d.capcodes[0] == 1001 && d.state == DealingState::Passed) ++holders;
    EXPECT_EQ(holders, 1) << "the earlier holder is superseded";
    std::vector<std::pair<std::int32_t, DealingState>> rows;
    for (const Dealing& d : ledger.dealings("S")) rows.emplace_back(*d.capcodes[0], d.state);
    EXPECT_EQ(rows, (std::vector<std::pair<std::int32_t, DealingState>>{{1000, DealingState::Passed},
                                                                         {1001, DealingState::Superseded},
                                                                         {1002, DealingState::Passed},
                                                                         {1001, DealingState::Passed}}));
}

// A capcode reserved and never settled (a pager whose fate nobody knows) is
// held as a passed one is: a run that starts from it is refused.
TEST(Ledger, AReservedCapcodeRefusesARunStartingFromIt) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    {
        CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}));
        dealer.settle(*dealer.deal("a").deal, true);
        ASSERT_TRUE(dealer.deal("a").deal);  // 1001: the program was killed before the verify
    }
    const CapcodeDealer again(ledger, run_of("S", {1001, 0}, {true, false}));
    EXPECT_EQ(again.refusal(), "capcode 1001 of series S was dealt already; the next free capcode is 1002: add "
                               "--continue to go on from there, or --force to deal it again");
    ASSERT_EQ(ledger.dealings("S").size(), 2u) << "a refused run reserves nothing";
    EXPECT_EQ(ledger.dealings("S").back().state, DealingState::Reserved);
}

// A round stopped after its capcodes were dealt and before any pager was
// touched gives them back: the next round deals them first, none skipped.
TEST(Ledger, CapcodesGivenBackGoOutFirstInTheNextRound) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    CapcodeDealer dealer(ledger, run_of("S", {1000, 7}, {true, false}));
    dealer.start_round({"a", "b"});
    const CapcodeDeal a = *dealer.deal("a").deal;
    const CapcodeDeal b = *dealer.deal("b").deal;
    dealer.give_back(b);
    dealer.give_back(a);

    dealer.start_round({"a", "b", "c"});
    std::vector<CapcodePair> dealt;
    for (const char* port : {"a", "b", "c"}) {
        const DealOutcome o = dealer.deal(port);
        ASSERT_TRUE(o.deal) << port << ": " << o.refusal;
        dealt.push_back(o.deal->capcodes);
        dealer.settle(*o.deal, true);
    }
    EXPECT_EQ(dealt, (std::vector<CapcodePair>{{1000, 7}, {1001, 7}, {1002, 7}}));
    EXPECT_EQ(dealer.next(), (CapcodePair{1003, 7}));
    std::set<std::int32_t> passed;
    for (const Dealing& d : ledger.dealings("S"))
        if (d.state == DealingState::Passed) passed.insert(*d.capcodes[0]);
        else EXPECT_NE(d.state, DealingState::Reserved) << "a capcode given back is no longer held";
    EXPECT_EQ(passed, (std::set<std::int32_t>{1000, 1001, 1002}));
}

TEST(Ledger, TheLargestCapcodeIsDealtOnceThenTheSeriesStopsWithTheWindowsWarning) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    CapcodeDealer dealer(ledger, run_of("S", {2097150, 5}, {true, false}));
    dealer.settle(*dealer.deal("a").deal, true);
    const DealOutcome last = dealer.deal("a");
    ASSERT_TRUE(last.deal);
    EXPECT_EQ(last.deal->capcodes, (CapcodePair{2097151, 5}));
    dealer.settle(*last.deal, true);
    const DealOutcome none = dealer.deal("a");
    EXPECT_FALSE(none.deal);
    EXPECT_TRUE(none.exhausted);
    EXPECT_EQ(none.refusal, "Capcode 1 > 2097151 so can not be increase!");
}

// A capcode that can rise no further is never written into a second pager:
// the series stops at it with the window's warning, whichever capcode got
// there, even while the other could still rise.
TEST(Ledger, ACapcodeAtTheLimitStopsTheSeriesWhileTheOtherCouldRise) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    CapcodeDealer dealer(ledger, run_of("S", {1000, 2097151}, {true, true}));
    const DealOutcome first = dealer.deal("a");
    ASSERT_TRUE(first.deal) << first.refusal;
    EXPECT_EQ(first.deal->capcodes, (CapcodePair{1000, 2097151}));
    dealer.settle(*first.deal, true);
    const DealOutcome second = dealer.deal("a");
    EXPECT_FALSE(second.deal);
    EXPECT_TRUE(second.exhausted);
    EXPECT_EQ(second.refusal, "Capcode 2 > 2097151 so can not be increase!");
    const std::vector<Dealing> dealt = ledger.dealings("S");
    ASSERT_EQ(dealt.size(), 1u);
    EXPECT_EQ(dealt[0].capcodes[1], 2097151);
}

TEST(Ledger, AScannedSerialIsRefusedWithTheCapcodeItHolds) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}));
    dealer.settle(*dealer.deal("a", "SN-1").deal, true);
    const DealOutcome again = dealer.deal("a", "SN-1");
    EXPECT_FALSE(again.deal);
    EXPECT_FALSE(again.exhausted);
    EXPECT_EQ(again.refusal, "serial SN-1 is already in series S with capcode 1000");
    EXPECT_EQ(dealer.deal("a", "SN-2").deal->capcodes[0], 1001) << "the refused pager took no capcode";
    EXPECT_EQ(ledger.dealings("S").back().serial, "SN-2");
}

TEST(Ledger, ReservationsAreDurableWalCommits) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    SqliteLedger ledger(path);
    CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}));
    (void)dealer.deal("a");
    // Another connection (another process) sees the reservation at once.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(other, "SELECT count(*) FROM dealings WHERE state = 'reserved'", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(other);
}

// Two processes on one folder: each its own connection, dealing in turn and at once.
TEST(Ledger, TwoConnectionsOnOneFileNeverDealOneCapcodeTwice) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    { SqliteLedger seed(path); CapcodeDealer d(seed, run_of("S", {1000, 0}, {true, false})); d.settle(*d.deal("x").deal, true); }
    std::vector<std::int32_t> dealt[2];
    std::thread workers[2];
    for (int w = 0; w < 2; ++w)
        workers[w] = std::thread([&, w] {
            SqliteLedger ledger(path);
            CapcodeDealer dealer(ledger, run_of("S", {1000, 0}, {true, false}, true));
            for (int i = 0; i < 25; ++i) {
                const DealOutcome o = dealer.deal(w == 0 ? "gang" : "write");
                ASSERT_TRUE(o.deal) << o.refusal;
                dealt[w].push_back(o.deal->capcodes[0]);
                dealer.settle(*o.deal, i % 5 != 0);
            }
        });
    for (auto& t : workers) t.join();
    SqliteLedger ledger(path);
    std::set<std::int32_t> passed;
    for (const Dealing& d : ledger.dealings("S"))
        if (d.state == DealingState::Passed) {
            EXPECT_TRUE(passed.insert(*d.capcodes[0]).second) << *d.capcodes[0];
        }
}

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

// ---- upgrading a records folder ----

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

// ---- what the ledger refuses ----

const std::string kLogHeader =
    "time,operation,result,link,port,capcode1,capcode1_enabled,capcode2,capcode2_enabled,capcode3,"
    "capcode3_enabled,capcode4,capcode4_enabled,frequency,band,baud,table_file,image_hash,auto_increase,report\n";

// A series pager of batch.tbl with its 1st capcode, passed.
std::string log_line(std::int32_t capcode) {
    return "2026-12-01T09:00:00+01:00,batch pager,ok,USB,/dev/ttyUSB0," + std::to_string(capcode) +
           ",1,7,1,0,0,0,0,15300000,137-175MHz,1200,batch.tbl,0,1,\n";
}

// What an SQLite file holds, read as another program would.
std::vector<std::string> sqlite_rows(const std::string& path, const std::string& sql) {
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

std::string opening_error(const std::string& folder, const LedgerOpening& opening = {}) {
    try {
        (void)open_ledger(folder, folder, opening);
    } catch (const LedgerError& e) {
        return e.what();
    }
    return "opened";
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
        if (held.empty())
            EXPECT_NE(error.find("the file holds no ledger; it is left as it is rather than started anew"),
                      std::string::npos) << error;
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
        {"3", "written by a later version of the program (ledger version 3): it is left as it is"},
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
        if (c.folder)
            EXPECT_TRUE(std::filesystem::is_empty(target)) << "nothing written in their folder";
        else
            EXPECT_FALSE(std::filesystem::exists(target)) << "no file made through the link";
        if (std::string(c.name) == "ledger.sqlite-wal")
            EXPECT_FALSE(std::filesystem::exists(shared.path() + "/ledger.sqlite")) << "no ledger beside a planted link";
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
        if (d.state == DealingState::Passed) EXPECT_TRUE(passed.insert(*d.capcodes[0]).second) << *d.capcodes[0];
    EXPECT_EQ(passed.size(), static_cast<std::size_t>(kLines));
    EXPECT_EQ(all.back().state, DealingState::Superseded);
    EXPECT_EQ(all[first_batch].capcodes[0], 1000 + static_cast<std::int32_t>(first_batch))
        << "the cut import's lines are not taken twice";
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

// A station without PostgreSQL's client library still runs; the ledger it
// asks for says what to install, and no password leaks into that.
TEST(PostgresClientLibrary, AMissingLibraryNamesThePackageToInstall) {
    try {
        PostgresLedger ledger("postgresql://bench:s3cret@db.local/pagers", "libpq-not-installed.so.5");
        FAIL() << "a ledger without its client library was opened";
    } catch (const LedgerError& error) {
        EXPECT_STREQ(error.what(),
                     "capcode ledger postgresql://bench@db.local/pagers: a ledger in PostgreSQL needs its client "
                     "library libpq-not-installed.so.5: install the package libpq5 (sudo apt install libpq5)");
    }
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

// ---- PostgreSQL: two stations on one database ----

class Postgres : public testing::Test {
protected:
    static void SetUpTestSuite() { cluster_ = new test::PostgresCluster(); }
    static void TearDownTestSuite() { delete cluster_; }
    void SetUp() override {
        if (!cluster_->skip_reason().empty()) GTEST_SKIP() << cluster_->skip_reason();
    }
    static test::PostgresCluster* cluster_;
};
test::PostgresCluster* Postgres::cluster_ = nullptr;

TEST_F(Postgres, TwoStationsAtOnceNeverHoldOneCapcodeTwice) {
    const std::string url = cluster_->new_database("two_stations");
    {
        // The series' first pager; both stations then continue it at once.
        PostgresLedger seed(url);
        CapcodeDealer first(seed, run_of("S", {5000, 0}, {true, false}));
        first.settle(*first.deal("/dev/ttyUSB0").deal, true);
    }
    std::thread stations[2];
    for (int s = 0; s < 2; ++s)
        stations[s] = std::thread([&, s] {
            PostgresLedger ledger(url);
            SeriesRun run = run_of("S", {5000, 0}, {true, false}, true);
            run.station = "station-" + std::to_string(s);
            CapcodeDealer dealer(ledger, run);
            for (int i = 0; i < 30; ++i) {
                const DealOutcome o = dealer.deal("/dev/ttyUSB" + std::to_string(i % 4));
                ASSERT_TRUE(o.deal) << o.refusal;
                dealer.settle(*o.deal, i % 7 != 3);
            }
        });
    for (auto& t : stations) t.join();
    PostgresLedger ledger(url);
    std::set<std::int32_t> held;
    int count = 0;
    for (const Dealing& d : ledger.dealings("S")) {
        ++count;
        if (d.state == DealingState::Passed || d.state == DealingState::Reserved) {
            EXPECT_TRUE(held.insert(*d.capcodes[0]).second) << "capcode " << *d.capcodes[0] << " held twice";
        }
    }
    EXPECT_EQ(count, 61);
}

// The database itself refuses a second pager with a serial the series
// holds, and the refusal names the pager that holds it.
TEST_F(Postgres, ASerialTheSeriesHoldsIsRefusedNamingItsHolder) {
    const std::string url = cluster_->new_database("serials");
    PostgresLedger ledger(url);
    CapcodeDealer dealer(ledger, run_of("S", {300, 0}, {true, false}));
    dealer.settle(*dealer.deal("/dev/ttyUSB0", "SN-1").deal, true);
    const DealOutcome again = dealer.deal("/dev/ttyUSB1", "SN-1");
    EXPECT_FALSE(again.deal);
    EXPECT_FALSE(again.exhausted);
    EXPECT_EQ(again.refusal, "serial SN-1 is already in series S with capcode 300");
    const std::vector<Dealing> dealt = ledger.dealings("S");
    ASSERT_EQ(dealt.size(), 1u) << "the refused pager has no row";
    EXPECT_EQ(dealt[0].serial, "SN-1");
    EXPECT_EQ(dealt[0].state, DealingState::Passed);
    EXPECT_EQ(dealer.deal("/dev/ttyUSB1", "SN-2").deal->capcodes[0], 301);
}

TEST_F(Postgres, OpeningAnExistingLedgerAgainPrintsNoServerNotices) {
    const std::string url = cluster_->new_database("quiet");
    { PostgresLedger first(url); }
    // The tables exist now: every CREATE ... IF NOT EXISTS draws a notice from the server.
    testing::internal::CaptureStderr();
    {
        PostgresLedger again(url);
        CapcodeDealer dealer(again, run_of("S", {300, 0}, {true, false}));
        dealer.settle(*dealer.deal("/dev/ttyUSB0").deal, true);
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("NOTICE"), std::string::npos) << printed;
    EXPECT_EQ(printed, "");
}

TEST_F(Postgres, ADroppedConnectionStopsWithAMessageWithoutThePasswordAndSettlesOnReconnect) {
    const std::string url = cluster_->new_database("dropping");
    const std::string with_password = url.substr(0, std::string("postgresql://postgres").size()) + ":s3cret" +
                                      url.substr(std::string("postgresql://postgres").size());
    PostgresLedger ledger(with_password, PostgresLedger::kClientLibrary, [](std::chrono::milliseconds) {});
    EXPECT_EQ(ledger.where().find("s3cret"), std::string::npos);
    CapcodeDealer dealer(ledger, run_of("S", {100, 0}, {true, false}));
    const CapcodeDeal deal = *dealer.deal("/dev/ttyUSB0").deal;
    cluster_->stop();
    try {
        dealer.settle(deal, true);
        ADD_FAILURE() << "settled on a stopped server";
    } catch (const LedgerError& e) {
        EXPECT_NE(std::string(e.what()).find("capcode ledger"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ledger.settlements_waiting(), 1u);
    EXPECT_THROW((void)dealer.deal("/dev/ttyUSB0"), LedgerError);
    cluster_->start();
    const DealOutcome next = dealer.deal("/dev/ttyUSB0");
    ASSERT_TRUE(next.deal);
    EXPECT_EQ(ledger.settlements_waiting(), 0u);
    EXPECT_EQ(ledger.dealings("S").front().state, DealingState::Passed) << "settled on reconnect";
    EXPECT_EQ(next.deal->capcodes[0], 101);
}

// A server restarted under a running series: the next reservation waits for
// it (the pauses counted, not waited), the settlement queued while it was
// away is written on reconnect, and a server that stays away is given up on
// saying which settlements are not written yet.
TEST_F(Postgres, ARestartedServerIsReconnectedToAndQueuedSettlementsAreWritten) {
    const std::string url = cluster_->new_database("restarted");
    std::vector<std::chrono::milliseconds> paused;
    bool restart_at_second_pause = true;
    PostgresLedger ledger(url, PostgresLedger::kClientLibrary, [&](std::chrono::milliseconds pause) {
        paused.push_back(pause);
        if (restart_at_second_pause && paused.size() == 2) cluster_->start();
    });
    CapcodeDealer dealer(ledger, run_of("S", {100, 0}, {true, false}));
    const CapcodeDeal first = *dealer.deal("/dev/ttyUSB0").deal;
    const CapcodeDeal second = *dealer.deal("/dev/ttyUSB1").deal;
    cluster_->stop();
    restart_at_second_pause = false;
    try {
        dealer.settle(first, true);
        ADD_FAILURE() << "settled on a stopped server";
    } catch (const LedgerError& e) {
        EXPECT_NE(std::string(e.what()).find("; 1 settlement is not written yet (reservations " +
                                             std::to_string(first.id) +
                                             "): they are written when the server answers again, else settle them "
                                             "with pagerprog-cli ledger settle"),
                  std::string::npos) << e.what();
    }
    EXPECT_EQ(paused, std::vector<std::chrono::milliseconds>(PostgresLedger::kReconnectPauses.begin(),
                                                             PostgresLedger::kReconnectPauses.end()));
    EXPECT_EQ(ledger.settlements_waiting(), 1u);

    // Back after two pauses: the next reservation goes through, and the
    // queued settlement with it.
    paused.clear();
    restart_at_second_pause = true;
    const DealOutcome next = dealer.deal("/dev/ttyUSB0");
    ASSERT_TRUE(next.deal) << next.refusal;
    EXPECT_EQ(paused.size(), 2u);
    EXPECT_EQ(ledger.settlements_waiting(), 0u);
    dealer.settle(second, true);
    std::map<std::int64_t, DealingState> states;
    for (const Dealing& d : PostgresLedger(url).dealings("S")) states[d.id] = d.state;
    EXPECT_EQ(states, (std::map<std::int64_t, DealingState>{{first.id, DealingState::Passed},
                                                            {second.id, DealingState::Passed},
                                                            {next.deal->id, DealingState::Reserved}}));

    // A server restarted while the connection stood idle: the reservation
    // that finds it gone is made again on a new connection.
    cluster_->stop();
    cluster_->start();
    paused.clear();
    const DealOutcome after_idle = dealer.deal("/dev/ttyUSB1");
    ASSERT_TRUE(after_idle.deal) << after_idle.refusal;
    EXPECT_TRUE(paused.empty());
    EXPECT_EQ(PostgresLedger(url).dealings("S").back().state, DealingState::Reserved);
}

// A ledger of a later program, or with a version that is no number, is
// refused before anything is made in its database.
TEST_F(Postgres, ALaterOrUnreadableVersionIsRefusedBeforeAnythingIsMade) {
    for (const char* version : {"3", "v3"}) {
        SCOPED_TRACE(version);
        const std::string name = std::string("version_") + (version[0] == 'v' ? "text" : "later");
        const std::string url = cluster_->new_database(name);
        cluster_->execute(name, std::string("CREATE TABLE ledger_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL); "
                                            "INSERT INTO ledger_meta VALUES('schema_version', '") + version + "')");
        try {
            PostgresLedger ledger(url);
            ADD_FAILURE() << "opened";
        } catch (const LedgerError& e) {
            EXPECT_NE(std::string(e.what()).find(version[0] == 'v' ? "its version \"v3\" is not a number"
                                                                   : "written by a later version of the program (ledger version 3)"),
                      std::string::npos) << e.what();
        }
        // What the database holds: still the one table, nothing added.
        EXPECT_THROW(cluster_->execute(name, "SELECT 1 FROM dealings"), std::runtime_error) << "no table made";
        EXPECT_THROW(cluster_->execute(name, "DO $$ BEGIN IF (SELECT count(*) FROM pg_class WHERE relname LIKE "
                                             "'held_%') = 0 THEN RAISE 'none'; END IF; END $$"),
                     std::runtime_error) << "no index made";
    }
}

// A role that may read and write the rows, but not create tables, uses a
// ledger another made; a role that may only read shows it.
TEST_F(Postgres, RolesWithRowRightsAloneUseTheLedger) {
    const std::string url = cluster_->new_database("rights");
    { PostgresLedger made(url); }
    cluster_->execute("rights", "CREATE ROLE clerk LOGIN; CREATE ROLE viewer LOGIN; "
                                "GRANT SELECT, INSERT, UPDATE ON dealings, ledger_meta TO clerk; "
                                "GRANT USAGE ON SEQUENCE dealings_id_seq TO clerk; "
                                "GRANT SELECT ON dealings, ledger_meta TO viewer");
    const auto as = [&](const std::string& role) {
        std::string u = url;
        return u.replace(u.find("postgres@"), std::string("postgres@").size(), role + "@");
    };
    {
        PostgresLedger clerk(as("clerk"));
        CapcodeDealer dealer(clerk, run_of("S", {700, 0}, {true, false}));
        dealer.settle(*dealer.deal("/dev/ttyUSB0").deal, true);
    }
    PostgresLedger viewer(as("viewer"));
    const std::vector<Dealing> seen = viewer.dealings("S");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].capcodes[0], 700);
    EXPECT_EQ(seen[0].state, DealingState::Passed);
    EXPECT_THROW(CapcodeDealer(viewer, run_of("S", {700, 0}, {true, false}, true)).deal("/dev/ttyUSB0"), LedgerError)
        << "reading rights deal nothing";
}

// Every form of URL a password can be written in: none of its text is shown,
// whether the ledger opens or is refused; the ledger opens where the URL can
// be connected to. DIR stands for the cluster's socket folder.
struct UrlForm {
    const char* name;
    const char* url;
    const char* password;  // as written in the URL
    bool opens;
};
const UrlForm kUrlForms[] = {
    {"RawHash", "postgresql://postgres:Zq#Wk@/forms?host=DIR&port=5432", "Zq#Wk", true},
    {"RawSlash", "postgresql://postgres:Zq/Wk@/forms?host=DIR&port=5432", "Zq/Wk", true},
    {"UpperCaseScheme", "POSTGRES://postgres:ZqWk@/forms?host=DIR&port=5432", "ZqWk", true},
    {"Unparseable", "postgresql://postgres:ZqWk@/forms?host=DIR&ZqWk", "ZqWk", false},
    {"EncodedParameterName", "postgresql:///forms?host=DIR&port=5432&user=postgres&pass%77ord=ZqWk", "ZqWk", true},
    {"RawAtAndOddCharacters", "postgresql://postgres:Zq@:?Wk @/forms?host=DIR&port=5432", "Zq@:?Wk ", true},
    {"PasswordParameter", "postgresql://postgres@/forms?host=DIR&port=5432&PASSWORD=ZqWk", "ZqWk", true},
    {"EncodedPassword", "postgresql://postgres:Zq%40Wk@/forms?host=DIR&port=5432", "Zq%40Wk", true},
    {"NoSuchServer", "postgresql://postgres:ZqWk@/forms?host=/nonexistent&port=5432", "ZqWk", false},
};

TEST_F(Postgres, NoFormOfUrlShowsThePassword) {
    (void)cluster_->new_database("forms");
    for (const UrlForm& form : kUrlForms) {
        SCOPED_TRACE(form.name);
        std::string url = form.url;
        if (const std::size_t dir = url.find("DIR"); dir != std::string::npos) url.replace(dir, 3, cluster_->dir());
        std::vector<std::string> shown{without_password(url)};
        try {
            PostgresLedger ledger(url, PostgresLedger::kClientLibrary, [](std::chrono::milliseconds) {});
            shown.push_back(ledger.where());
            EXPECT_TRUE(form.opens);
        } catch (const LedgerError& e) {
            shown.push_back(e.what());
            EXPECT_FALSE(form.opens) << e.what();
        }
        // Neither the password nor a piece of it (cut at its odd characters).
        std::vector<std::string> pieces{form.password, "Zq", "Wk"};
        for (const std::string& text : shown)
            for (const std::string& piece : pieces) EXPECT_EQ(text.find(piece), std::string::npos) << text;
    }
    EXPECT_EQ(without_password("POSTGRES://postgres:ZqWk@db:5433/forms?sslmode=require"),
              "postgres://postgres@db:5433/forms?sslmode=require");
}

// A wrong password says that the server refused the login, and for whom.
TEST_F(Postgres, AWrongPasswordIsALoginRefusedNotALostConnection) {
    const std::string url = cluster_->new_database("logins");
    { PostgresLedger made(url); }
    cluster_->execute("logins", "CREATE ROLE keeper LOGIN PASSWORD 'right-one'; GRANT SELECT ON dealings, ledger_meta TO keeper");
    cluster_->require_password("keeper");
    std::string as_keeper = url;
    as_keeper.replace(as_keeper.find("postgres@"), std::string("postgres@").size(), "keeper:wrong-one@");
    std::vector<std::chrono::milliseconds> paused;
    try {
        PostgresLedger ledger(as_keeper, PostgresLedger::kClientLibrary,
                              [&](std::chrono::milliseconds p) { paused.push_back(p); });
        ADD_FAILURE() << "logged in with a wrong password";
    } catch (const LedgerError& e) {
        EXPECT_EQ(std::string(e.what()), "capcode ledger " + without_password(as_keeper) +
                                             ": the server refused the login of user \"keeper\" with the password "
                                             "given: check the user and the password");
    }
    EXPECT_TRUE(paused.empty()) << "a refused login is not tried again";
    std::string right = as_keeper;
    right.replace(right.find("wrong-one"), 9, "right-one");
    EXPECT_NO_THROW(PostgresLedger{right}) << "the right password logs in";
}

}  // namespace
}  // namespace pagerprog
