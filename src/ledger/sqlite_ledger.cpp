#include "ledger/sqlite_ledger.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

#include "files/descriptor.h"
#include "files/file_kind.h"
#include "files/host.h"
#include "files/shared_library.h"
#include "files/write_place.h"
#include "ledger/ledger_library.h"
#include "ledger/ledger_schema.h"
#include "ledger/ledger_transactions.h"

namespace pagerprog {

// The SQLite calls the ledger makes, found in the library when the first
// SQLite ledger of the run is opened: a window that never deals a series
// capcode never maps SQLite.
struct SqliteLedger::Library {
    decltype(&::sqlite3_bind_int64) sqlite3_bind_int64 = nullptr;
    decltype(&::sqlite3_bind_null) sqlite3_bind_null = nullptr;
    decltype(&::sqlite3_bind_text) sqlite3_bind_text = nullptr;
    decltype(&::sqlite3_busy_timeout) sqlite3_busy_timeout = nullptr;
    decltype(&::sqlite3_changes) sqlite3_changes = nullptr;
    decltype(&::sqlite3_close_v2) sqlite3_close_v2 = nullptr;
    decltype(&::sqlite3_column_count) sqlite3_column_count = nullptr;
    decltype(&::sqlite3_column_int64) sqlite3_column_int64 = nullptr;
    decltype(&::sqlite3_column_text) sqlite3_column_text = nullptr;
    decltype(&::sqlite3_column_type) sqlite3_column_type = nullptr;
    decltype(&::sqlite3_errmsg) sqlite3_errmsg = nullptr;
    decltype(&::sqlite3_exec) sqlite3_exec = nullptr;
    decltype(&::sqlite3_extended_errcode) sqlite3_extended_errcode = nullptr;
    decltype(&::sqlite3_finalize) sqlite3_finalize = nullptr;
    decltype(&::sqlite3_get_autocommit) sqlite3_get_autocommit = nullptr;
    decltype(&::sqlite3_last_insert_rowid) sqlite3_last_insert_rowid = nullptr;
    decltype(&::sqlite3_open_v2) sqlite3_open_v2 = nullptr;
    decltype(&::sqlite3_prepare_v2) sqlite3_prepare_v2 = nullptr;
    decltype(&::sqlite3_reset) sqlite3_reset = nullptr;
    decltype(&::sqlite3_step) sqlite3_step = nullptr;

    const char* find_in(const SharedLibrary& library) {
        return library.lacking(
            "sqlite3_bind_int64", sqlite3_bind_int64, "sqlite3_bind_null", sqlite3_bind_null, "sqlite3_bind_text",
            sqlite3_bind_text, "sqlite3_busy_timeout", sqlite3_busy_timeout, "sqlite3_changes", sqlite3_changes,
            "sqlite3_close_v2", sqlite3_close_v2, "sqlite3_column_count", sqlite3_column_count, "sqlite3_column_int64", sqlite3_column_int64, "sqlite3_column_text",
            sqlite3_column_text, "sqlite3_column_type", sqlite3_column_type, "sqlite3_errmsg", sqlite3_errmsg,
            "sqlite3_exec", sqlite3_exec, "sqlite3_extended_errcode", sqlite3_extended_errcode, "sqlite3_finalize", sqlite3_finalize, "sqlite3_get_autocommit",
            sqlite3_get_autocommit, "sqlite3_last_insert_rowid", sqlite3_last_insert_rowid, "sqlite3_open_v2",
            sqlite3_open_v2, "sqlite3_prepare_v2", sqlite3_prepare_v2, "sqlite3_reset", sqlite3_reset, "sqlite3_step", sqlite3_step);
    }
};

namespace {

// Another process holding the write lock (the window, a gang) waits this
// long at most before the dealing gives up.
constexpr int kBusyTimeoutMs = 15000;

// One prepared statement, finalized however its scope is left.
class Statement {
public:
    Statement(const SqliteLedger::Library& sq, sqlite3* db, const std::string& sql) : sq_(sq) {
        if (sq_.sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) ok_ = false;
    }
    ~Statement() { sq_.sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return ok_; }
    Statement& bind(int i, const std::string& text) {
        sq_.sqlite3_bind_text(statement_, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, const std::optional<std::int32_t>& value) {
        if (value)
            sq_.sqlite3_bind_int64(statement_, i, *value);
        else
            sq_.sqlite3_bind_null(statement_, i);
        return *this;
    }
    Statement& bind(int i, std::int64_t value) {
        sq_.sqlite3_bind_int64(statement_, i, value);
        return *this;
    }
    Statement& bind(int i, const SqlValue& value) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) return bind(i, *number);
        if (const auto* text = std::get_if<std::string>(&value)) return bind(i, *text);
        sq_.sqlite3_bind_null(statement_, i);
        return *this;
    }
    int columns() const { return sq_.sqlite3_column_count(statement_); }
    std::optional<std::string> column(int i) const {
        if (sq_.sqlite3_column_type(statement_, i) == SQLITE_NULL) return std::nullopt;
        return text(i);
    }
    // Ready to be bound and stepped again.
    void reset() { sq_.sqlite3_reset(statement_); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sq_.sqlite3_step(statement_); }

