/*
 * Builds the hand-over list of ledger dealings as CSV, with a 16-column header followed by one
 * line per dealing, and saves it through OutputFile. Saving refuses a path whose existing content
 * does not start like such a list. Both printing and saving go through handover_csv, so the two
 * outputs are identical.
 */
#include "ledger/handover_csv.h"

#include <cstring>

#include "files/output_file.h"
#include "records/csv.h"

namespace pagerprog {

std::vector<std::string> handover_csv(const std::vector<Dealing>& dealings) {
    std::vector<std::string> lines = {format_csv_line(
        {"serial", "holder", "capcode1", "enabled1", "capcode2", "enabled2", "capcode3", "enabled3", "capcode4",
         "enabled4", "frequency_hz", "baud", "state", "series", "station", "time"})};
    for (const Dealing& d : dealings) {
        std::vector<std::string> fields = {d.serial, d.holder};
        for (std::size_t k = 0; k < d.addresses.size(); ++k) {
            // Each address always yields two fields. Without a channel, only slots 0 and 1 come
            // from the series capcodes, and the flags stay empty, so the columns stay under their
            // header.
            if (d.channel) {
                fields.push_back(std::to_string(d.addresses[k].capcode));
                fields.push_back(d.addresses[k].enabled ? "1" : "0");
            } else {
                // A pager kept before channels were: only its series capcodes are known.
                fields.push_back(k < 2 && d.capcodes[k] ? std::to_string(*d.capcodes[k]) : "");
                fields.emplace_back();
            }
        }
        fields.push_back(d.channel ? std::to_string(d.channel->frequency_hz) : "");
        fields.push_back(d.channel ? std::to_string(d.channel->baud) : "");
        fields.push_back(state_word(d.state));
        fields.push_back(d.series);
        fields.push_back(d.station);
        fields.push_back(dealing_time(d));
        lines.push_back(format_csv_line(fields));
    }
    return lines;
}

std::optional<std::string> save_handover_csv(const std::string& path, const std::vector<Dealing>& dealings) {
    static constexpr char kHeaderStart[] = "serial,holder,";
    OutputRules rules;
    // An existing file is taken as ours only if it starts with the header's first two fields, so
    // an earlier hand-over list may be overwritten.
    rules.holds_ours = [](std::span<const std::uint8_t> head) {
        return head.size() >= std::strlen(kHeaderStart) && std::memcmp(head.data(), kHeaderStart, std::strlen(kHeaderStart)) == 0;
    };
    rules.what_it_holds = "a hand-over list";
    std::string text;
    for (const std::string& line : handover_csv(dealings)) text += line + "\n";
    OutputFile file;
    // Opening, writing and finishing run in order. The first reason returned stops the save, and
    // nullopt means the whole list was written.
    if (auto why = file.open(path, rules)) return why;
    if (auto why = file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) return why;
    return file.finish();
}

// Returns a reference into the dealing, valid only as long as that dealing lives.
const std::string& dealing_time(const Dealing& dealing) {
    return dealing.settled_at.empty() ? dealing.reserved_at : dealing.settled_at;
}

}  // namespace pagerprog
