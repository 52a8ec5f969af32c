/*
 * Chooses which ledger dealings get labels. pagers_to_label keeps each passed dealing that meets
 * every filter that is set, in the ledger's order, and serials_not_found reports the requested
 * serials left without a label. is_ledger_time checks a from value before it is compared with the
 * ledger's times as text.
 */
#include "labels/label_selection.h"

#include <algorithm>
#include <cctype>

namespace pagerprog::labels {

namespace {

bool dealt_from(const Dealing& d, const std::vector<ListedPager>& plan) {
    // Only a pager dealt from a list can match a plan, and it must match both listed capcodes of a
    // single line.
    if (d.kind != DealingKind::List) return false;
    return std::any_of(plan.begin(), plan.end(), [&](const ListedPager& line) {
        return d.capcodes[0] == line.capcode1 && d.capcodes[1] == line.capcode2;
    });
}

}  // namespace

bool is_ledger_time(const std::string& text) {
    // Digits where the pattern has 9, the pattern's own character elsewhere.
    static const std::string pattern = "9999-99-99T99:99:99";
    if (text.size() < 10 || text.size() > pattern.size()) return false;
    // Only a date, or a date with hours, minutes or seconds (lengths 10, 13, 16 or 19), passes;
    // "2024-05-01T10:3" is refused.
    if (text.size() != 10 && text.size() != 13 && text.size() != 16 && text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

std::vector<Dealing> pagers_to_label(const std::vector<Dealing>& dealings, const LabelFilter& filter) {
    std::vector<Dealing> chosen;
    for (const Dealing& d : dealings) {
        if (d.state != DealingState::Passed) continue;
        if (!filter.series.empty() && d.series != filter.series) continue;
        // The ledger's times are ISO 8601 in UTC: as text they sort as times do,
        // and a shorter time is the start of its day, hour or minute.
        if (!filter.from.empty() && d.reserved_at < filter.from) continue;
        if (filter.plan && !dealt_from(d, *filter.plan)) continue;
        if (!filter.serials.empty() &&
            std::find(filter.serials.begin(), filter.serials.end(), d.serial) == filter.serials.end())
            continue;
        chosen.push_back(d);
    }
    return chosen;
}

std::vector<std::string> serials_not_found(const std::vector<Dealing>& labelled, const LabelFilter& filter) {
    // Each serial of the filter with no match in labelled is kept, in the filter's order. A serial
    // listed twice is reported twice.
    std::vector<std::string> missing;
    for (const std::string& serial : filter.serials)
        if (std::none_of(labelled.begin(), labelled.end(), [&](const Dealing& d) { return d.serial == serial; }))
            missing.push_back(serial);
    return missing;
}

}  // namespace pagerprog::labels
