#include "labels/handover_sheet.h"

#include "labels/label_content.h"
#include "ledger/ledger_store.h"

namespace pagerprog::labels {

namespace {

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
    return text;
}

// The day a pager was settled as passed, else the day it was dealt.
std::string date_of(const Dealing& d) { return (d.settled_at.empty() ? d.reserved_at : d.settled_at).substr(0, 10); }

std::string unsettled_line(const Dealing& d) {
    std::string line = "Unsettled: capcodes " + joined(enabled_capcodes(d), " ");
    if (!d.serial.empty()) line += ", serial " + d.serial;
    return line + ", on " + d.station + (d.port.empty() ? "" : " " + d.port) + " since " + d.reserved_at;
}

}  // namespace

HandoverSheet handover_sheet(const std::string& series, const std::vector<Dealing>& dealings) {
    HandoverSheet sheet{"Pagers of series " + series, "no pager", {}, {}};
    std::vector<Dealing> of_series;
    for (const Dealing& d : dealings)
        if (d.series == series) of_series.push_back(d);
    for (const SeriesSummary& s : summarize(of_series)) {
        sheet.totals = std::to_string(s.passed) + " passed, " + std::to_string(s.failed) + " failed, " +
                       std::to_string(s.unsettled) + " unsettled";
        for (const Dealing& d : s.unsettled_dealings) sheet.unsettled.push_back(unsettled_line(d));
    }
    for (const Dealing& d : of_series) {
        if (d.state != DealingState::Passed) continue;
        sheet.rows.push_back({d.serial, d.holder, joined(enabled_capcodes(d), " "), frequency_text(d),
                              d.channel ? std::to_string(d.channel->baud) : std::string(), date_of(d), d.station});
    }
    return sheet;
}

std::vector<std::size_t> page_starts(const std::vector<double>& row_heights, double first_page_room, double page_room) {
    std::vector<std::size_t> starts{0};
    double room = first_page_room;
    double used = 0;
    for (std::size_t i = 0; i < row_heights.size(); ++i) {
        if (used > 0 && used + row_heights[i] > room) {
            starts.push_back(i);
            room = page_room;
            used = 0;
        }
        used += row_heights[i];
    }
    return starts;
}

}  // namespace pagerprog::labels
