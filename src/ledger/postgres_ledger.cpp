#include "ledger/postgres_ledger.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <functional>
#include <thread>

#include "files/shared_library.h"
#include "ledger/database_ledger.h"
#include "ledger/ledger_library.h"
#include "ledger/ledger_schema.h"
#include "ledger/ledger_transactions.h"
#include "records/records_location.h"

namespace pagerprog {

namespace {

// Any number all stations agree on: it serialises the first creation of the tables.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(2097151)";
constexpr const char* kUniqueViolation = "23505";

// The advisory locks that hold reservations: the two-number form, whose keys
// never meet the one-number lock above, this number first and the
// reservation's id (within the 31 bits of the second number) after it.
constexpr const char* kHoldReservation = "SELECT pg_try_advisory_lock(1885827186, CAST(?1 % 2147483648 AS INTEGER))";
constexpr const char* kLetGoReservation = "SELECT pg_advisory_unlock(1885827186, CAST(?1 % 2147483648 AS INTEGER))";
// The reservations some session of this database holds, read without taking
// any lock (and with no right beyond reading the rows).
constexpr const char* kHeldReservations =
    "SELECT objid FROM pg_locks WHERE locktype = 'advisory' AND classid = 1885827186 AND objsubid = 2 AND granted "
    "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())";
constexpr std::int64_t kReservationKeys = 2147483648;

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
    decltype(&::PQnfields) PQnfields = nullptr;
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
                               "PQnfields", PQnfields, "PQntuples", PQntuples, "PQreset", PQreset, "PQresultErrorField", PQresultErrorField,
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

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The tables and indexes of the ledger as a PostgreSQL array, the meta table first.
std::string named_objects_array() {
    std::string array;
    for (const char* name : ledger_schema::kNamedObjects) array += (array.empty() ? "{" : ",") + std::string(name);
    return array + "}";
}

// A connection lost in a transaction before its commit.
struct ConnectionDropped {};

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
        pagerprog::run(pq_, c, "ROLLBACK");
        throw LedgerError("capcode ledger " + where() + ": " + doing + ": " + trimmed(why));
    };
    pagerprog::run(pq_, c, "BEGIN");
    if (Result locked = pagerprog::run(pq_, c, kSchemaLock); !succeeded(pq_, locked)) fail(locked, "cannot be opened");
    // Read first, with read rights alone: a ledger this program may not
    // change is left as it is, and a station whose role may only read and
    // write the rows uses tables another made.
    Result present = pagerprog::run(pq_, c, "SELECT to_regclass(name) IS NOT NULL FROM unnest($1::text[]) AS name",
                         Parameters().text(named_objects_array()));
    if (!succeeded(pq_, present)) fail(present, "cannot be read");
    bool all_present = true;
    for (int row = 0; row < pq_.PQntuples(present.get()); ++row)
        all_present = all_present && std::string(pq_.PQgetvalue(present.get(), row, 0)) == "t";
    int found = ledger_schema::kVersion;
    if (std::string(pq_.PQgetvalue(present.get(), 0, 0)) == "t") {
        Result version = pagerprog::run(pq_, c, ledger_schema::kVersionQuery);
        if (!succeeded(pq_, version)) fail(version, "cannot read its version");
        const std::string text = pq_.PQntuples(version.get()) == 1 ? pq_.PQgetvalue(version.get(), 0, 0) : "";
        if (const auto refusal = ledger_schema::refusal(text, found)) {
            pagerprog::run(pq_, c, "ROLLBACK");
            throw LedgerError("capcode ledger " + where() + ": " + *refusal);
        }
    }
    // libpq runs several statements in one call only without parameters.
    if (!all_present)
        if (Result made = Result(pq_.PQexec(c, ledger_schema::tables("BIGSERIAL PRIMARY KEY").c_str()), pq_.PQclear);
            !succeeded(pq_, made))
            fail(made, "cannot create its tables");
    for (const std::string& step : ledger_schema::upgrade(found))
        if (Result upgraded = pagerprog::run(pq_, c, step); !succeeded(pq_, upgraded))
            fail(upgraded, "cannot bring its tables up to this version");
    if (Result committed = pagerprog::run(pq_, c, "COMMIT"); !succeeded(pq_, committed)) fail(committed, "cannot be opened");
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
            hold_again(c);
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
    return ledger_transactions::reserve(*this, dealing, supersede);
}

void PostgresLedger::begin_write() const {
    run("BEGIN", {}, "cannot be written");
    in_transaction_ = true;
}

void PostgresLedger::commit() const {
    committing_ = true;
    run("COMMIT", {}, "cannot be written");
    in_transaction_ = committing_ = false;
}

