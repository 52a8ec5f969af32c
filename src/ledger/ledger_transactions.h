#pragma once
// What the ledger does in one transaction, written once for both stores: a
// reservation that holds a pager's capcodes in its series and on its channel,
// a settlement that lets a failed pager's capcodes go, and the look-ups the
// dealer plans with.

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_sql.h"

namespace pagerprog::ledger_transactions {

Reservation reserve(const LedgerSql& sql, const Dealing& dealing, bool supersede);
bool settle(const LedgerSql& sql, std::int64_t id, DealingState state, const std::string& at = ledger_time_now());
std::vector<Dealing> dealings(const LedgerSql& sql, const std::string& series);
SeriesState series_state(const LedgerSql& sql, const std::string& series);
std::vector<SeriesHeld> held_in_series(const LedgerSql& sql, const std::string& series, std::size_t slot,
                                       std::int32_t lowest, std::int32_t highest);
std::vector<Dealing> unsettled(const LedgerSql& sql, const std::string& series);
std::vector<SeriesSummary> summaries(const LedgerSql& sql, const std::string& series);
std::vector<Dealing> search(const LedgerSql& sql, const DealingSearch& search);
std::vector<HeldCapcode> held_between(const LedgerSql& sql, const Channel& channel, std::int32_t lowest,
                                      std::int32_t highest);
Reservation name_channel(const LedgerSql& sql, std::int64_t id, const Channel& channel);

}  // namespace pagerprog::ledger_transactions
