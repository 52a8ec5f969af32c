#include "ledger/postgres_ledger.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <functional>
#include <thread>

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
    decltype(&::PQconnectdbParams) PQconnectdbParams = nullptr;
    decltype(&::PQconnectionNeedsPassword) PQconnectionNeedsPassword = nullptr;
    decltype(&::PQconnectionUsedPassword) PQconnectionUsedPassword = nullptr;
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
    decltype(&::PQuser) PQuser = nullptr;

    const char* find_in(const SharedLibrary& library) {
        return library.lacking("PQclear", PQclear, "PQcmdTuples", PQcmdTuples, "PQconnectdbParams", PQconnectdbParams,
                               "PQconnectionNeedsPassword", PQconnectionNeedsPassword, "PQconnectionUsedPassword",
                               PQconnectionUsedPassword,
                               "PQerrorMessage", PQerrorMessage, "PQexec", PQexec, "PQexecParams", PQexecParams,
                               "PQfinish", PQfinish, "PQgetisnull", PQgetisnull, "PQgetvalue", PQgetvalue,
                               "PQntuples", PQntuples, "PQreset", PQreset, "PQresultErrorField", PQresultErrorField,
                               "PQresultErrorMessage", PQresultErrorMessage, "PQresultStatus", PQresultStatus,
                               "PQsetNoticeProcessor", PQsetNoticeProcessor, "PQstatus", PQstatus, "PQuser", PQuser);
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

// The server's own errors carry an SQL state; a statement that failed
// without one never reached it (libpq may still call such a connection
// good until it is used again).
bool dropped(const Client& pq, pg_conn* c, const Result& r) {
    if (pq.PQstatus(c) != CONNECTION_OK) return true;
    const ExecStatusType status = pq.PQresultStatus(r.get());
    return status == PGRES_FATAL_ERROR && pq.PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) == nullptr;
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

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// One statement on its own, made again on a new connection when the old one
// dropped (a restarted server): it does what it would have done.
Result run_again_if_dropped(const Client& pq, const std::function<pg_conn*(bool)>& connection, const std::string& sql,
                            const Parameters& parameters) {
    pg_conn* c = connection(false);
    Result result = run(pq, c, sql, parameters);
    if (!dropped(pq, c, result)) return result;
    return run(pq, connection(true), sql, parameters);
}

// The tables and indexes of the ledger as a PostgreSQL array, the meta table first.
std::string named_objects_array() {
    std::string array;
    for (const char* name : ledger_schema::kNamedObjects) array += (array.empty() ? "{" : ",") + std::string(name);
    return array + "}";
}

// A connection lost in a transaction before its commit.
struct ConnectionDropped {};

Dealing dealing_at(const Client& pq, const PGresult* r, int row) {
    return ledger_schema::dealing_of(ResultRow{pq, r, row});
}

}  // namespace

PostgresLedger::PostgresLedger(const std::string& url, const std::string& client_library, Pause pause)
    : address_(parse_database_url(url)),
      pq_(ledger_library_calls<Client>({client_library, "a ledger in PostgreSQL needs its client library", "libpq5"},
                                       where())),
      pause_(pause ? std::move(pause) : [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }) {
    if (!address_.error.empty()) throw LedgerError("capcode ledger " + where() + ": " + address_.error);
    try {
        open_tables();
    } catch (const LedgerError&) {
        // No destructor runs for a ledger that could not be made.
        pq_.PQfinish(connection_);
        throw;
    }
}