void PostgresLedger::rollback() const {
    if (connection_) pagerprog::run(pq_, connection_, "ROLLBACK");
    in_transaction_ = committing_ = false;
}

SqlRows PostgresLedger::run(std::string_view sql, const SqlValues& values, const char* doing) const {
    Parameters parameters;
    for (const SqlValue& v : values) parameters.value(v);
    const std::string statement = dollar_placeholders(sql);
    pg_conn* c = connection();
    Result r = pagerprog::run(pq_, c, statement, parameters);
    // A statement on its own is made again on a new connection; one inside
    // a transaction takes the whole transaction with it.
    if (!in_transaction_ && dropped(pq_, c, r)) {
        c = connection(true);
        r = pagerprog::run(pq_, c, statement, parameters);
    }
    SqlRows rows;
    if (!succeeded(pq_, r)) {
        if (unique_violation(pq_, r)) {
            rows.unique_violation = true;
            return rows;
        }
        if (dropped(pq_, c, r)) {
            pq_.PQreset(c);  // made again, with its pauses, at the next call
            const bool was_committing = committing_;
            in_transaction_ = committing_ = false;
            if (!was_committing) throw ConnectionDropped();
            throw LedgerError("capcode ledger " + where() +
                              ": the connection dropped while a reservation was committed; its capcodes stay held "
                              "until pagerprog-cli ledger settle");
        }
        const std::string why = trimmed(pq_.PQresultErrorMessage(r.get()));
        if (in_transaction_) rollback();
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

void PostgresLedger::hold(std::int64_t id) const {
    run(kHoldReservation, {id}, "cannot be written");
    held_.insert(id);
}

void PostgresLedger::let_go(std::int64_t id) const {
    if (held_.erase(id) == 0) return;
    run(kLetGoReservation, {id}, "cannot be written");
}

void PostgresLedger::hold_again(pg_conn* c) const {
    // The old session and its locks are gone; a reservation settled while
    // the connection was down is let go when its settlement is written.
    for (const std::int64_t id : held_)
        pagerprog::run(pq_, c, dollar_placeholders(kHoldReservation), Parameters().text(std::to_string(id)));
}

void PostgresLedger::mark_running(std::vector<Dealing>& dealings) const {
    if (std::none_of(dealings.begin(), dealings.end(), [](const Dealing& d) { return d.state == DealingState::Reserved; }))
        return;
    std::set<std::int64_t> held;
    for (const auto& row : run(kHeldReservations, {}, "cannot be read").rows)
        held.insert(std::atoll(row.front().value_or("-1").c_str()));
    for (Dealing& d : dealings)
        d.owner.running = d.state == DealingState::Reserved && held.count(d.id % kReservationKeys) != 0;
}

std::vector<HeldCapcode> PostgresLedger::held_between(const Channel& channel, std::int32_t lowest,
                                                      std::int32_t highest) const {
    return ledger_transactions::held_between(*this, channel, lowest, highest);
}

Reservation PostgresLedger::name_channel(std::int64_t id, const Channel& channel) {
    try {
        return ledger_transactions::name_channel(*this, id, channel);
    } catch (const ConnectionDropped&) {
        throw LedgerError("capcode ledger " + where() + ": cannot name the channel: the connection dropped");
    }
}

bool PostgresLedger::write_settlement(std::int64_t id, DealingState state, const std::string& at) const {
    for (int attempt = 0;; ++attempt) {
        try {
            return ledger_transactions::settle(*this, id, state, at);
        } catch (const ConnectionDropped&) {
            // Nothing of it was kept: it is made again on a new connection.
            if (attempt == 1) throw LedgerError("capcode ledger " + where() + ": cannot settle: the connection dropped");
        }
    }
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
    return ledger_transactions::dealings(*this, series);
}

SeriesState PostgresLedger::series_state(const std::string& series) const {
    return ledger_transactions::series_state(*this, series);
}

std::vector<SeriesHeld> PostgresLedger::held_in_series(const std::string& series, std::size_t slot, std::int32_t lowest,
                                                std::int32_t highest) const {
    return ledger_transactions::held_in_series(*this, series, slot, lowest, highest);
}

std::vector<Dealing> PostgresLedger::unsettled(const std::string& series) const {
    return ledger_transactions::unsettled(*this, series);
}

std::vector<SeriesSummary> PostgresLedger::summaries(const std::string& series) const {
    return ledger_transactions::summaries(*this, series);
}

std::vector<Dealing> PostgresLedger::search(const DealingSearch& search) const {
    return ledger_transactions::search(*this, search);
}

std::unique_ptr<CapcodeLedger> open_database_ledger(const std::string& url) {
    return std::make_unique<PostgresLedger>(url);
}

}  // namespace pagerprog
