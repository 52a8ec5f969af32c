#include "link/usb/device_presence.h"

#include <windows.h>

namespace pagerprog {

bool serial_device_present(const std::string& name) {
    // QueryDosDevice answers for the names the system has a device for; the
    // target it writes does not matter here.
    char target[1024];
    return QueryDosDeviceA(std::string(without_device_prefix(name)).c_str(), target, sizeof target) != 0;
}

}  // namespace pagerprog
