#pragma once
// Whether a serial device named by the technician is there now. A device
// path on Linux (/dev/ttyUSB0, a pseudo-terminal) is a node in the file
// system; a Windows port (COM10, or its device path \\.\COM10) is a name in
// the system's device namespace, never a file.

#include <string>
#include <string_view>

namespace pagerprog {

bool serial_device_present(const std::string& name);

// A Windows port's name without the device namespace's prefix "\\.\", which
// ports from COM10 on need when they are opened by path: \\.\COM10 is COM10.
constexpr std::string_view without_device_prefix(std::string_view name) {
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (name.starts_with(kDevicePrefix))
        name.remove_prefix(kDevicePrefix.size());
    return name;
}

}  // namespace pagerprog