    std::string text(int column) const {
        const auto* text = sq_.sqlite3_column_text(statement_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    std::optional<std::int32_t> capcode(int column) const {
        if (sq_.sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
        return static_cast<std::int32_t>(sq_.sqlite3_column_int64(statement_, column));
    }
    std::int64_t id(int column) const { return sq_.sqlite3_column_int64(statement_, column); }
    Dealing dealing() const { return ledger_schema::dealing_of(*this); }

private:
    const SqliteLedger::Library& sq_;
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = true;
};

}  // namespace

namespace {

// Where the ledger's file may be written, checked as every file the program
// writes is (files/write_place.h); SQLite's own files beside it too, which
// it opens by name. Throws LedgerError naming the file and the reason.
std::string checked_place(const std::string& path) {
    const WritePlace place = place_to_write(path);
    if (!place.error.empty()) throw LedgerError("capcode ledger " + path + ": " + place.error);
    if (place.existing && !S_ISREG(place.existing->mode))
        throw LedgerError("capcode ledger " + path + ": " + not_regular_text(place.existing->mode, "it is no ledger"));
    for (const char* beside : {"-wal", "-shm", "-journal"})
        if (const WritePlace other = place_to_write(place.path + beside); !other.error.empty())
            throw LedgerError("capcode ledger " + place.path + beside + ": " + other.error);
    return place.path;
}

}  // namespace

namespace {

// The reservations the open ledgers of this process hold, by ledger file: a
// gang's boards share one ledger from their threads, and the window's ledger
// view reads the file the window's series deals from.
class HeldHere {
public:
    static HeldHere& instance() {
        static HeldHere held;
        return held;
    }
    void add(const std::string& place, std::int64_t id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.emplace(place, id);
    }
    void remove(const std::string& place, std::int64_t id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.erase({place, id});
    }
    bool holds(const std::string& place, std::int64_t id) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return held_.count({place, id}) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::pair<std::string, std::int64_t>> held_;
};

bool runs(const ReservationOwner& owner, const std::string& place, std::int64_t id) {
    if (owner.process == 0 || owner.started.empty()) return false;
    const ReservationOwner self = this_program();
    if (owner.process == self.process && owner.started == self.started) return HeldHere::instance().holds(place, id);
    return process_started(static_cast<int>(owner.process)) == owner.started;
}

}  // namespace

SqliteLedger::SqliteLedger(const std::string& path, const std::string& library)
    : path_(path), sq_(ledger_library_calls<Library>({library, "a ledger in SQLite needs its library", "libsqlite3-0"},
                                                      path)) {
    const std::string place = checked_place(path);
    place_ = place;
    // A ledger's file only ever appears whole (made aside, then named): a
    // file already there that holds no ledger is someone else's, or an
    // emptied ledger whose unsettled reservations nothing could bring back.
    if (!place_to_write(place).existing) make_new(place);
    open(place);
}

void SqliteLedger::open(const std::string& place, bool making) {
    try {
        open_tables(place, making);
    } catch (const LedgerError&) {
        // No destructor runs for a ledger that could not be opened.
        sq_.sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void SqliteLedger::make_new(const std::string& place) {
    const std::string aside = place + ".new-" + std::to_string(process_number());
    {
        const Descriptor made(system_calls().open(aside.c_str(), kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow,
                                                  0666));
        if (!made.valid()) throw LedgerError("capcode ledger " + aside + ": cannot be created: " + system_reason(errno));
    }
    try {
        open(aside, true);
    } catch (const LedgerError&) {
        system_calls().unlink(aside.c_str());
        throw;
    }
    sq_.sqlite3_close_v2(db_);
    db_ = nullptr;
    // Another program that made one first wins: its ledger is the one.
    if (system_calls().rename_no_replace(aside.c_str(), place.c_str()) != 0) {
        const int why = errno;
        system_calls().unlink(aside.c_str());
        if (why != EEXIST) throw LedgerError("capcode ledger " + place + ": cannot be created: " + system_reason(why));
    }
}

void SqliteLedger::open_tables(const std::string& place, bool making) {
    if (sq_.sqlite3_open_v2(place.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
        fail("cannot open it");
    sq_.sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const int found = making ? ledger_schema::kVersion : version();
    // WAL lets readers and one writer of several processes work at once;
    // FULL syncs the log at every commit, so a reservation survives a power
    // cut. A new ledger is made in a rollback journal, which leaves no file
    // behind once it is named.
    if (!making) execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=FULL");
    // A statement that may stop part way keeps the pages it changes until
    // it ends; kept in memory they never reach a file of their own, which
    // would be written page by page for every pager a log's import takes in.
    execute("PRAGMA temp_store=MEMORY");
    execute("BEGIN IMMEDIATE");
    execute(ledger_schema::tables("INTEGER PRIMARY KEY AUTOINCREMENT").c_str());
    for (const std::string& step : ledger_schema::upgrade(found)) run(step, {}, "cannot be brought up to date");
    execute("COMMIT");
}

int SqliteLedger::version() const {
    Statement kept(sq_, db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ledger_meta'");
    if (!kept.prepared() || kept.step() != SQLITE_ROW) fail("is not a ledger");
    if (kept.id(0) == 0)
        throw LedgerError("capcode ledger " + path_ +
                          ": the file holds no ledger; it is left as it is rather than started anew, since a new "
                          "ledger would deal again the capcodes of pagers reserved in the old one: put the ledger "
                          "back, or move the file away");
    Statement version(sq_, db_, ledger_schema::kVersionQuery);
    if (!version.prepared()) fail("cannot read its version");
    const std::string text = version.step() == SQLITE_ROW ? version.text(0) : "";
    int found = 0;
    if (const auto refusal = ledger_schema::refusal(text, found))
        throw LedgerError("capcode ledger " + path_ + ": " + *refusal);
    return found;
}

SqliteLedger::~SqliteLedger() {
    // Its reservations not settled are left to whoever settles them by hand.
    for (const std::int64_t id : held_) HeldHere::instance().remove(place_, id);
    sq_.sqlite3_close_v2(db_);
}

void SqliteLedger::hold(std::int64_t id) const {
    const std::lock_guard<std::mutex> lock(holding_);
    held_.insert(id);
    HeldHere::instance().add(place_, id);
}

void SqliteLedger::let_go(std::int64_t id) const {
    const std::lock_guard<std::mutex> lock(holding_);
    if (held_.erase(id) != 0) HeldHere::instance().remove(place_, id);
}

void SqliteLedger::mark_running(std::vector<Dealing>& dealings) const {
    for (Dealing& d : dealings)
        d.owner.running = d.state == DealingState::Reserved && runs(d.owner, place_, d.id);
}

void SqliteLedger::fail(const std::string& doing) const {
    const std::string why = db_ ? sq_.sqlite3_errmsg(db_) : "out of memory";
    if (db_ && sq_.sqlite3_get_autocommit(db_) == 0) sq_.sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw LedgerError("capcode ledger " + path_ + ": " + doing + ": " + why);
}

void SqliteLedger::execute(const char* sql) const {
    if (sq_.sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot be written");
}

void SqliteLedger::begin_write() const { execute("BEGIN IMMEDIATE"); }
void SqliteLedger::commit() const { execute("COMMIT"); }
void SqliteLedger::rollback() const { execute("ROLLBACK"); }

SqlRows SqliteLedger::run(std::string_view sql, const SqlValues& values, const char* doing) const {
    Statement statement(sq_, db_, std::string(sql));
    if (!statement.prepared()) fail(doing);
    for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i + 1), values[i]);
    SqlRows result;
    int step = SQLITE_ROW;
    while ((step = statement.step()) == SQLITE_ROW) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < statement.columns(); ++c) row.push_back(statement.column(c));
        result.rows.push_back(std::move(row));
    }
    if (step == SQLITE_DONE) {
        result.changed = sq_.sqlite3_changes(db_);
        return result;
    }
    const int code = sq_.sqlite3_extended_errcode(db_);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        result.unique_violation = true;
        return result;
    }
    fail(doing);
}

Reservation SqliteLedger::reserve(const Dealing& dealing, bool supersede) {
    return ledger_transactions::reserve(*this, dealing, supersede);
}

bool SqliteLedger::settle(std::int64_t id, DealingState state) { return ledger_transactions::settle(*this, id, state); }

std::vector<Dealing> SqliteLedger::dealings(const std::string& series) const {
    return ledger_transactions::dealings(*this, series);
}

SeriesState SqliteLedger::series_state(const std::string& series) const {
    return ledger_transactions::series_state(*this, series);
}

std::vector<SeriesHeld> SqliteLedger::held_in_series(const std::string& series, std::size_t slot, std::int32_t lowest,
                                                std::int32_t highest) const {
    return ledger_transactions::held_in_series(*this, series, slot, lowest, highest);
}

std::vector<Dealing> SqliteLedger::unsettled(const std::string& series) const {
    return ledger_transactions::unsettled(*this, series);
}

std::vector<SeriesSummary> SqliteLedger::summaries(const std::string& series) const {
    return ledger_transactions::summaries(*this, series);
}

std::vector<Dealing> SqliteLedger::search(const DealingSearch& search) const {
    return ledger_transactions::search(*this, search);
}

std::vector<HeldCapcode> SqliteLedger::held_between(const Channel& channel, std::int32_t lowest,
                                                    std::int32_t highest) const {
    return ledger_transactions::held_between(*this, channel, lowest, highest);
}

Reservation SqliteLedger::name_channel(std::int64_t id, const Channel& channel) {
    return ledger_transactions::name_channel(*this, id, channel);
}

bool SqliteLedger::log_taken_in() const { return meta("log_imported").has_value(); }

std::int64_t SqliteLedger::log_import_offset() const {
    const auto reached = meta("log_import_offset");
    return reached ? std::atoll(reached->c_str()) : 0;
}

std::optional<std::string> SqliteLedger::meta(const char* key) const {
    Statement select(sq_, db_, "SELECT value FROM ledger_meta WHERE key = ?1");
    select.bind(1, std::string(key));
    if (!select.prepared()) fail("cannot be read");
    const int step = select.step();
    if (step == SQLITE_ROW) return select.text(0);
    if (step != SQLITE_DONE) fail("cannot be read");
    return std::nullopt;
}

void SqliteLedger::set_meta(const char* key, const std::string& value) {
    Statement upsert(sq_, db_, "INSERT OR REPLACE INTO ledger_meta VALUES(?1, ?2)");
    upsert.bind(1, std::string(key)).bind(2, value);
    if (!upsert.prepared() || upsert.step() != SQLITE_DONE) fail("cannot be written");
}

void SqliteLedger::import_batch(const std::vector<Dealing>& batch, std::int64_t log_offset) {
    execute("BEGIN IMMEDIATE");
    // A capcode the log has as written twice is held by the first pager; the
    // later line goes in as superseded so that nothing is lost. Each capcode
    // is looked up in its own index: the import costs the same per line
    // however long the log.
    const std::string held = std::string(" AND ") + ledger_schema::kHeld + ")";
    Statement insert(sq_, db_, "INSERT INTO dealings(series, capcode1, capcode2, state, station, port, table_file, "
                               "serial, reserved_at, settled_at) SELECT ?1, ?2, ?3, "
                               "CASE WHEN ?4 = 'passed' AND (EXISTS(SELECT 1 FROM dealings WHERE series = ?1 AND "
                               "capcode1 = ?2" + held + " OR EXISTS(SELECT 1 FROM dealings "
                               "WHERE series = ?1 AND capcode2 = ?3" + held + ") "
                               "THEN 'superseded' ELSE ?4 END, ?5, ?6, ?7, '', ?8, ?8");
    if (!insert.prepared()) fail("cannot be written");
    for (const Dealing& d : batch) {
        insert.reset();
        insert.bind(1, d.series).bind(2, d.capcodes[0]).bind(3, d.capcodes[1]).bind(4, std::string(state_word(d.state)));
        insert.bind(5, d.station).bind(6, d.port).bind(7, d.table_file).bind(8, d.reserved_at);
        if (insert.step() != SQLITE_DONE) fail("cannot be written");
    }
    set_meta("log_import_offset", std::to_string(log_offset));
    execute("COMMIT");
}

void SqliteLedger::finish_import(const std::string& how) {
    execute("BEGIN IMMEDIATE");
    // The log knows no channel: what it holds meets every channel.
    for (const std::string& step : ledger_schema::claims_of_pagers_without_channel()) run(step, {}, "cannot be written");
    set_meta("log_imported", how);
    execute("COMMIT");
}

}  // namespace pagerprog
