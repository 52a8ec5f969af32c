#pragma once
// What the ledger answers by its indexes (a series' state, the capcodes it
// holds, the totals, a search), checked the same on either store against
// one set of pagers: each answer as written out here, and the totals as
// the `ledger` command made them from every dealing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"
#include "ledger/ledger_store.h"

namespace pagerprog::test {

inline constexpr Channel kLookupChannel{152875000, 1200};

// A pager of series `series` on `channel`: `rising` its 1st capcode when
// the series raises it, else a pager written on its own with `addresses`.
inline Dealing lookup_pager(const std::string& series, std::optional<std::int32_t> rising, PagerAddresses addresses,
                            const std::string& serial = {}, Channel channel = kLookupChannel) {
    Dealing d;
    d.series = series;
    d.capcodes = {rising, std::nullopt};
    d.kind = rising ? DealingKind::Series : DealingKind::Single;
    d.addresses = addresses;
    d.channel = channel;
    d.serial = serial;
    d.station = "bench-1";
    d.port = "/dev/ttyUSB0";
    d.table_file = series;
    return d;
}

inline std::int64_t reserved(CapcodeLedger& ledger, const Dealing& d, std::optional<DealingState> settled) {
    const Reservation r = ledger.reserve(d, false);
    EXPECT_TRUE(r.reserved) << d.series << " " << d.addresses[0].capcode;
    if (settled) EXPECT_TRUE(ledger.settle(r.id, *settled));
    return r.id;
}

inline std::vector<std::int64_t> ids_of(const std::vector<Dealing>& dealings) {
    std::vector<std::int64_t> ids;
    for (const Dealing& d : dealings) ids.push_back(d.id);
    return ids;
}

inline void expect_lookups(CapcodeLedger& ledger) {
    const auto pager = [](std::int32_t capcode) {
        return PagerAddresses{{{capcode, true}, {7, true}, {3000, false}, {0, false}}};
    };
    // Series S raises its 1st capcode and shares 7; 1001 failed and was
    // dealt again, 1003 failed and is free, 1002 was never settled.
    const std::int64_t a = reserved(ledger, lookup_pager("S", 1000, pager(1000)), DealingState::Passed);
    const std::int64_t b = reserved(ledger, lookup_pager("S", 1001, pager(1001)), DealingState::Failed);
    const std::int64_t c = reserved(ledger, lookup_pager("S", 1002, pager(1002)), std::nullopt);
    const std::int64_t d = reserved(ledger, lookup_pager("T", std::nullopt, {{{1001, true}, {4000, true}, {0, false}, {0, false}}},
                                                         "SN-9", Channel{931012500, 2400}),
                                    DealingState::Passed);
    const std::int64_t e = reserved(ledger, lookup_pager("S", 1001, pager(1001)), DealingState::Passed);
    const std::int64_t f = reserved(ledger, lookup_pager("S", 1003, pager(1003)), DealingState::Failed);

    const SeriesState s = ledger.series_state("S");
    EXPECT_EQ(s.last, (SeriesCapcodes{1003, std::nullopt}));
    EXPECT_EQ(s.highest, (SeriesCapcodes{1003, std::nullopt}));
    EXPECT_EQ(ids_of(s.unsettled), (std::vector<std::int64_t>{c}));
    EXPECT_EQ(s.failed_free, (std::vector<SeriesCapcodes>{{1003, std::nullopt}}));
    const SeriesState none = ledger.series_state("U");
    EXPECT_FALSE(none.last);
    EXPECT_EQ(none.highest, (SeriesCapcodes{}));
    EXPECT_TRUE(none.unsettled.empty() && none.failed_free.empty());

    std::vector<std::pair<std::int32_t, std::int64_t>> held;
    for (const SeriesHeld& h : ledger.held_in_series("S", 0, 1000, 1003)) held.emplace_back(h.capcode, h.id);
    EXPECT_EQ(held, (std::vector<std::pair<std::int32_t, std::int64_t>>{{1000, a}, {1001, e}, {1002, c}}));
    EXPECT_TRUE(ledger.held_in_series("S", 1, 0, 2097151).empty());
    EXPECT_EQ(ids_of(ledger.unsettled("")), (std::vector<std::int64_t>{c}));
    EXPECT_TRUE(ledger.unsettled("T").empty());

    struct Search {
        DealingSearch search;
        std::vector<std::int64_t> found;
    };
    const std::vector<Search> searches = {
        {{"", std::nullopt, 1001}, {b, d, e}},     // risen in S, enabled in T's pager
        {{"T", std::nullopt, 1001}, {d}},          // one series
        {{"", std::nullopt, 7}, {a, b, c, e, f}},  // enabled, shared by the series
        {{"", std::nullopt, 3000}, {}},            // in every pager of S, never enabled
        {{"", std::string("SN-9"), std::nullopt}, {d}},
        {{"", std::string("SN-9"), 7}, {}},
        {{"S", std::string("SN-9"), std::nullopt}, {}},
    };
    for (const Search& one : searches) {
        SCOPED_TRACE(one.search.series + " " + one.search.serial.value_or("-") + " " +
                     std::to_string(one.search.capcode.value_or(-1)));
        EXPECT_EQ(ids_of(ledger.search(one.search)), one.found);
    }

    const std::vector<SeriesSummary> totals = ledger.summaries("");
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].name, "S");
    EXPECT_EQ(totals[0].next, (std::array<std::optional<std::int32_t>, 2>{1004, std::nullopt}));
    EXPECT_EQ(std::vector<int>({totals[0].passed, totals[0].failed, totals[0].unsettled}), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(ids_of(totals[0].unsettled_dealings), (std::vector<std::int64_t>{c}));
    EXPECT_EQ(totals[1].name, "T");
    EXPECT_EQ(totals[1].next, (std::array<std::optional<std::int32_t>, 2>{}));
    EXPECT_EQ(std::vector<int>({totals[1].passed, totals[1].failed, totals[1].unsettled}), (std::vector<int>{1, 0, 0}));
    for (const std::string series : {"", "S", "T"}) {
        const std::vector<SeriesSummary> every = summarize(ledger.dealings(series));
        const std::vector<SeriesSummary> answered = ledger.summaries(series);
        ASSERT_EQ(answered.size(), every.size()) << series;
        for (std::size_t i = 0; i < every.size(); ++i) {
            EXPECT_EQ(answered[i].name, every[i].name);
            EXPECT_EQ(answered[i].next, every[i].next);
            EXPECT_EQ(std::vector<int>({answered[i].passed, answered[i].failed, answered[i].unsettled}),
                      std::vector<int>({every[i].passed, every[i].failed, every[i].unsettled}));
            EXPECT_EQ(ids_of(answered[i].unsettled_dealings), ids_of(every[i].unsettled_dealings));
        }
    }
}

}  // namespace pagerprog::test
