#include "cli/series_ledger.h"

#include "files/qt_native_file_name.h"
#include "image/capcode.h"
#include "ledger/customer_list.h"
#include "ledger/pager_channel.h"
#include "ledger/qt_records_ledger.h"

namespace pagerprog::cli {

std::string series_name(const SeriesOptions& options, const std::string& table_file) {
    return options.name.empty() ? table_file : options.name;
}

std::optional<SeriesRun> table_run(const PagerImage& image, const SynthSettings& synth, const std::string& table_file,
                                   const SeriesOptions& options, std::array<bool, 2> rising, int count,
                                   Console& console, ExitStatus& status) {
    SeriesRun run;
    run.table_file = table_file;
    run.series = series_name(options, table_file);
    run.first = {capcode_value(image, 0), capcode_value(image, 1)};
    run.rising = rising;
    run.addresses = addresses_of(image);
    run.channel = channel_of(image, synth);
    run.count = count;
    run.continue_series = options.continue_series;
    run.force = options.force;
    if (options.plan.empty()) return run;
    auto list = read_customer_list(options.plan);
    if (const auto* why = std::get_if<std::string>(&list)) {
        console.complaint(*why);
        status = ExitStatus::Failed;
        return std::nullopt;
    }
    run.list = std::get<std::vector<ListedPager>>(std::move(list));
    run.rising = rising_of_list(run.list);
    return run;
}

std::unique_ptr<CapcodeLedger> open_records_ledger(const std::string& records, Console& console, LedgerOpening opening) {
    // Said on the trouble stream while it lasts: another program is taking
    // the production log in.
    opening.tell = [&console](const std::string& text) { console.trouble(text); };
    return pagerprog::open_records_ledger(text_of_native_name(records), opening);
}

std::unique_ptr<SeriesLedger> SeriesLedger::open(const std::string& records, SeriesRun run, bool scan,
                                                 Console& console, ExitStatus& status) {
    try {
        run.station = station_name();
        std::unique_ptr<SeriesLedger> series(new SeriesLedger(open_records_ledger(records, console), std::move(run), scan));
        if (const auto notice = series->dealer().unsettled_notice()) console.trouble(*notice);
        if (const auto refusal = series->dealer().refusal()) {
            console.complaint(*refusal);
            status = ExitStatus::Refused;
            return nullptr;
        }
        return series;
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        status = ExitStatus::Failed;
        return nullptr;
    }
}

std::optional<std::string> SeriesLedger::scan_serial(const std::string& which, Console& console) const {
    while (true) {
        const std::optional<std::string> serial = console.read_line("Scan the serial number of " + which + ": ");
        if (!serial || !serial->empty()) return serial;
    }
}

std::unique_ptr<SingleWriteLedger> SingleWriteLedger::open(const std::string& records, Dealing pager, bool replace,
                                                           Console& console, ExitStatus& status) {
    try {
        return std::unique_ptr<SingleWriteLedger>(
            new SingleWriteLedger(open_records_ledger(records, console), std::move(pager), replace));
    } catch (const LedgerError& error) {
        console.complaint(error.what());
        status = ExitStatus::Failed;
        return nullptr;
    }
}

void tell_refusal(Console& console, const std::string& why, const std::string& board) {
    if (board.empty())
        console.complaint(why);
    else
        console.trouble(board + ": " + why);
}

std::optional<CapcodeDeal> SingleWriteLedger::reserve(const std::string& port, Console& console) {
    Dealing pager = pager_;
    pager.port = port;
    return reserve(pager, console);
}

std::optional<CapcodeDeal> SingleWriteLedger::reserve(const Dealing& pager, Console& console, bool naming_board) {
    const std::string board = naming_board ? pager.port + ": " : "";
    const auto complain = [&](const std::string& why) { tell_refusal(console, why, naming_board ? pager.port : ""); };
    try {
        const Reservation r = ledger_->reserve(pager, replace_);
        const bool update = pager.kind == DealingKind::Update;
        for (const Dealing& earlier : r.superseded)
            console.trouble(board + pager_named(earlier) +
                            (update ? " is marked superseded by this pager's update"
                                    : " is marked superseded: this pager replaces it"));
        if (r.reserved) return CapcodeDeal{pager.port, {pager.addresses[0].capcode, pager.addresses[1].capcode}, r.id, {}, r.superseded};
        complain(single_write_refusal(r, pager) +
                 (update ? kUpdateRefused
                         : ": add --replace to write it all the same into a pager that replaces that one, "
                           "or is that one written again (the ledger then marks the earlier entry "
                           "superseded)"));
    } catch (const LedgerError& error) {
        complain(error.what());
    }
    return std::nullopt;
}

std::optional<std::string> SingleWriteLedger::settle(const CapcodeDeal& deal, bool passed) {
    try {
        ledger_->settle(deal.id, passed ? DealingState::Passed : DealingState::Failed);
        return std::nullopt;
    } catch (const LedgerError& error) {
        return error.what();
    }
}

}  // namespace pagerprog::cli