void PostgresLedger::open_tables() {
    pg_conn* c = connection();
    const auto fail = [&](const Result& r, const char* doing) {
        std::string why = pq_.PQresultErrorMessage(r.get());
        run(pq_, c, "ROLLBACK");
        throw LedgerError("capcode ledger " + where() + ": " + doing + ": " + trimmed(why));
    };
    run(pq_, c, "BEGIN");
    if (Result locked = run(pq_, c, kSchemaLock); !succeeded(pq_, locked)) fail(locked, "cannot be opened");
    // Read first, with read rights alone: a ledger this program may not
    // change is left as it is, and a station whose role may only read and
    // write the rows uses tables another made.
    Result present = run(pq_, c, "SELECT to_regclass(name) IS NOT NULL FROM unnest($1::text[]) AS name",
                         Parameters().text(named_objects_array()));
    if (!succeeded(pq_, present)) fail(present, "cannot be read");
    bool all_present = true;
    for (int row = 0; row < pq_.PQntuples(present.get()); ++row)
        all_present = all_present && std::string(pq_.PQgetvalue(present.get(), row, 0)) == "t";
    int found = ledger_schema::kVersion;
    if (std::string(pq_.PQgetvalue(present.get(), 0, 0)) == "t") {
        Result version = run(pq_, c, "SELECT value FROM ledger_meta WHERE key = 'schema_version'");
        if (!succeeded(pq_, version)) fail(version, "cannot read its version");
        const std::string text = pq_.PQntuples(version.get()) == 1 ? pq_.PQgetvalue(version.get(), 0, 0) : "";
        if (const auto refusal = ledger_schema::refusal(text, found)) {
            run(pq_, c, "ROLLBACK");
            throw LedgerError("capcode ledger " + where() + ": " + *refusal);
        }
    }
    // libpq runs several statements in one call only without parameters.
    if (!all_present)
        if (Result made = Result(pq_.PQexec(c, ledger_schema::tables("BIGSERIAL PRIMARY KEY").c_str()), pq_.PQclear);
            !succeeded(pq_, made))
            fail(made, "cannot create its tables");
    if (const std::string steps = ledger_schema::upgrade(found); !steps.empty())
        if (Result upgraded = Result(pq_.PQexec(c, steps.c_str()), pq_.PQclear); !succeeded(pq_, upgraded))
            fail(upgraded, "cannot bring its tables up to this version");
    if (Result committed = run(pq_, c, "COMMIT"); !succeeded(pq_, committed)) fail(committed, "cannot be opened");
}

PostgresLedger::~PostgresLedger() {
    if (connection_) pq_.PQfinish(connection_);
}

std::string PostgresLedger::where() const { return address_.shown; }

pg_conn* PostgresLedger::connect_once() const {
    if (connection_) {
        pq_.PQreset(connection_);
        return connection_;
    }
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : address_.keywords) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    connection_ = pq_.PQconnectdbParams(keywords.data(), values.data(), 0);
    // Kept by the connection across PQreset.
    pq_.PQsetNoticeProcessor(connection_, &ignore_notice, nullptr);
    return connection_;
}

pg_conn* PostgresLedger::connection(bool known_dropped) const {
    if (!known_dropped && connection_ && pq_.PQstatus(connection_) == CONNECTION_OK) return connection_;
    // A server that restarts (an update, a failover) answers again within
    // seconds: it is tried again with growing pauses before the run stops.
    for (std::size_t attempt = 0;; ++attempt) {
        pg_conn* c = connect_once();
        if (pq_.PQstatus(c) == CONNECTION_OK) {
            write_waiting_settlements();
            return c;
        }
        if (const auto refused = login_refused(c)) throw LedgerError(*refused);
        if (attempt == kReconnectPauses.size()) throw LedgerError(gave_up_text(trimmed(pq_.PQerrorMessage(c))));
        pause_(kReconnectPauses[attempt]);
    }
}

std::optional<std::string> PostgresLedger::login_refused(pg_conn* c) const {
    const std::string user = pq_.PQuser(c) ? pq_.PQuser(c) : "";
    if (pq_.PQconnectionUsedPassword(c))
        return "capcode ledger " + where() + ": the server refused the login of user \"" + user +
               "\" with the password given: check the user and the password";
    if (pq_.PQconnectionNeedsPassword(c))
        return "capcode ledger " + where() + ": the server asks a password for user \"" + user +
               "\" and none was given: add it to the URL";
    return std::nullopt;
}

