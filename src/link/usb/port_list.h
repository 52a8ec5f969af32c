#pragma once
// Serial port lists that need no Qt: the Windows list from the registry, and
// a list widened by ports named on the command line.

#include "link/usb/serial_port.h"
#include "registry/registry_access.h"

#include <string_view>
#include <utility>

namespace pagerprog {

inline constexpr std::string_view kSerialCommKey = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The port names among the values of SERIALCOMM, in registry order: every
// value whose data is a name, whatever the driver called the port. A driver
// that stores the device path (\\.\COM10) names its port COM10 as the others
// do, so that the technician's "--port COM10" and the messages name it alike.
std::vector<std::string> serial_comm_port_names(const std::vector<RegistryData>& values);

// The ports Windows lists under SERIALCOMM (tests read a key of their own).
class RegistryPortList final : public SerialPortList {
public:
    explicit RegistryPortList(clsRegistryAccess& registry, std::string key = std::string(kSerialCommKey))
        : registry_(registry), key_(std::move(key)) {}
    std::vector<std::string> port_names() override;

private:
    clsRegistryAccess& registry_;
    std::string key_;
};

// The platform's ports followed by extra device paths (pseudo-terminals of a
// simulated board, bench adapters the platform does not list). An extra path
// counts only while it exists, so a device that goes away leaves the list.
class ExtendedPortList final : public SerialPortList {
public:
    // `platform` may be null: then only the extra paths are listed.
    ExtendedPortList(SerialPortList* platform, std::vector<std::string> extra_ports)
        : platform_(platform), extra_ports_(std::move(extra_ports)) {}

    void set_extra_ports(std::vector<std::string> extra_ports) { extra_ports_ = std::move(extra_ports); }
    std::vector<std::string> port_names() override;

private:
    SerialPortList* platform_;
    std::vector<std::string> extra_ports_;
};

}  // namespace pagerprog
