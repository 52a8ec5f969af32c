#include "link/usb/port_list.h"

#include "link/usb/device_presence.h"

#include <algorithm>

namespace pagerprog {

std::vector<std::string> serial_comm_port_names(const std::vector<RegistryData>& values) {
    std::vector<std::string> ports;
    for (const RegistryData& value : values) {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr)
            continue;
        const std::string_view name = without_device_prefix(*text);
        if (!name.empty())
            ports.emplace_back(name);
    }
    return ports;
}

std::vector<std::string> RegistryPortList::port_names() {
    std::vector<std::string> names;
    std::vector<RegistryData> values;
    if (registry_.EnumValues(key_, names, values, -1) <= 0)
        return {};
    return serial_comm_port_names(values);
}

std::vector<std::string> ExtendedPortList::port_names() {
    std::vector<std::string> ports;
    if (platform_ != nullptr)
        ports = platform_->port_names();
    for (const std::string& path : extra_ports_) {
        const bool listed = std::find(ports.begin(), ports.end(), path) != ports.end();
        if (!listed && serial_device_present(path))
            ports.push_back(path);
    }
    return ports;
}

}  // namespace pagerprog
