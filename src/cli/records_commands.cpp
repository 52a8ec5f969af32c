/*
 * Holds helpers the record-keeping commands share. They open the records folder with its warnings
 * sent to the console, and start or continue a series ledger for writing. They also build a
 * RecordedPlace whose port, file name and synth settings are read only when asked for. `log`
 * prints the last log entries as text or JSON. Unreadable log lines reach standard error through
 * naming_skipped before any entry is printed.
 */
#include "cli/records_commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/commands.h"
#include "files/write_place.h"
#include "image/capcode.h"
#include "files/qt_native_file_name.h"
#include "boards/board_kinds.h"
#include "model/series_start.h"

namespace pagerprog::cli {

namespace {


// Lines of the log that could not be read are named, never silently dropped.
LogReading naming_skipped(LogReading log, const Records& records, Console& console) {
    // The read error and each skipped line go to standard error; the reading is returned untouched
    // for the caller to judge.
    if (!log.error.empty()) console.trouble(log.error);
    for (const SkippedLine& skipped : log.skipped)
        console.trouble(native_name_of_text(records.log_path()) + " line " + std::to_string(skipped.line) +
                        " skipped: " + skipped.why);
    return log;
}

std::string capcodes_text(const LogRecord& r) {
    std::string text;
    for (const LoggedCapcode& c : r.capcodes)
        text += (text.empty() ? "" : " ") + std::to_string(c.value) + (c.enabled ? "" : "(off)");
    return text;
}

// One entry on one line, its report indented below it.
std::string entry_text(const LogRecord& r) {
    std::string text = r.time + "  " + r.operation + "  " + r.result + "  " + r.link + " " + r.port + "  capcodes " +
                       capcodes_text(r) + "  " + r.frequency + " " + r.band + "  " +
                       (r.baud ? std::to_string(r.baud) + " bps" : std::string("no baud")) + "  " + r.table_file +
                       "  " + r.image_hash;
    if (!r.report.empty()) text += "\n    " + r.report;
    return text;
}

QJsonObject entry_json(const LogRecord& r) {
    const std::vector<std::string> fields = log_fields(r);
    QJsonObject object;
    // Keys come from log_columns, paired by position with log_fields, so each field appears under
    // its column name.
    for (std::size_t i = 0; i < fields.size(); ++i)
        object.insert(QString::fromStdString(log_columns()[i]), QString::fromStdString(fields[i]));
    return object;
}

}  // namespace

Records command_records(const RecordsOptions& options, Console& console) {
    // The lambda holds a reference to console, so the console must outlive the returned Records.
    return Records(records_folder(text_of_native_name(options.folder)),
                   [&console](const std::string& why) { console.trouble(why); });
}

std::unique_ptr<SeriesLedger> open_write_series(const std::string& records, const std::string& file,
                                                const SeriesOptions& options, const SynthSettings& synth, int count,
                                                CommandLineMain& main, Console& console, ExitStatus& status) {
    const std::optional<SeriesRun> run =
        table_run(main.working_image(), synth, name_of(file), options, {main.auto_increase(0), main.auto_increase(1)},
                  count, console, status);
    // No run gives a null ledger; status is handed to table_run, which carries the reason.
    if (!run) return nullptr;
    std::unique_ptr<SeriesLedger> series = SeriesLedger::open(records, *run, options.scan, console, status);
    // A ledger that failed to open, or a new series with an empty list, returns without showing a
    // start. A continued series always shows one.
    if (!series || (!options.continue_series && run->list.empty())) return series;
    const CapcodeDealer& dealer = series->dealer();
    show_series_start(main, dealer);
    // Only the capcodes that the continued run marks as rising get a line.
    if (options.continue_series)
        for (int k = 0; k < 2; ++k)
            if (dealer.run().rising[static_cast<std::size_t>(k)])
                console.result(std::string("Continuing the series of ") + dealer.run().series + ": " +
                               capcode_name(k) + " " + main.capcode_box_text(k));
    return series;
}

RecordedPlace recorded_place(const Board& board, const std::string& file, const Form1Model& window) {
    // Board and window are held by reference and read only when each function is called, so both
    // must outlive the place. The file name is copied now.
    return {std::string(board_kind(kBuildLinkKind).name),
            [&board] { return board.port(); },
            [name = name_of(file)] { return name; },
            [&window] { return SynthSettings{window.band(), window.channel_khz(), window.pll_mutl(), {}}; }};
}

ExitStatus run_log(const RecordsOptions& options, std::size_t count, Format format, Console& console) {
    const Records records = command_records(options, console);
    // Only the lines the last records need are read, from the log's end.
    const LogReading log = naming_skipped(records.read_log_tail(count), records, console);
    // The error was already printed by naming_skipped, so only the status is left to return.
    if (!log.error.empty()) return ExitStatus::Failed;
    const std::vector<LogRecord>& last = log.records;
    if (format == Format::Json) {
        QJsonArray entries;
        for (const LogRecord& r : last) entries.append(entry_json(r));
        QJsonArray skipped;
        // In JSON the skipped lines also appear inside the document, besides the lines already
        // written to standard error.
        for (const SkippedLine& s : log.skipped)
            skipped.append(QJsonObject{{"line", s.line}, {"why", QString::fromStdString(s.why)}});
        const QJsonObject all{{"log", records.log_path()}, {"entries", entries}, {"skipped", skipped}};
        console.result(QJsonDocument(all).toJson(QJsonDocument::Indented).trimmed().toStdString());
        return ExitStatus::Success;
    }
    for (const LogRecord& r : last) console.result(entry_text(r));
    return ExitStatus::Success;
}

}  // namespace pagerprog::cli
