#include "link/usb/device_presence.h"

#include <filesystem>

namespace pagerprog {

bool serial_device_present(const std::string& name) {
    std::error_code ignored;
    return std::filesystem::exists(name, ignored);
}

}  // namespace pagerprog
