#include "operations/programming_flow.h"

#include "image/capcode.h"
#include "image/number_text.h"
#include "operations/operation_observer.h"

namespace pagerprog {

namespace {
const char* const kAutoCaption[2] = {" 1st capcode : ", " 2nd capcode : "};

// Marks the flow busy for the length of a board operation.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
private:
    bool& flag_;
};
}  // namespace

void ProgrammingFlow::on_activated(PendingOp op) {
    switch (op) {
        case PendingOp::Read: run_read(); break;
        case PendingOp::Write: run_write(); break;
        case PendingOp::Verify: run_verify(); break;
    }
}

void ProgrammingFlow::run_read() {
    {
        BusyScope busy(busy_);
        starting(PendingOp::Read);
        link_.ReadSquential();
        link_.put_port_at_rest();
        ended(PendingOp::Read);
    }
    if (link_.op_failed() == 0) main_.take_read_image(link_.read_image());
    window_.close_window();
}

void ProgrammingFlow::run_write() {
    if (!main_.write_mode()) {
        messages_.message(kModifyModeRefusal, MessageSink::Icon::Warning);
        window_.close_window();
        return;
    }
    const bool batch = main_.auto_increase(0) || main_.auto_increase(1);
    for (int k = 0; k < 2; ++k) window_.set_auto_label_visible(k, main_.auto_increase(k));
    if (batch) {
        // Each pager of the batch is written by the window's own Write button.
        window_.set_buttons_visible(true);
        return;
    }
    if (observer_ && !observer_->single_pager_may_start()) {
        window_.close_window();
        return;
    }
    {
        BusyScope busy(busy_);
        starting(PendingOp::Write);
        link_.WriteSeqential();
        link_.put_port_at_rest();
        ended(PendingOp::Write);
    }
    window_.close_window();
}

void ProgrammingFlow::run_verify() {
    {
        BusyScope busy(busy_);
        if (link_.board_present()) {
            starting(PendingOp::Verify);
            link_.verify();
            link_.put_port_at_rest();
            if (link_.op_failed() == 0) messages_.message(kVerifySuccess, MessageSink::Icon::Information);
            ended(PendingOp::Verify);
        }
    }
    window_.close_window();
}

void ProgrammingFlow::on_write_clicked() {
    if (busy_) return;
    write_once();
}

void ProgrammingFlow::write_once() {
    BusyScope busy(busy_);
    if (observer_ && !observer_->series_pager_may_start()) return;
    window_.set_buttons_enabled(false);
    // The labels name the capcodes about to be written.
    for (int k = 0; k < 2; ++k) window_.set_auto_label_text(k, kAutoCaption[k] + main_.capcode_box_text(k));
    starting(PendingOp::Write);
    link_.WriteSeqential();
    link_.put_port_at_rest();
    ended(PendingOp::Write, true);
    if (link_.op_failed() == 0) {
        if (main_.auto_increase(0)) set_capcode(0);
        if (main_.auto_increase(1)) set_capcode(1);
    }
    window_.set_buttons_enabled(true);
}

void ProgrammingFlow::starting(PendingOp op) {
    if (observer_) observer_->operation_starting(op);
}

void ProgrammingFlow::ended(PendingOp op, bool in_series) {
    if (observer_) observer_->operation_ended(op, in_series);
}

void ProgrammingFlow::set_capcode(int k) {
    // A box the technician emptied and left holds no number; the stored
    // capcode is what was written, so that is the one to raise.
    std::int32_t n = capcode_value(main_.working_image(), k);
    if (const auto typed = parse_number(main_.capcode_box_text(k))) {
        if (const auto whole = round_half_even_i32(*typed); whole && *whole >= 0) n = *whole;
    }
    if (n >= kCapcodeMaxEntry) {
        messages_.message(capcode_limit_warning(k), MessageSink::Icon::Warning);
        return;
    }
    main_.set_capcode_box_text(k, std::to_string(n + 1));
    store_capcode(main_.working_image(), k, n + 1);
}

}  // namespace pagerprog
