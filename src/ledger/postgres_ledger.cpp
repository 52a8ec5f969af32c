#include "ledger/postgres_ledger.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "files/shared_library.h"
#include "ledger/ledger_library.h"
#include "ledger/ledger_schema.h"
#include "records/records_location.h"

namespace pagerprog {

namespace {

// Any number all stations agree on: it serialises the first creation of the tables.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(2097151)";
constexpr const char* kUniqueViolation = "23505";

}  // namespace

// The libpq calls the ledger makes, found in the client library when the
// first PostgreSQL ledger of the run is opened: a bench that keeps its
// ledger in SQLite never maps libpq (nor the TLS, Kerberos and LDAP
// libraries it brings) into the window.
struct PostgresLedger::Client {
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQcmdTuples) PQcmdTuples = nullptr;
    decltype(&::PQconnectdb) PQconnectdb = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQexec) PQexec = nullptr;
    decltype(&::PQexecParams) PQexecParams = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQreset) PQreset = nullptr;
    decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;

    const char* find_in(const SharedLibrary& library) {
        return library.lacking("PQclear", PQclear, "PQcmdTuples", PQcmdTuples, "PQconnectdb", PQconnectdb,
                               "PQerrorMessage", PQerrorMessage, "PQexec", PQexec, "PQexecParams", PQexecParams,
                               "PQfinish", PQfinish, "PQgetisnull", PQgetisnull, "PQgetvalue", PQgetvalue,
                               "PQntuples", PQntuples, "PQreset", PQreset, "PQresultErrorField", PQresultErrorField,
                               "PQresultErrorMessage", PQresultErrorMessage, "PQresultStatus", PQresultStatus,
                               "PQsetNoticeProcessor", PQsetNoticeProcessor, "PQstatus", PQstatus);
    }
};

