#include "ui/programmer.h"

#include "boards/board_kinds.h"
#include "boards/qt_machine_parts.h"
#include "records/wire_trace_file.h"
#include "ui/form1.h"

namespace pagerprog {

Programmer::Programmer(Form1& form1, ProgrammerBackends backends) : form1_(form1) {
    Form1Model& model = form1.model();
    records_ = std::make_unique<WindowRecords>(form1, backends.records_folder);
    form1.set_records_folder(records_->records().folder());
    MessageSink& messages = records_->messages();

    window_ = std::make_unique<ProgrammingWindow>(&form1);
    auto parts = std::make_unique<MachineParts>(
        messages, MachineParts::Given{backends.serial_port, backends.port_list, backends.io_port, backends.counter,
                                      backends.clock, backends.pump, std::move(backends.extra_ports), nullptr,
                                      trace(backends.trace_file)});
    board_ = board_kind(model.link_kind())
                 .make_board(std::move(parts), BoardViews{model.working_image(), messages, *window_,
                                                          &form1.board_status(), &form1.monitor_timer()});
    flow_ = std::make_unique<ProgrammingFlow>(board_->sequences(), model, *window_, messages);
    window_->set_flow(flow_.get());
    records_->attach(board_->sequences(), *flow_, [this] { return board_->port(); },
                     [this] { return window_->scanned_serial(); });
    connect_window();
}

// With a trace file named, the board tells the trace what goes over the wire.
std::unique_ptr<WireTrace> Programmer::trace(const std::string& trace_file) {
    if (trace_file.empty()) return nullptr;
    MessageSink& messages = form1_.messages();
    return std::make_unique<WireTraceFile>(
        trace_file, [&messages](const std::string& why) { messages.message(why, MessageSink::Icon::Warning); });
}

Programmer::~Programmer() {
    form1_.model().hooks() = {};
    QObject::disconnect(&form1_.timer1(), nullptr, nullptr, nullptr);
}

void Programmer::connect_window() {
    Form1Hooks& hooks = form1_.model().hooks();
    hooks.calibrate_delay = [this] { board_->calibrate_delay(); };
    hooks.board_present = [this] { return board_present_at_startup(); };
    hooks.run_programming_window = [this](PendingOp op) {
        window_->form2().run(op);
        records_->offer_batch_labels();
    };
    // Only a board with a presence monitor starts the timer.
    QObject::connect(&form1_.timer1(), &QTimer::timeout, [this] {
        board_->monitor_tick();
        show_port_trouble();
    });
}

bool Programmer::board_present_at_startup() {
    const bool found = board_->find();
    show_port_trouble();
    return found;
}

// The status line says only whether the board is there; its tool tip says why
// a port could not be opened at the last search.
void Programmer::show_port_trouble() {
    form1_.widget("lblMsg")->setToolTip(QString::fromStdString(board_->port_trouble()));
}

}  // namespace pagerprog
