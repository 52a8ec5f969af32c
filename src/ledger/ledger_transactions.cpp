#include "ledger/ledger_transactions.h"

#include <algorithm>
#include <cstdlib>

#include "ledger/ledger_schema.h"

namespace pagerprog::ledger_transactions {

namespace {

using ledger_schema::kHeld;

// A row of SqlRows as the schema reads a dealing from it.
struct Row {
    const std::vector<std::optional<std::string>>& columns;
    int offset = 0;
    std::string text(int column) const { return columns.at(static_cast<std::size_t>(offset + column)).value_or(""); }
    std::int64_t id(int column) const { return std::atoll(text(column).c_str()); }
    std::optional<std::int32_t> capcode(int column) const {
        const auto& value = columns.at(static_cast<std::size_t>(offset + column));
        if (!value) return std::nullopt;
        return static_cast<std::int32_t>(std::atoll(value->c_str()));
    }
};

std::vector<Dealing> dealings_of(const SqlRows& rows) {
    std::vector<Dealing> all;
    for (const auto& row : rows.rows) all.push_back(ledger_schema::dealing_of(Row{row}));
    return all;
}

// A capcode a pager puts on the air and who owns it there.
struct Claim {
    std::int32_t capcode = 0;
    std::string owner;
};

std::string own_owner(std::int64_t id) { return "pager:" + std::to_string(id); }
std::string series_owner(const std::string& series) { return "series:" + series; }

// A pager's enabled capcodes: its own (those that rise through its series,
// or every one of a pager written on its own) and those its series shares.
std::vector<Claim> claims_of(const Dealing& d, std::int64_t id) {
    const bool all_own = d.kind == DealingKind::Single || d.kind == DealingKind::Update;
    std::vector<Claim> claims;
    for (std::size_t k = 0; k < d.addresses.size(); ++k) {
        if (!d.addresses[k].enabled) continue;
        const bool own = all_own || (k < 2 && d.capcodes[k].has_value());
        const std::string owner = own ? own_owner(id) : series_owner(d.series);
        const auto same = std::find_if(claims.begin(), claims.end(),
                                       [&](const Claim& c) { return c.capcode == d.addresses[k].capcode; });
        if (same == claims.end())
            claims.push_back({d.addresses[k].capcode, owner});
        else if (own)
            same->owner = owner;  // a pager's own capcode is its own, in whichever slots it stands
    }
    return claims;
}

Channel channel_or_any(const Dealing& d) { return d.channel.value_or(Channel{}); }

// The claims (of table `t`) that meet `capcode` on `channel`: those of the
// channel itself, and those of pagers whose channel is not known.
std::string meets(const std::string& t) {
    return t + "capcode = ?1 AND ((" + t + "frequency_hz = ?2 AND " + t + "baud = ?3) OR (" + t +
           "frequency_hz = 0 AND " + t + "baud = 0) OR (?2 = 0 AND ?3 = 0))";
}

SqlValues meeting(std::int32_t capcode, const Channel& channel, const std::string& owner) {
    return {std::int64_t{capcode}, channel.frequency_hz, std::int64_t{channel.baud}, owner};
}

// The claims of table `c` joined with the first pager holding each, `d`: a
// capcode every pager of a series shares has as many holders as the series
// has pagers, and only the first is ever named.
constexpr const char* kFirstHolder =
    " JOIN dealings d ON d.id = (SELECT min(h.dealing_id) FROM air_holders h WHERE "
    "h.frequency_hz = c.frequency_hz AND h.baud = c.baud AND h.capcode = c.capcode)";

// The first pager that holds `claim`'s capcode on `channel` under another owner.
std::optional<Dealing> air_holder(const LedgerSql& sql, const Claim& claim, const Channel& channel) {
    const SqlRows rows = sql.run("SELECT " + ledger_schema::columns_of("d") + " FROM air_claims c" + kFirstHolder + " WHERE " +
                                     meets("c.") + " AND c.owner <> ?4 ORDER BY d.id LIMIT 1",
                                 meeting(claim.capcode, channel, claim.owner), "cannot be read");
    const std::vector<Dealing> found = dealings_of(rows);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Whether another owner has `claim`'s capcode on the air where it meets `channel`.
bool claimed_by_another(const LedgerSql& sql, const Claim& claim, const Channel& channel) {
    return !sql.run("SELECT owner FROM air_claims WHERE " + meets("") + " AND owner <> ?4 LIMIT 1",
                    meeting(claim.capcode, channel, claim.owner), "cannot be read")
                .rows.empty();
}

// Puts `claim` of pager `id` on the air; false when another owner has it.
bool put_on_air(const LedgerSql& sql, std::int64_t id, const Claim& claim, const Channel& channel) {
    if (claimed_by_another(sql, claim, channel)) return false;
    const SqlValues at = {channel.frequency_hz, std::int64_t{channel.baud}, std::int64_t{claim.capcode}, claim.owner};
    sql.run("INSERT INTO air_claims(frequency_hz, baud, capcode, owner) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING",
            at, "cannot be written");
    // Another station may have claimed it between the look and the insert.
    if (claimed_by_another(sql, claim, channel)) return false;
    sql.run("INSERT INTO air_holders(dealing_id, frequency_hz, baud, capcode) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING",
            {id, channel.frequency_hz, std::int64_t{channel.baud}, std::int64_t{claim.capcode}}, "cannot be written");
    return true;
}

// Takes pager `id` off the air: a claim goes with its last holder.
void take_off_air(const LedgerSql& sql, std::int64_t id) {
    const SqlRows held =
        sql.run("SELECT frequency_hz, baud, capcode FROM air_holders WHERE dealing_id = ?1", {id}, "cannot be read");
    sql.run("DELETE FROM air_holders WHERE dealing_id = ?1", {id}, "cannot be written");
    for (const auto& row : held.rows) {
        SqlValues at;
        for (const auto& column : row) at.emplace_back(std::int64_t{std::atoll(column.value_or("0").c_str())});
        sql.run("DELETE FROM air_claims WHERE frequency_hz = ?1 AND baud = ?2 AND capcode = ?3 AND NOT EXISTS("
                "SELECT 1 FROM air_holders h WHERE h.frequency_hz = ?1 AND h.baud = ?2 AND h.capcode = ?3)",
                at, "cannot be written");
    }
}

void mark_superseded(const LedgerSql& sql, const Dealing& earlier, const std::string& at) {
    sql.run("UPDATE dealings SET state = 'superseded', settled_at = ?1 WHERE id = ?2", {at, earlier.id},
            "cannot be written");
    take_off_air(sql, earlier.id);
}

// The pager of the series holding one of the dealing's rising capcodes or
// its serial. Each is looked up in its own unique index: one condition
// joining them with OR would walk every pager the series holds.
std::optional<Dealing> series_holder(const LedgerSql& sql, const Dealing& d, bool serial_too) {
    const std::string held = std::string(" AND ") + kHeld;
    const SqlRows rows = sql.run(std::string("SELECT ") + ledger_schema::kColumns +
                                     " FROM dealings WHERE id = (SELECT min(id) FROM (SELECT id FROM dealings WHERE "
                                     "series = ?1 AND capcode1 = ?2" + held +
                                     " UNION ALL SELECT id FROM dealings WHERE series = ?1 AND capcode2 = ?3" + held +
                                     " UNION ALL SELECT id FROM dealings WHERE series = ?1 AND serial = ?4 AND ?5 = 1 "
                                     "AND serial <> ''" + held + ") AS holders)",
                                 {d.series, sql_value(d.capcodes[0]), sql_value(d.capcodes[1]), d.serial,
                                  std::int64_t{serial_too ? 1 : 0}},
                                 "cannot be read");
    const std::vector<Dealing> found = dealings_of(rows);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The earlier pagers a superseding reservation takes the capcodes from: the
// series' holders of its rising capcodes and every other owner of its
// capcodes on its channel.
// The pager's own earlier entries an update names, those still held.
std::vector<Dealing> supersede_replaced(const LedgerSql& sql, const Dealing& d) {
    std::vector<Dealing> superseded;
    const std::string at = ledger_time_now();
    for (const std::int64_t id : d.replaces) {
        const std::vector<Dealing> earlier = dealings_of(sql.run(
            std::string("SELECT ") + ledger_schema::kColumns + " FROM dealings WHERE id = ?1 AND " + kHeld, {id},
            "cannot be read"));
        if (earlier.empty()) continue;
        mark_superseded(sql, earlier.front(), at);
        superseded.push_back(earlier.front());
    }
    return superseded;
}

std::vector<Dealing> supersede_holders(const LedgerSql& sql, const Dealing& d) {
    std::vector<Dealing> superseded;
    const std::string at = ledger_time_now();
    const auto supersede = [&](const Dealing& earlier) {
        mark_superseded(sql, earlier, at);
        superseded.push_back(earlier);
    };
    while (auto holder = series_holder(sql, d, false)) supersede(*holder);
    for (const Claim& claim : claims_of(d, 0))
        while (auto holder = air_holder(sql, claim, channel_or_any(d))) supersede(*holder);
    return superseded;
}

SqlValues row_values(const Dealing& d) {
    SqlValues values = {d.series, sql_value(d.capcodes[0]), sql_value(d.capcodes[1]), d.station, d.port,
                        d.table_file, d.serial, ledger_time_now()};
    std::int64_t enabled = 0;
    for (std::size_t k = 0; k < d.addresses.size(); ++k) {
        values.emplace_back(std::int64_t{d.addresses[k].capcode});
        if (d.addresses[k].enabled) enabled |= std::int64_t{1} << k;
    }
    values.emplace_back(enabled);
    values.push_back(d.channel ? SqlValue(d.channel->frequency_hz) : SqlValue());
    values.push_back(d.channel ? SqlValue(std::int64_t{d.channel->baud}) : SqlValue());
    values.emplace_back(d.holder);
    values.emplace_back(std::string(kind_word(d.kind)));
    const ReservationOwner owner = this_program();
    values.emplace_back(owner.process);
    values.emplace_back(owner.started);
    return values;
}

Reservation refused(const LedgerSql& sql, std::optional<Dealing> holder, std::optional<std::int32_t> capcode = {}) {
    sql.rollback();
    Reservation r;
    r.holder = std::move(holder);
    r.capcode_on_air = capcode;
    return r;
}

}  // namespace

Reservation reserve(const LedgerSql& sql, const Dealing& d, bool supersede) {
    sql.begin_write();
    std::vector<Dealing> superseded = supersede_replaced(sql, d);
    if (supersede)
        for (Dealing& holder : supersede_holders(sql, d)) superseded.push_back(std::move(holder));
    if (auto holder = series_holder(sql, d, true)) return refused(sql, holder);
    const SqlRows inserted = sql.run(
        "INSERT INTO dealings(series, capcode1, capcode2, state, station, port, table_file, serial, reserved_at, "
        "address1, address2, address3, address4, enabled, frequency_hz, baud, holder, kind, owner_process, owner_started) "
        "VALUES(?1, ?2, ?3, 'reserved', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19) RETURNING id",
        row_values(d), "cannot be written");
    if (inserted.unique_violation || inserted.rows.empty()) {
        // Another station took the capcode or serial since the look.
        sql.rollback();
        sql.begin_write();
        return refused(sql, series_holder(sql, d, true));
    }
    const std::int64_t id = std::atoll(inserted.rows.front().front().value_or("0").c_str());
    for (const Claim& claim : claims_of(d, id))
        if (!put_on_air(sql, id, claim, channel_or_any(d)))
            return refused(sql, air_holder(sql, claim, channel_or_any(d)), claim.capcode);
    // Held before the commit: no other program ever sees it unheld while
    // this one writes its pager.
    sql.hold(id);
    sql.commit();
    Reservation r;
    r.reserved = true;
    r.id = id;
    r.superseded = std::move(superseded);
    return r;
}

bool settle(const LedgerSql& sql, std::int64_t id, DealingState state, const std::string& at) {
    sql.begin_write();
    const SqlRows updated =
        sql.run("UPDATE dealings SET state = ?1, settled_at = ?2 WHERE id = ?3 AND state = 'reserved'",
                {std::string(state_word(state)), at, id}, "cannot be written");
    const bool settled = updated.changed == 1;
    if (settled && state != DealingState::Passed) take_off_air(sql, id);
    sql.commit();
    sql.let_go(id);
    return settled;
}

namespace {

// The dealings that meet `where`, in the order dealt, each reservation
// saying whether its owner still holds it.
std::vector<Dealing> dealings_where(const LedgerSql& sql, const std::string& where, const SqlValues& values) {
    std::vector<Dealing> found = dealings_of(sql.run(
        std::string("SELECT ") + ledger_schema::kColumns + " FROM dealings WHERE " + where + " ORDER BY id", values,
        "cannot be read"));
    sql.mark_running(found);
    return found;
}

// A series given, or every series when empty.
constexpr const char* kOfSeries = "(?1 = '' OR series = ?1)";

std::optional<std::int32_t> capcode_or_none(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return static_cast<std::int32_t>(std::atoll(text->c_str()));
}

int count_of(const std::optional<std::string>& text) { return static_cast<int>(std::atoll(text.value_or("0").c_str())); }

// The column of the capcode a series raises in `slot`.
std::string capcode_column(std::size_t slot) { return slot == 0 ? "capcode1" : "capcode2"; }

}  // namespace

std::vector<Dealing> dealings(const LedgerSql& sql, const std::string& series) {
    return dealings_where(sql, kOfSeries, {series});
}

std::vector<Dealing> unsettled(const LedgerSql& sql, const std::string& series) {
    return dealings_where(sql, std::string("state = 'reserved' AND ") + kOfSeries, {series});
}

SeriesState series_state(const LedgerSql& sql, const std::string& series) {
    SeriesState state;
    const SqlRows last = sql.run("SELECT capcode1, capcode2 FROM dealings WHERE series = ?1 ORDER BY id DESC LIMIT 1",
                                 {series}, "cannot be read");
    if (!last.rows.empty()) state.last = SeriesCapcodes{capcode_or_none(last.rows[0][0]), capcode_or_none(last.rows[0][1])};
    // Each highest on its own: one aggregate of both would walk the series.
    const SqlRows highest = sql.run("SELECT (SELECT max(capcode1) FROM dealings WHERE series = ?1), "
                                    "(SELECT max(capcode2) FROM dealings WHERE series = ?1)",
                                    {series}, "cannot be read");
    state.highest = {capcode_or_none(highest.rows.at(0)[0]), capcode_or_none(highest.rows.at(0)[1])};
    state.unsettled = unsettled(sql, series);
    // A failed capcode that a later pager of the series took is not free.
    const std::string held = std::string(" AND ") + kHeld + ")";
    const SqlRows failed = sql.run(
        "SELECT capcode1, capcode2 FROM dealings f WHERE f.state = 'failed' AND f.series = ?1 AND NOT EXISTS(SELECT 1 "
        "FROM dealings WHERE series = ?1 AND capcode1 = f.capcode1" + held +
            " AND NOT EXISTS(SELECT 1 FROM dealings WHERE series = ?1 AND capcode2 = f.capcode2" + held + " ORDER BY f.id",
        {series}, "cannot be read");
    for (const auto& row : failed.rows) state.failed_free.push_back({capcode_or_none(row[0]), capcode_or_none(row[1])});
    return state;
}

std::vector<SeriesHeld> held_in_series(const LedgerSql& sql, const std::string& series, std::size_t slot,
                                       std::int32_t lowest, std::int32_t highest) {
    const std::string column = capcode_column(slot);
    const SqlRows rows = sql.run("SELECT " + column + ", id FROM dealings WHERE series = ?1 AND " + column +
                                     " BETWEEN ?2 AND ?3 AND " + kHeld + " ORDER BY " + column,
                                 {series, std::int64_t{lowest}, std::int64_t{highest}}, "cannot be read");
    std::vector<SeriesHeld> held;
    for (const auto& row : rows.rows) held.push_back({capcode_or_none(row[0]).value_or(0), Row{row}.id(1)});
    return held;
}

std::vector<SeriesSummary> summaries(const LedgerSql& sql, const std::string& series) {
    const SqlRows rows = sql.run(
        "SELECT series, max(capcode1), max(capcode2), count(CASE WHEN state = 'passed' THEN 1 END), "
        "count(CASE WHEN state = 'failed' THEN 1 END), count(CASE WHEN state = 'reserved' THEN 1 END) FROM dealings "
        "WHERE " + std::string(kOfSeries) + " GROUP BY series ORDER BY min(id)",
        {series}, "cannot be read");
    std::vector<SeriesSummary> all;
    for (const auto& row : rows.rows) {
        SeriesSummary s{row[0].value_or(""), {}, count_of(row[3]), count_of(row[4]), count_of(row[5]), {}};
        for (std::size_t k = 0; k < 2; ++k)
            if (const auto highest = capcode_or_none(row[1 + k])) s.next[k] = *highest + 1;
        all.push_back(std::move(s));
    }
    for (Dealing& d : unsettled(sql, series))
        for (SeriesSummary& s : all)
            if (s.name == d.series) s.unsettled_dealings.push_back(std::move(d));
    return all;
}

std::vector<Dealing> search(const LedgerSql& sql, const DealingSearch& search) {
    std::string where = kOfSeries;
    SqlValues values = {search.series};
    if (search.serial) {
        values.emplace_back(*search.serial);
        where += " AND serial = ?" + std::to_string(values.size());
    }
    if (search.capcode) {
        // A pager holds a capcode its series raised in it, or any of its
        // four it has enabled (bits 0 to 3 of `enabled`).
        values.emplace_back(std::int64_t{*search.capcode});
        const std::string c = "?" + std::to_string(values.size());
        where += " AND (capcode1 = " + c + " OR capcode2 = " + c;
        for (int k = 0; k < 4; ++k)
            where += " OR (address" + std::to_string(k + 1) + " = " + c + " AND (enabled & " + std::to_string(1 << k) +
                     ") <> 0)";
        where += ")";
    }
    return dealings_where(sql, where, values);
}

std::vector<HeldCapcode> held_between(const LedgerSql& sql, const Channel& channel, std::int32_t lowest,
                                      std::int32_t highest) {
    // The channel's claims and those of pagers whose channel is not known,
    // each read as a range of the claims' key (channel, capcode).
    const SqlRows rows = sql.run(
        "SELECT c.capcode, c.owner, " + ledger_schema::columns_of("d") +
            " FROM (SELECT CAST(?3 AS BIGINT) AS frequency_hz, CAST(?4 AS BIGINT) AS baud UNION SELECT 0, 0) AS "
            "on_air JOIN air_claims c ON c.frequency_hz = on_air.frequency_hz AND c.baud = on_air.baud" + kFirstHolder +
            " WHERE c.capcode BETWEEN ?1 AND ?2 ORDER BY c.capcode, d.id",
        {std::int64_t{lowest}, std::int64_t{highest}, channel.frequency_hz, std::int64_t{channel.baud}},
        "cannot be read");
    std::vector<HeldCapcode> held;
    for (const auto& row : rows.rows) {
        const Row read{row};
        const auto capcode = static_cast<std::int32_t>(read.id(0));
        if (!held.empty() && held.back().capcode == capcode) continue;
        held.push_back({capcode, read.text(1).rfind("series:", 0) == 0, ledger_schema::dealing_of(Row{row, 2})});
    }
    return held;
}

Reservation name_channel(const LedgerSql& sql, std::int64_t id, const Channel& channel) {
    sql.begin_write();
    const std::vector<Dealing> found = dealings_of(sql.run(
        std::string("SELECT ") + ledger_schema::kColumns + " FROM dealings WHERE id = ?1", {id}, "cannot be read"));
    if (found.empty()) return refused(sql, std::nullopt);
    if (found.front().channel) {
        sql.rollback();
        throw LedgerError("capcode ledger " + sql.where() + ": the pager of capcode " +
                          std::to_string(found.front().capcodes[0].value_or(found.front().capcodes[1].value_or(0))) + " has its channel already");
    }
    const SqlRows held = sql.run("SELECT capcode FROM air_holders WHERE dealing_id = ?1", {id}, "cannot be read");
    take_off_air(sql, id);
    sql.run("UPDATE dealings SET frequency_hz = ?1, baud = ?2 WHERE id = ?3",
            {channel.frequency_hz, std::int64_t{channel.baud}, id}, "cannot be written");
    for (const auto& row : held.rows) {
        const Claim claim{static_cast<std::int32_t>(std::atoll(row.front().value_or("0").c_str())), own_owner(id)};
        if (!put_on_air(sql, id, claim, channel))
            return refused(sql, air_holder(sql, claim, channel), claim.capcode);
    }
    sql.commit();
    Reservation r;
    r.reserved = true;
    r.id = id;
    return r;
}

}  // namespace pagerprog::ledger_transactions
