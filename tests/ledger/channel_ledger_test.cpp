// The ledger guards the air: a capcode is an address on a channel, held by
// one pager whatever slot or series put it there; the capcodes a series does
// not raise are shared by that series alone. On real SQLite files and a
// ledger of the earlier schema (PostgreSQL's: postgres_ledger_test.cpp).

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <thread>

#include "ledger/capcode_dealer.h"
#include "ledger/customer_list.h"
#include "ledger/sqlite_ledger.h"
#include "scratch_folder.h"

namespace pagerprog {
namespace {

// Two channels that differ only in frequency, both at 1200 baud, so a capcode held on one can be
// shown free on the other; the frequency is in hertz, as the refusal text at 129 prints it in MHz.
constexpr Channel kVhf{152875000, 1200};
constexpr Channel kUhf{466075000, 1200};

// Gives each test its own SQLite file in a fresh scratch folder, so no test sees another's
// reservations.
class LedgerFile {
public:
    std::string path() const { return folder_.path("ledger.sqlite"); }

private:
    ScratchFolder folder_{"pagerprog-channel-"};
};

// A table file's run: capcodes 1 and 2 enabled (3 and 4 as given), on `channel`.
SeriesRun run_of(std::string series, CapcodePair first, std::array<bool, 2> rising, Channel channel, int count,
                 std::array<PagerAddress, 2> third_fourth = {}) {
    SeriesRun run;
    run.series = std::move(series);
    // The table file is named after the series, so each run reads as its own table file.
    run.table_file = run.series;
    run.station = "bench-1";
    run.first = first;
    run.rising = rising;
    // Slots 1 and 2 always carry the first capcodes, enabled; slots 3 and 4 stay
    // default-constructed unless the caller passes them.
    run.addresses = {PagerAddress{first[0], true}, PagerAddress{first[1], true}, third_fourth[0], third_fourth[1]};
    run.channel = channel;
    run.count = count;
    return run;
}

// Deals and passes `pagers` pagers; the capcodes each got.
std::vector<CapcodePair> pass(CapcodeDealer& dealer, int pagers) {
    // Can hold fewer than `pagers` entries: the first refused deal adds a test failure and stops
    // the loop, so callers compare the size or the whole vector.
    std::vector<CapcodePair> dealt;
    for (int i = 0; i < pagers; ++i) {
        const DealOutcome o = dealer.deal("/dev/ttyUSB0");
        if (!o.deal) {
            ADD_FAILURE() << "pager " << i + 1 << ": " << o.refusal;
            break;
        }
        dealt.push_back(o.deal->capcodes);
        // Settled as passed, the pager keeps its capcodes held in the ledger; a failed settle
        // would release them, as AFailedPagerLetsItsCapcodesGo shows.
        dealer.settle(*o.deal, true);
    }
    return dealt;
}

// A one-pager dealing outside any series run, with only address slot 1 set; tests hand it straight
// to ledger.reserve.
Dealing single_pager(std::string series, std::int32_t capcode, Channel channel) {
    Dealing d;
    d.series = std::move(series);
    d.kind = DealingKind::Single;
    d.addresses[0] = {capcode, true};
    d.channel = channel;
    d.station = "bench-1";
    return d;
}

TEST(ChannelLedger, TwoRisingCapcodesMeetingAreRefusedBeforeTheFirstPager) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    // Both capcodes rise from {2000, 2001}: pager 1 gets {2000, 2001} and pager 2 gets {2001,
    // 2002}, so 2001 would sit in two pagers, and the dealer refuses when it is built.
    CapcodeDealer dealer(ledger, run_of("b.tbl", {2000, 2001}, {true, true}, kVhf, 2));
    ASSERT_TRUE(dealer.refusal());
    EXPECT_EQ(*dealer.refusal(),
              "the 2nd capcode reaches 2001, the 1st capcode of pager 2: the two rising capcodes would put one "
              "capcode into two pagers");
    EXPECT_TRUE(ledger.dealings("").empty()) << "nothing is reserved for a refused run";
}

TEST(ChannelLedger, AnotherSeriesOnTheChannelHoldsItsCapcodesOnlyThere) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    // b.tbl takes 2000 and 2001 rising, with 9 fixed in both pagers.
    CapcodeDealer b(ledger, run_of("b.tbl", {2000, 9}, {true, false}, kVhf, 2));
    ASSERT_FALSE(b.refusal());
    ASSERT_EQ(pass(b, 2), (std::vector<CapcodePair>{{2000, 9}, {2001, 9}}));

