#include "ui/window_series.h"

#include <QFileInfo>

#include <utility>

#include "image/capcode.h"
#include "image/kept_fields.h"
#include "ledger/customer_list.h"
#include "ledger/ledger_store.h"
#include "ledger/pager_channel.h"
#include "ledger/qt_records_ledger.h"
#include "link/host.h"
#include "operations/programming_flow.h"
#include "records/qt_records.h"

#include "model/form1_model.h"
#include "model/series_start.h"
#include "model/window_synth.h"

namespace pagerprog {

namespace {
constexpr const char* kScanSerialFirst = "Scan the pager's serial number, then Write.";
constexpr const char* kReplaceQuestion =
    ".\n\nWrite it all the same into a pager that replaces that one (lost or broken), or is that one written "
    "again? The ledger then marks the earlier entry superseded.";
constexpr const char* kKeptCapcodesDoNotRise =
    "Each pager keeps its own capcodes (Records > Keep Each Pager's Capcodes), so none can rise: clear the "
    "auto-increase boxes, or that choice.";
}  // namespace

WindowSeries::WindowSeries(Form1Model& model, MessageSink& messages, OperationObserver& records,
                           BoardLinkSequences& link, std::function<std::string()> port, ScannedSerial serial,
                           QString records_option)
    : model_(model),
      messages_(messages),
      records_(records),
      link_(link),
      port_(std::move(port)),
      serial_(std::move(serial)),
      records_option_(std::move(records_option)) {}

WindowSeries::~WindowSeries() = default;

SeriesRun WindowSeries::run_in_window() const {
    SeriesRun run;
    run.table_file = table_file_name(model_);
    run.series = run.table_file;
    run.station = station_name();
    run.first = {capcode_value(model_.working_image(), 0), capcode_value(model_.working_image(), 1)};
    run.rising = {model_.auto_increase(0), model_.auto_increase(1)};
    run.addresses = addresses_of(model_.working_image());
    run.channel = channel_of(model_.working_image(), synth_of(model_));
    run.continue_series = continuing_;
    if (const auto* list = list_in_use()) {
        run.list = *list;
        run.rising = rising_of_list(*list);
    }
    return run;
}

const std::vector<ListedPager>* WindowSeries::list_in_use() const {
    return !list_.empty() && list_table_file_ == table_file_name(model_) ? &list_ : nullptr;
}

std::string table_file_name(const Form1Model& model) {
    return QFileInfo(QString::fromStdString(model.table_path())).fileName().toStdString();
}

void WindowSeries::forget_series() {
    dealer_.reset();
    ledger_.reset();
}

CapcodeDealer* WindowSeries::dealer() {
    const SeriesRun wanted = run_in_window();
    if (dealer_ && (dealer_->run().series != wanted.series || dealer_->run().rising != wanted.rising ||
                    !boxes_go_on_with_series(wanted.first)))
        forget_series();
    if (dealer_) return dealer_.get();
    try {
        ledger_ = open_records_ledger(records_option_);
        dealer_ = std::make_unique<CapcodeDealer>(*ledger_, wanted);
    } catch (const LedgerError& error) {
        forget_series();
        messages_.message(error.what(), MessageSink::Icon::Warning);
        return nullptr;
    }
    if (const auto notice = dealer_->unsettled_notice()) messages_.message(*notice, MessageSink::Icon::Warning);
    if (const auto refusal = dealer_->refusal()) {
        messages_.message(*refusal, MessageSink::Icon::Warning);
        forget_series();
        return nullptr;
    }
    return dealer_.get();
}

// Whether the capcode boxes hold what the series deals next: a technician who
// typed other capcodes starts a new run, checked against the ledger afresh.
// A list deals its own capcodes, whatever the boxes hold.
bool WindowSeries::boxes_go_on_with_series(const CapcodePair& boxes) const {
    if (!dealer_->run().list.empty()) return true;
    const CapcodePair next = dealer_->next_for(port_());
    for (std::size_t k = 0; k < 2; ++k)
        if (dealer_->run().rising[k] && std::min(next[k], kCapcodeMaxEntry) != boxes[k]) return false;
    return true;
}

std::optional<std::string> WindowSeries::pager_serial() {
    const std::optional<std::string> scanned = serial_ ? serial_() : std::nullopt;
    if (!scanned) return std::string();
    if (scanned->empty()) {
        messages_.message(kScanSerialFirst, MessageSink::Icon::Warning);
        return std::nullopt;
    }
    return scanned;
}

bool WindowSeries::series_pager_may_start() {
    if (keeping_) {
        messages_.message(kKeptCapcodesDoNotRise, MessageSink::Icon::Warning);
        return false;
    }
    const std::optional<std::string> serial = pager_serial();
    if (!serial) return false;
    CapcodeDealer* series = dealer();
    if (!series) return false;
    try {
        const DealOutcome outcome = series->deal(port_(), *serial);
        if (!outcome.deal) {
            messages_.message(outcome.refusal, MessageSink::Icon::Warning);
            return false;
        }
        writing_ = outcome.deal;
        show_dealt_capcodes(model_, outcome.deal->capcodes, series->run().rising);
        return true;
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
        forget_series();
        return false;
    }
}

bool WindowSeries::single_pager_may_start() {
    if (keeping_) return update_may_start();
    const Dealing pager = single_write_pager(table_file_name(model_), model_.working_image(), synth_of(model_), port_());
    try {
        single_ledger_ = open_records_ledger(records_option_);
        Reservation reservation = single_ledger_->reserve(pager, false);
        if (!reservation.reserved && reservation.capcode_on_air &&
            messages_.ask_yes_no(single_write_refusal(reservation, pager) + kReplaceQuestion))
            reservation = single_ledger_->reserve(pager, true);
        if (!reservation.reserved) {
            if (!reservation.capcode_on_air)
                messages_.message(single_write_refusal(reservation, pager), MessageSink::Icon::Warning);
            single_ledger_.reset();
            return false;
        }
        single_writing_ = reservation.id;
        return true;
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
        single_ledger_.reset();
        return false;
    }
}

std::optional<PagerImage> WindowSeries::read_pager_on_board() {
    records_.operation_starting(PendingOp::Read);
    link_.ReadSquential();
    link_.put_port_at_rest();
    records_.operation_ended(PendingOp::Read, false);
    if (link_.op_failed() != 0) return std::nullopt;
    return link_.read_image();
}

// The window's image goes into the pager with the pager's own fields for the
// length of the write; the window gets its own back when the write ends.
bool WindowSeries::update_may_start() {
    const std::optional<PagerImage> pager = read_pager_on_board();
    if (!pager) return false;
    const PagerImage updated = updated_image(model_.working_image(), *pager, always_kept_fields());
    try {
        single_ledger_ = open_records_ledger(records_option_);
        const Dealing dealing =
            updated_pager(*single_ledger_, table_file_name(model_), updated, synth_of(model_), *pager,
                          channel_of(*pager, synth_after_reading(model_, *pager)), port_());
        const Reservation reservation = single_ledger_->reserve(dealing, false);
        if (!reservation.reserved) {
            messages_.message(single_write_refusal(reservation, dealing) + kUpdateRefused, MessageSink::Icon::Warning);
            single_ledger_.reset();
            return false;
        }
        single_writing_ = reservation.id;
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
        single_ledger_.reset();
        return false;
    }
    template_ = std::exchange(model_.working_image(), updated);
    return true;
}

void WindowSeries::settle_single_write(bool passed) {
    const std::int64_t id = *single_writing_;
    single_writing_.reset();
    try {
        single_ledger_->settle(id, passed ? DealingState::Passed : DealingState::Failed);
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
    }
    single_ledger_.reset();
}

void WindowSeries::operation_ended(PendingOp op, bool in_series) {
    records_.operation_ended(op, in_series);
    if (op == PendingOp::Write && !in_series && single_writing_) settle_single_write(link_.op_failed() == 0);
    if (op == PendingOp::Write && template_) model_.working_image() = *std::exchange(template_, std::nullopt);
    if (!in_series || !writing_ || !dealer_) return;
    const CapcodeDeal deal = *writing_;
    writing_.reset();
    try {
        const bool passed = link_.op_failed() == 0;
        dealer_->settle(deal, passed);
        if (passed) note_passed(deal.id);
    } catch (const LedgerError& error) {
        messages_.message(error.what(), MessageSink::Icon::Warning);
    }
}

// A batch is one series: a pager of another starts the batch anew.
void WindowSeries::note_passed(std::int64_t id) {
    if (batch_.series != dealer_->run().series) batch_ = {dealer_->run().series, {}};
    batch_.passed.push_back(id);
}

WindowSeries::Batch WindowSeries::take_batch() { return std::exchange(batch_, {}); }

bool WindowSeries::continue_series() {
    forget_series();
    for (int k = 0; k < 2; ++k) model_.set_auto_increase(k, false);
    continuing_ = true;
    CapcodeDealer* series = dealer();
    if (!series) {
        continuing_ = false;
        return false;
    }
    show_series_start(model_, *series);
    return true;
}

bool WindowSeries::deal_from_list(const std::string& path) {
    auto read = read_customer_list(path);
    if (const auto* why = std::get_if<std::string>(&read)) {
        messages_.message(*why, MessageSink::Icon::Warning);
        return false;
    }
    forget_series();
    list_ = std::get<std::vector<ListedPager>>(std::move(read));
    list_table_file_ = table_file_name(model_);
    CapcodeDealer* series = dealer();
    if (!series) {
        list_.clear();
        return false;
    }
    show_series_start(model_, *series);
    return true;
}

}  // namespace pagerprog
