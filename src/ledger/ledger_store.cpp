#include "ledger/ledger_store.h"

#include <algorithm>

#include "ledger/postgres_ledger.h"
#include "records/records_location.h"
#include "ledger/sqlite_ledger.h"

namespace pagerprog {

namespace {
// The station of the dealings taken in from a production log.
constexpr const char* kImportedStation = "log.csv";
}  // namespace

std::vector<Dealing> dealings_of_log(const LogReading& log) {
    std::vector<Dealing> dealings;
    for (const LogRecord& record : log.records) {
        if (!record.in_series()) continue;
        Dealing d;
        d.series = record.table_file;
        for (std::size_t k = 0; k < 2; ++k)
            if (record.auto_increase[k]) d.capcodes[k] = record.capcodes[k].value;
        d.state = record.ok() ? DealingState::Passed : DealingState::Failed;
        d.station = kImportedStation;
        d.port = record.port;
        d.table_file = record.table_file;
        d.reserved_at = record.time;
        dealings.push_back(std::move(d));
    }
    return dealings;
}

std::unique_ptr<CapcodeLedger> open_ledger(const std::string& records, const std::string& folder) {
    if (is_database_url(records)) return std::make_unique<PostgresLedger>(records);
    auto ledger = std::make_unique<SqliteLedger>(folder + "/" + kLedgerFileName);
    ledger->import_once([&folder] { return dealings_of_log(read_log_file(folder + "/log.csv")); });
    return ledger;
}

std::vector<SeriesSummary> summarize(const std::vector<Dealing>& dealings) {
    std::vector<SeriesSummary> all;
    for (const Dealing& d : dealings) {
        auto it = std::find_if(all.begin(), all.end(), [&](const SeriesSummary& s) { return s.name == d.series; });
        if (it == all.end()) it = all.insert(all.end(), SeriesSummary{d.series, {}, 0, 0, 0, {}});
        for (std::size_t k = 0; k < 2; ++k)
            if (d.capcodes[k]) it->next[k] = std::max(it->next[k].value_or(0), *d.capcodes[k] + 1);
        switch (d.state) {
            case DealingState::Passed: ++it->passed; break;
            case DealingState::Failed: ++it->failed; break;
            case DealingState::Reserved:
                ++it->unsettled;
                it->unsettled_dealings.push_back(d);
                break;
            case DealingState::Superseded: break;
        }
    }
    return all;
}

bool settle_by_hand(CapcodeLedger& ledger, const std::string& series, std::int32_t capcode, DealingState state) {
    for (const Dealing& d : ledger.dealings(series))
        if (d.state == DealingState::Reserved && (d.capcodes[0] == capcode || d.capcodes[1] == capcode))
            return ledger.settle(d.id, state);
    return false;
}

}  // namespace pagerprog
