// The capcode ledger in a PostgreSQL database, on a throw-away cluster of
// the machine's PostgreSQL server, and a station without PostgreSQL's client
// library.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ledger/capcode_dealer.h"
#include "ledger/ledger_store.h"
#include "ledger/postgres_ledger.h"
#include "ledger_cases.h"
#include "ledger_lookups.h"
#include "postgres_cluster.h"

namespace pagerprog {
namespace {

using test::run_of;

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
// A reservation is held by its station's connection: another station sees
// its pager being written, neither announces nor settles it, until the
// connection that holds it is gone (the station stopped, however it stopped).
// The look-ups a dealing makes, with PostgreSQL's placeholders, answer as
// SQLite's do.
TEST_F(Postgres, LookupsAnswerAsEveryDealingWould) {
    PostgresLedger ledger(cluster_->new_database("lookups"));
    test::expect_lookups(ledger);
}

TEST_F(Postgres, AReservationIsHeldByItsStationsConnectionUntilThatIsGone) {
    const std::string url = cluster_->new_database("owners");
    std::optional<PostgresLedger> writing;
    writing.emplace(url);
    std::optional<CapcodeDealer> gang;
    gang.emplace(*writing, run_of("S", {6000, 0}, {true, false}));
    const CapcodeDeal first = *gang->deal("/dev/ttyUSB0").deal;
    const CapcodeDeal second = *gang->deal("/dev/ttyUSB1").deal;

    PostgresLedger other(url);
    for (const Dealing& d : other.dealings("S")) {
        EXPECT_TRUE(d.owner.running) << d.id;
        EXPECT_EQ(d.owner.process, this_program().process);
    }
    EXPECT_EQ(CapcodeDealer(other, run_of("S", {6000, 0}, {true, false}, true)).unsettled_notice(), std::nullopt);
    const HandSettled refused = settle_by_hand(other, "S", 6001, DealingState::Failed);
    EXPECT_EQ(refused.outcome, HandSettling::BeingWritten);
    EXPECT_EQ(being_written_text(refused.pager),
              "capcode 6001 of series S is not settled by hand: its pager is being written at this moment on bench-1 "
              "/dev/ttyUSB1 by process " + std::to_string(this_program().process) +
                  ", which settles it after the pager's verify");
    EXPECT_EQ(other.dealings("S")[1].state, DealingState::Reserved);

    // Settled by its owner, a reservation's lock goes with it.
    gang->settle(first, true);
    EXPECT_FALSE(other.dealings("S")[0].owner.running);
    EXPECT_TRUE(other.dealings("S")[1].owner.running);
    EXPECT_EQ(writing->dealings("S")[1].owner.running, true) << "its own connection sees it held too";

    gang.reset();
    writing.reset();  // the station's connection closes with 6001 unsettled
    EXPECT_EQ(other.dealings("S")[1].state, DealingState::Reserved);
    EXPECT_FALSE(other.dealings("S")[1].owner.running);
    EXPECT_EQ(CapcodeDealer(other, run_of("S", {6000, 0}, {true, false}, true)).unsettled_notice(),
              "capcode 6001 of series S was reserved and never settled: check that pager; pagerprog-cli ledger settle");
    EXPECT_EQ(settle_by_hand(other, "S", 6001, DealingState::Failed).outcome, HandSettling::Settled);
    EXPECT_EQ(other.dealings("S")[1].state, DealingState::Failed);
    EXPECT_EQ(second.id, other.dealings("S")[1].id);
}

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
    for (const char* version : {"4", "v3"}) {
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
                                                                   : "written by a later version of the program (ledger version 4)"),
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

// ---- PostgreSQL: one channel shared by two series ----

constexpr Channel kVhf{152875000, 1200};

Dealing single_pager(std::string series, std::int32_t capcode, Channel channel) {
    Dealing d;
    d.series = std::move(series);
    d.kind = DealingKind::Single;
    d.addresses[0] = {capcode, true};
    d.channel = channel;
    d.station = "bench-1";
    return d;
}

class ChannelPostgres : public testing::Test {
protected:
    static void SetUpTestSuite() { cluster_ = new test::PostgresCluster(); }
    static void TearDownTestSuite() { delete cluster_; }
    void SetUp() override {
        if (!cluster_->skip_reason().empty()) GTEST_SKIP() << cluster_->skip_reason();
    }
    static test::PostgresCluster* cluster_;
};
test::PostgresCluster* ChannelPostgres::cluster_ = nullptr;

// Two stations deal one channel from two series at once over overlapping
// capcodes: whatever each dealer checked before, the database lets one pager
// hold each capcode.
TEST_F(ChannelPostgres, TwoSeriesOnOneChannelAtOnceNeverShareACapcode) {
    const std::string url = cluster_->new_database("one_channel");
    { PostgresLedger create(url); }
    std::vector<std::int32_t> dealt[2];
    std::thread stations[2];
    for (int s = 0; s < 2; ++s)
        stations[s] = std::thread([&, s] {
            PostgresLedger ledger(url);
            for (int i = 0; i < 40; ++i) {
                // Each station tries capcodes the other tries too.
                const std::int32_t capcode = 6000 + (s == 0 ? i : 39 - i);
                Dealing d = single_pager(s == 0 ? "east" : "west", capcode, kVhf);
                d.station = "station-" + std::to_string(s);
                const Reservation r = ledger.reserve(d, false);
                if (r.reserved) {
                    ledger.settle(r.id, DealingState::Passed);
                    dealt[s].push_back(capcode);
                }
            }
        });
    for (auto& t : stations) t.join();
    std::set<std::int32_t> all;
    for (const auto& station : dealt)
        for (const std::int32_t c : station) EXPECT_TRUE(all.insert(c).second) << "capcode " << c << " in two pagers";
    EXPECT_EQ(all.size(), 40u) << "every capcode went to one of the two";
    PostgresLedger ledger(url);
    EXPECT_EQ(ledger.held_between(kVhf, 6000, 6039).size(), 40u);
}

}  // namespace
}  // namespace pagerprog
