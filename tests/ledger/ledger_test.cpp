// The capcode ledger on real SQLite files in a temporary folder: the dealing
// order, the promise that no capcode is held twice, and what an interrupted
// run leaves behind. A records folder's ledger is in
// records_folder_ledger_test.cpp, what needs POSIX (processes, FIFOs,
// permissions, links) in posix_ledger_test.cpp, PostgreSQL in
// postgres_ledger_test.cpp.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/sqlite_ledger.h"
#include "ledger_cases.h"
#include "ledger_lookups.h"
#include "ledger/ledger_schema.h"
#include "ledger/ledger_sql.h"
#include "records/records_location.h"

namespace pagerprog {
namespace {

using test::run_of;
using test::TempFolder;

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
    {
        SqliteLedger ledger(path);
        CapcodeDealer next(ledger, run_of("S", {1000, 0}, {true, false}, true));
        EXPECT_EQ(next.unsettled_notice(), "capcodes 1001 and 1003 of series S were reserved and never settled: check "
                                           "those pagers; pagerprog-cli ledger settle");
        EXPECT_TRUE(next.orphaned().empty());
        EXPECT_EQ(next.deal("a").deal->capcodes[0], 1004);
        // 1004's pager is being written while its ledger is open: not one to check.
        EXPECT_EQ(CapcodeDealer(ledger, run_of("S", {1000, 0}, {true, false}, true)).unsettled_notice(),
                  next.unsettled_notice());
    }  // killed before 1004's verify
    SqliteLedger ledger(path);

    EXPECT_TRUE(settle_by_hand(ledger, "S", 1003, DealingState::Failed));
    EXPECT_FALSE(settle_by_hand(ledger, "S", 1003, DealingState::Passed)) << "settled once only";
    EXPECT_TRUE(settle_by_hand(ledger, "S", 1001, DealingState::Passed));
    CapcodeDealer after(ledger, run_of("S", {1000, 0}, {true, false}, true));
    EXPECT_EQ(after.unsettled_notice(), "capcode 1004 of series S was reserved and never settled: check that pager; "
                                        "pagerprog-cli ledger settle");
    EXPECT_EQ(after.orphaned(), (std::vector<CapcodePair>{{1003, 0}})) << "a failed capcode goes out first";
    EXPECT_EQ(after.deal("a").deal->capcodes[0], 1003);
}

// In this process a reservation is being written exactly while the ledger
// that made it is open: the window's ledger view, with a ledger of its own,
// neither announces nor settles the pager its batch is writing, and the
// owner settles it itself.
TEST(ReservationOwner, ThisProcesssOpenLedgerHoldsItsReservations) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    SqliteLedger view(path);
    std::optional<SqliteLedger> writing;
    writing.emplace(path);
    std::optional<CapcodeDealer> batch;
    batch.emplace(*writing, run_of("S", {1000, 0}, {true, false}));
    const CapcodeDeal first = *batch->deal("/dev/ttyUSB0").deal;
    const CapcodeDeal second = *batch->deal("/dev/ttyUSB1").deal;

    const std::vector<Dealing> seen = view.dealings("S");
    ASSERT_EQ(seen.size(), 2u);
    for (const Dealing& d : seen) {
        EXPECT_TRUE(d.owner.running);
        EXPECT_EQ(d.owner.process, this_program().process);
        EXPECT_EQ(d.owner.started, this_program().started);
        EXPECT_FALSE(d.owner.started.empty());
    }
    EXPECT_EQ(CapcodeDealer(view, run_of("S", {1000, 0}, {true, false}, true)).unsettled_notice(), std::nullopt);
    const HandSettled refused = settle_reservation_by_hand(view, first.id, DealingState::Failed);
    EXPECT_EQ(refused.outcome, HandSettling::BeingWritten);
    EXPECT_EQ(being_written_text(refused.pager),
              "capcode 1000 of series S is not settled by hand: its pager is being written at this moment on bench-1 "
              "/dev/ttyUSB0 by process " + std::to_string(this_program().process) +
                  ", which settles it after the pager's verify");
    EXPECT_EQ(test::sqlite_rows(path, "SELECT state FROM dealings ORDER BY id"),
              (std::vector<std::string>{"reserved", "reserved"}));

