#include "cli/board_session.h"

#include "cli/graceful_stop.h"
#include "image/capcode.h"
#include "image/number_text.h"
#include "link/usb/usb_link.h"
#include "records/log_record.h"
#include "link/sequence_texts.h"
#include "model/series_start.h"

namespace pagerprog::cli {

namespace {

// A batch's output names every capcode in one form, the seven digits the
// window's boxes show after loading: the window's own labels keep what was
// typed (0001234, then 1235), which reads as two kinds of number in a log.
std::string seven_digit(const std::string& box_text) {
    const std::string_view digits = trim_blanks(box_text);
    if (!is_decimal_digits(digits) || digits.size() >= 7) return std::string(digits);
    return std::string(7 - digits.size(), '0') + std::string(digits);
}
}  // namespace

CommandLineMain::CommandLineMain(TableSession& window, const PagerImage& image) : window_(window), image_(image) {
    for (int k = 0; k < 2; ++k) boxes_[static_cast<std::size_t>(k)] = capcode_text(image_, k);
}

void CommandLineMain::take_read_image(const PagerImage& image) {
    image_ = image;
    window_.model().take_read_image(image);
}

ProgrammingSession::ProgrammingSession(MainWindowAccess& main, Board& board, ConsoleMessages& messages,
                                       Console& console)
    : main_(main),
      board_(board),
      link_(board.sequences()),
      messages_(messages),
      console_(console),
      flow_(link_, main, *this, messages) {}

// What went wrong, from what the sequences reported: a mismatch is the
// pager's answer, anything else a failed transfer.
ExitStatus ProgrammingSession::failure_since(std::size_t mark) const {
    return messages_.shown_since(mark, msg::kVerifyError) ? ExitStatus::Refused : ExitStatus::Failed;
}

ExitStatus ProgrammingSession::read() {
    const std::size_t mark = messages_.count();
    flow_.on_activated(PendingOp::Read);
    return link_.op_failed() == 0 ? ExitStatus::Success : failure_since(mark);
}

ExitStatus ProgrammingSession::verify() {
    const std::size_t mark = messages_.count();
    flow_.on_activated(PendingOp::Verify);
    if (messages_.shown_since(mark, kVerifySuccess)) return ExitStatus::Success;
    // The window closes without a word when the board has gone since the
    // start; a terminal says why nothing happened.
    if (messages_.count() == mark) console_.trouble(kBoardNotResponding);
    return failure_since(mark);
}

ExitStatus ProgrammingSession::write(int count) {
    const GracefulStop stop;
    int written = 0;
    ExitStatus last = ExitStatus::Success;
    for (bool first = true; written < count; first = false) {
        if (!first && (GracefulStop::requested() ||
                       !console_.wait_for_enter("Attach pager " + std::to_string(written + 1) + " of " +
                                                std::to_string(count) + " and press Enter (q to stop): ")))
            break;
        if (last != ExitStatus::Success && !board_.find()) continue;
        std::optional<CapcodeDeal> deal;
        if (series_) {
            bool stop_series = false;
            deal = deal_pager(written + 1, count, last, stop_series);
            if (stop_series) break;
            if (!deal) continue;
        } else if (single_) {
            deal = single_->reserve(board_.port(), console_);
            if (!deal) {
                last = ExitStatus::Refused;
                break;
            }
        } else if (update_) {
            // A pager that may not be updated is set aside; the next is attached.
            deal = update_pager(written + 1, count, last);
            if (!deal) continue;
        }
        last = write_pager(written + 1, count, !update_);
        if (deal && series_) settle_pager(*deal, last == ExitStatus::Success);
        std::optional<std::string> trouble;
        if (deal && single_) trouble = single_->settle(*deal, last == ExitStatus::Success);
        if (deal && update_) trouble = update_->settle(*deal, last == ExitStatus::Success);
        if (trouble) console_.complaint(*trouble);
        if (last == ExitStatus::Success) ++written;
    }
    if (count > 1) console_.result(std::to_string(written) + " of " + std::to_string(count) + " pagers written.");
    for (int k = 0; k < 2; ++k)
        if (main_.auto_increase(k))
            console_.result("Next " + capcode_name(k) + ": " +
                            seven_digit(main_.capcode_box_text(k)));
    if (GracefulStop::requested()) return ExitStatus::Interrupted;
    return written == count ? ExitStatus::Success : last;
}

std::optional<CapcodeDeal> ProgrammingSession::deal_pager(int number, int count, ExitStatus& refused, bool& stop) {
    std::string serial;
    if (series_->scanning()) {
        const std::optional<std::string> scanned =
            series_->scan_serial("pager " + std::to_string(number) + " of " + std::to_string(count), console_);
        if (!scanned) {
            stop = true;
            return std::nullopt;
        }
        serial = *scanned;
    }
    try {
        const DealOutcome outcome = series_->dealer().deal(board_.port(), serial);
        if (outcome.exhausted) {
            // The window has said it already when the last capcode was written.
            if (messages_.count() == 0 || !messages_.shown_since(messages_.count() - 1, outcome.refusal))
                messages_.message(outcome.refusal, MessageSink::Icon::Warning);
            refused = ExitStatus::Refused;
            stop = true;
            return std::nullopt;
        }
        if (!outcome.deal) {
            console_.trouble(outcome.refusal);
            refused = ExitStatus::Refused;
            return std::nullopt;
        }
        show_dealt_capcodes(main_, outcome.deal->capcodes, {main_.auto_increase(0), main_.auto_increase(1)});
        return outcome.deal;
    } catch (const LedgerError& error) {
        console_.complaint(error.what());
        refused = ExitStatus::Failed;
        stop = true;
        return std::nullopt;
    }
}

std::optional<CapcodeDeal> ProgrammingSession::update_pager(int number, int count, ExitStatus& failed) {
    if (count > 1) console_.result("Pager " + std::to_string(number) + " of " + std::to_string(count) + ":");
    failed = read();
    if (failed != ExitStatus::Success) return std::nullopt;
    const PagerImage pager = main_.working_image();
    main_.working_image() = update_->image_for(pager);
    const std::optional<CapcodeDeal> deal =
        update_->reserve(pager, synth_of_read_(), main_.working_image(), board_.port(), console_);
    if (!deal) failed = ExitStatus::Refused;
    return deal;
}

ExitStatus ProgrammingSession::write_pager(int number, int count, bool announce) {
    if (announce && count > 1) console_.result("Pager " + std::to_string(number) + " of " + std::to_string(count) + ":");
    const std::size_t mark = messages_.count();
    // The first activation of the window either writes once, or with
    // auto-increase waits for its Write button, which every pager then clicks.
    if (!waiting_for_write_) flow_.on_activated(PendingOp::Write);
    if (waiting_for_write_) flow_.on_write_clicked();
    return link_.op_failed() == 0 ? ExitStatus::Success : failure_since(mark);
}

void ProgrammingSession::settle_pager(const CapcodeDeal& deal, bool passed) {
    try {
        series_->dealer().settle(deal, passed);
    } catch (const LedgerError& error) {
        console_.complaint(error.what());
    }
}

// The label names the capcode about to be written, the one in its box.
void ProgrammingSession::set_auto_label_text(int k, const std::string&) {
    const auto i = static_cast<std::size_t>(k);
    if (labels_[i]) console_.result(capcode_name(static_cast<int>(i)) + " : " + seven_digit(main_.capcode_box_text(k)));
}

}  // namespace pagerprog::cli