    // Series c.tbl on the same channel from 2000: refused before its first
    // pager, naming the holder and a start free for the whole run.
    CapcodeDealer c(ledger, run_of("c.tbl", {2000, 10}, {true, false}, kVhf, 3));
    ASSERT_TRUE(c.refusal());
    EXPECT_NE(c.refusal()->find("capcode 2000 is held on 152.875000 MHz, 1200 baud by the pager passed at "),
              std::string::npos)
        << *c.refusal();
    EXPECT_NE(c.refusal()->find("of series b.tbl"), std::string::npos) << *c.refusal();
    // c.tbl needs three rising capcodes from its start; 2000 and 2001 are held, so 2002 is the
    // first start whose 2002..2004 are all free.
    EXPECT_NE(c.refusal()->find("the next start free for all 3 pagers is 2002"), std::string::npos) << *c.refusal();
    // b.tbl's fixed 2nd capcode 9 is the series' own too: another series may
    // not put it into its pagers on that channel.
    CapcodeDealer d(ledger, run_of("d.tbl", {3000, 9}, {true, false}, kVhf, 1));
    ASSERT_TRUE(d.refusal());
    EXPECT_NE(d.refusal()->find("capcode 9 is held on 152.875000 MHz"), std::string::npos) << *d.refusal();

    // On another channel the same capcodes are free.
    CapcodeDealer uhf(ledger, run_of("c.tbl", {2000, 10}, {true, false}, kUhf, 3));
    EXPECT_FALSE(uhf.refusal()) << *uhf.refusal();
    EXPECT_EQ(pass(uhf, 1), (std::vector<CapcodePair>{{2000, 10}}));
}

TEST(ChannelLedger, ContinuingWithTheOtherCapcodeRisingIsRefused) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    // Pager 1 holds 1000 alone, while 1234567 is in both pagers.
    CapcodeDealer first(ledger, run_of("S", {1000, 1234567}, {true, false}, kVhf, 2));
    ASSERT_EQ(pass(first, 2).size(), 2u);
    // Continuing the series with capcode 1 fixed at 1000 would put pager 1's own capcode into
    // every later pager.
    SeriesRun other = run_of("S", {1000, 1234567}, {false, true}, kVhf, 4);
    other.continue_series = true;
    CapcodeDealer second(ledger, other);
    ASSERT_TRUE(second.refusal()) << "1000 was pager 1's own capcode; 1234567 every pager's shared one";
    EXPECT_NE(second.refusal()->find("capcode 1000 is held"), std::string::npos) << *second.refusal();
}

// Two programs continuing one series at once: the one that plans its run
// after the other reserved the next capcode finds it in its range, as the
// series' own, and deals after it; another series' pager there is refused.
TEST(ChannelLedger, AContinuedSeriesGoesOnPastWhatAnotherProgramDealtMeanwhile) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    CapcodeDealer first(ledger, run_of("S", {1000, 0}, {true, false}, kVhf, 2));
    ASSERT_EQ(pass(first, 2).size(), 2u);
    SeriesRun go_on = run_of("S", {1000, 0}, {true, false}, kVhf, 3);
    go_on.continue_series = true;
    // Both dealers plan their runs before either deals, standing in for two programs continuing
    // the series at once.
    CapcodeDealer meanwhile(ledger, go_on);
    CapcodeDealer later(ledger, go_on);
    // Left reserved and never settled; the reservation alone is enough to move the later dealer
    // on.
    const DealOutcome taken = meanwhile.deal("/dev/ttyUSB1");
    ASSERT_TRUE(taken.deal) << taken.refusal;
    EXPECT_EQ(taken.deal->capcodes[0], 1002);
    // The reserved 1002 belongs to series S, so it does not count as a collision for another
    // dealer of S.
    EXPECT_FALSE(later.refusal()) << *later.refusal();
    EXPECT_EQ(pass(later, 1), (std::vector<CapcodePair>{{1003, 0}}));

    // Series T now holds 1004 on VHF, and a newly planned continuation of S has to reach past it.
    CapcodeDealer other(ledger, run_of("T", {1004, 5}, {true, false}, kVhf, 1));
    ASSERT_EQ(pass(other, 1).size(), 1u);
    CapcodeDealer blocked(ledger, go_on);
    ASSERT_TRUE(blocked.refusal());
    EXPECT_NE(blocked.refusal()->find("capcode 1004 is held"), std::string::npos) << *blocked.refusal();
}

