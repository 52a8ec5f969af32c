#include "records/qt_operation_records.h"

#include "operations/sequence_texts.h"

namespace pagerprog {

namespace {

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

const char* logged_operation(PendingOp op, bool in_series) {
    switch (op) {
        case PendingOp::Read: return kLoggedRead;
        case PendingOp::Write: return in_series ? kLoggedBatchPager : kLoggedWrite;
        case PendingOp::Verify: break;
    }
    return kLoggedVerify;
}

}  // namespace

void RecordingMessages::message(std::string_view text, Icon icon) {
    last_ = std::string(text);
    if (text == msg::kVerifyError && report_source_) report_ = report_source_(ReportNames::FieldNames);
    if (quiet_) return;
    if (report_.empty() || text != msg::kVerifyError) {
        shown_.message(text, icon);
        return;
    }
    const bool as_logged = shown_names_ == ReportNames::FieldNames;
    shown_.detailed_message(text, icon, joined_lines(as_logged ? report_ : report_source_(shown_names_)));
}

void RecordingMessages::detailed_message(std::string_view text, Icon icon, std::string_view details) {
    last_ = std::string(text);
    if (!quiet_) shown_.detailed_message(text, icon, details);
}

void RecordingMessages::forget() {
    last_.clear();
    report_.clear();
}

OperationRecords::OperationRecords(Records& records, RecordingMessages& messages, BoardLinkSequences& link,
                                   MainWindowAccess& main, RecordedPlace place)
    : records_(records), messages_(messages), link_(link), main_(main), place_(std::move(place)) {
    messages_.set_verify_report([this](ReportNames names) {
        return verify_report(main_.working_image(), link_.read_image(), place_.window(), op_, names);
    });
}

void OperationRecords::operation_starting(PendingOp op) {
    op_ = op;
    notes_.clear();
    if (op == PendingOp::Write && back_up_before_writing_) back_up_pager();
    messages_.forget();
}

// Reads the pager without a word to the user; the write that follows says
// all there is to say.
void OperationRecords::back_up_pager() {
    messages_.forget();
    messages_.set_quiet(true);
    link_.ReadSquential();
    link_.put_port_at_rest();
    messages_.set_quiet(false);
    if (link_.op_failed() != 0) {
        notes_.push_back("no backup before writing: " + messages_.last());
        return;
    }
    if (const auto name = records_.back_up(link_.read_image(), place_.window()))
        notes_.push_back("backup before writing " + *name);
}

void OperationRecords::operation_ended(PendingOp op, bool in_series) {
    const bool ok = link_.op_failed() == 0;
    if (op == PendingOp::Read && ok) {
        if (const auto name = records_.back_up(link_.read_image(), place_.window())) notes_.push_back("backup " + *name);
    }
    if (op == PendingOp::Read && ok && hold_read_) {
        held_ = record_of(op, in_series);
        return;
    }
    records_.log(record_of(op, in_series));
}

void OperationRecords::settle_read(const std::optional<std::string>& failure) {
    if (!held_) return;
    if (failure) held_->result = *failure;
    records_.log(*held_);
    held_.reset();
}

LogRecord OperationRecords::record_of(PendingOp op, bool in_series) const {
    const bool ok = link_.op_failed() == 0;
    LogRecord record;
    record.time = local_time_now();
    record.operation = logged_operation(op, in_series);
    record.result = ok ? kLoggedOk : (messages_.last().empty() ? "failed" : messages_.last());
    // A failed read brought no image worth describing.
    if (op != PendingOp::Read) describe_image(record, main_.working_image(), place_.window());
    if (op == PendingOp::Read && ok) describe_image(record, link_.read_image(), place_.window());
    record.link = place_.link;
    record.port = place_.port();
    record.table_file = place_.table_file();
    if (in_series) record.auto_increase = {main_.auto_increase(0), main_.auto_increase(1)};
    std::vector<std::string> report = messages_.report();
    report.insert(report.end(), notes_.begin(), notes_.end());
    record.report = one_line(report);
    return record;
}

}  // namespace pagerprog