    batch->settle(first, true);
    EXPECT_EQ(view.dealings("S")[0].state, DealingState::Passed) << "the owner settles its own";
    EXPECT_FALSE(view.dealings("S")[0].owner.running);

    // The batch stops before 1001's verify and its ledger is closed.
    batch.reset();
    writing.reset();
    EXPECT_FALSE(view.dealings("S")[1].owner.running);
    EXPECT_EQ(CapcodeDealer(view, run_of("S", {1000, 0}, {true, false}, true)).unsettled_notice(),
              "capcode 1001 of series S was reserved and never settled: check that pager; pagerprog-cli ledger settle");
    EXPECT_EQ(settle_reservation_by_hand(view, second.id, DealingState::Passed).outcome, HandSettling::Settled);
    EXPECT_EQ(test::sqlite_rows(path, "SELECT state FROM dealings ORDER BY id"),
              (std::vector<std::string>{"passed", "passed"}));
}

// A ledger of the second schema, as the program before reservations kept
// their owners wrote it: one pager passed, one left reserved.
constexpr const char* kVersionTwoLedger = R"(
CREATE TABLE ledger_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO ledger_meta VALUES('schema_version', '2');
INSERT INTO ledger_meta VALUES('log_imported', '2026-01-01T00:00:00Z');
CREATE TABLE dealings(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  series TEXT NOT NULL, capcode1 INTEGER, capcode2 INTEGER, state TEXT NOT NULL,
  station TEXT NOT NULL, port TEXT NOT NULL, table_file TEXT NOT NULL, serial TEXT NOT NULL,
  reserved_at TEXT NOT NULL, settled_at TEXT NOT NULL DEFAULT '',
  address1 INTEGER, address2 INTEGER, address3 INTEGER, address4 INTEGER, enabled INTEGER NOT NULL DEFAULT 0,
  frequency_hz INTEGER, baud INTEGER, holder TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL DEFAULT 'series');
CREATE UNIQUE INDEX held_capcode1 ON dealings(series, capcode1) WHERE state IN ('reserved', 'passed');
CREATE UNIQUE INDEX held_capcode2 ON dealings(series, capcode2) WHERE state IN ('reserved', 'passed');
CREATE UNIQUE INDEX held_serial ON dealings(series, serial) WHERE serial <> '' AND state IN ('reserved', 'passed');
CREATE TABLE air_claims(frequency_hz INTEGER NOT NULL, baud INTEGER NOT NULL, capcode INTEGER NOT NULL,
  owner TEXT NOT NULL, PRIMARY KEY(frequency_hz, baud, capcode));
CREATE TABLE air_holders(dealing_id INTEGER NOT NULL, frequency_hz INTEGER NOT NULL, baud INTEGER NOT NULL,
  capcode INTEGER NOT NULL, PRIMARY KEY(dealing_id, frequency_hz, baud, capcode));
INSERT INTO dealings(series, capcode1, state, station, port, table_file, serial, reserved_at, settled_at,
                     address1, enabled, frequency_hz, baud)
  VALUES('S', 1000, 'passed', 'bench-0', '/dev/ttyUSB0', 'S', '', '2026-01-02T00:00:00Z', '2026-01-02T00:00:01Z',
         1000, 1, 152875000, 1200),
        ('S', 1001, 'reserved', 'bench-0', '/dev/ttyUSB0', 'S', '', '2026-01-02T00:01:00Z', '', 1001, 1, 152875000, 1200);
INSERT INTO air_claims VALUES(152875000, 1200, 1000, 'pager:1'), (152875000, 1200, 1001, 'pager:2');
INSERT INTO air_holders VALUES(1, 152875000, 1200, 1000), (2, 152875000, 1200, 1001);
)";

