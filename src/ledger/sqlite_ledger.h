#pragma once
// The ledger in an SQLite file of the records folder. WAL mode with a busy
// time-out lets the window and several command lines on one machine share
// it; each reservation and settlement is one immediate transaction, synced
// to disk before the pager is touched.
//
// WAL mode works only among the processes of one machine, so the owner of
// every reservation in the file is a process of this machine: it runs while
// a process with its number and start time does (a reservation of another
// machine's, or of an earlier boot, has none). In this process a reservation
// is held exactly while the ledger that made it is open.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_sql.h"

struct sqlite3;

namespace pagerprog {

class SqliteLedger final : public CapcodeLedger, private LedgerSql {
public:
    // SQLite's library, loaded when the first ledger is opened: the
    // system's own, or the one that comes with the program where the system
    // has none (posix_ledger_library.cpp, win32_ledger_library.cpp).
    static const char* const kLibrary;

    // Opens the ledger file through `library`, or makes it when there is no
    // file at `path`. Refuses, with LedgerError, a file that holds no ledger,
    // a ledger of a later version (before writing anything to it), a link
    // or a kind of file the records' rules refuse, and a missing library
    // (saying what to install).
    explicit SqliteLedger(const std::string& path, const std::string& library = kLibrary);
    ~SqliteLedger() override;
    SqliteLedger(const SqliteLedger&) = delete;
    SqliteLedger& operator=(const SqliteLedger&) = delete;

    std::string where() const override { return path_; }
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
    // The production log's dealings are taken in batch by batch, each batch
    // a transaction of its own that records how far the log was read: a
    // long log never keeps the others waiting long, and an import cut short
    // goes on where it stopped.
    bool log_taken_in() const;
    // The offset in the log of the first line not yet taken in.
    std::int64_t log_import_offset() const;
    // A passed dealing whose capcode is held already goes in as superseded.
    void import_batch(const std::vector<Dealing>& batch, std::int64_t log_offset);
    // The log is taken in (or left out): `how` says when, or why.
    void finish_import(const std::string& how);

    // The library's calls, as found in it.
    struct Library;

private:
    void begin_write() const override;
    void commit() const override;
    void rollback() const override;
    SqlRows run(std::string_view sql, const SqlValues& values, const char* doing) const override;
    void make_new(const std::string& place);
    void open(const std::string& place, bool making = false);
    void open_tables(const std::string& place, bool making);
    // The version the file's ledger has; throws LedgerError when the file
    // holds no ledger or one this program may not open.
    int version() const;
    std::optional<std::string> meta(const char* key) const;
    void set_meta(const char* key, const std::string& value);
    void execute(const char* sql) const;
    void hold(std::int64_t id) const override;
    void let_go(std::int64_t id) const override;
    void mark_running(std::vector<Dealing>& dealings) const override;
    [[noreturn]] void fail(const std::string& doing) const;

    std::string path_;
    // The file as it was checked: the key of this process's holds on it.
    std::string place_;
    const Library& sq_;
    sqlite3* db_ = nullptr;
    // The reservations this ledger made and has not settled.
    mutable std::mutex holding_;
    mutable std::set<std::int64_t> held_;
};

}  // namespace pagerprog
