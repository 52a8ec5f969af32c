/*
 * Answers the `ledger` command and its settle, channel and start-without-log forms. Each runner
 * opens the records' capcode ledger, asks it one thing, and turns the answer into console lines,
 * indented JSON or a hand-over CSV. run_ledger first decides what to fetch from the query, then
 * picks the output form, and refuses an empty search only after that, so an empty result is still
 * printed. Text meant for a terminal passes through terminal_safe, while JSON keeps the ledger's
 * strings as they are. Every runner turns a LedgerError into a complaint and Failed.
 */
#include "cli/ledger_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

#include "cli/series_ledger.h"
#include "image/capcode.h"
#include "ledger/handover_csv.h"
#include "ledger/ledger_store.h"

namespace pagerprog::cli {

namespace {

// A line of the ledger fit for a terminal: scanned serials and series names
// are whatever the scanner or the technician typed, and a control character
// (an escape sequence, BEL, CR) would act on the terminal instead of being
// read. Each is shown as \xHH (a C1 control as \u00HH), a backslash as \\;
// --json keeps them exact.
std::string terminal_safe(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    // Bytes at 0x80 and above, other than a C1 pair, pass unchanged, so ordinary UTF-8 letters
    // survive. At the last byte `next` is 0, so a trailing lone 0xc2 is kept as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            // The byte's high and low nibbles index kHex, so ESC (0x1b) becomes \x1b.
            shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            shown += std::string("\\u00") + kHex[next >> 4] + kHex[next & 0xf];
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}


// Only the capcodes present appear, joined by a comma. With just the second present, the text
// begins with its name and has no leading comma.
std::string capcodes_text(const SeriesCapcodes& capcodes) {
    std::string text;
    for (std::size_t k = 0; k < 2; ++k)
        if (capcodes[k]) text += (text.empty() ? "" : ", ") + capcode_name(static_cast<int>(k)) + " " + std::to_string(*capcodes[k]);
    return text;
}

std::string dealing_text(const Dealing& d) {
    std::string text = d.reserved_at + "  " + d.series + "  " + capcodes_text(d.capcodes) + "  " + state_word(d.state) +
                       "  " + d.station + " " + d.port + "  " + d.table_file;
    if (!d.serial.empty()) text += "  serial " + d.serial;
    return text;
}

// Capcodes become capcode1 and capcode2, numbered from one, and a missing one is left out rather
// than written as null. settled_at is in the JSON, though the text line leaves it out.
QJsonObject dealing_json(const Dealing& d) {
    QJsonObject object{{"series", QString::fromStdString(d.series)},
                       {"state", state_word(d.state)},
                       {"station", QString::fromStdString(d.station)},
                       {"port", QString::fromStdString(d.port)},
                       {"table_file", QString::fromStdString(d.table_file)},
                       {"serial", QString::fromStdString(d.serial)},
                       {"reserved_at", QString::fromStdString(d.reserved_at)},
                       {"settled_at", QString::fromStdString(d.settled_at)}};
    for (std::size_t k = 0; k < 2; ++k)
        if (d.capcodes[k]) object.insert(QString("capcode%1").arg(k + 1), static_cast<qint64>(*d.capcodes[k]));
    return object;
}

void print_summaries(const std::vector<SeriesSummary>& all, Console& console) {
    for (const SeriesSummary& s : all) {
        std::string next;
        for (std::size_t k = 0; k < 2; ++k)
            if (s.next[k]) next += (next.empty() ? "next " : ", next ") + capcode_name(static_cast<int>(k)) + " " + std::to_string(*s.next[k]);
        // Series names, stations and serials are typed text, so each finished line, not just one
        // field, passes through terminal_safe.
        console.result(terminal_safe("Series " + s.name + ": " + next + "; " + std::to_string(s.passed) + " passed, " +
                                     std::to_string(s.failed) + " failed, " + std::to_string(s.unsettled) + " unsettled"));
        for (const Dealing& d : s.unsettled_dealings)
            console.result(terminal_safe("  unsettled: " + capcodes_text(d.capcodes) + " on " + d.station + " " + d.port +
                                         " since " + d.reserved_at + (d.serial.empty() ? "" : ", serial " + d.serial)));
    }
}

// Carries the same numbers as print_summaries but raw, because JSON escapes control characters
// itself.
QJsonArray summaries_json(const std::vector<SeriesSummary>& all) {
    QJsonArray series;
    for (const SeriesSummary& s : all) {
        QJsonObject next;
        for (std::size_t k = 0; k < 2; ++k)
            if (s.next[k]) next.insert(QString("capcode%1").arg(k + 1), static_cast<qint64>(*s.next[k]));
        QJsonArray unsettled;
        for (const Dealing& d : s.unsettled_dealings) unsettled.append(dealing_json(d));
        series.append(QJsonObject{{"name", QString::fromStdString(s.name)},
                                  {"next", next},
                                  {"passed", s.passed},
                                  {"failed", s.failed},
                                  {"unsettled", s.unsettled},
                                  {"unsettled_dealings", unsettled}});
    }
    return series;
}

}  // namespace

ExitStatus run_ledger(const LedgerQuery& query, Console& console) {
    try {
        const std::unique_ptr<CapcodeLedger> ledger = open_records_ledger(query.records.folder, console);
        // Either --find or --find-capcode makes a search, and a search is always listed dealing by
        // dealing rather than summed up.
        const bool searching = query.serial || query.capcode;
        const bool listing = query.history || searching;
        // A search and the totals are answered by the ledger; only the
        // history and the hand-over list read every pager.
        const std::vector<Dealing> dealings =
            searching ? ledger->search({query.series, query.serial, query.capcode})
                      : (listing || query.csv ? ledger->dealings(query.series) : std::vector<Dealing>{});
        // --csv wins over --json and over text; with a search, the CSV holds only the dealings
        // found.
        if (query.csv) {
            for (const std::string& line : handover_csv(dealings)) console.result(line);
        } else if (query.format == Format::Json) {
            QJsonObject all{{"ledger", QString::fromStdString(ledger->where())}};
            if (listing) {
                QJsonArray listed;
                for (const Dealing& d : dealings) listed.append(dealing_json(d));
                all.insert("dealings", listed);
            } else {
                all.insert("series", summaries_json(ledger->summaries(query.series)));
            }
            console.result(QJsonDocument(all).toJson(QJsonDocument::Indented).trimmed().toStdString());
        } else if (listing) {
            for (const Dealing& d : dealings) console.result(terminal_safe(dealing_text(d)));
        } else {
            print_summaries(ledger->summaries(query.series), console);
        }
        // The result is printed before this check, so --json still gives an empty list ahead of
        // the refusal. When both searches are given, the complaint names the serial.
        if (searching && dealings.empty()) {
            console.complaint(query.serial ? "no pager with serial " + *query.serial + " in the ledger"
                                           : "capcode " + std::to_string(*query.capcode) + " was never dealt");
            return ExitStatus::Refused;
        }
        return ExitStatus::Success;
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        return ExitStatus::Failed;
    }
}

// Worked example: "152.875" splits into "152" and "875". The fraction is padded to "875000",
// giving 152 × 1000000 + 875000 = 152875000. With no point, the fraction is empty and is padded to
// six zeros.
std::optional<std::int64_t> hz_of_mhz(std::string_view mhz) {
    const std::size_t point = mhz.find('.');
    const std::string_view whole = mhz.substr(0, point);
    std::string fraction(point == std::string_view::npos ? std::string_view() : mhz.substr(point + 1));
    const auto digits = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Rejects a missing whole part (".5"), a sign, a second point (its digit check fails) or a
    // seventh decimal. At most four whole digits, all of them digits, keep stoll from overflowing
    // or throwing.
    if (whole.empty() || whole.size() > 4 || fraction.size() > 6 || !digits(whole) || !digits(fraction))
        return std::nullopt;
    fraction.append(6 - fraction.size(), '0');
    return std::stoll(std::string(whole)) * 1000000 + std::stoll(fraction);
}

ExitStatus run_ledger_channel(const RecordsOptions& records, std::int64_t id, const Channel& channel,
                              Console& console) {
    try {
        const std::unique_ptr<CapcodeLedger> ledger = open_records_ledger(records.folder, console);
        const Reservation named = ledger->name_channel(id, channel);
        // A refusal has two causes. With both a holder and a capcode on air, another pager holds
        // that channel; otherwise the ledger has no pager with that id.
        if (!named.reserved) {
            console.complaint(named.holder && named.capcode_on_air
                                  ? held_text(*named.capcode_on_air, channel, *named.holder)
                                  : "the ledger keeps no pager " + std::to_string(id));
            return ExitStatus::Refused;
        }
        console.result("pager " + std::to_string(id) + " is on " + channel_text(channel));
        return ExitStatus::Success;
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        return ExitStatus::Failed;
    }
}

ExitStatus run_ledger_start_without_log(const RecordsOptions& records, Console& console) {
    try {
        LedgerOpening opening;
        // This flag is the only difference from a plain open. The ledger is opened, reported and
        // then dropped.
        opening.without_unreadable_log = true;
        const std::unique_ptr<CapcodeLedger> ledger = open_records_ledger(records.folder, console, opening);
        console.result("capcode ledger " + ledger->where() + " is ready");
        return ExitStatus::Success;
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        return ExitStatus::Failed;
    }
}

ExitStatus run_ledger_settle(const RecordsOptions& records, const std::string& series, std::int32_t capcode,
                             DealingState state, Console& console) {
    try {
        const std::unique_ptr<CapcodeLedger> ledger = open_records_ledger(records.folder, console);
        const HandSettled settled = settle_by_hand(*ledger, series, capcode, state);
        // BeingWritten is tested before the general test so that it gets its own complaint naming
        // the pager.
        if (settled.outcome == HandSettling::BeingWritten) {
            console.complaint(being_written_text(settled.pager));
            return ExitStatus::Refused;
        }
        if (!settled) {
            console.complaint("capcode " + std::to_string(capcode) + " of series " + series +
                              " has no reservation waiting to be settled");
            return ExitStatus::Refused;
        }
        console.result("capcode " + std::to_string(capcode) + " of series " + series + " settled as " + state_word(state));
        return ExitStatus::Success;
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        return ExitStatus::Failed;
    }
}

}  // namespace pagerprog::cli