TEST(ChannelLedger, ARisingCapcodeNeverLandsOnOneEveryPagerShares) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    // 500 rises through 504 over five pagers, while slot 3 puts 503 into every pager, so pager 4's
    // 1st capcode would meet the shared 503.
    CapcodeDealer dealer(ledger, run_of("S", {500, 0}, {true, false}, kVhf, 5, {PagerAddress{503, true}, {}}));
    ASSERT_TRUE(dealer.refusal());
    EXPECT_EQ(*dealer.refusal(), "the 1st capcode reaches 503, the 3rd capcode every pager of the series shares");
}

TEST(ChannelLedger, ASeriesSharesItsFixedCapcodeAndReservesTheDatabaseRefusesASecondOwner) {
    LedgerFile file;
    {
        SqliteLedger ledger(file.path());
        CapcodeDealer dealer(ledger, run_of("S", {700, 0}, {true, false}, kVhf, 3, {PagerAddress{99, true}, {}}));
        ASSERT_FALSE(dealer.refusal()) << *dealer.refusal();
        EXPECT_EQ(pass(dealer, 3).size(), 3u);
        // A single write of the shared group capcode is another owner.
        const Reservation refused = ledger.reserve(single_pager("lone.tbl", 99, kVhf), false);
        EXPECT_FALSE(refused.reserved);
        ASSERT_TRUE(refused.holder);
        EXPECT_EQ(refused.holder->series, "S");
        EXPECT_EQ(refused.capcode_on_air, 99);
    }
    // The file itself refuses a second owner of a capcode on a channel.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.path().c_str(), &db), SQLITE_OK);
    // The insert claims 99 on the VHF channel again; it failing shows that the table itself
    // enforces one owner per capcode and channel, not only SqliteLedger.
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO air_claims VALUES(152875000, 1200, 99, 'pager:42')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(ChannelLedger, ASingleWriteHoldsItsCapcodesAndReplaceSupersedesTheEarlierPager) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    const Reservation lone = ledger.reserve(single_pager("bench.tbl", 1234, kVhf), false);
    ASSERT_TRUE(lone.reserved);
    ASSERT_TRUE(ledger.settle(lone.id, DealingState::Passed));
    // A run of bench.tbl starting at 1234 is refused: the earlier single write's 1234 is already
    // held by a passed pager.
    CapcodeDealer series(ledger, run_of("bench.tbl", {1234, 0}, {true, false}, kVhf, 2));
    ASSERT_TRUE(series.refusal()) << "the single write's 1234 is in a pager";
    EXPECT_FALSE(ledger.reserve(single_pager("bench.tbl", 1234, kVhf), false).reserved);
    // With replace set the write goes through, and the reservation lists the pager it displaced.
    const Reservation replacing = ledger.reserve(single_pager("bench.tbl", 1234, kVhf), true);
    ASSERT_TRUE(replacing.reserved);
    ASSERT_EQ(replacing.superseded.size(), 1u);
    EXPECT_EQ(replacing.superseded[0].id, lone.id);
    // front() is the earlier write, now marked Superseded.
    EXPECT_EQ(ledger.dealings("bench.tbl").front().state, DealingState::Superseded);
}

TEST(ChannelLedger, AFailedPagerLetsItsCapcodesGo) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    const Reservation failed = ledger.reserve(single_pager("a.tbl", 77, kVhf), false);
    ASSERT_TRUE(ledger.settle(failed.id, DealingState::Failed));
    // 0 to 2097151 is the whole capcode range the list parser accepts, so nothing at all stays
    // held after the failure.
    EXPECT_TRUE(ledger.held_between(kVhf, 0, 2097151).empty());
    EXPECT_TRUE(ledger.reserve(single_pager("b.tbl", 77, kVhf), false).reserved);
}

