#pragma once
// The ledger in a PostgreSQL database, for a bench of several stations that
// share one series. Each reservation is one transaction under the unique
// indexes of the held capcodes, so two stations can never both get one. A
// connection that drops is made again, with growing pauses, before a call
// gives up; a settlement that cannot be written waits and is written as soon
// as the server answers again.
//
// Each reservation is held by its owner's connection with an advisory lock
// of the session until it is settled: a station that stops, however it
// stops, loses its connection and with it its locks, so a reservation whose
// lock nobody holds is one whose program is gone. A connection made again
// takes the locks of its reservations again.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_sql.h"
#include "records/records_location.h"

struct pg_conn;

namespace pagerprog {

class PostgresLedger final : public CapcodeLedger, private LedgerSql {
public:
    // PostgreSQL's client library, loaded when the first ledger is opened.
    static constexpr const char* kClientLibrary = "libpq.so.5";

    // The pauses between tries to reach a server that does not answer.
    static constexpr std::array<std::chrono::milliseconds, 5> kReconnectPauses = {
        std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
        std::chrono::milliseconds(2000), std::chrono::milliseconds(4000)};

    // Connects to `url` through `client_library`, reads the ledger's version
    // and creates what is missing of its tables; throws LedgerError, which
    // says what to install when the library is missing and never holds the
    // password.
    // `pause` waits the pauses between tries (tests count them instead).
    using Pause = std::function<void(std::chrono::milliseconds)>;
    explicit PostgresLedger(const std::string& url, const std::string& client_library = kClientLibrary,
                            Pause pause = {});
    ~PostgresLedger() override;
    PostgresLedger(const PostgresLedger&) = delete;
    PostgresLedger& operator=(const PostgresLedger&) = delete;

    std::string where() const override;
    Reservation reserve(const Dealing& dealing, bool supersede) override;
    bool settle(std::int64_t id, DealingState state) override;
    std::vector<Dealing> dealings(const std::string& series) const override;
    SeriesState series_state(const std::string& series) const override;
    std::vector<SeriesHeld> held_in_series(const std::string& series, std::size_t slot, std::int32_t lowest,
                                           std::int32_t highest) const override;
    std::vector<Dealing> unsettled(const std::string& series) const override;
    std::vector<SeriesSummary> summaries(const std::string& series) const override;
    std::vector<Dealing> search(const DealingSearch& search) const override;
    std::vector<HeldCapcode> held_between(const Channel& channel, std::int32_t lowest,
                                          std::int32_t highest) const override;
    Reservation name_channel(std::int64_t id, const Channel& channel) override;
    std::size_t settlements_waiting() const override { return waiting_.size(); }

    // The client library's calls, as found in it.
    struct Client;

private:
    void begin_write() const override;
    void commit() const override;
    void rollback() const override;
    SqlRows run(std::string_view sql, const SqlValues& values, const char* doing) const override;
    void hold(std::int64_t id) const override;
    void let_go(std::int64_t id) const override;
    void mark_running(std::vector<Dealing>& dealings) const override;
    // After the connection was made again: its reservations held again.
    void hold_again(pg_conn* c) const;
    void open_tables();
    Reservation reserve_in_transaction(const Dealing& dealing, bool supersede);
    // Connected, or connected again (and the waiting settlements written);
    // `known_dropped` when a statement found it gone. Throws LedgerError
    // when the server refuses the login or is still gone after the last pause.
    pg_conn* connection(bool known_dropped = false) const;
    pg_conn* connect_once() const;
    std::optional<std::string> login_refused(pg_conn* c) const;
    std::string gave_up_text(const std::string& why) const;
    bool write_settlement(std::int64_t id, DealingState state, const std::string& at) const;
    // Writes them in order; whether the last one settled its reservation.
    bool write_waiting_settlements() const;

    DatabaseAddress address_;
    const Client& pq_;
    Pause pause_;
    mutable pg_conn* connection_ = nullptr;
    // A transaction is open on the connection, and its COMMIT is on its way.
    mutable bool in_transaction_ = false;
    mutable bool committing_ = false;
    struct Waiting {
        std::int64_t id;
        DealingState state;
        std::string at;
    };
    // Written at the next contact, a read's too.
    mutable std::vector<Waiting> waiting_;
    mutable bool writing_waiting_ = false;
    // The reservations this ledger made and has not settled.
    mutable std::set<std::int64_t> held_;
};

}  // namespace pagerprog