std::string PostgresLedger::gave_up_text(const std::string& why) const {
    std::string text = "lost the connection to the capcode ledger " + where() + ": " + why;
    if (waiting_.empty()) return text;
    std::string ids;
    for (const Waiting& w : waiting_) ids += (ids.empty() ? "" : ", ") + std::to_string(w.id);
    return text + "; " + std::to_string(waiting_.size()) + (waiting_.size() == 1 ? " settlement is" : " settlements are") +
           " not written yet (reservations " + ids +
           "): they are written when the server answers again, else settle them with pagerprog-cli ledger settle";
}

Reservation PostgresLedger::reserve(const Dealing& dealing, bool supersede) {
    try {
        return reserve_in_transaction(dealing, supersede);
    } catch (const ConnectionDropped&) {
        // Nothing of a transaction the server dropped before its commit was
        // kept: it is made again on a new connection.
    }
    try {
        return reserve_in_transaction(dealing, supersede);
    } catch (const ConnectionDropped&) {
        throw LedgerError("capcode ledger " + where() + ": cannot reserve: the connection dropped");
    }
}

Reservation PostgresLedger::reserve_in_transaction(const Dealing& dealing, bool supersede) {
    write_waiting_settlements();
    pg_conn* c = connection();
    bool committing = false;
    const auto fail = [&](const Result& r) {
        std::string why = pq_.PQresultErrorMessage(r.get());
        if (!dropped(pq_, c, r)) {
            run(pq_, c, "ROLLBACK");
            throw LedgerError("capcode ledger " + where() + ": cannot reserve: " + why);
        }
        pq_.PQreset(c);  // made again, with its pauses, at the next call
        if (!committing) throw ConnectionDropped();
        throw LedgerError("capcode ledger " + where() +
                          ": cannot reserve: the connection dropped while the reservation was committed; the "
                          "capcodes stay held until pagerprog-cli ledger settle");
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
        committing = true;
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

bool PostgresLedger::write_settlement(std::int64_t id, DealingState state, const std::string& at) const {
    Result updated = run_again_if_dropped(pq_, [this](bool known_dropped) { return connection(known_dropped); }, "UPDATE dealings SET state = $1, settled_at = $2 WHERE id = $3 AND state = 'reserved'",
                                          Parameters().text(state_word(state)).text(at).text(std::to_string(id)));
    if (!succeeded(pq_, updated))
        throw LedgerError("capcode ledger " + where() + ": cannot settle: " + pq_.PQresultErrorMessage(updated.get()));
    return std::string(pq_.PQcmdTuples(updated.get())) == "1";
}

bool PostgresLedger::write_waiting_settlements() const {
    if (writing_waiting_) return false;  // the connection it writes on is being made again
    writing_waiting_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{writing_waiting_};
    bool last = false;
    while (!waiting_.empty()) {
        last = write_settlement(waiting_.front().id, waiting_.front().state, waiting_.front().at);
        waiting_.erase(waiting_.begin());
    }
    return last;
}

bool PostgresLedger::settle(std::int64_t id, DealingState state) {
    // The pager's outcome is known: it waits with any earlier ones until
    // the server answers, and stays waiting when it does not.
    waiting_.push_back({id, state, ledger_time_now()});
    return write_waiting_settlements();
}

std::vector<Dealing> PostgresLedger::dealings(const std::string& series) const {
    Result selected = run_again_if_dropped(pq_, [this](bool known_dropped) { return connection(known_dropped); }, std::string("SELECT ") + ledger_schema::kColumns + " FROM dealings WHERE $1 = '' OR series = $1 ORDER BY id",
                          Parameters().text(series));
    if (!succeeded(pq_, selected))
        throw LedgerError("capcode ledger " + where() + ": cannot be read: " + pq_.PQresultErrorMessage(selected.get()));
    std::vector<Dealing> all;
    for (int row = 0; row < pq_.PQntuples(selected.get()); ++row) all.push_back(dealing_at(pq_, selected.get(), row));
    return all;
}

}  // namespace pagerprog
