#pragma once
// The one thing both ledger stores give the ledger's transactions: running a
// statement with bound parameters. Statements are written once, with SQLite's
// numbered placeholders (?1, ?2, ...); the PostgreSQL store turns them into
// its own ($1, $2, ...). Values never become part of a statement's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog {

// NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
using SqlValues = std::vector<SqlValue>;

inline SqlValue sql_value(const std::optional<std::int32_t>& v) {
    return v ? SqlValue(static_cast<std::int64_t>(*v)) : SqlValue();
}

// The rows of a result, each column as its text (nothing for NULL).
struct SqlRows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    // Rows an INSERT, UPDATE or DELETE changed.
    std::int64_t changed = 0;
    // The statement broke a unique index: another transaction holds it.
    bool unique_violation = false;
};

class LedgerSql {
public:
    virtual ~LedgerSql() = default;
    // A transaction that writes: SQLite takes the write lock at once, so a
    // check and the insert after it cannot be split by another process.
    virtual void begin_write() const = 0;
    virtual void commit() const = 0;
    virtual void rollback() const = 0;
    // Runs one statement; throws LedgerError saying `doing` when it fails
    // for any reason other than a unique index.
    virtual SqlRows run(std::string_view sql, const SqlValues& values, const char* doing) const = 0;
    virtual std::string where() const = 0;

    // The owner's hold on reservation `id`, taken in the transaction that
    // makes it and let go once it is settled: while it is held, any program
    // reading the ledger sees the reservation's owner running.
    virtual void hold(std::int64_t id) const = 0;
    virtual void let_go(std::int64_t id) const = 0;
    // Sets `owner.running` of each reservation among `dealings`.
    virtual void mark_running(std::vector<Dealing>& dealings) const = 0;
};

// ?1 → $1: PostgreSQL's placeholders for a statement written for SQLite.
std::string dollar_placeholders(std::string_view sql);

}  // namespace pagerprog
