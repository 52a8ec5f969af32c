#pragma once
// The ledger in an SQLite file of the records folder. WAL mode with a busy
// time-out lets the window and several command lines on one machine share
// it; each reservation and settlement is one immediate transaction, synced
// to disk before the pager is touched.

#include <functional>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_sql.h"

struct sqlite3;

namespace pagerprog {

class SqliteLedger final : public CapcodeLedger, private LedgerSql {
public:
    // SQLite's library, loaded when the first ledger is opened.
    static constexpr const char* kLibrary = "libsqlite3.so.0";

    // Opens (and on first use creates) the ledger file through `library`;
    // throws LedgerError, which says what to install when the library is
    // missing.
    explicit SqliteLedger(const std::string& path, const std::string& library = kLibrary);
    ~SqliteLedger() override;
    SqliteLedger(const SqliteLedger&) = delete;
    SqliteLedger& operator=(const SqliteLedger&) = delete;

    std::string where() const override { return path_; }
    Reservation reserve(const Dealing& dealing, bool supersede) override;
    bool settle(std::int64_t id, DealingState state) override;
    std::vector<Dealing> dealings(const std::string& series) const override;
    std::vector<HeldCapcode> held_between(const Channel& channel, std::int32_t lowest,
                                          std::int32_t highest) const override;
    Reservation name_channel(std::int64_t id, const Channel& channel) override;
    // Takes the dealings `source` gives in, in one transaction, unless the
    // ledger has taken such a list in before (then `source` is not asked); a
    // passed dealing whose capcode is held already goes in as superseded.
    // True when they were taken in now.
    bool import_once(const std::function<std::vector<Dealing>()>& source);

    // The library's calls, as found in it.
    struct Library;

private:
    void begin_write() const override;
    void commit() const override;
    void rollback() const override;
    SqlRows run(std::string_view sql, const SqlValues& values, const char* doing) const override;
    void execute(const char* sql) const;
    [[noreturn]] void fail(const std::string& doing) const;

    std::string path_;
    const Library& sq_;
    sqlite3* db_ = nullptr;
};

}  // namespace pagerprog
