#pragma once
// The records of the programming operations, the same for the window and the
// command line: a line in the production log for every operation that
// reached the board (one per pager of a series), a backup of every image
// read, the report of a failed verify in the "Verify Error!" message and in
// the log, and on request a backup of the pager before it is overwritten.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frequency/synth_settings.h"
#include "link/host.h"
#include "operations/operation_observer.h"
#include "operations/programming_flow.h"
#include "records/qt_records.h"
#include "records/verify_report.h"

namespace pagerprog {

// Stands between the sequences and the messages the user sees: remembers the
// last one (the result of a failed operation is the message the user saw),
// gives "Verify Error!" its report as details, and keeps still while a backup
// is read before a write.
class RecordingMessages final : public MessageSink {
public:
    explicit RecordingMessages(MessageSink& shown) : shown_(shown) {}

    void message(std::string_view text, Icon icon) override;
    void detailed_message(std::string_view text, Icon icon, std::string_view details) override;
    bool ask_yes_no(std::string_view text) override { return shown_.ask_yes_no(text); }

    // What "Verify Error!" is to carry, asked when it is shown: the log keeps
    // the report in field names, the user sees it in `shown_names`.
    void set_verify_report(std::function<std::vector<std::string>(ReportNames)> report) {
        report_source_ = std::move(report);
    }
    void set_shown_names(ReportNames names) { shown_names_ = names; }
    void set_quiet(bool quiet) { quiet_ = quiet; }
    // Forgets what was shown, at the start of an operation.
    void forget();

    const std::string& last() const { return last_; }
    const std::vector<std::string>& report() const { return report_; }

private:
    MessageSink& shown_;
    std::function<std::vector<std::string>(ReportNames)> report_source_;
    ReportNames shown_names_ = ReportNames::FieldNames;
    bool quiet_ = false;
    std::string last_;
    std::vector<std::string> report_;
};

// Where the operations run: the link and its port, and the window's table
// file and synthesizer state, each asked when an operation ends.
struct RecordedPlace {
    std::string link;  // "USB" or "LPT"
    std::function<std::string()> port;
    std::function<std::string()> table_file;  // its name, without the folder
    std::function<SynthSettings()> window;
};

// The log line of a read at `place`, the image read kept as a backup first
// and named in the line's report. `read`: the image read; null when the read
// failed, `failure` then being what the user was told.
LogRecord read_record(Records& records, const PagerImage* read, const std::string& failure,
                      const RecordedPlace& place);

class OperationRecords final : public OperationObserver {
public:
    OperationRecords(Records& records, RecordingMessages& messages, BoardLinkSequences& link, MainWindowAccess& main,
                     RecordedPlace place);

    // "Back Up Before Writing": off at start, since it adds a read to each write.
    void set_back_up_before_writing(bool on) { back_up_before_writing_ = on; }
    bool back_up_before_writing() const { return back_up_before_writing_; }

    void operation_starting(PendingOp op) override;
    void operation_ended(PendingOp op, bool in_series) override;

    // A read whose image is then saved (the command line's read -o) is
    // logged once the save is done, with what became of it: until
    // settle_read() its log line waits.
    void hold_read_record() { hold_read_ = true; }
    // `failure`: why the image read could not be saved; nothing when it was.
    void settle_read(const std::optional<std::string>& failure);

private:
    void back_up_pager();
    LogRecord record_of(PendingOp op, bool in_series) const;

    Records& records_;
    RecordingMessages& messages_;
    BoardLinkSequences& link_;
    MainWindowAccess& main_;
    RecordedPlace place_;
    bool back_up_before_writing_ = false;
    PendingOp op_ = PendingOp::Read;  // the one under way
    std::vector<std::string> notes_;  // what the log line's report adds: backups taken or missed
    bool hold_read_ = false;
    std::optional<LogRecord> held_;
};

}  // namespace pagerprog
