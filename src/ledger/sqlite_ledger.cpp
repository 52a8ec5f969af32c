#include "ledger/sqlite_ledger.h"

#include <sqlite3.h>

#include <cstdlib>

#include "files/shared_library.h"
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
    decltype(&::sqlite3_step) sqlite3_step = nullptr;

    const char* find_in(const SharedLibrary& library) {
        return library.lacking(
            "sqlite3_bind_int64", sqlite3_bind_int64, "sqlite3_bind_null", sqlite3_bind_null, "sqlite3_bind_text",
            sqlite3_bind_text, "sqlite3_busy_timeout", sqlite3_busy_timeout, "sqlite3_changes", sqlite3_changes,
            "sqlite3_close_v2", sqlite3_close_v2, "sqlite3_column_count", sqlite3_column_count, "sqlite3_column_int64", sqlite3_column_int64, "sqlite3_column_text",
            sqlite3_column_text, "sqlite3_column_type", sqlite3_column_type, "sqlite3_errmsg", sqlite3_errmsg,
            "sqlite3_exec", sqlite3_exec, "sqlite3_extended_errcode", sqlite3_extended_errcode, "sqlite3_finalize", sqlite3_finalize, "sqlite3_get_autocommit",
            sqlite3_get_autocommit, "sqlite3_last_insert_rowid", sqlite3_last_insert_rowid, "sqlite3_open_v2",
            sqlite3_open_v2, "sqlite3_prepare_v2", sqlite3_prepare_v2, "sqlite3_step", sqlite3_step);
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

SqliteLedger::SqliteLedger(const std::string& path, const std::string& library)
    : path_(path), sq_(ledger_library_calls<Library>({library, "a ledger in SQLite needs its library", "libsqlite3-0"},
                                                      path)) {
    if (sq_.sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
        fail("cannot open it");
    sq_.sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // WAL lets readers and one writer of several processes work at once;
    // FULL syncs the log at every commit, so a reservation survives a power cut.
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=FULL");
    execute("BEGIN IMMEDIATE");
    execute(ledger_schema::tables("INTEGER PRIMARY KEY AUTOINCREMENT").c_str());
    Statement version(sq_, db_, "SELECT value FROM ledger_meta WHERE key = 'schema_version'");
    if (!version.prepared() || version.step() != SQLITE_ROW) fail("cannot read its version");
    const int found = std::atoi(version.text(0).c_str());
    if (found > ledger_schema::kVersion) {
        execute("ROLLBACK");
        throw LedgerError(path_ + ": written by a later version of the program (ledger version " +
                          std::to_string(found) + ")");
    }
    for (const std::string& step : ledger_schema::upgrade(found)) run(step, {}, "cannot be brought up to date");
    execute("COMMIT");
}

SqliteLedger::~SqliteLedger() { sq_.sqlite3_close_v2(db_); }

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

std::vector<HeldCapcode> SqliteLedger::held_between(const Channel& channel, std::int32_t lowest,
                                                    std::int32_t highest) const {
    return ledger_transactions::held_between(*this, channel, lowest, highest);
}

Reservation SqliteLedger::name_channel(std::int64_t id, const Channel& channel) {
    return ledger_transactions::name_channel(*this, id, channel);
}

bool SqliteLedger::import_once(const std::function<std::vector<Dealing>()>& source) {
    execute("BEGIN IMMEDIATE");
    Statement mark(sq_, db_, "INSERT OR IGNORE INTO ledger_meta VALUES('log_imported', ?1)");
    mark.bind(1, ledger_time_now());
    if (!mark.prepared() || mark.step() != SQLITE_DONE) fail("cannot be written");
    if (sq_.sqlite3_changes(db_) == 0) {
        execute("ROLLBACK");
        return false;
    }
    for (const Dealing& d : source()) {
        // A capcode the log has as written twice is held by the first pager;
        // the later line goes in as superseded so that nothing is lost.
        Statement insert(sq_, db_, "INSERT INTO dealings(series, capcode1, capcode2, state, station, port, table_file, "
                              "serial, reserved_at, settled_at) SELECT ?1, ?2, ?3, "
                              "CASE WHEN ?4 = 'passed' AND EXISTS(SELECT 1 FROM dealings WHERE series = ?1 AND "
                              "state IN ('reserved', 'passed') AND (capcode1 = ?2 OR capcode2 = ?3)) "
                              "THEN 'superseded' ELSE ?4 END, ?5, ?6, ?7, '', ?8, ?8");
        insert.bind(1, d.series).bind(2, d.capcodes[0]).bind(3, d.capcodes[1]).bind(4, std::string(state_word(d.state)));
        insert.bind(5, d.station).bind(6, d.port).bind(7, d.table_file).bind(8, d.reserved_at);
        if (!insert.prepared() || insert.step() != SQLITE_DONE) fail("cannot be written");
    }
    for (const std::string& step : ledger_schema::claims_of_pagers_without_channel()) run(step, {}, "cannot be written");
    execute("COMMIT");
    return true;
}

}  // namespace pagerprog
