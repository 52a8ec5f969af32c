#include "cli/series_ledger.h"

#include "files/qt_native_file_name.h"
#include "ledger/qt_records_ledger.h"

namespace pagerprog::cli {

std::string series_name(const SeriesOptions& options, const std::string& table_file) {
    return options.name.empty() ? table_file : options.name;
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

}  // namespace pagerprog::cli
