#include "ui/programmer.h"

#include "link/lpt/system_io_port.h"
#include "link/qt_event_pump.h"
#include "link/steady_clock.h"
#include "link/usb/qt_serial_port.h"
#include "link/usb/qt_serial_port_list.h"
#include "link/usb/traced_serial_port.h"
#include "operations/lpt_sequences.h"
#include "operations/usb_sequences.h"
#include "records/wire_trace_file.h"
#include "ui/form1.h"

namespace pagerprog {

namespace {
// Returns the injected backend, or makes and keeps a default one.
template <typename Interface, typename Default, typename... Args>
Interface& chosen(Interface* injected, std::unique_ptr<Interface>& owned, Args&&... args) {
    if (injected) return *injected;
    owned = std::make_unique<Default>(std::forward<Args>(args)...);
    return *owned;
}
}  // namespace

Programmer::Programmer(Form1& form1, ProgrammerBackends backends) : form1_(form1) {
    Form1Model& model = form1.model();
    records_ = std::make_unique<WindowRecords>(form1, backends.records_folder);
    form1.set_records_folder(records_->records().folder());
    MessageSink& messages = records_->messages();

    SerialPortList& port_list =
        chosen<SerialPortList, SystemPortList>(backends.port_list, own_port_list_, backends.extra_ports);
    SerialPort& serial = traced(chosen<SerialPort, QtSerialPort>(backends.serial_port, own_serial_port_),
                                backends.trace_file);
    if (!backends.io_port)
        own_io_port_ = make_system_io_port(messages);
    IoPort& io_port = backends.io_port ? *backends.io_port : *own_io_port_;
    HighResCounter& counter = chosen<HighResCounter, SteadyCounter>(backends.counter, own_counter_);
    Clock& clock = chosen<Clock, SteadyClock>(backends.clock, own_clock_);
    EventPump& pump = chosen<EventPump, QtEventPump>(backends.pump, own_pump_);

    window_ = std::make_unique<ProgrammingWindow>(&form1);
    usb_ = std::make_unique<UsbLink>(
        UsbLinkHost{serial, port_list, clock, pump, messages, form1.board_status(), form1.monitor_timer()},
        op_failed_);
    lpt_ = std::make_unique<LptLink>(io_port, counter, clock, pump, messages, *window_, op_failed_);
    lpt_->set_trace(trace_.get());
    if (model.link_kind() == LinkKind::Usb)
        sequences_ = std::make_unique<UsbSequences>(*usb_, op_failed_, model.working_image(), *window_, messages, pump);
    else
        sequences_ = std::make_unique<LptSequences>(*lpt_, op_failed_, model.working_image(), *window_, messages, pump);
    flow_ = std::make_unique<ProgrammingFlow>(*sequences_, model, *window_, messages);
    window_->set_flow(flow_.get());
    records_->attach(*sequences_, *flow_, [this] { return board_port_name(); },
                     [this] { return window_->scanned_serial(); });
    connect_window();
}

// With a trace file named, the serial port tells the trace what goes over it.
SerialPort& Programmer::traced(SerialPort& port, const std::string& trace_file) {
    if (trace_file.empty()) return port;
    MessageSink& messages = form1_.messages();
    trace_ = std::make_unique<WireTraceFile>(
        trace_file, [&messages](const std::string& why) { messages.message(why, MessageSink::Icon::Warning); });
    traced_port_ = std::make_unique<TracedSerialPort>(port, *trace_);
    return *traced_port_;
}

Programmer::~Programmer() {
    form1_.model().hooks() = {};
    QObject::disconnect(&form1_.timer1(), nullptr, nullptr, nullptr);
}

void Programmer::connect_window() {
    Form1Hooks& hooks = form1_.model().hooks();
    hooks.calibrate_delay = [this] { lpt_->caltime(); };
    hooks.board_present = [this] { return board_present_at_startup(); };
    hooks.run_programming_window = [this](PendingOp op) {
        window_->form2().run(op);
        records_->offer_batch_labels();
    };
    if (form1_.model().link_kind() == LinkKind::Usb)
        QObject::connect(&form1_.timer1(), &QTimer::timeout, [this] {
            usb_->Timer1_tick();
            show_port_trouble();
        });
}

std::string Programmer::board_port_name() const {
    if (form1_.model().link_kind() == LinkKind::Lpt) return parallel_port_name(lpt_->lpt_base());
    return usb_->board_port.value_or("");
}

bool Programmer::board_present_at_startup() {
    if (form1_.model().link_kind() == LinkKind::Lpt) return lpt_->lpt_find_board();
    const bool found = usb_->find_board_at_startup();
    show_port_trouble();
    return found;
}

// The status line says only whether the board is there; its tool tip says why
// a port could not be opened at the last search.
void Programmer::show_port_trouble() {
    const std::optional<PortTrouble>& trouble = usb_->port_trouble;
    form1_.widget("lblMsg")->setToolTip(trouble ? QString::fromStdString(port_trouble_text(*trouble)) : QString());
}

}  // namespace pagerprog