namespace {

using Client = PostgresLedger::Client;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Parameters as libpq takes them: text, NULL for a capcode that does not rise.
class Parameters {
public:
    Parameters& text(std::string value) {
        values_.push_back(std::move(value));
        null_.push_back(false);
        return *this;
    }
    Parameters& capcode(const std::optional<std::int32_t>& value) {
        values_.push_back(value ? std::to_string(*value) : std::string());
        null_.push_back(!value);
        return *this;
    }
    std::vector<const char*> pointers() const {
        std::vector<const char*> p;
        for (std::size_t i = 0; i < values_.size(); ++i) p.push_back(null_[i] ? nullptr : values_[i].c_str());
        return p;
    }
    int size() const { return static_cast<int>(values_.size()); }

private:
    std::vector<std::string> values_;
    std::vector<bool> null_;
};

Result run(const Client& pq, pg_conn* c, const std::string& sql, const Parameters& parameters = {}) {
    const std::vector<const char*> values = parameters.pointers();
    return Result(pq.PQexecParams(c, sql.c_str(), parameters.size(), nullptr, values.data(), nullptr, nullptr, 0),
                  pq.PQclear);
}

// The server's notices ("relation ... already exists, skipping" on every
// start) are chatter for a technician at a terminal; errors come back in
// the results and are reported from there.
void ignore_notice(void*, const char*) {}

bool succeeded(const Client& pq, const Result& r) {
    const ExecStatusType status = pq.PQresultStatus(r.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool unique_violation(const Client& pq, const Result& r) {
    const char* state = pq.PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    return state && std::string(state) == kUniqueViolation;
}

// One row of a result, as the schema reads a dealing from it.
struct ResultRow {
    const Client& pq;
    const PGresult* result;
    int row;

    std::string text(int column) const { return pq.PQgetvalue(result, row, column); }
    std::int64_t id(int column) const { return std::atoll(pq.PQgetvalue(result, row, column)); }
    std::optional<std::int32_t> capcode(int column) const {
        if (pq.PQgetisnull(result, row, column)) return std::nullopt;
        return static_cast<std::int32_t>(std::atol(pq.PQgetvalue(result, row, column)));
    }
};

Dealing dealing_at(const Client& pq, const PGresult* r, int row) {
    return ledger_schema::dealing_of(ResultRow{pq, r, row});
}

}  // namespace

PostgresLedger::PostgresLedger(std::string url, const std::string& client_library)
    : url_(std::move(url)),
      pq_(ledger_library_calls<Client>({client_library, "a ledger in PostgreSQL needs its client library", "libpq5"},
                                       where())) {
    try {
        create_tables();
    } catch (const LedgerError&) {
        // No destructor runs for a ledger that could not be made.
        pq_.PQfinish(connection_);
        throw;
    }
}

void PostgresLedger::create_tables() {
    pg_conn* c = connection();
    const auto fail = [&](const Result& r) {
        throw LedgerError("capcode ledger " + where() + ": cannot create its tables: " + pq_.PQresultErrorMessage(r.get()));
    };
    run(pq_, c, "BEGIN");
    if (Result locked = run(pq_, c, kSchemaLock); !succeeded(pq_, locked)) fail(locked);
    // libpq runs several statements in one call only without parameters.
    if (Result made = Result(pq_.PQexec(c, ledger_schema::tables("BIGSERIAL PRIMARY KEY").c_str()), pq_.PQclear); !succeeded(pq_, made)) {
        run(pq_, c, "ROLLBACK");
        fail(made);
    }
    Result version = run(pq_, c, "SELECT value FROM ledger_meta WHERE key = 'schema_version'");
    run(pq_, c, "COMMIT");
    const int found = succeeded(pq_, version) && pq_.PQntuples(version.get()) == 1 ? std::atoi(pq_.PQgetvalue(version.get(), 0, 0)) : 0;
    if (found > ledger_schema::kVersion)
        throw LedgerError("capcode ledger " + where() + ": written by a later version of the program (ledger version " +
                          std::to_string(found) + ")");
}

PostgresLedger::~PostgresLedger() {
    if (connection_) pq_.PQfinish(connection_);
}

std::string PostgresLedger::where() const { return without_password(url_); }

pg_conn* PostgresLedger::connection() const {
    if (connection_ && pq_.PQstatus(connection_) == CONNECTION_OK) return connection_;
    if (connection_)
        pq_.PQreset(connection_);
    else {
        connection_ = pq_.PQconnectdb(url_.c_str());
        // Kept by the connection across PQreset.
        pq_.PQsetNoticeProcessor(connection_, &ignore_notice, nullptr);
    }
    if (pq_.PQstatus(connection_) == CONNECTION_OK) return connection_;
    // libpq's message names the host and port, never the password.
    std::string why = pq_.PQerrorMessage(connection_);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    throw LedgerError("lost the connection to the capcode ledger " + where() + ": " + why);
}

Reservation PostgresLedger::reserve(const Dealing& dealing, bool supersede) {
    write_waiting_settlements();
    pg_conn* c = connection();
    const auto fail = [&](const Result& r) {
        std::string why = pq_.PQresultErrorMessage(r.get());
        run(pq_, c, "ROLLBACK");
        if (pq_.PQstatus(c) != CONNECTION_OK) why = "the connection dropped";
        throw LedgerError("capcode ledger " + where() + ": cannot reserve: " + why);
    };
    const Parameters held_by = Parameters().text(dealing.series).capcode(dealing.capcodes[0]).capcode(dealing.capcodes[1]).text(dealing.serial);
    const std::string holder_sql = std::string("SELECT ") + ledger_schema::kColumns +
                                   " FROM dealings WHERE series = $1 AND state IN ('reserved', 'passed') AND "
                                   "(capcode1 = $2 OR capcode2 = $3 OR (serial <> '' AND serial = $4)) ORDER BY id LIMIT 1";
    if (Result begun = run(pq_, c, "BEGIN"); !succeeded(pq_, begun)) fail(begun);
    if (supersede) {
        Result superseded = run(pq_, c,
                                "UPDATE dealings SET state = 'superseded', settled_at = $1 WHERE series = $2 AND "
                                "state IN ('reserved', 'passed') AND (capcode1 = $3 OR capcode2 = $4)",
                                Parameters().text(ledger_time_now()).text(dealing.series).capcode(dealing.capcodes[0]).capcode(dealing.capcodes[1]));
        if (!succeeded(pq_, superseded)) fail(superseded);
    }
    Result inserted = run(pq_, c,
                          "INSERT INTO dealings(series, capcode1, capcode2, state, station, port, table_file, serial, "
                          "reserved_at) VALUES($1, $2, $3, 'reserved', $4, $5, $6, $7, $8) RETURNING id",
                          Parameters().text(dealing.series).capcode(dealing.capcodes[0]).capcode(dealing.capcodes[1])
                              .text(dealing.station).text(dealing.port).text(dealing.table_file).text(dealing.serial)
                              .text(ledger_time_now()));
    if (succeeded(pq_, inserted)) {
        if (Result committed = run(pq_, c, "COMMIT"); !succeeded(pq_, committed)) fail(committed);
        return {true, std::atoll(pq_.PQgetvalue(inserted.get(), 0, 0)), std::nullopt};
    }
    if (!unique_violation(pq_, inserted)) fail(inserted);
    // Held already, here or by another station: say by whom.
    run(pq_, c, "ROLLBACK");
    Result holder = run(pq_, c, holder_sql, held_by);
    if (!succeeded(pq_, holder)) fail(holder);
    Reservation refused;
    if (pq_.PQntuples(holder.get()) > 0) refused.holder = dealing_at(pq_, holder.get(), 0);
    return refused;
}

bool PostgresLedger::write_settlement(std::int64_t id, DealingState state, const std::string& at) {
    Result updated = run(pq_, connection(), "UPDATE dealings SET state = $1, settled_at = $2 WHERE id = $3 AND state = 'reserved'",
                         Parameters().text(state_word(state)).text(at).text(std::to_string(id)));
    if (!succeeded(pq_, updated))
        throw LedgerError("capcode ledger " + where() + ": cannot settle: " + pq_.PQresultErrorMessage(updated.get()));
    return std::string(pq_.PQcmdTuples(updated.get())) == "1";
}

void PostgresLedger::write_waiting_settlements() {
    while (!waiting_.empty()) {
        write_settlement(waiting_.front().id, waiting_.front().state, waiting_.front().at);
        waiting_.erase(waiting_.begin());
    }
}

bool PostgresLedger::settle(std::int64_t id, DealingState state) {
    const std::string at = ledger_time_now();
    try {
        write_waiting_settlements();
        return write_settlement(id, state, at);
    } catch (const LedgerError&) {
        // The pager's outcome is known; it is written as soon as the server answers again.
        waiting_.push_back({id, state, at});
        throw;
    }
}

std::vector<Dealing> PostgresLedger::dealings(const std::string& series) const {
    Result selected = run(pq_, connection(), std::string("SELECT ") + ledger_schema::kColumns + " FROM dealings WHERE $1 = '' OR series = $1 ORDER BY id",
                          Parameters().text(series));
    if (!succeeded(pq_, selected))
        throw LedgerError("capcode ledger " + where() + ": cannot be read: " + pq_.PQresultErrorMessage(selected.get()));
    std::vector<Dealing> all;
    for (int row = 0; row < pq_.PQntuples(selected.get()); ++row) all.push_back(dealing_at(pq_, selected.get(), row));
    return all;
}

}  // namespace pagerprog
