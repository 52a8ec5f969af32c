#include "records/qt_operation_records.h"

#include "link/sequence_texts.h"

namespace pagerprog {

namespace {

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// A write's or a verify's; a read has its own line.
const char* logged_operation(PendingOp op, bool in_series) {
    if (op == PendingOp::Write) return in_series ? kLoggedBatchPager : kLoggedWrite;
    return kLoggedVerify;
}

// What a failed operation's log line says: the message the user saw.
std::string failed_result(const std::string& shown) { return shown.empty() ? "failed" : shown; }

void set_place(LogRecord& record, const RecordedPlace& place) {
    record.link = place.link;
    record.port = place.port();
    record.table_file = place.table_file();
}

}  // namespace

LogRecord read_record(Records& records, const PagerImage* read, const std::string& failure,
                      const RecordedPlace& place) {
    LogRecord record;
    record.time = local_time_now();
    record.operation = kLoggedRead;
    record.result = read ? kLoggedOk : failed_result(failure);
    set_place(record, place);
    // A failed read brought no image worth describing or keeping.
    if (!read) return record;
    describe_image(record, *read, place.window());
    if (const auto name = records.back_up(*read, place.window())) record.report = one_line({"backup " + *name});
    return record;
}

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
    if (op != PendingOp::Read) {
        records_.log(record_of(op, in_series));
        return;
    }
    const bool ok = link_.op_failed() == 0;
    LogRecord record = read_record(records_, ok ? &link_.read_image() : nullptr, messages_.last(), place_);
    if (ok && hold_read_) {
        held_ = std::move(record);
        return;
    }
    records_.log(record);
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
    record.result = ok ? kLoggedOk : failed_result(messages_.last());
    describe_image(record, main_.working_image(), place_.window());
    set_place(record, place_);
    if (in_series) record.auto_increase = {main_.auto_increase(0), main_.auto_increase(1)};
    std::vector<std::string> report = messages_.report();
    report.insert(report.end(), notes_.begin(), notes_.end());
    record.report = one_line(report);
    return record;
}

}  // namespace pagerprog
