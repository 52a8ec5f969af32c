#pragma once
// The platform's serial port list: the registry's SERIALCOMM key on Windows,
// Qt's port listing elsewhere. Pseudo-terminals never appear in Qt's listing;
// name them as extra ports (see ExtendedPortList).

#include "link/usb/serial_port.h"
#include "registry/registry_access.h"

#include <memory>

namespace pagerprog {

class QtSystemPortList final : public SerialPortList {
public:
    std::vector<std::string> port_names() override;
};

std::unique_ptr<SerialPortList> make_platform_port_list(clsRegistryAccess& registry);

}  // namespace pagerprog