// A ledger of the first schema, as the program before channels wrote it.
constexpr const char* kVersionOneLedger = R"(
CREATE TABLE ledger_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO ledger_meta VALUES('schema_version', '1');
INSERT INTO ledger_meta VALUES('log_imported', '2026-01-01T00:00:00Z');
CREATE TABLE dealings(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  series TEXT NOT NULL, capcode1 INTEGER, capcode2 INTEGER, state TEXT NOT NULL,
  station TEXT NOT NULL, port TEXT NOT NULL, table_file TEXT NOT NULL, serial TEXT NOT NULL,
  reserved_at TEXT NOT NULL, settled_at TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX held_capcode1 ON dealings(series, capcode1) WHERE state IN ('reserved', 'passed');
CREATE UNIQUE INDEX held_capcode2 ON dealings(series, capcode2) WHERE state IN ('reserved', 'passed');
CREATE UNIQUE INDEX held_serial ON dealings(series, serial) WHERE serial <> '' AND state IN ('reserved', 'passed');
INSERT INTO dealings(series, capcode1, capcode2, state, station, port, table_file, serial, reserved_at, settled_at)
  VALUES('old.tbl', 4000, NULL, 'passed', 'bench-0', '/dev/ttyUSB0', 'old.tbl', 'SN-1', '2026-01-02T00:00:00Z', '2026-01-02T00:00:01Z'),
        ('old.tbl', 4001, NULL, 'failed', 'bench-0', '/dev/ttyUSB0', 'old.tbl', '', '2026-01-02T00:01:00Z', '2026-01-02T00:01:01Z'),
        ('old.tbl', 4002, NULL, 'reserved', 'bench-0', '/dev/ttyUSB0', 'old.tbl', '', '2026-01-02T00:02:00Z', '');
)";