// Brought up to date in place: its reservation has no owner, so it is one
// never settled, as it was; new reservations keep theirs.
TEST(ReservationOwner, ALedgerOfTheSecondSchemaIsMigratedInPlace) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kVersionTwoLedger, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        SqliteLedger ledger(path);
        EXPECT_EQ(test::sqlite_rows(path, "SELECT value FROM ledger_meta WHERE key = 'schema_version'"),
                  (std::vector<std::string>{"3"}));
        const std::vector<Dealing> kept = ledger.dealings("S");
        ASSERT_EQ(kept.size(), 2u) << "nothing forgotten, nothing doubled";
        EXPECT_EQ(kept[1].state, DealingState::Reserved);
        EXPECT_EQ(kept[1].owner.process, 0);
        EXPECT_FALSE(kept[1].owner.running);
        EXPECT_EQ(kept[1].channel, (Channel{152875000, 1200}));
        EXPECT_EQ(CapcodeDealer(ledger, run_of("S", {1000, 0}, {true, false}, true)).unsettled_notice(),
                  "capcode 1001 of series S was reserved and never settled: check that pager; pagerprog-cli ledger settle");
    }
    SqliteLedger ledger(path);
    CapcodeDealer next(ledger, run_of("S", {1000, 0}, {true, false}, true));
    EXPECT_EQ(next.deal("a").deal->capcodes[0], 1002);
    EXPECT_EQ(test::sqlite_rows(path, "SELECT coalesce(owner_process, 'NULL') || ' ' || coalesce(owner_started, 'NULL') "
                                      "FROM dealings ORDER BY id"),
              (std::vector<std::string>{"NULL NULL", "NULL NULL",
                                        std::to_string(this_program().process) + " " + this_program().started}));
    EXPECT_EQ(settle_by_hand(ledger, "S", 1001, DealingState::Failed).outcome, HandSettling::Settled);
}

// Every statement is written once with numbered placeholders; PostgreSQL's
// store numbers them its own way, never inside a quoted text.
TEST(LedgerStatements, NumberedPlaceholdersBecomePostgresOnesOutsideQuotedText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT ?1", "SELECT $1"},
        {"WHERE a = ?1 AND b BETWEEN ?10 AND ?12", "WHERE a = $1 AND b BETWEEN $10 AND $12"},
        {"WHERE note = '?1' AND id = ?2", "WHERE note = '?1' AND id = $2"},
        {"WHERE a = 'it''s ?3' OR b = ?3", "WHERE a = 'it''s ?3' OR b = $3"},
        {"SELECT '?' || ?", "SELECT '?' || ?"},
    };
    for (const auto& [written, postgres] : cases) EXPECT_EQ(dollar_placeholders(written), postgres) << written;
}

// What a dealing asks of the ledger is answered by its indexes, the same
// as read from every dealing.
TEST(LedgerLookups, AnswerAsEveryDealingWould) {
    TempFolder folder;
    SqliteLedger ledger(folder.path() + "/ledger.sqlite");
    test::expect_lookups(ledger);
}

// A ledger of this version made before its look-up indexes gets them when
// next opened, in place, its rows as they were.
TEST(LedgerLookups, ALedgerWithoutTheLookupIndexesGetsThemWhenOpened) {
    TempFolder folder;
    const std::string path = folder.path() + "/ledger.sqlite";
    {
        SqliteLedger ledger(path);
        test::reserved(ledger, test::lookup_pager("S", 1000, {{{1000, true}, {7, true}, {0, false}, {0, false}}}),
                       DealingState::Passed);
    }
    const std::string named = "SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY name";
    std::vector<std::string> every = test::sqlite_rows(path, named);
    std::vector<std::string> expected(ledger_schema::kNamedObjects.begin(), ledger_schema::kNamedObjects.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(every, expected);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const char* index : {"dealt_capcode1", "dealt_capcode2", "series_dealings", "dealings_by_state",
                              "dealings_by_serial", "air_holders_first"})
        EXPECT_EQ(sqlite3_exec(db, ("DROP INDEX " + std::string(index)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(test::sqlite_rows(path, named).size(), expected.size() - 6);

    SqliteLedger ledger(path);
    EXPECT_EQ(test::sqlite_rows(path, named), expected);
    EXPECT_EQ(test::sqlite_rows(path, "SELECT value FROM ledger_meta WHERE key = 'schema_version'"),
              (std::vector<std::string>{"3"}));
    EXPECT_EQ(test::sqlite_rows(path, "SELECT series || ' ' || capcode1 || ' ' || state FROM dealings"),
              (std::vector<std::string>{"S 1000 passed"}));
    EXPECT_EQ(ledger.series_state("S").highest, (SeriesCapcodes{1000, std::nullopt}));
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

}  // namespace
}  // namespace pagerprog
