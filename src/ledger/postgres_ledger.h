#pragma once
// The ledger in a PostgreSQL database, for a bench of several stations that
// share one series. Each reservation is one transaction under the unique
// indexes of the held capcodes, so two stations can never both get one. A
// connection that drops is tried again once per call; a settlement that
// cannot be written waits and is written at the next contact.

#include <string>
#include <utility>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_sql.h"

struct pg_conn;

namespace pagerprog {

class PostgresLedger final : public CapcodeLedger, private LedgerSql {
public:
    // PostgreSQL's client library, loaded when the first ledger is opened.
    static constexpr const char* kClientLibrary = "libpq.so.5";

    // Connects to `url` through `client_library` and creates the tables on
    // first use; throws LedgerError, which says what to install when the
    // library is missing.
    explicit PostgresLedger(std::string url, const std::string& client_library = kClientLibrary);
    ~PostgresLedger() override;
    PostgresLedger(const PostgresLedger&) = delete;
    PostgresLedger& operator=(const PostgresLedger&) = delete;

    std::string where() const override;
    Reservation reserve(const Dealing& dealing, bool supersede) override;
    bool settle(std::int64_t id, DealingState state) override;
    std::vector<Dealing> dealings(const std::string& series) const override;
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
    void create_tables();
    // Connected, or connected again; throws LedgerError when the server is gone.
    pg_conn* connection() const;
    bool write_settlement(std::int64_t id, DealingState state, const std::string& at);
    void write_waiting_settlements();

    std::string url_;
    const Client& pq_;
    mutable pg_conn* connection_ = nullptr;
    struct Waiting {
        std::int64_t id;
        DealingState state;
        std::string at;
    };
    std::vector<Waiting> waiting_;
};

}  // namespace pagerprog