TEST(ChannelLedger, ALedgerOfTheFirstSchemaIsMigratedInPlaceAndItsPagersMeetEveryChannel) {
    LedgerFile file;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.path().c_str(), &db), SQLITE_OK);
    // The file is built by hand in the first schema before SqliteLedger ever opens it.
    ASSERT_EQ(sqlite3_exec(db, kVersionOneLedger, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // Opening the file migrates it in place.
    SqliteLedger ledger(file.path());
    const std::vector<Dealing> kept = ledger.dealings("old.tbl");
    ASSERT_EQ(kept.size(), 3u) << "nothing forgotten";
    EXPECT_EQ(kept[0].serial, "SN-1");
    EXPECT_EQ(kept[0].capcodes[0], 4000);
    EXPECT_EQ(kept[1].state, DealingState::Failed);
    EXPECT_EQ(kept[2].state, DealingState::Reserved);
    // The first schema had no channel column, so migrated dealings carry none.
    EXPECT_FALSE(kept[0].channel);
    // Held pagers meet every channel; the failed one holds nothing.
    for (const Channel& channel : {kVhf, kUhf}) {
        // Within 3000..5000, 4000 (passed) and 4002 (reserved) are held on both channels; 4001
        // failed and holds nothing.
        const std::vector<HeldCapcode> held = ledger.held_between(channel, 3000, 5000);
        ASSERT_EQ(held.size(), 2u);
        EXPECT_EQ(held[0].capcode, 4000);
        EXPECT_EQ(held[1].capcode, 4002);
    }
    // New.tbl's two pagers from 3999 reach 4000 on UHF, where the channel-less old pager still
    // counts as held.
    CapcodeDealer blocked(ledger, run_of("new.tbl", {3999, 0}, {true, false}, kUhf, 2));
    ASSERT_TRUE(blocked.refusal());
    EXPECT_NE(blocked.refusal()->find("whose channel the ledger does not know, so it meets every channel (name it "
                                      "with: pagerprog-cli ledger channel --id " + std::to_string(kept[0].id)),
              std::string::npos)
        << *blocked.refusal();

    // Named, the old pager leaves the other channels.
    ASSERT_TRUE(ledger.name_channel(kept[0].id, kVhf).reserved);
    EXPECT_EQ(ledger.dealings("old.tbl")[0].channel, kVhf);
    EXPECT_EQ(ledger.held_between(kUhf, 4000, 4000).size(), 0u);
    EXPECT_EQ(ledger.held_between(kVhf, 4000, 4000).size(), 1u);

    // Opened again: still version 2, nothing doubled.
    SqliteLedger again(file.path());
    // Reopening the migrated file must neither migrate it again nor duplicate its rows.
    EXPECT_EQ(again.dealings("").size(), 3u);
}

struct ListCase {
    const char* name;
    const char* text;
    // An empty error means the text has to parse; otherwise parsing has to fail with exactly this
    // message.
    const char* error;  // empty: taken
};

class CustomerLists : public testing::TestWithParam<ListCase> {};

TEST_P(CustomerLists, AreTakenOrRefusedNamingTheLine) {
    // The parse yields either the listed pagers or an error string, and the check reads whichever
    // is expected.
    const auto parsed = parse_customer_list(GetParam().text);
    if (std::string(GetParam().error).empty()) {
        ASSERT_TRUE(std::holds_alternative<std::vector<ListedPager>>(parsed)) << std::get<std::string>(parsed);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CustomerLists,
    testing::Values(
        ListCase{"Plain", "capcode1,capcode2,holder\r\n1000,,Ward 3\r\n1001,5001,\"Smith, J.\"\r\n", ""},
        ListCase{"NoHeader", "1000,,x\n", "line 1 of the list is not the header capcode1,capcode2,holder"},
        ListCase{"TooLarge", "capcode1,capcode2,holder\n2097152,,x\n",
                 "line 2 of the list: capcode1 \"2097152\" is not a capcode from 0 to 2097151"},
        ListCase{"NotANumber", "capcode1,capcode2,holder\n1000,12a,x\n",
                 "line 2 of the list: capcode2 \"12a\" is not a capcode from 0 to 2097151"},
        ListCase{"TwoFields", "capcode1,capcode2,holder\n1000,1\n",
                 "line 2 of the list does not hold three comma-separated fields"},
        ListCase{"Empty", "capcode1,capcode2,holder\n", "the list holds no pager"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelLedger, AListIsDealtInItsOrderWithItsHoldersAndRefusedWhereItRepeatsOrCollides) {
    LedgerFile file;
    SqliteLedger ledger(file.path());
    const auto list = std::get<std::vector<ListedPager>>(
        parse_customer_list("capcode1,capcode2,holder\n3000,,Ward 3\n2990,7000,\"Smith, J.\"\n3100,,\n"));
    // A count of 0 and first {1, 2}: the list decides how many pagers there are and their 1st
    // capcodes, while 2 remains the table file's 2nd capcode.
    SeriesRun run = run_of("order-17", {1, 2}, {false, false}, kVhf, 0);
    run.list = list;
    run.rising = {true, true};
    CapcodeDealer dealer(ledger, run);
    ASSERT_FALSE(dealer.refusal()) << *dealer.refusal();
    EXPECT_EQ(pass(dealer, 3), (std::vector<CapcodePair>{{3000, 2}, {2990, 7000}, {3100, 2}}));
    // Once all three list lines are dealt, the dealer reports itself exhausted instead of dealing
    // a fourth pager.
    EXPECT_TRUE(dealer.deal("/dev/ttyUSB0").exhausted);
    const std::vector<Dealing> dealt = ledger.dealings("order-17");
    ASSERT_EQ(dealt.size(), 3u);
    EXPECT_EQ(dealt[1].holder, "Smith, J.");
    EXPECT_EQ(dealt[1].kind, DealingKind::List);
    EXPECT_EQ(dealt[0].capcodes[1], std::nullopt) << "line 1 gives no 2nd capcode: the table file's is shared";

    SeriesRun repeats = run_of("order-18", {1, 2}, {true, true}, kUhf, 0);
    repeats.list = std::get<std::vector<ListedPager>>(parse_customer_list("capcode1,capcode2,holder\n10,,\n11,10,\n"));
    EXPECT_EQ(CapcodeDealer(ledger, repeats).refusal(), "line 3 of the list repeats capcode 10 of line 2");

    SeriesRun collides = run_of("order-19", {1, 2}, {true, true}, kVhf, 0);
    collides.list = std::get<std::vector<ListedPager>>(parse_customer_list("capcode1,capcode2,holder\n50,,\n3100,,\n"));
    const auto refusal = CapcodeDealer(ledger, collides).refusal();
    ASSERT_TRUE(refusal);
    // rfind with position 0 returns 0 only when the refusal starts with this text.
    EXPECT_EQ(refusal->rfind("line 3 of the list: capcode 3100 is held on 152.875000 MHz, 1200 baud", 0), 0u)
        << *refusal;
}

}  // namespace
}  // namespace pagerprog
