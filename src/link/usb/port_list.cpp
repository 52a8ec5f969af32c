#include "link/usb/port_list.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace pagerprog {

std::optional<int> com_port_number(std::string_view name) {
    if (name.size() <= 3)
        return std::nullopt;
    const std::string_view digits = name.substr(3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

std::vector<std::string> RegistryPortList::port_names() {
    std::vector<std::string> names;
    std::vector<RegistryData> values;
    std::vector<std::string> ports;
    if (registry_.EnumValues(kSerialCommKey, names, values, -1) <= 0)
        return ports;
    for (const RegistryData& value : values) {
        const auto* port = std::get_if<std::string>(&value);
        if (port != nullptr && com_port_number(*port))
            ports.push_back(*port);
    }
    return ports;
}

std::vector<std::string> ExtendedPortList::port_names() {
    std::vector<std::string> ports;
    if (platform_ != nullptr)
        ports = platform_->port_names();
    for (const std::string& path : extra_ports_) {
        std::error_code ignored;
        const bool listed = std::find(ports.begin(), ports.end(), path) != ports.end();
        if (!listed && std::filesystem::exists(path, ignored))
            ports.push_back(path);
    }
    return ports;
}

}  // namespace pagerprog
