#include "ledger/postgres_ledger.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "files/shared_library.h"
#include "ledger/ledger_library.h"
#include "ledger/ledger_schema.h"
#include "ledger/ledger_transactions.h"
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
    decltype(&::PQnfields) PQnfields = nullptr;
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
                               "PQnfields", PQnfields, "PQntuples", PQntuples, "PQreset", PQreset, "PQresultErrorField", PQresultErrorField,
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
    Parameters& value(const SqlValue& v) {
        if (const auto* number = std::get_if<std::int64_t>(&v)) return text(std::to_string(*number));
        if (const auto* t = std::get_if<std::string>(&v)) return text(*t);
        return capcode(std::nullopt);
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
    pagerprog::run(pq_, c, "BEGIN");
    if (Result locked = pagerprog::run(pq_, c, kSchemaLock); !succeeded(pq_, locked)) fail(locked);
    // libpq runs several statements in one call only without parameters.
    if (Result made = Result(pq_.PQexec(c, ledger_schema::tables("BIGSERIAL PRIMARY KEY").c_str()), pq_.PQclear); !succeeded(pq_, made)) {
        pagerprog::run(pq_, c, "ROLLBACK");
        fail(made);
    }
    Result version = pagerprog::run(pq_, c, "SELECT value FROM ledger_meta WHERE key = 'schema_version'");
    const int found = succeeded(pq_, version) && pq_.PQntuples(version.get()) == 1 ? std::atoi(pq_.PQgetvalue(version.get(), 0, 0)) : 0;
    if (found > ledger_schema::kVersion) {
        pagerprog::run(pq_, c, "ROLLBACK");
        throw LedgerError("capcode ledger " + where() + ": written by a later version of the program (ledger version " +
                          std::to_string(found) + ")");
    }
    for (const std::string& step : ledger_schema::upgrade(found)) run(step, {}, "cannot be brought up to date");
    pagerprog::run(pq_, c, "COMMIT");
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

void PostgresLedger::begin_write() const { run("BEGIN", {}, "cannot be written"); }
void PostgresLedger::commit() const { run("COMMIT", {}, "cannot be written"); }
void PostgresLedger::rollback() const { pagerprog::run(pq_, connection_, "ROLLBACK"); }

SqlRows PostgresLedger::run(std::string_view sql, const SqlValues& values, const char* doing) const {
    pg_conn* c = connection();
    Parameters parameters;
    for (const SqlValue& v : values) parameters.value(v);
    const Result r = pagerprog::run(pq_, c, dollar_placeholders(sql), parameters);
    SqlRows rows;
    if (!succeeded(pq_, r)) {
        if (unique_violation(pq_, r)) {
            rows.unique_violation = true;
            return rows;
        }
        std::string why = pq_.PQresultErrorMessage(r.get());
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        pagerprog::run(pq_, c, "ROLLBACK");
        if (pq_.PQstatus(c) != CONNECTION_OK) why = "the connection dropped";
        throw LedgerError("capcode ledger " + where() + ": " + doing + ": " + why);
    }
    for (int row = 0; row < pq_.PQntuples(r.get()); ++row) {
        std::vector<std::optional<std::string>> columns;
        for (int column = 0; column < pq_.PQnfields(r.get()); ++column)
            columns.push_back(pq_.PQgetisnull(r.get(), row, column)
                                  ? std::nullopt
                                  : std::optional<std::string>(pq_.PQgetvalue(r.get(), row, column)));
        rows.rows.push_back(std::move(columns));
    }
    const std::string changed = pq_.PQcmdTuples(r.get());
    rows.changed = changed.empty() ? 0 : std::atoll(changed.c_str());
    return rows;
}

Reservation PostgresLedger::reserve(const Dealing& dealing, bool supersede) {
    write_waiting_settlements();
    return ledger_transactions::reserve(*this, dealing, supersede);
}

std::vector<HeldCapcode> PostgresLedger::held_between(const Channel& channel, std::int32_t lowest,
                                                      std::int32_t highest) const {
    return ledger_transactions::held_between(*this, channel, lowest, highest);
}

Reservation PostgresLedger::name_channel(std::int64_t id, const Channel& channel) {
    return ledger_transactions::name_channel(*this, id, channel);
}

bool PostgresLedger::write_settlement(std::int64_t id, DealingState state, const std::string& at) {
    return ledger_transactions::settle(*this, id, state, at);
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
    return ledger_transactions::dealings(*this, series);
}

}  // namespace pagerprog
