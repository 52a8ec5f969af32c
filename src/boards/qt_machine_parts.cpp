#include "boards/qt_machine_parts.h"

#include "link/lpt/system_io_port.h"
#include "link/qt_event_pump.h"
#include "link/steady_clock.h"
#include "link/usb/qt_serial_port.h"
#include "link/usb/qt_serial_port_list.h"

namespace pagerprog {

namespace {
// The part handed in, or the one kept, made by `make` at the first ask.
template <typename Part, typename Make>
Part& given_or_own(Part* given, std::unique_ptr<Part>& own, Make make) {
    if (given) return *given;
    if (!own) own = make();
    return *own;
}
}  // namespace

MachineParts::MachineParts(MessageSink& messages, Given given) : messages_(messages), given_(std::move(given)) {
    if (given_.own_port_list) given_.port_list = given_.own_port_list.get();
}

MachineParts::~MachineParts() = default;

SerialPort& MachineParts::serial_port() {
    return given_or_own(given_.serial_port, own_serial_port_, [] { return std::make_unique<QtSerialPort>(); });
}

SerialPortList& MachineParts::port_list() {
    return given_or_own(given_.port_list, own_port_list_,
                        [this] { return std::make_unique<SystemPortList>(given_.extra_ports); });
}

IoPort& MachineParts::io_port() {
    return given_or_own(given_.io_port, own_io_port_, [this] { return make_system_io_port(messages_); });
}

HighResCounter& MachineParts::counter() {
    return given_or_own(given_.counter, own_counter_, [] { return std::make_unique<SteadyCounter>(); });
}

Clock& MachineParts::clock() {
    return given_or_own(given_.clock, own_clock_, [] { return std::make_unique<SteadyClock>(); });
}

EventPump& MachineParts::pump() {
    return given_or_own(given_.pump, own_pump_, [] { return std::make_unique<QtEventPump>(); });
}

}  // namespace pagerprog
